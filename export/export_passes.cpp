#include "export/export_passes.h"

#include <cmath>

#include "export/brick_exports.h"
#include "export/export_context.h"
#include "export/export_files.h"
#include "export/export_plan.h"
#include "host/parameter_block.h"
#include "image/image_copy.h"
#include "image/image_record.h"
#include "projection/output_shapes.h"
#include "projection/output_table.h"
#include "render/glue_modes.h"
#include "render/render_job.h"
#include "render/render_run.h"
#include "render/renderer.h"
#include "render/run_services.h"
#include "render/run_tables.h"
#include "settings/settings_defaults.h"

namespace {

constexpr double kDegreesPerRadian = 57.2957795129;

constexpr CubeFaceView kCubeFaceViews[kCubeFaceCount] = {
    {"_d", -90.0f, -90.0f, -90.0f}, {"_u", 90.0f, 90.0f, -90.0f}, {"_l", 0.0f, -90.0f, 0.0f},
    {"_b", 0.0f, 180.0f, 0.0f},     {"_r", 0.0f, 90.0f, 0.0f},    {"_f", 0.0f, 0.0f, 0.0f},
};

ExportProgressProc gProgressListener = nullptr;
void* gProgressContext = nullptr;

// A pass reports its own failures: the run's result word is cleared for it
// and put back after it.
HostError ClearResultForPass(Renderer* renderer) {
  const HostError runResult = RenderResult(renderer);
  SetRenderResult(renderer, kNoErr);
  return runResult;
}

// The pass's job set up. False when the render cannot start (no source, no
// memory for its records).
bool PreparePass(Renderer* renderer, RenderJob* job) {
  BuildRunTables(renderer);
  PrepareRender(renderer, job);
  return RenderResult(renderer) == kNoErr;
}

// The end of a pass: what its set-up built goes back and the run's result
// word is as it was.
int16_t EndPass(Renderer* renderer, const RenderJob* job, HostError runResult, bool prepared) {
  const HostError passResult = RenderResult(renderer);
  FinishRender(renderer, job);
  SetRenderResult(renderer, runResult);
  // Memory that ran out is told as such; an abort is the cancel byte's
  // business; any other result is a failure.
  if (passResult == kMemFullErr) return kExportNoMemory;
  if (!prepared) return kExportRenderFailed;
  return passResult == kNoErr || passResult == kUserCanceledErr ? kExportDone : kExportRenderFailed;
}

void Cancel(const ExportContext* context, uint8_t* cancel) {
  *cancel = 1;
  GetRunServices().showCancelling(context->shell);
}

bool AbortAsked(const ExportContext* context, const RenderJob* job) {
  return GetRunServices().testAbort(context->shell, job->run.mode);
}

// One step: a row unless cancelled. An abort that the render's own test
// saw counts as a cancel too; any other failure ends the pass.
bool StepRow(const ExportContext* context, RenderJob* job, uint8_t* cancel, int32_t row, int32_t rows) {
  if (*cancel != 0) return true;
  Renderer* renderer = context->renderer;
  StepRenderRow(renderer, job);
  const HostError result = RenderResult(renderer);
  if (result == kUserCanceledErr) {
    SetRenderResult(renderer, kNoErr);
    Cancel(context, cancel);
  } else if (result != kNoErr) {
    return false;
  }
  if (gProgressListener) gProgressListener(gProgressContext, context->progress, row + 1, rows);
  return true;
}

// The rows of a special pass: exactly one step per row of the image; rows
// after a cancel are skipped, the abort asked on three steps of four.
void RenderSpecialPassRows(const ExportContext* context, RenderJob* job, const ImageRecord* image,
                           uint8_t* cancel) {
  const int32_t height = image->levelHeight[0];
  for (int32_t r = 0; r < height; ++r) {
    if (!StepRow(context, job, cancel, r, height)) return;
    if (r % 4 != 0 && *cancel == 0 && AbortAsked(context, job)) Cancel(context, cancel);
  }
}

bool UsableImage(const ImageRecord* image) {
  return image != nullptr && ImageHasPixels(image) && image->levelWidth[0] <= kImageMaxSide &&
         image->levelHeight[0] <= kImageMaxSide;
}

// A pass renders into a usable image while the renderer has its tables.
bool CanRender(const ExportContext* context, const ImageRecord* image) {
  return UsableImage(image) && context->renderer != nullptr && context->renderer->tables != nullptr;
}

}  // namespace

const CubeFaceView& CubeFaceViewOf(int32_t faceNumber) {
  const int32_t k = faceNumber < 1 ? 1 : (faceNumber > kCubeFaceCount ? kCubeFaceCount : faceNumber);
  return kCubeFaceViews[k - 1];
}

void SetExportProgressListener(ExportProgressProc listener, void* context) {
  gProgressListener = listener;
  gProgressContext = context;
}

void MakeExportJob(const ExportContext* context, ImageRecord* image, RenderJob* job) {
  job->settings = *context->settings.block;
  job->settings.previewPanX = 0;
  job->settings.previewPanY = 0;
  job->settings.previewScale = 1;
  job->settings.runMode = RunModeExport;
  job->run = RunRecord{};
  job->run.mode = RunModeExport;
  job->run.target = image;
  const int32_t width = image->levelWidth[0];
  const int32_t height = image->levelHeight[0];
  const Rect area{0, 0, int16_t(height), int16_t(width)};
  SetRunArea(&job->run, &area);
  job->outputWidth = job->sourceWidth = width;
  job->outputHeight = job->sourceHeight = height;
}

int16_t RenderExportJob(const ExportContext* context, RenderJob* job, uint8_t* cancel) {
  ImageRecord* image = job->run.target;
  if (!CanRender(context, image)) return kExportDone;
  Renderer* renderer = context->renderer;
  const HostError runResult = ClearResultForPass(renderer);
  const bool prepared = PreparePass(renderer, job);
  if (prepared) {
    // The document as it stands is what the glue blends over, when the
    // export has its geometry.
    CopyImageTiles(&renderer->images[0], image);
    const int32_t rows = image->levelHeight[0];
    for (int32_t s = 0; job->run.moreRows == 1 && *cancel == 0; ++s) {
      if (!StepRow(context, job, cancel, s, rows)) break;
      // The progress dialog's own cancel is the byte itself.
      if (s % 8 != 0 && *cancel == 0 && AbortAsked(context, job)) Cancel(context, cancel);
    }
  }
  return EndPass(renderer, job, runResult, prepared);
}

int16_t RenderExportImage(const ExportContext* context, ImageRecord* image, uint8_t* cancel) {
  if (!CanRender(context, image)) return kExportDone;
  RenderJob job;
  MakeExportJob(context, image, &job);
  return RenderExportJob(context, &job, cancel);
}

int16_t RenderCubeFacePass(const ExportContext* context, ImageRecord* image, int32_t faceNumber, uint8_t* cancel) {
  if (!CanRender(context, image)) return kExportDone;
  const CubeFaceView& view = CubeFaceViewOf(faceNumber);
  RenderJob job;
  MakeExportJob(context, image, &job);
  ParameterBlock& settings = job.settings;
  settings.glue = kGlueNormal;
  settings.outputProjection = kOutputRectilinear;
  settings.fov = 90.0f;
  settings.latitude = view.latitude;
  settings.longitude = view.longitude;
  settings.spin = view.spin;
  // Where the sphere has no source the pattern shows through.
  FillTestPattern(image);
  Renderer* renderer = context->renderer;
  const HostError runResult = ClearResultForPass(renderer);
  const bool prepared = PreparePass(renderer, &job);
  if (prepared) {
    const double w = image->levelWidth[0];
    settings.fov = float(2.0 * std::atan((w - 0.0) / w) * kDegreesPerRadian);
    RenderSpecialPassRows(context, &job, image, cancel);
  }
  return EndPass(renderer, &job, runResult, prepared);
}

int16_t RenderPolyFacePass(const ExportContext* context, ImageRecord* image, int32_t faceNumber, uint8_t* cancel) {
  if (!CanRender(context, image)) return kExportDone;
  PolyMesh* mesh = &context->renderer->tables->outputMesh;
  RenderJob job;
  MakeExportJob(context, image, &job);
  // Only that face group of the output net renders.
  mesh->selectedFace = faceNumber - 1;
  job.settings.glue = kGlueNormal;
  const HostError runResult = ClearResultForPass(context->renderer);
  const bool prepared = PreparePass(context->renderer, &job);
  if (prepared) RenderSpecialPassRows(context, &job, image, cancel);
  mesh->selectedFace = -1;
  return EndPass(context->renderer, &job, runResult, prepared);
}

int16_t RenderFaceMapPass(const ExportContext* context, ImageRecord* image, uint8_t* cancel) {
  if (!CanRender(context, image)) return kExportDone;
  RenderJob job;
  MakeExportJob(context, image, &job);
  context->renderer->tables->outputMesh.selectedFace = -1;
  ParameterBlock& settings = job.settings;
  settings.glue = kGlueNormal;
  settings.customNetOutput = settings.outputProjection;
  settings.outputProjection = kOutputMapOfFaces;
  const HostError runResult = ClearResultForPass(context->renderer);
  const bool prepared = PreparePass(context->renderer, &job);
  if (prepared) RenderSpecialPassRows(context, &job, image, cancel);
  return EndPass(context->renderer, &job, runResult, prepared);
}

int16_t RenderExportLayer(const ExportContext* context, ImageRecord* image, int32_t passIndex, uint8_t* cancel,
                          ExportPlan* plan) {
  switch (int32_t(plan->kind)) {
    case ExportBrickPlan:
      if (!UsableImage(image)) return kExportDone;
      RenderBrickPlanLayer(context, image, passIndex, cancel, &plan->brickGrid);
      return kExportDone;
    case ExportCubeFaces:
      return RenderCubeFacePass(context, image, passIndex, cancel);
    case ExportPolyFaces:
      return RenderPolyFacePass(context, image, passIndex, cancel);
    case ExportPlain:
    case ExportFaceTextures:
    case ExportSizedPsd:
      return RenderExportImage(context, image, cancel);
    case ExportFaceMap:
      return RenderFaceMapPass(context, image, cancel);
    default:
      return kExportDone;  // an unlisted kind renders nothing
  }
}

void SmallPictureSize(const ExportContext* context, int32_t side, int32_t* width, int32_t* height) {
  ParameterBlock settings = *context->settings.block;
  settings.exportKind = ExportPlain;
  ExportPlan plan;
  PlanExport(context, &settings, &plan);
  *width = plan.width;
  *height = plan.height;
  FitSizeToLongest(width, height, side);
}
