/*
 * Reads and resets the per-call globals record. The buffer and handle procedures come through the
 * filter record, and they are null when it is absent. The result code is written only when a
 * result pointer is set. ResetBufferSlots clears every buffer slot and block pointer and binds the
 * images to the globals' own image owner. RefreshGlobalsPointers aims the owner, allocator and
 * parameter-block back pointers at the current record. EnsurePixelRecordBuffer reallocates only
 * when more bytes are needed than the recorded size.
 */
#include "host/globals_record.h"

#include "host/host_memory.h"
#include "render/render_run.h"
#include "ui/dialog_services.h"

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

// With no result pointer the result reads as 0.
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
  // The owner is rebuilt, with the current buffer procedures, before the images are initialised
  // against it.
  globals->imageOwner = ImageOwner{};
  globals->imageOwner.bufferProcs = RunBufferProcs(globals);
  InitImageRecord(&globals->thumbnailImage, &globals->imageOwner, nullptr);
  for (ImageRecord& image : globals->images) InitImageRecord(&image, &globals->imageOwner, nullptr);
}

// Each image's owner points into this record, so these pointers hold only for the record's current
// address. The work image is repointed only when a work record exists.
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
  // The count is set on every call, even when the buffer is kept. For width 100 it is 104, and the
  // buffer is reallocated only when 104 * kColumnRecordBytes exceeds the recorded size.
  globals->columnRecordCount = width + 4;
  int64_t need = int64_t(globals->columnRecordCount) * kColumnRecordBytes;
  if (need <= globals->columnRecordBufferSize) return;
  FreeBuffer(&globals->columnRecords, &globals->columnRecordSlot, RunBufferProcs(globals));
  // The size is recorded before allocating, so after a failed allocation it holds the requested
  // size while the pointer is null.
  globals->columnRecordBufferSize = int32_t(need);
  globals->columnRecords = AllocBuffer(need, &globals->columnRecordSlot, RunBufferProcs(globals));
  // Out of memory is the host's memory code, not a cancel.
  if (!globals->columnRecords) SetResult(globals, kMemFullErr);
}

void SetupMemoryDotControls(GlobalsRecord* globals, void* dialog) {
  static constexpr uint16_t kDotControlIds[kMemoryDotCount] = {10, 47, 113, 112, 111, 108, 80, 78, 27,
                                                                6,  29, 20,  68,  66,  42,  87, 77, 44,
                                                                24, 88, 95,  89,  19,  14,  16};
  WorkRecord* work = globals->workRecord;
  // Without a work record nothing is set, and the thumbnail is not cleared either.
  if (!work) return;
  for (int32_t i = 0; i < kMemoryDotCount; ++i) {
    work->dotControlIds[i] = kDotControlIds[i];
    work->dotStates[i] = 0;
  }
  // Both selection entries start at -1, and every dot state starts at 0.
  work->selectedDots[0] = -1;
  work->selectedDots[1] = -1;
  ClearMemoryDotThumbnail(globals, dialog);
}
