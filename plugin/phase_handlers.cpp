/*
 * Handles the host's selector calls for one filter invocation: parameters, prepare, start,
 * continue and finish, plus the path where a host-supplied job replaces the render. Prepare sizes
 * the column-record buffer from the work area and tells the host how much buffer space to reserve.
 * Start allocates the run buffers in a fixed order and initialises the work record. It then reads
 * the settings, runs the dialog when asked, starts the render and has the host deliver the first
 * band. Continue steps the rows and requests each next band until none remain or an error appears.
 * Failures after allocation go through AbandonRun, which frees the buffers and empties the host's
 * rectangles.
 */
#include "plugin/phase_handlers.h"

#include <cstring>

#include "export/export_plan.h"
#include "host/host_memory.h"
#include "host/host_suites.h"
#include "plugin/band_rects.h"
#include "plugin/globals_record.h"
#include "plugin/host_render.h"
#include "plugin/plugin_main.h"
#include "plugin/settings_services.h"
#include "render/render_run.h"
#include "ui/dialog_services.h"

namespace {

// Reserve block i of the start phase (the first twice the size of the others).
bool TakeReserveBlock(GlobalsRecord* g, int32_t i, const BufferProcs* procs) {
  // Block 0 takes 32 bytes and every other block 16.
  const int64_t bytes = i == 0 ? 2 * kReserveBlockBytes : kReserveBlockBytes;
  g->reserveBlocks[i] = AllocBuffer(bytes, &g->reserveSlots[i], procs);
  return g->reserveBlocks[i] != nullptr;
}

// Ends a run that failed or was cancelled: the buffers go back to the host
// and the host's rectangles ask for nothing more.
void AbandonRun(GlobalsRecord* globals) {
  // Clearing the job state keeps a held job from carrying into the next run.
  globals->renderJob = kNoRenderJob;
  ReleaseRunResources(globals);
  EmptyHostRects(globals);
}

}  // namespace

void HandleParametersSelector(GlobalsRecord* globals) {
  EnsureParameterBlock(globals);
  // The flag makes the next start phase run the dialog.
  if (ParameterBlock* block = GetParameterBlock(globals)) block->showDialog = 1;
}

void HandlePrepareSelector(GlobalsRecord* globals) {
  FilterRecord* fr = globals->filterRecord;
  fr->bufferSpace = 0;
  EnsureParameterBlock(globals);
  fr->bufferSpace = 0;
  globals->savedFilterRect = fr->filterRect;
  const Rect filter = fr->filterRect;
  SetWorkArea(globals, &filter, 1);
  // ComputeRowStrides reads the work size that SetWorkArea just wrote, and ComputeBufferSizes
  // needs the column-record count it produces, so these three calls must stay in this order.
  ComputeRowStrides(globals);
  ComputeBufferSizes(globals);
  globals->mainDialogWindow = nullptr;
  ClearDialogModuleFlags();
  SeedRandomFromTime();
  globals->dialogOutcome = 0;
  globals->mainDialogWindow = nullptr;
}

void ComputeRowStrides(GlobalsRecord* globals) {
  // Example: a work area of 100 by 50 gives strideA 103, strideC 53 and wideRowLength 2278. With a
  // = 2 * 104 = 208 and b = 300 + 2184 = 2484, the column-record count is 2484.
  int32_t w = globals->job.run.workWidth;
  int32_t h = globals->job.run.workHeight;
  globals->strideA = w + 3;
  globals->strideC = h + 3;
  globals->wideRowLength = w + 2178;
  int32_t longer = w > h ? w : h;
  int32_t a = 2 * (longer + 4);
  int32_t b = 3 * w + 2184;
  globals->renderer.columnRecordCount = a > b ? a : b;
}

void ComputeBufferSizes(GlobalsRecord* globals) {
  globals->renderer.columnRecordBufferSize = globals->renderer.columnRecordCount * kColumnRecordBytes;
  // The host reserves the column-record buffer plus 1112 bytes.
  globals->filterRecord->bufferSpace = globals->renderer.columnRecordCount * kColumnRecordBytes + 1112;
}

bool AllocateRunBuffers(GlobalsRecord* globals) {
  // Buffers of a run the host never finished would be lost by the reset.
  if (globals->workRecord) FreeRunBuffers(globals);
  ResetBufferSlots(globals);
  const BufferProcs* procs = RunBufferProcs(globals);
  GlobalsRecord& g = *globals;
  // Once ok is false the && chains take no further blocks, so FreeRunBuffers meets only the blocks
  // actually taken and the slots that ResetBufferSlots cleared.
  bool ok = (g.renderer.columnRecords = AllocBuffer(g.renderer.columnRecordBufferSize, &g.renderer.columnRecordSlot, procs)) != nullptr;
  for (int32_t i = 0; i < 5; ++i) ok = ok && TakeReserveBlock(globals, i, procs);
  if (ok) {
    void* work = AllocBuffer(int64_t(sizeof(WorkRecord)), &g.workRecordSlot, procs);
    g.workRecord = static_cast<WorkRecord*>(work);
    g.renderer.tables = g.workRecord;
    ok = work != nullptr;
  }
  for (int32_t i = 5; i < kReserveBlockCount; ++i) ok = ok && TakeReserveBlock(globals, i, procs);
  // A host buffer is not cleared: start the work record from zero (the
  // throttles, the work-image flags, the export target).
  if (g.workRecord) std::memset(static_cast<void*>(g.workRecord), 0, sizeof(WorkRecord));
  if (!ok) {
    // FailRunAllocation writes kRunAllocationFailed and empties the host's rectangles; the start
    // handler then replaces that code with the memory code.
    FreeRunBuffers(globals);
    FailRunAllocation(globals);
    return false;
  }
  return true;
}

void InitStartState(GlobalsRecord* globals) {
  WorkRecord* work = globals->workRecord;
  // The images are initialised again, now bound to the filter tables of the freshly allocated work
  // record.
  for (ImageRecord& image : globals->renderer.images) InitImageRecord(&image, &globals->renderer.imageOwner, &work->filterTables);
  InitImageRecord(&globals->renderer.thumbnailImage, &globals->renderer.imageOwner, &work->filterTables);
  CreateImageRecord(&globals->renderer.thumbnailImage, 128, 128, PixelRgba8, 0, 0);
  InitImageRecord(&work->workImage, &globals->renderer.imageOwner, &work->filterTables);
  // The cached settings are loaded only when the settings descriptor does not open.
  if (!OpenSettingsDescriptor(globals)) LoadCachedSettings(globals);

  ParameterBlock* block = GetParameterBlock(globals);
  // The export size defaults are applied only while firstRunFlag is set. Clearing the flag lets
  // later starts keep whatever values the block holds.
  if (globals->firstRunFlag) {
    globals->firstRunFlag = 0;
    block->faceExportMode = 0;
    block->psdSizeMode = 1;
    block->psdWidth = 100;
    block->psdHeight = 100;
  }
  block->settingsFolder[0] = 0;
  block->exportFolder[0] = 0;
  block->presetFolder[0] = 0;
  for (uint32_t& word : work->dotWords) word = 0;
  block->sourceLoaded = 0;
  work->outputCache[0] = 999.0f;  // the cache is not built
  ResetPolyMesh(&work->outputMesh);
  globals->renderer.builtNetError = kMeshNoError;
  globals->renderer.builtNetNumber = 0;
  for (SettingsSnapshot& slot : work->undoSlots.slots) {
    slot.valid = 0;
    slot.onFile = 0;
  }
  globals->undoIndex = 0;
  globals->mainDialogWindow = nullptr;
  globals->dialogFlag = 0;
  LoadMemoryDotMap(globals);
  // A 50 by 50 float RGBA image is created in the second session image at every start.
  CreateImageRecord(&globals->renderer.images[1], 50, 50, PixelRgbaFloat, 0, 0);
  GetParameterBlock(globals)->exportKind = ExportPlain;
}

void ReleaseRunResources(GlobalsRecord* globals) {
  SaveMemoryDotMap(globals);
  FreeRunBuffers(globals);
}

void HandleStartSelector(GlobalsRecord* globals) {
  EnsureParameterBlock(globals);
  FilterRecord* fr = globals->filterRecord;
  ParameterBlock* block = GetParameterBlock(globals);
  // Previewing needs both advanceState and displayPixels from the host, and the setting that
  // disables it must be off.
  block->canPreview = AdvanceStateAvailable(fr->advanceState) && DisplayPixelsAvailable(fr->displayPixels) &&
                      block->previewDisabled == 0;

  if (!AllocateRunBuffers(globals)) {
    // Out of memory is the host's memory code, never a cancel.
    SetResult(globals, kMemFullErr);
    return;
  }
  // A code already in the result word, even though allocation succeeded, abandons the run and is
  // replaced by kRefusedResult.
  if (GetResult(globals) != kNoErr) {
    AbandonRun(globals);
    SetResult(globals, kRefusedResult);
    return;
  }
  InitStartState(globals);
  globals->filterWidth = int32_t(fr->filterRect.right) - fr->filterRect.left;
  globals->filterHeight = int32_t(fr->filterRect.bottom) - fr->filterRect.top;

  // Both checks run before a single abandon, so either refusal, or both, can be shown.
  if (!fr->advanceState) {
    ShowRefusalNoAdvanceState();
    SetResult(globals, kRefusedResult);
  }
  if (fr->imageMode == kImageModeMultichannel) {
    ShowRefusalMultichannel();
    SetResult(globals, kRefusedResult);
  }
  if (GetResult(globals) != kNoErr) {
    AbandonRun(globals);
    return;
  }

  ReadSettingsDescriptor(globals);
  if (GetParameterBlock(globals)->showDialog) {
    // The undo snapshot is taken before the dialog can change the settings.
    TakeUndoSnapshot(globals, 1);
    RunMainDialog(globals);
    // showDialog is cleared whatever the outcome, so a start without a fresh parameters call skips
    // the dialog.
    GetParameterBlock(globals)->showDialog = 0;
    if (GetResult(globals) != kNoErr) {
      AbandonRun(globals);
      return;
    }
    // The settings are cached only after the dialog ended without error.
    SaveCachedSettings(globals);
  }
  // The final render always runs in host mode, whatever mode the dialog left in the block.
  GetParameterBlock(globals)->runMode = RunModeHost;
  StartRender(globals);
  if (GetResult(globals) == kNoErr) {
    // A held job moves to ready and no rows are requested. Otherwise the host delivers the first
    // band that StartRender set up.
    if (globals->renderJob == kRenderJobHeld) {
      // The host's job runs in place of the render: no rows are asked for.
      globals->renderJob = kRenderJobReady;
    } else if (HostHasAdvanceState(globals)) {
      SetResult(globals, CallAdvanceState(fr->advanceState));
    }
  }
  // A render set-up that failed ends the run like every other failure.
  if (GetResult(globals) != kNoErr) AbandonRun(globals);
}

void HandleContinueSelector(GlobalsRecord* globals) {
  // Nothing to continue once the run's buffers are gone.
  if (!globals->workRecord) {
    EmptyHostRects(globals);
    return;
  }
  // The check is made once, before the loop.
  const bool hasAdvanceState = HostHasAdvanceState(globals);
  RunRecord* run = &globals->job.run;
  // With advanceState the handler pulls every band itself inside this one continue call. Without
  // it, it returns after each row and the host calls continue again.
  for (;;) {
    StepRenderRow(&globals->renderer, &globals->job);
    // An error forces moreRows to 0, so the branch below finishes the render and abandons the run.
    if (GetResult(globals) != kNoErr) run->moreRows = 0;
    if (GetResult(globals) == kNoErr) SetNextBandRects(globals);
    if (run->moreRows != 1) {
      FinishRender(&globals->renderer, &globals->job);
      AbandonRun(globals);
      return;
    }
    if (!hasAdvanceState) return;
    HostError result = CallAdvanceState(globals->filterRecord->advanceState);
    SetResult(globals, result);
    if (result != kNoErr) {
      // The host's code stands; the run's buffers still go back.
      FinishRender(&globals->renderer, &globals->job);
      AbandonRun(globals);
      return;
    }
  }
}

void HandleReplacedRender(GlobalsRecord* globals, void (*job)(GlobalsRecord* globals, void* context), void* context) {
  // The run is abandoned after the job in every case, whatever the job left in the result word.
  job(globals, context);
  AbandonRun(globals);
}

void HandleFinishSelector(GlobalsRecord* globals) {
  FilterRecord* fr = globals->filterRecord;
  PIDescriptorParameters* dp = fr->descriptorParameters;
  // Without descriptor support nothing is written.
  if (!DescriptorParametersAvailable(dp, nullptr)) return;
  DescriptorToken token = dp->writeDescriptorProcs->openWriteDescriptorProc();
  if (!token) return;
  WriteSettingsRecord(globals, nullptr, 0, token);
  CloseWriteDescriptor(dp, fr->handleProcs, &token);
}
