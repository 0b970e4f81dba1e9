#include "export/export_passes.h"

#include <cmath>

#include "export/brick_exports.h"
#include "export/export_files.h"
#include "export/export_plan.h"
#include "host/band_rects.h"
#include "host/globals_record.h"
#include "host/parameter_block.h"
#include "image/image_copy.h"
#include "image/image_record.h"
#include "projection/output_shapes.h"
#include "projection/output_table.h"
#include "render/glue_modes.h"
#include "render/render_run.h"
#include "render/run_services.h"
#include "settings/settings_defaults.h"

namespace {

constexpr double kDegreesPerRadian = 57.2957795129;

constexpr CubeFaceView kCubeFaceViews[kCubeFaceCount] = {
    {"_d", -90.0f, -90.0f, -90.0f}, {"_u", 90.0f, 90.0f, -90.0f}, {"_l", 0.0f, -90.0f, 0.0f},
    {"_b", 0.0f, 180.0f, 0.0f},     {"_r", 0.0f, 90.0f, 0.0f},    {"_f", 0.0f, 0.0f, 0.0f},
};

ExportProgressProc gProgressListener = nullptr;
void* gProgressContext = nullptr;

// What a pass changes of the records it shares with the rest of the
// plug-in, and puts back: the settings, which it renders changed as it
// needs, the filter rectangle, which becomes the image's, the export target
// of the work record and the result word. The pass's run is its own.
struct PassFrame {
  SettingsSnapshot snapshot;
  ParameterBlock settings;  // the whole block, for the fields the snapshot does not cover
  Rect filterRect;
  ImageRecord* target;
  HostError result;
};

// Steps 1 and 2 of every pass: save, then make the filter rectangle the
// image's size. The pass's own settings follow.
void BeginPass(GlobalsRecord* globals, const ImageRecord* image, PassFrame* frame) {
  ParameterBlock* block = GetParameterBlock(globals);
  FilterRecord* fr = globals->filterRecord;
  StoreSettingsSnapshot(&frame->snapshot, block);
  frame->settings = *block;
  frame->target = globals->workRecord->offscreenTarget;
  // The pass reports its own failures; the run's result word is not its.
  frame->result = GetResult(globals);
  SetResult(globals, kNoErr);
  frame->filterRect = fr->filterRect;
  fr->filterRect = Rect{0, 0, int16_t(image->levelHeight[0]), int16_t(image->levelWidth[0])};
}

// Step 4: the pass's run set up for the export image, which it renders
// whole at sampling scale 1. False when the render cannot start (no
// source, no memory for its records).
bool PreparePass(GlobalsRecord* globals, ImageRecord* image, RunRecord* run) {
  ClearPreviewPan(globals);
  ParameterBlock* block = GetParameterBlock(globals);
  block->previewScale = 1;
  block->runMode = RunModeExport;
  globals->workRecord->offscreenTarget = image;
  run->mode = RunModeExport;
  run->target = image;
  SetRunArea(run, &globals->filterRecord->filterRect);
  BuildRunTables(globals);
  PrepareRender(globals, run);
  return GetResult(globals) == kNoErr;
}

// Step 6. Every setting comes back, including those the pass set and those
// the render itself may change.
int16_t EndPass(GlobalsRecord* globals, PassFrame* frame, bool prepared) {
  const HostError passResult = GetResult(globals);
  FinishRender(globals);
  globals->filterRecord->filterRect = frame->filterRect;
  ParameterBlock* block = GetParameterBlock(globals);
  RestoreSettingsSnapshot(&frame->snapshot, block);
  *block = frame->settings;
  globals->workRecord->offscreenTarget = frame->target;
  SetResult(globals, frame->result);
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
bool StepRow(GlobalsRecord* globals, RunRecord* run, uint8_t* cancel, int32_t row, int32_t rows) {
  if (*cancel != 0) return true;
  StepRenderRow(globals, run);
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
void RenderSpecialPassRows(GlobalsRecord* globals, RunRecord* run, const ImageRecord* image, uint8_t* cancel) {
  const int32_t height = image->levelHeight[0];
  for (int32_t r = 0; r < height; ++r) {
    if (!StepRow(globals, run, cancel, r, height)) return;
    if (r % 4 != 0 && *cancel == 0 && GetRunServices().testAbort(globals)) Cancel(globals, cancel);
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

int16_t RenderExportImage(GlobalsRecord* globals, ImageRecord* image, uint8_t* cancel) {
  if (!UsableImage(image) || globals->workRecord == nullptr) return kExportDone;
  PassFrame frame;
  BeginPass(globals, image, &frame);
  RunRecord run;
  const bool prepared = PreparePass(globals, image, &run);
  if (prepared) {
    // The document as it stands is what the glue blends over, when the
    // export has its geometry.
    CopyImageTiles(&globals->images[0], image);
    const int32_t rows = image->levelHeight[0];
    for (int32_t s = 0; run.moreRows == 1 && *cancel == 0; ++s) {
      if (!StepRow(globals, &run, cancel, s, rows)) break;
      // The progress dialog's own cancel is the byte itself.
      if (s % 8 != 0 && *cancel == 0 && GetRunServices().testAbort(globals)) Cancel(globals, cancel);
    }
  }
  return EndPass(globals, &frame, prepared);
}

int16_t RenderCubeFacePass(GlobalsRecord* globals, ImageRecord* image, int32_t faceNumber, uint8_t* cancel) {
  if (!UsableImage(image) || globals->workRecord == nullptr) return kExportDone;
  const CubeFaceView& view = CubeFaceViewOf(faceNumber);
  PassFrame frame;
  BeginPass(globals, image, &frame);
  ParameterBlock* block = GetParameterBlock(globals);
  block->glue = kGlueNormal;
  block->outputProjection = kOutputRectilinear;
  block->fov = 90.0f;
  block->latitude = view.latitude;
  block->longitude = view.longitude;
  block->spin = view.spin;
  // Where the sphere has no source the pattern shows through.
  FillTestPattern(image);
  RunRecord run;
  const bool prepared = PreparePass(globals, image, &run);
  if (prepared) {
    const double w = image->levelWidth[0];
    GetParameterBlock(globals)->fov = float(2.0 * std::atan((w - 0.0) / w) * kDegreesPerRadian);
    RenderSpecialPassRows(globals, &run, image, cancel);
  }
  return EndPass(globals, &frame, prepared);
}

int16_t RenderPolyFacePass(GlobalsRecord* globals, ImageRecord* image, int32_t faceNumber, uint8_t* cancel) {
  if (!UsableImage(image) || globals->workRecord == nullptr) return kExportDone;
  PolyMesh* mesh = &globals->workRecord->outputMesh;
  PassFrame frame;
  BeginPass(globals, image, &frame);
  // Only that face group of the output net renders.
  mesh->selectedFace = faceNumber - 1;
  GetParameterBlock(globals)->glue = kGlueNormal;
  RunRecord run;
  const bool prepared = PreparePass(globals, image, &run);
  if (prepared) RenderSpecialPassRows(globals, &run, image, cancel);
  mesh->selectedFace = -1;
  return EndPass(globals, &frame, prepared);
}

int16_t RenderFaceMapPass(GlobalsRecord* globals, ImageRecord* image, uint8_t* cancel) {
  if (!UsableImage(image) || globals->workRecord == nullptr) return kExportDone;
  PassFrame frame;
  BeginPass(globals, image, &frame);
  globals->workRecord->outputMesh.selectedFace = -1;
  ParameterBlock* block = GetParameterBlock(globals);
  block->glue = kGlueNormal;
  block->customNetOutput = block->outputProjection;
  block->outputProjection = kOutputMapOfFaces;
  RunRecord run;
  const bool prepared = PreparePass(globals, image, &run);
  if (prepared) RenderSpecialPassRows(globals, &run, image, cancel);
  return EndPass(globals, &frame, prepared);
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

void BeginSmallPictureRender(GlobalsRecord* globals, int32_t side, SmallPictureRender* render) {
  SaveRunState(&render->runState, globals);
  ParameterBlock* block = GetParameterBlock(globals);
  render->exportKind = block->exportKind;
  block->runMode = RunModeExport;
  block->exportKind = ExportPlain;
  ExportPlan plan;
  PlanExport(globals, &plan);
  render->width = plan.width;
  render->height = plan.height;
  FitSizeToLongest(&render->width, &render->height, side);
}

void EndSmallPictureRender(GlobalsRecord* globals, const SmallPictureRender* render) {
  GetParameterBlock(globals)->exportKind = render->exportKind;
  RestoreRunState(&render->runState, globals);
}
