/*
 * Thin wrappers that take a globals record, pick out what each settings call works on and hand it
 * over. That can be the parameter block, the GlobalsSettings view, the filter record, the host's
 * result word, the thumbnail image, or the undo slots and dot marks in the work record. The
 * helpers below answer null when the globals or the work record are missing. Some wrappers also
 * check for null globals themselves.
 */
#include "plugin/settings_services.h"

#include "plugin/globals_record.h"

namespace {

// This is null both when there are no globals and when the globals have no work record yet.
UndoSlots* UndoSlotsOf(GlobalsRecord* globals) {
  return globals != nullptr && globals->workRecord != nullptr ? &globals->workRecord->undoSlots : nullptr;
}

uint32_t* DotWordsOf(GlobalsRecord* globals) {
  return globals != nullptr && globals->workRecord != nullptr ? globals->workRecord->dotWords : nullptr;
}

const FilterRecord* FilterRecordOf(const GlobalsRecord* globals) {
  return globals != nullptr ? globals->filterRecord : nullptr;
}

}  // namespace

void SetDefaultSettings(GlobalsRecord* globals) { SetDefaultSettings(GetParameterBlock(globals)); }

// Unlike SetDefaultSettings, this does nothing when the globals are null.
void SetLittlePlanetSettings(GlobalsRecord* globals, int32_t value) {
  if (globals != nullptr) SetLittlePlanetSettings(GetParameterBlock(globals), value);
}

int16_t SaveSettingsFile(GlobalsRecord* globals, const FileSpec* fileSpec) {
  return SaveSettingsFile(GlobalsSettings(globals), fileSpec);
}

int16_t ReadSettingsFile(GlobalsRecord* globals, const FileSpec* fileSpec, int16_t mode, uint8_t* hasPicture) {
  return ReadSettingsFile(GlobalsSettings(globals), fileSpec, mode, hasPicture);
}

int16_t LoadSettingsFile(GlobalsRecord* globals, const FileSpec* fileSpec) {
  // The has-picture answer is read into this local and then dropped.
  uint8_t scratch = 0;
  return ReadSettingsFile(globals, fileSpec, kReadAllFields, &scratch);
}

bool OpenSettingsDescriptor(GlobalsRecord* globals) { return OpenSettingsDescriptor(FilterRecordOf(globals)); }

int32_t ReadSettingsDescriptor(GlobalsRecord* globals) {
  // Null globals pass a null filter record and a null result pointer.
  return ReadSettingsDescriptor(FilterRecordOf(globals), globals != nullptr ? globals->resultPtr : nullptr);
}

int16_t WriteSettingsRecord(GlobalsRecord* globals, void* file, int16_t mode, DescriptorToken writeToken) {
  // Without globals there is no thumbnail or filter record to write from, so this answers the
  // write failure.
  if (globals == nullptr) return kFileWriteFailed;
  return WriteSettingsRecord(globals->filterRecord, &globals->renderer.thumbnailImage, file, mode, writeToken);
}

void SaveCachedSettings(GlobalsRecord* globals) { SaveCachedSettings(GlobalsSettings(globals)); }

void LoadCachedSettings(GlobalsRecord* globals) { LoadCachedSettings(GlobalsSettings(globals)); }

void TakeUndoSnapshot(GlobalsRecord* globals, uint8_t toFile) {
  if (globals == nullptr) return;
  // The slots live in the work record, but the current index lives in the globals. The index is
  // passed by pointer so the settings code can move it.
  TakeUndoSnapshot(UndoSlotsOf(globals), &globals->undoIndex, GlobalsSettings(globals), toFile);
}

void UndoFromSnapshot(GlobalsRecord* globals) {
  if (globals == nullptr) return;
  UndoFromSnapshot(UndoSlotsOf(globals), &globals->undoIndex, GlobalsSettings(globals));
}

int16_t SaveMemoryDotSettings(GlobalsRecord* globals, int32_t dot) {
  return SaveMemoryDotSettings(GlobalsSettings(globals), dot);
}

int16_t LoadMemoryDotSettings(GlobalsRecord* globals, int32_t dot) {
  return LoadMemoryDotSettings(GlobalsSettings(globals), dot);
}

void SaveMemoryDotMap(GlobalsRecord* globals) { SaveMemoryDotMap(DotWordsOf(globals)); }

int16_t LoadMemoryDotMap(GlobalsRecord* globals) { return LoadMemoryDotMap(DotWordsOf(globals)); }
