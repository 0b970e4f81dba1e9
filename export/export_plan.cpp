#include "export/export_plan.h"

#include <climits>
#include <cstring>

#include "export/export_context.h"
#include "host/parameter_block.h"
#include "nets/net_faces.h"
#include "projection/output_nets.h"
#include "render/renderer.h"
#include "render/run_services.h"

namespace {

// Face images: one layer per face group of the output's net. Every face is
// measured at its narrowest turn; the layers share the size of the widest
// face by the tallest, faceSize on the longer side. An output without a net
// plans no layer.
void PlanFaceImages(const ExportContext* context, const ParameterBlock* block, ExportPlan* plan) {
  RenderTables* tables = context->renderer != nullptr ? context->renderer->tables : nullptr;
  const int32_t output = block->outputProjection;
  if (tables == nullptr || !IsNetOutput(output)) return;
  PolyMesh* mesh = &tables->outputMesh;
  const BufferProcs* procs = RenderBufferProcs(context->renderer);
  const float tabWidth = block->tabs * 0.005f;
  // The groups are counted on the net as the export draws it, at full
  // quality, not as the last preview (at its own quality) left it.
  const bool fullQuality = true;
  mesh->selectedFace = -1;
  BuildNetForOutput(output, mesh, 1.0f, tabWidth, kFitToBox, 0.0f, kBuildNet, procs, fullQuality);
  const int32_t groups = MeshGroupCount(mesh);
  // Measuring every face of a large net takes a while: the abort test is
  // asked before each face.
  const ExportNetStop stop{[](void* shell) { return GetRunServices().testAbort(shell, RunModeExport); },
                           context->shell};
  bool stopped = false;
  const float aspect =
      BuildExportNet(&tables->faceExport, output, groups, procs, mesh, tabWidth, fullQuality, &stop, &stopped);
  mesh->selectedFace = -1;
  if (stopped) plan->cancelled = 1;
  if (!(aspect > 0)) return;
  plan->layerCount = groups;
  const int32_t side = block->faceSize;
  if (aspect > 1) {
    plan->width = int32_t(float(side) / aspect);
    plan->height = side;
  } else {
    plan->width = side;
    plan->height = int32_t(float(side) * aspect);
  }
}

}  // namespace

uint32_t ExportBytesPerChannel(int16_t imageMode, int32_t depth) {
  if ((imageMode == kImageModeGrayScale || imageMode == kImageModeRGBColor) && depth < 9) return 1;
  if ((imageMode == kImageModeGray16 || imageMode == kImageModeRGB48) && depth == 16) return 2;
  if (imageMode == kImageModeRGB96 || imageMode == kImageModeGray32) return 4;
  if (depth == 32) return 4;
  return 1;
}

void PlanExport(const ExportContext* context, const ParameterBlock* block, ExportPlan* plan) {
  std::memset(plan, 0, sizeof *plan);
  const FilterRecord* fr = RenderDocument(context->renderer);
  plan->kind = uint32_t(block->exportKind);
  plan->separateFiles = 0;
  plan->currentLayer = -1;
  plan->bytesPerChannel = ExportBytesPerChannel(fr->imageMode, fr->depth);
  plan->channelCount = 4;
  plan->firstLayer = 1;
  const Rect& filter = context->documentRect;
  switch (block->exportKind) {
    case ExportBrickPlan: {
      // The grid's own layer count (3..150), so that its last layer, which
      // frees the grid, is the plan's last. Nine pixels a cell, plus one.
      plan->layerCount = ClampBrickLayers(block->brickLayers);
      const int32_t side = BrickGridSide(plan->layerCount, block->brickPlates != 0);
      plan->width = 9 * side + 1;
      plan->height = plan->width;
      break;
    }
    case ExportCubeFaces:
      plan->layerCount = 6;
      plan->width = block->cubeSide;
      plan->height = block->cubeSide;
      plan->separateFiles = 1;
      break;
    case ExportPolyFaces:
      PlanFaceImages(context, block, plan);
      break;
    case ExportPlain:
    case ExportFaceTextures:
    case ExportSizedPsd:
    case ExportFaceMap:
      plan->layerCount = 1;
      plan->width = int32_t(filter.right) - filter.left;
      plan->height = int32_t(filter.bottom) - filter.top;
      if (block->exportKind == ExportSizedPsd) {
        plan->width = block->psdWidth;
        plan->height = block->psdHeight;
      } else if (block->exportKind == ExportFaceTextures) {
        plan->width = block->faceSize;
        plan->height = block->faceSize;
      } else if (block->exportKind == ExportFaceMap) {
        if (!IsNetOutput(block->outputProjection)) plan->layerCount = 0;
        // Twice a side that no export can have stays too large, not negative.
        const int64_t width = 2 * int64_t(block->faceSize);
        plan->width = width > INT32_MAX ? INT32_MAX : int32_t(width);
        plan->height = block->faceSize;
      }
      break;
    default:
      break;
  }
}

bool ExportKindAvailable(int32_t kind) {
  switch (kind) {
    case ExportBrickPlan:
    case ExportCubeFaces:
    case ExportPlain:
    case ExportFaceTextures:
    case ExportSizedPsd:
    case ExportPolyFaces:
    case ExportFaceMap:
      return true;
    default:
      return false;
  }
}
