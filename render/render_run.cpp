#include "render/render_run.h"

#include <cstring>

#include "host/host_memory.h"
#include "image/filter_tables.h"
#include "image/image_record.h"
#include "image/level_building.h"
#include "nets/brick_grid.h"
#include "nets/net_services.h"
#include "projection/formula_helpers.h"
#include "projection/output_nets.h"
#include "projection/output_table.h"
#include "render/column_record.h"
#include "render/level_jobs.h"
#include "render/row_pipeline.h"
#include "render/row_renderer.h"

namespace {

constexpr int32_t kHorizontalCrossInput = 27;
constexpr int32_t kVerticalCrossInput = 28;
constexpr int32_t kSoccerBuildMode = 6;
constexpr int32_t kFaceImageCount = 6;
constexpr float kEmptyCacheKey = 999.0f;

// Aspect (height / width) of the run's output.
float RunOutputAspect(Renderer* renderer, const RunRecord* run) {
  const ImageRecord* target = RunTargetImage(renderer, run);
  int32_t width = run->workWidth;
  int32_t height = run->workHeight;
  if (target != &renderer->images[0] && ImageHasLevel(target, 0)) {
    width = target->levelWidth[0];
    height = target->levelHeight[0];
  }
  return width > 0 ? float(height) / float(width) : 1.0f;
}

// The source's edge modes follow the input projection; its levels are
// rebuilt only when they change.
void MatchSourceEdgeModes(Renderer* renderer, int32_t input) {
  ImageRecord* source = &renderer->images[0];
  const int32_t fetch = InputLayoutClass(input);
  const int32_t sample = InputTileCode(input);
  if (source->fetchEdgeMode == fetch && source->sampleEdgeMode == sample) return;
  source->fetchEdgeMode = fetch;
  source->sampleEdgeMode = sample;
  if (!ImageHasLevel(source, 0)) return;
  BuildLevelsOnWorkers(renderer, source);
}

void FreeInputMesh(Renderer* renderer) {
  const BufferProcs* procs = RenderBufferProcs(renderer);
  if (renderer->inputMesh) FreeMeshTables(renderer->inputMesh, procs);
  void* mesh = renderer->inputMesh;
  FreeBuffer(&mesh, &renderer->inputMeshSlot, procs);
  renderer->inputMesh = nullptr;
}

// The soccer input samples through the net of output 30, built per run.
void BuildSoccerInputMesh(Renderer* renderer, const RunRecord* run) {
  const BufferProcs* procs = RenderBufferProcs(renderer);
  // A mesh left by a run that never finished goes back first.
  FreeInputMesh(renderer);
  void* block = AllocBuffer(int64_t(sizeof(PolyMesh)), &renderer->inputMeshSlot, procs);
  if (!block) return;  // the run goes on without the mesh
  std::memset(block, 0, sizeof(PolyMesh));
  auto* mesh = static_cast<PolyMesh*>(block);
  renderer->inputMesh = mesh;
  ResetPolyMesh(mesh);
  FitNetToOutput(mesh, RunOutputAspect(renderer, run), 0.0f);
  NetDescriptor descriptor{};
  NetDescriptorForOutput(kOutputSoccerBall, &descriptor);
  const uint8_t notPreview = run->mode != RunModePreview ? 1 : 0;
  BuildNet(mesh, descriptor.net, kSoccerBuildMode, descriptor.fitMode, descriptor.angle, procs, notPreview != 0);
}

// Both row parities of every corner record start off the map.
void ResetColumnRecords(Renderer* renderer, const RunRecord* run) {
  if (!renderer->columnRecords) return;
  int64_t count = int64_t(run->workWidth) + 2;
  // Never past the buffer, whatever size the host's input rectangle gave it.
  const int64_t capacity = int64_t(renderer->columnRecordBufferSize) / int64_t(sizeof(ColumnRecord));
  if (count > capacity) count = capacity;
  auto* records = static_cast<ColumnRecord*>(renderer->columnRecords);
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

void PrepareRender(Renderer* renderer, RenderJob* job) {
  // Workers left by a run that never finished stop before anything they
  // read is rebuilt.
  StopRowPipeline(renderer);
  RunRecord* run = &job->run;
  const ParameterBlock* block = &job->settings;
  RenderTables* tables = renderer->tables;
  // The run's rows are as wide as its work area.
  EnsurePixelRecordBuffer(renderer, run->workWidth);
  // Either kernel fills every entry of the tables.
  if (tables) BuildFilterTables(&tables->filterTables, block->dehalo != 0 ? FilterGaussian : FilterLanczos);
  switch (block->inputProjection) {
    case kHorizontalCrossInput:
      SplitCubeCross4x3(renderer);
      break;
    case kVerticalCrossInput:
      SplitCubeCross3x4(renderer);
      break;
    default:
      FreeWorkImages(&renderer->images[3], kFaceImageCount);
      MatchSourceEdgeModes(renderer, block->inputProjection);
      break;
  }
  if (IsSoccerInput(block->inputProjection)) BuildSoccerInputMesh(renderer, run);
  ResetColumnRecords(renderer, run);
  if (tables) {
    tables->outputCache[0] = kEmptyCacheKey;
    tables->mollweideCache[0] = kEmptyCacheKey;
  }
  ResetRunCounters(run);
  // A run renders only from a source that was read.
  if (!block->sourceLoaded && RenderResult(renderer) == kNoErr) SetRenderResult(renderer, kSourceImageUnavailable);
  if (RenderResult(renderer) != kNoErr) run->moreRows = 0;
}

void StepRenderRow(Renderer* renderer, RenderJob* job) {
  RunRecord* run = &job->run;
  const RenderHost& host = renderer->host;
  if (host.reportProgress != nullptr) host.reportProgress(host.context, run->mode, run->rowsDone, run->rowTotal);
  run->rowsDone += 1;
  const int32_t row = run->currentRow;
  // A target without rows has nothing to render.
  if (row < run->rowTotal) {
    RenderOutputRow(renderer, job);
    // The preview shows its rows as they come.
    if (run->mode == RunModePreview && host.showRows != nullptr) host.showRows(host.context, row);
  }
  if (row >= run->rowTotal - 1) {
    run->moreRows = 0;
    run->currentRow = 0;
  } else {
    run->currentRow = row + 1;
  }
  if (host.testAbort != nullptr && host.testAbort(host.context, run->mode)) SetRenderResult(renderer, kUserCanceledErr);
}

void RenderAllRows(Renderer* renderer, RenderJob* job) {
  do {
    if (RenderResult(renderer) != kNoErr) {
      job->run.moreRows = 0;
      return;
    }
    StepRenderRow(renderer, job);
  } while (job->run.moreRows == 1 && RenderResult(renderer) == kNoErr);
}

void FinishRender(Renderer* renderer, const RenderJob* job) {
  StopRowPipeline(renderer);
  if (renderer->tables && job->settings.outputProjection == kOutputBrickPreview) {
    FreeBrickGrid(&renderer->tables->brickGrid, RenderBufferProcs(renderer));
  }
  if (renderer->tables) FreeMeshTables(&renderer->tables->outputMesh, RenderBufferProcs(renderer));
  FreeInputMesh(renderer);
}

void ReleaseRunTables(Renderer* renderer) {
  StopRowPipeline(renderer);
  const BufferProcs* procs = RenderBufferProcs(renderer);
  if (RenderTables* tables = renderer->tables) {
    // The brick grid of a run that ended before FinishRender.
    FreeBrickGrid(&tables->brickGrid, procs);
    FreeMeshTables(&tables->outputMesh, procs);
    FreeImageRecord(&tables->workImage);
  }
  // The soccer mesh of a run that ended before FinishRender.
  FreeInputMesh(renderer);
}
