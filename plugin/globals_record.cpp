#include "plugin/globals_record.h"

#include "host/host_memory.h"
#include "host/text_utils.h"

const BufferProcs* RunBufferProcs(const GlobalsRecord* globals) {
  return globals->filterRecord ? globals->filterRecord->bufferProcs : nullptr;
}

BrickSource RunBrickSource(const GlobalsRecord* globals) {
  return BrickSource{globals->images, globals->inputMesh, GetParameterBlock(globals)};
}

const HandleProcs* RunHandleProcs(const GlobalsRecord* globals) {
  return globals->filterRecord ? globals->filterRecord->handleProcs : nullptr;
}

void SetResult(GlobalsRecord* globals, HostError code) {
  if (globals->resultPtr) *globals->resultPtr = code;
}

HostError GetResult(const GlobalsRecord* globals) { return globals->resultPtr ? *globals->resultPtr : 0; }

void ResetBufferSlots(GlobalsRecord* globals) {
  globals->columnRecordSlot = 0;
  for (BufferId& slot : globals->reserveSlots) slot = 0;
  globals->workRecordSlot = 0;
  globals->inputMeshSlot = 0;
  globals->columnRecords = nullptr;
  for (void*& block : globals->reserveBlocks) block = nullptr;
  globals->workRecord = nullptr;
  globals->inputMesh = nullptr;
  globals->imageOwner = ImageOwner{};
  globals->imageOwner.bufferProcs = RunBufferProcs(globals);
  InitImageRecord(&globals->thumbnailImage, &globals->imageOwner, nullptr);
  for (ImageRecord& image : globals->images) InitImageRecord(&image, &globals->imageOwner, nullptr);
}

void RefreshGlobalsPointers(GlobalsRecord* globals) {
  const BufferProcs* procs = RunBufferProcs(globals);
  globals->imageOwner.bufferProcs = procs;
  auto repoint = [&](ImageRecord& image) {
    image.owner = &globals->imageOwner;
    image.allocator = procs;
  };
  repoint(globals->thumbnailImage);
  for (ImageRecord& image : globals->images) repoint(image);
  if (globals->workRecord) repoint(globals->workRecord->workImage);
  if (ParameterBlock* block = GetParameterBlock(globals)) block->globalsRecord = globals;
}

void EnsurePixelRecordBuffer(GlobalsRecord* globals, int32_t width) {
  globals->columnRecordCount = width + 4;
  int64_t need = int64_t(globals->columnRecordCount) * kColumnRecordBytes;
  if (need <= globals->columnRecordBufferSize) return;
  FreeBuffer(&globals->columnRecords, &globals->columnRecordSlot, RunBufferProcs(globals));
  globals->columnRecordBufferSize = int32_t(need);
  globals->columnRecords = AllocBuffer(need, &globals->columnRecordSlot, RunBufferProcs(globals));
  // Out of memory is the host's memory code, not a cancel.
  if (!globals->columnRecords) SetResult(globals, kMemFullErr);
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
