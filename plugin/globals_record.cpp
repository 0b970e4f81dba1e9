/*
 * Accessors over the globals record for the current call's filter record (buffer and handle procs,
 * settings block, result word, export context), and the two routines that keep the record's inner
 * pointers consistent. ResetBufferSlots clears every slot and pointer before the run buffers are
 * allocated. RefreshGlobalsPointers re-aims the image records' owner and allocator at the globals'
 * present address and this call's buffer procs. The procs, result and settings accessors return
 * null or 0 when the filter record, result word or globals are missing instead of dereferencing
 * them.
 */
#include "plugin/globals_record.h"

#include "host/host_memory.h"
#include "host/text_utils.h"

const BufferProcs* RunBufferProcs(const GlobalsRecord* globals) {
  return globals->filterRecord ? globals->filterRecord->bufferProcs : nullptr;
}

SettingsWithThumbnail GlobalsSettings(GlobalsRecord* globals) {
  // The thumbnail pointer aims into the globals' renderer, so it is only good while the globals
  // stay at this address.
  if (globals == nullptr) return SettingsWithThumbnail{nullptr, nullptr};
  return SettingsWithThumbnail{GetParameterBlock(globals), &globals->renderer.thumbnailImage};
}

ExportContext ExportContextOf(GlobalsRecord* globals) {
  ExportContext context;
  context.renderer = &globals->renderer;
  context.settings = GlobalsSettings(globals);
  context.documentRect = globals->savedFilterRect;
  context.progress = &globals->exportProgress;
  // Without a work record (before the start phase allocates it, or after the buffers are freed)
  // the export sees no dot marks.
  context.dotStates = globals->workRecord != nullptr ? globals->workRecord->dotStates : nullptr;
  context.shell = globals;
  return context;
}

const HandleProcs* RunHandleProcs(const GlobalsRecord* globals) {
  return globals->filterRecord ? globals->filterRecord->handleProcs : nullptr;
}

void SetResult(GlobalsRecord* globals, HostError code) {
  if (globals->resultPtr) *globals->resultPtr = code;
}

// With no result word the result reads as 0.
HostError GetResult(const GlobalsRecord* globals) { return globals->resultPtr ? *globals->resultPtr : 0; }

void ResetBufferSlots(GlobalsRecord* globals) {
  globals->renderer.columnRecordSlot = 0;
  for (BufferId& slot : globals->reserveSlots) slot = 0;
  globals->workRecordSlot = 0;
  globals->renderer.inputMeshSlot = 0;
  globals->renderer.columnRecords = nullptr;
  for (void*& block : globals->reserveBlocks) block = nullptr;
  globals->workRecord = nullptr;
  globals->renderer.inputMesh = nullptr;
  // The owner is cleared and given this call's procs before the image records are initialised
  // against it; the filter tables are passed as null here because the work record does not exist
  // yet.
  globals->renderer.imageOwner = ImageOwner{};
  globals->renderer.imageOwner.bufferProcs = RunBufferProcs(globals);
  InitImageRecord(&globals->renderer.thumbnailImage, &globals->renderer.imageOwner, nullptr);
  for (ImageRecord& image : globals->renderer.images) InitImageRecord(&image, &globals->renderer.imageOwner, nullptr);
  globals->renderer.tables = nullptr;
}

void RefreshGlobalsPointers(GlobalsRecord* globals) {
  const BufferProcs* procs = RunBufferProcs(globals);
  globals->renderer.imageOwner.bufferProcs = procs;
  // Both fields change between calls: the owner's address moves with the globals, and the
  // allocator comes from the current filter record.
  auto repoint = [&](ImageRecord& image) {
    image.owner = &globals->renderer.imageOwner;
    image.allocator = procs;
  };
  repoint(globals->renderer.thumbnailImage);
  for (ImageRecord& image : globals->renderer.images) repoint(image);
  // The work image sits in the host-allocated work record, not in the globals, but its owner
  // pointer still aims into the globals.
  if (globals->workRecord) repoint(globals->workRecord->workImage);
  // The block's back-pointer is re-set for the same reason.
  if (ParameterBlock* block = GetParameterBlock(globals)) block->globalsRecord = globals;
}

ParameterBlock* GetParameterBlock(const GlobalsRecord* globals) {
  return globals ? GetParameterBlock(globals->filterRecord) : nullptr;
}

// The run fields and texts of a new block; the persisted settings follow from
// SetDefaultSettings.
void SetParameterBlockCreationValues(ParameterBlock* block, GlobalsRecord* globals) {
  block->canPreview = 0;
  block->blockMarker = 1;
  block->previewDisabled = 0;
  block->globalsRecord = globals;
  block->previewOffsetMarkers[0] = -1;
  block->previewOffsetMarkers[1] = -1;
  block->previewScale = 1;
  block->runMode = RunModeHost;
  block->autoPreview = 1;
  block->glue = 1;
  for (char* text : block->statusTexts) text[0] = 0;
  CopyText(block->settingsName, kDefaultSettingsName);
}
