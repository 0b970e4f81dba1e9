#include "render/render_run.h"

#include <cstring>

#include "host/host_memory.h"
#include "image/filter_tables.h"
#include "image/image_record.h"
#include "image/level_building.h"
#include "nets/brick_grid.h"
#include "nets/net_services.h"
#include "plugin/band_rects.h"
#include "plugin/globals_record.h"
#include "projection/formula_helpers.h"
#include "projection/output_table.h"
#include "render/column_record.h"
#include "render/level_jobs.h"
#include "render/row_pipeline.h"
#include "render/row_renderer.h"
#include "render/run_services.h"

namespace {

constexpr int32_t kHorizontalCrossInput = 27;
constexpr int32_t kVerticalCrossInput = 28;
constexpr int32_t kSoccerBuildMode = 6;
constexpr int32_t kFaceImageCount = 6;
constexpr float kEmptyCacheKey = 999.0f;

// Aspect (height / width) of the run's output.
float RunOutputAspect(GlobalsRecord* globals, const RunRecord* run) {
  const ImageRecord* target = RunTargetImage(globals, run);
  int32_t width = run->workWidth;
  int32_t height = run->workHeight;
  if (target != &globals->images[0] && ImageHasLevel(target, 0)) {
    width = target->levelWidth[0];
    height = target->levelHeight[0];
  }
  return width > 0 ? float(height) / float(width) : 1.0f;
}

// The source's edge modes follow the input projection; its levels are
// rebuilt only when they change.
void MatchSourceEdgeModes(GlobalsRecord* globals, int32_t input) {
  ImageRecord* source = &globals->images[0];
  const int32_t fetch = InputLayoutClass(input);
  const int32_t sample = InputTileCode(input);
  if (source->fetchEdgeMode == fetch && source->sampleEdgeMode == sample) return;
  source->fetchEdgeMode = fetch;
  source->sampleEdgeMode = sample;
  if (!ImageHasLevel(source, 0)) return;
  BuildLevelsOnWorkers(globals, source);
}

void FreeInputMesh(GlobalsRecord* globals) {
  const BufferProcs* procs = RunBufferProcs(globals);
  if (globals->inputMesh) FreeMeshTables(globals->inputMesh, procs);
  void* mesh = globals->inputMesh;
  FreeBuffer(&mesh, &globals->inputMeshSlot, procs);
  globals->inputMesh = nullptr;
}

// The soccer input samples through the net of output 30, built per run.
void BuildSoccerInputMesh(GlobalsRecord* globals, const RunRecord* run) {
  const BufferProcs* procs = RunBufferProcs(globals);
  // A mesh left by a run that never finished goes back first.
  FreeInputMesh(globals);
  void* block = AllocBuffer(int64_t(sizeof(PolyMesh)), &globals->inputMeshSlot, procs);
  if (!block) return;  // the run goes on without the mesh
  std::memset(block, 0, sizeof(PolyMesh));
  auto* mesh = static_cast<PolyMesh*>(block);
  globals->inputMesh = mesh;
  ResetPolyMesh(mesh);
  FitNetToOutput(mesh, RunOutputAspect(globals, run), 0.0f);
  NetDescriptor descriptor{};
  NetDescriptorForOutput(kOutputSoccerBall, &descriptor);
  const uint8_t notPreview = run->mode != RunModePreview ? 1 : 0;
  BuildNet(mesh, descriptor.net, kSoccerBuildMode, descriptor.fitMode, descriptor.angle, procs, notPreview != 0);
}

// Both row parities of every corner record start off the map.
void ResetColumnRecords(GlobalsRecord* globals, const RunRecord* run) {
  if (!globals->columnRecords) return;
  int64_t count = int64_t(run->workWidth) + 2;
  // Never past the buffer, whatever size the host's input rectangle gave it.
  const int64_t capacity = int64_t(globals->columnRecordBufferSize) / int64_t(sizeof(ColumnRecord));
  if (count > capacity) count = capacity;
  auto* records = static_cast<ColumnRecord*>(globals->columnRecords);
  for (int64_t k = 0; k < count; ++k) {
    for (PixelMapping& mapping : records[k].mapping) {
      std::memset(&mapping, 0, sizeof mapping);
      mapping.status = kPixelOffMap;
      mapping.inputFace = -1;
    }
  }
}

void ResetRunCounters(RunRecord* run) {
  run->currentRow = 0;
  run->rowTotal = run->workHeight;
  if (run->mode == RunModeExport) run->rowTotal = run->target != nullptr ? run->target->levelHeight[0] : 0;
  run->bandRectsFollowRow = 1;
  run->moreRows = 1;
  run->rowsDone = 0;
}

}  // namespace

void StartRender(GlobalsRecord* globals) {
  FilterRecord* fr = globals->filterRecord;
  RunRecord* run = &globals->job.run;
  *run = RunRecord{};
  run->mode = RunModeHost;
  ClearPreviewPan(globals);
  BuildRunTables(globals);
  AcquireSourceImage(globals);
  // Nothing is prepared or rendered from a source that could not be read.
  if (GetResult(globals) != kNoErr) return;
  globals->savedFilterRect = fr->filterRect;
  const Rect filter = fr->filterRect;
  SetWorkArea(globals, &filter, 1);
  TakeHostJobSettings(globals, &globals->job);
  PrepareRender(globals, &globals->job);
  if (GetResult(globals) != kNoErr) return;
  run->bandRectsFollowRow = 1;
  SetNextBandRects(globals);
}

void TakeHostJobSettings(const GlobalsRecord* globals, RenderJob* job) {
  job->settings = *GetParameterBlock(globals);
  const Rect& output = globals->savedFilterRect;
  job->outputWidth = int32_t(output.right) - output.left;
  job->outputHeight = int32_t(output.bottom) - output.top;
  const Rect& source = globals->filterRecord != nullptr ? globals->filterRecord->filterRect : output;
  job->sourceWidth = int32_t(source.right) - source.left;
  job->sourceHeight = int32_t(source.bottom) - source.top;
}

void JobOutputSize(const RenderJob* job, float* width, float* height) {
  const RunRecord& run = job->run;
  if (run.mode == RunModeExport && run.target != nullptr) {
    *width = float(run.target->levelWidth[0]);
    *height = float(run.target->levelHeight[0]);
    return;
  }
  *width = float(job->outputWidth);
  *height = float(job->outputHeight);
}

void PrepareRender(GlobalsRecord* globals, RenderJob* job) {
  // Workers left by a run that never finished stop before anything they
  // read is rebuilt.
  StopRowPipeline(&globals->renderer);
  RunRecord* run = &job->run;
  const ParameterBlock* block = &job->settings;
  WorkRecord* work = globals->workRecord;
  // The run's rows are as wide as its work area.
  EnsurePixelRecordBuffer(globals, run->workWidth);
  // Either kernel fills every entry of the tables.
  if (work) BuildFilterTables(&work->filterTables, block->dehalo != 0 ? FilterGaussian : FilterLanczos);
  switch (block->inputProjection) {
    case kHorizontalCrossInput:
      SplitCubeCross4x3(globals);
      break;
    case kVerticalCrossInput:
      SplitCubeCross3x4(globals);
      break;
    default:
      FreeWorkImages(&globals->images[3], kFaceImageCount);
      MatchSourceEdgeModes(globals, block->inputProjection);
      break;
  }
  if (IsSoccerInput(block->inputProjection)) BuildSoccerInputMesh(globals, run);
  ResetColumnRecords(globals, run);
  if (work) {
    work->outputCache[0] = kEmptyCacheKey;
    work->mollweideCache[0] = kEmptyCacheKey;
  }
  ResetRunCounters(run);
  // A run renders only from a source that was read.
  if (!block->sourceLoaded && GetResult(globals) == kNoErr) SetResult(globals, kSourceImageUnavailable);
  if (GetResult(globals) != kNoErr) run->moreRows = 0;
}

void StepRenderRow(GlobalsRecord* globals, RenderJob* job) {
  RunRecord* run = &job->run;
  GetRunServices().reportProgress(globals, run->mode, run->rowsDone, run->rowTotal, globals->exportLayerTotal);
  run->rowsDone += 1;
  const int32_t row = run->currentRow;
  // A target without rows has nothing to render.
  if (row < run->rowTotal) {
    RenderOutputRow(globals, job);
    TickRenderProgress(globals, run, row);
  }
  if (row >= run->rowTotal - 1) {
    run->moreRows = 0;
    run->currentRow = 0;
  } else {
    run->currentRow = row + 1;
  }
  if (GetRunServices().testAbort(globals, run->mode)) SetResult(globals, kUserCanceledErr);
}

void RenderAllRows(GlobalsRecord* globals, RenderJob* job) {
  do {
    if (GetResult(globals) != kNoErr) {
      job->run.moreRows = 0;
      return;
    }
    StepRenderRow(globals, job);
  } while (job->run.moreRows == 1 && GetResult(globals) == kNoErr);
}

void RenderWholeImage(GlobalsRecord* globals) {
  AcquireSourceImage(globals);
  if (GetResult(globals) != kNoErr) return;
  // The work area is what the host delivered last (RequestScaledInput).
  RunRecord* run = &globals->job.run;
  run->mode = RunModePreview;
  run->target = nullptr;
  run->maskFirstRow = run->inFirstRow = run->clipFirstRow;
  run->maskLastRow = run->inLastRow = run->clipLastRow;
  BuildRunTables(globals);
  TakeHostJobSettings(globals, &globals->job);
  PrepareRender(globals, &globals->job);
  if (GetResult(globals) == kNoErr && HostCanPreview(globals) && globals->filterRecord->inData) {
    RenderAllRows(globals, &globals->job);
  }
  // What the preparation built goes back whether or not rows were rendered.
  FinishRender(globals, &globals->job);
}

void FinishRender(GlobalsRecord* globals, const RenderJob* job) {
  StopRowPipeline(&globals->renderer);
  if (globals->workRecord && job->settings.outputProjection == kOutputBrickPreview) {
    FreeBrickGrid(&globals->workRecord->brickGrid, RunBufferProcs(globals));
  }
  if (globals->workRecord) FreeMeshTables(&globals->workRecord->outputMesh, RunBufferProcs(globals));
  FreeInputMesh(globals);
}

void FreeRunBuffers(GlobalsRecord* globals) {
  StopRowPipeline(&globals->renderer);
  const BufferProcs* procs = RunBufferProcs(globals);
  GlobalsRecord& g = *globals;
  if (g.workRecord) {
    // The brick grid of a run that ended before FinishRender.
    FreeBrickGrid(&g.workRecord->brickGrid, procs);
    FreeMeshTables(&g.workRecord->outputMesh, procs);
    FreeImageRecord(&g.workRecord->workImage);
  }
  // The soccer mesh of a run that ended before FinishRender.
  FreeInputMesh(globals);
  FreeBuffer(&g.reserveBlocks[0], &g.reserveSlots[0], procs);
  FreeBuffer(&g.reserveBlocks[1], &g.reserveSlots[1], procs);
  FreeBuffer(&g.columnRecords, &g.columnRecordSlot, procs);
  FreeImageRecord(&g.thumbnailImage);
  for (int32_t i = 2; i < 5; ++i) FreeBuffer(&g.reserveBlocks[i], &g.reserveSlots[i], procs);
  void* work = g.workRecord;
  FreeBuffer(&work, &g.workRecordSlot, procs);
  g.workRecord = nullptr;
  for (int32_t i = 5; i < kReserveBlockCount; ++i) FreeBuffer(&g.reserveBlocks[i], &g.reserveSlots[i], procs);
  for (ImageRecord& image : g.images) FreeImageRecord(&image);
}

void FailRunAllocation(GlobalsRecord* globals) {
  SetResult(globals, kRunAllocationFailed);
  EmptyHostRects(globals);
}

