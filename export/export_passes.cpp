#include "export/export_passes.h"

#include <cmath>

#include "export/brick_exports.h"
#include "export/export_files.h"
#include "export/export_plan.h"
#include "host/parameter_block.h"
#include "image/image_copy.h"
#include "image/image_record.h"
#include "plugin/band_rects.h"
#include "plugin/globals_record.h"
#include "projection/output_shapes.h"
#include "projection/output_table.h"
#include "render/glue_modes.h"
#include "render/render_job.h"
#include "render/render_run.h"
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
HostError ClearResultForPass(GlobalsRecord* globals) {
  const HostError runResult = GetResult(globals);
  SetResult(globals, kNoErr);
  return runResult;
}

// The pass's job set up. False when the render cannot start (no source, no
// memory for its records).
bool PreparePass(GlobalsRecord* globals, RenderJob* job) {
  BuildRunTables(&globals->renderer);
  PrepareRender(&globals->renderer, job);
  return GetResult(globals) == kNoErr;
}

// The end of a pass: what its set-up built goes back and the run's result
// word is as it was.
int16_t EndPass(GlobalsRecord* globals, const RenderJob* job, HostError runResult, bool prepared) {
  const HostError passResult = GetResult(globals);
  FinishRender(&globals->renderer, job);
  SetResult(globals, runResult);
  // Memory that ran out is told as such; an abort is the cancel byte's
  // business; any other result is a failure.
  if (passResult == kMemFullErr) return kExportNoMemory;
  if (!prepared) return kExportRenderFailed;
  return passResult == kNoErr || passResult == kUserCanceledErr ? kExportDone : kExportRenderFailed;
}

void Cancel(GlobalsRecord* globals, uint8_t* cancel) {
  *cancel = 1;
  GetRunServices().showCancelling(globals);
}

// One step: a row unless cancelled. An abort that the render's own test
// saw counts as a cancel too; any other failure ends the pass.
bool StepRow(GlobalsRecord* globals, RenderJob* job, uint8_t* cancel, int32_t row, int32_t rows) {
  if (*cancel != 0) return true;
  StepRenderRow(&globals->renderer, job);
  const HostError result = GetResult(globals);
  if (result == kUserCanceledErr) {
    SetResult(globals, kNoErr);
    Cancel(globals, cancel);
  } else if (result != kNoErr) {
    return false;
  }
  if (gProgressListener) gProgressListener(gProgressContext, globals, row + 1, rows);
  return true;
}

// The rows of a special pass: exactly one step per row of the image; rows
// after a cancel are skipped, the abort asked on three steps of four.
void RenderSpecialPassRows(GlobalsRecord* globals, RenderJob* job, const ImageRecord* image, uint8_t* cancel) {
  const int32_t height = image->levelHeight[0];
  for (int32_t r = 0; r < height; ++r) {
    if (!StepRow(globals, job, cancel, r, height)) return;
    if (r % 4 != 0 && *cancel == 0 && GetRunServices().testAbort(globals, job->run.mode)) Cancel(globals, cancel);
  }
}

bool UsableImage(const ImageRecord* image) {
  return image != nullptr && ImageHasPixels(image) && image->levelWidth[0] <= kImageMaxSide &&
         image->levelHeight[0] <= kImageMaxSide;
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

void MakeExportJob(const GlobalsRecord* globals, ImageRecord* image, RenderJob* job) {
  job->settings = *GetParameterBlock(globals);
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

int16_t RenderExportJob(GlobalsRecord* globals, RenderJob* job, uint8_t* cancel) {
  ImageRecord* image = job->run.target;
  if (!UsableImage(image) || globals->workRecord == nullptr) return kExportDone;
  const HostError runResult = ClearResultForPass(globals);
  const bool prepared = PreparePass(globals, job);
  if (prepared) {
    // The document as it stands is what the glue blends over, when the
    // export has its geometry.
    CopyImageTiles(&globals->renderer.images[0], image);
    const int32_t rows = image->levelHeight[0];
    for (int32_t s = 0; job->run.moreRows == 1 && *cancel == 0; ++s) {
      if (!StepRow(globals, job, cancel, s, rows)) break;
      // The progress dialog's own cancel is the byte itself.
      if (s % 8 != 0 && *cancel == 0 && GetRunServices().testAbort(globals, job->run.mode)) Cancel(globals, cancel);
    }
  }
  return EndPass(globals, job, runResult, prepared);
}

int16_t RenderExportImage(GlobalsRecord* globals, ImageRecord* image, uint8_t* cancel) {
  if (!UsableImage(image) || globals->workRecord == nullptr) return kExportDone;
  RenderJob job;
  MakeExportJob(globals, image, &job);
  return RenderExportJob(globals, &job, cancel);
}

int16_t RenderCubeFacePass(GlobalsRecord* globals, ImageRecord* image, int32_t faceNumber, uint8_t* cancel) {
  if (!UsableImage(image) || globals->workRecord == nullptr) return kExportDone;
  const CubeFaceView& view = CubeFaceViewOf(faceNumber);
  RenderJob job;
  MakeExportJob(globals, image, &job);
  ParameterBlock& settings = job.settings;
  settings.glue = kGlueNormal;
  settings.outputProjection = kOutputRectilinear;
  settings.fov = 90.0f;
  settings.latitude = view.latitude;
  settings.longitude = view.longitude;
  settings.spin = view.spin;
  // Where the sphere has no source the pattern shows through.
  FillTestPattern(image);
  const HostError runResult = ClearResultForPass(globals);
  const bool prepared = PreparePass(globals, &job);
  if (prepared) {
    const double w = image->levelWidth[0];
    settings.fov = float(2.0 * std::atan((w - 0.0) / w) * kDegreesPerRadian);
    RenderSpecialPassRows(globals, &job, image, cancel);
  }
  return EndPass(globals, &job, runResult, prepared);
}

int16_t RenderPolyFacePass(GlobalsRecord* globals, ImageRecord* image, int32_t faceNumber, uint8_t* cancel) {
  if (!UsableImage(image) || globals->workRecord == nullptr) return kExportDone;
  PolyMesh* mesh = &globals->workRecord->outputMesh;
  RenderJob job;
  MakeExportJob(globals, image, &job);
  // Only that face group of the output net renders.
  mesh->selectedFace = faceNumber - 1;
  job.settings.glue = kGlueNormal;
  const HostError runResult = ClearResultForPass(globals);
  const bool prepared = PreparePass(globals, &job);
  if (prepared) RenderSpecialPassRows(globals, &job, image, cancel);
  mesh->selectedFace = -1;
  return EndPass(globals, &job, runResult, prepared);
}

int16_t RenderFaceMapPass(GlobalsRecord* globals, ImageRecord* image, uint8_t* cancel) {
  if (!UsableImage(image) || globals->workRecord == nullptr) return kExportDone;
  RenderJob job;
  MakeExportJob(globals, image, &job);
  globals->workRecord->outputMesh.selectedFace = -1;
  ParameterBlock& settings = job.settings;
  settings.glue = kGlueNormal;
  settings.customNetOutput = settings.outputProjection;
  settings.outputProjection = kOutputMapOfFaces;
  const HostError runResult = ClearResultForPass(globals);
  const bool prepared = PreparePass(globals, &job);
  if (prepared) RenderSpecialPassRows(globals, &job, image, cancel);
  return EndPass(globals, &job, runResult, prepared);
}

int16_t RenderExportLayer(GlobalsRecord* globals, ImageRecord* image, int32_t passIndex, uint8_t* cancel,
                          ExportPlan* plan) {
  switch (int32_t(plan->kind)) {
    case ExportBrickPlan:
      if (!UsableImage(image)) return kExportDone;
      RenderBrickPlanLayer(globals, image, passIndex, cancel, &plan->brickGrid);
      return kExportDone;
    case ExportCubeFaces:
      return RenderCubeFacePass(globals, image, passIndex, cancel);
    case ExportPolyFaces:
      return RenderPolyFacePass(globals, image, passIndex, cancel);
    case ExportPlain:
    case ExportFaceTextures:
    case ExportSizedPsd:
      return RenderExportImage(globals, image, cancel);
    case ExportFaceMap:
      return RenderFaceMapPass(globals, image, cancel);
    default:
      return kExportDone;  // an unlisted kind renders nothing
  }
}

void SmallPictureSize(GlobalsRecord* globals, int32_t side, int32_t* width, int32_t* height) {
  ParameterBlock settings = *GetParameterBlock(globals);
  settings.exportKind = ExportPlain;
  ExportPlan plan;
  PlanExport(globals, &settings, &plan);
  *width = plan.width;
  *height = plan.height;
  FitSizeToLongest(width, height, side);
}
