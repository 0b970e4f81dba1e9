// The mapping context: the parts that need no globals record.
#include "projection/mapping_context.h"

#include <algorithm>
#include <cmath>

#include "geometry/fast_math.h"
#include "geometry/rotation.h"
#include "host/host_records.h"
#include "host/parameter_block.h"
#include "image/channel_scale.h"
#include "image/image_record.h"
#include "nets/brick_grid.h"
#include "nets/net_services.h"
#include "nets/triangle_grid.h"
#include "projection/output_nets.h"
#include "projection/output_pixel.h"
#include "projection/output_shapes.h"
#include "projection/output_table.h"

// The field of view in degrees becomes a fraction of 180 degrees, and both it and its half are
// capped at 0.999 so that the tangent of fraction·π/2 stays finite; for example fov 90 gives q
// 0.5, so fovTan is 2·tan(π/4) = 2 and halfFovTan is 2·tan(π/8), about 0.83, while fov 180 is
// capped just below a quarter turn.
void ComputeFovTangents(float fov, float* fovTan, float* halfFovTan) {
  const float q = float(double(fov) / 180.0);
  const float full = q < 0.999f ? q : 0.999f;
  const float halfQ = q * 0.5f;
  const float half = halfQ < 0.999f ? halfQ : 0.999f;
  *fovTan = std::tan(full * 1.5707964f) * 2;
  *halfFovTan = std::tan(half * 1.5707964f) * 2;
}

// Writes 128 directions: rows 1 and 8 keep the 9 even columns each, rows 2 to 7 keep all 18 (108),
// and the two poles follow, so context->dots must hold at least 128 entries.
int32_t BuildDotList(MappingContext* context) {
  int32_t count = 0;
  for (int32_t row = 1; row <= 8; ++row) {
    for (int32_t column = 0; column < 18; ++column) {
      // The rows nearest the poles keep every other dot.
      if ((row == 1 || row == 8) && (column % 2) != 0) continue;
      EquirectToVec3f(float(column) / 18, float(row) / 9, &context->dots[count++]);
    }
  }
  EquirectToVec3f(0, 0, &context->dots[count++]);  // north pole
  EquirectToVec3f(0, 1, &context->dots[count++]);  // south pole
  context->dotCount = count;
  return count;
}

// Sets every cursor back to zero so that the next face search starts at the list's first triangle;
// 2^2.5 is the tile scale that ResetBandLists would give at a 90-degree field of view.
void InitDirectSampleRecord(NetFaceList* list) {
  list->outputNumber = 0;
  list->tileScale = 5.656854f;  // 2^2.5
  list->halfAngleOrder = 0;
  list->tabCursor = 0;
  list->hitTriangle = 0;
  list->faceCursor = 0;
}

namespace {

// The host's integer channel range for a 16-bit colour setting (0..65535):
// the high byte for 8-bit documents, the nearest of 0..32768 for 16-bit and
// float documents; any other mode keeps what the context held.
void StoreHostColour(const uint16_t rgb[3], int16_t imageMode, int32_t depth, int32_t out[3]) {
  // The 8-bit test is checked first, so a mode that passes both tests takes the high byte.
  const bool eightBit = (imageMode == 1 || imageMode == 3) && depth < 9;
  const bool wide = ((imageMode == 10 || imageMode == 11) && depth == 16) || imageMode == 16 || imageMode == 17 ||
                    depth == 32;
  for (int32_t i = 0; i < 3; ++i) {
    if (eightBit) {
      out[i] = rgb[i] >> 8;
    } else if (wide) {
      out[i] = File16ToHost16(rgb[i]);
    }
  }
}

// Divided, not multiplied by a rounded reciprocal, so that 65535 is 1.0.
void StoreUnitColour(const uint16_t rgb[3], float out[4]) {
  for (int32_t i = 0; i < 3; ++i) out[i] = float(rgb[i]) / 65535.0f;
  out[3] = 1.0f;
}

}  // namespace

// Needs the host and unit colours stored first; the integer midpoint truncates toward zero, so a
// tab of 10 and a backdrop of 15 give 12.
void SetMidColours(MappingContext* context) {
  for (int32_t i = 0; i < 3; ++i) {
    const int32_t tab = context->tabColour[i];
    context->midColour[i] = int32_t(tab + (context->backdropColour[i] - tab) * 0.5);
  }
  for (int32_t i = 0; i < 4; ++i) {
    const float tab = context->tabColourF[i];
    context->midColourF[i] = tab + (context->backdropColourF[i] - tab) * 0.5f;
  }
}

// Both aspects are height over width, and the reciprocals are kept for the per-pixel code; a zero
// width or height gives an infinity here rather than an error.
void SetContextSizes(MappingContext* context, float outputWidth, float outputHeight, float sourceWidth,
                     float sourceHeight) {
  context->outputWidth = outputWidth;
  context->outputHeight = outputHeight;
  context->outputAspect = outputHeight / outputWidth;
  context->inverseOutputHeight = 1 / outputHeight;
  context->inverseOutputWidth = 1 / outputWidth;
  context->sourceWidth = sourceWidth;
  context->sourceHeight = sourceHeight;
  context->sourceAspect = sourceHeight / sourceWidth;
}

// The order matters: the colours come before their midpoints, the sizes before SetOutputExtents
// (which reads outputAspect), the shift lens's latitude change before the rotation is built, and
// the triangle index last, once the mesh will change no more.
void PrepareMappingContextFrom(const MappingContextSources* sources, MappingContext* context) {
  const ParameterBlock* settings = sources->settings;
  for (FloatMemo& memo : context->rowMemo) memo = FloatMemo{};
  context->goreRecents = GoreRecents{};
  const bool editable = FilterCaseEditsTransparency(sources->filterCase);

  context->outputCache = sources->outputCache;
  context->mollweideCache = sources->mollweideCache;
  context->lookupGrid = sources->lookupGrid;
  context->customNet = settings->customNetOutput;
  context->flip = settings->flip;
  context->fov = settings->fov;
  context->longitude = settings->longitude;
  context->latitude = settings->latitude;
  context->spin = settings->spin;

  // The latitude is turned into radians, clamped to ±1.5393804 (88.2 degrees) and stored as a
  // tangent, so 45 degrees gives a shift of 1; zeroing the latitude keeps the rotation built below
  // from tilting the view as well.
  if (settings->outputProjection == kOutputShiftLens) {
    // The shift lens takes its latitude as the lens shift, within 88.2 degrees.
    float x = float(double(context->latitude * 3.1415927f) / 180.0);
    x = std::min(std::max(x, -1.5393804f), 1.5393804f);
    context->lensShift = std::tan(x);
    context->latitude = 0;
  }

  const uint16_t tab[3] = {settings->tabRed, settings->tabGreen, settings->tabBlue};
  const uint16_t backdrop[3] = {settings->backdropRed, settings->backdropGreen, settings->backdropBlue};
  StoreHostColour(tab, sources->imageMode, sources->depth, context->tabColour);
  StoreUnitColour(tab, context->tabColourF);
  StoreHostColour(backdrop, sources->imageMode, sources->depth, context->backdropColour);
  StoreUnitColour(backdrop, context->backdropColourF);

  // The context's geometry and store pointers.
  SetMidColours(context);
  SetContextSizes(context, sources->outputWidth, sources->outputHeight, sources->sourceWidth,
                  sources->sourceHeight);
  context->outputMesh = sources->outputMesh;
  context->inputMesh = sources->inputMesh;
  context->faceMapGrid = sources->faceMapGrid;
  context->brickGrid = sources->brickGrid;

  context->inputProjection = settings->inputProjection;
  context->outputProjection = settings->outputProjection;
  const int32_t output = context->outputProjection;
  SetRotationFromAngles(context->longitude, context->latitude, context->spin, &context->rotation);
  // This value can be replaced further down: nets with anamorphosis take 3, and the tetrahedral
  // tile with anamorphosis takes 1, because the last assignment wins.
  context->halfAngleOrder = settings->anamorphosis != 0 ? 1 : 0;
  // The map of faces takes its net from the custom net setting when deciding whether the output is
  // a net.
  const int32_t netOutput = output == kOutputMapOfFaces ? context->customNet : output;
  context->isNet = IsNetOutput(netOutput) ? 1 : 0;

  // The brick grid and the nets were built by the run's set-up.
  PolyMesh* mesh = context->outputMesh;
  context->faceColouring = settings->faces != 0 && context->isNet ? 1 : 0;
  if (!context->isNet) {
    SetOutputExtents(mesh, &context->planeBox, context->outputAspect, context, settings->anamorphosis,
                     context->fov, float(settings->tabsInteger));
  }
  if (context->isNet && settings->anamorphosis != 0) context->halfAngleOrder = 3;
  ComputeFovTangents(context->fov, &context->fovTan, &context->halfFovTan);

  context->levelHint = 0;
  context->levelHintPending = 0;
  context->levelHintMinor = 0;
  context->levelHintUnknown = 0;
  context->levelHintReadUnknown = 0;
  context->dotWatch = nullptr;
  context->useLevelHint = 0;
  context->cornersDiffer = 0;
  context->contextMode = kContextOrdinary;
  if (output == kOutputTetraTile && settings->anamorphosis != 0) context->halfAngleOrder = 1;
  if (output == kOutputBrickPreview) context->contextMode = kContextBrickPreview;
  if (output == kOutputMapOfFaces) {
    context->contextMode = kContextMapOfFaces;
    context->faceColouring = 1;
  }

  // Alpha and transparent gaps survive only for filter cases that edit transparency or in export
  // runs; otherwise both are cleared.
  context->keepAlpha = settings->keepTransparency != 0 || settings->transparentGaps != 0 ? 1 : 0;
  context->transparentNoSource = uint8_t(settings->transparentGaps);
  if (!editable && settings->runMode != RunModeExport) {
    context->keepAlpha = 0;
    context->transparentNoSource = 0;
  }
  context->latLongOut = settings->grid2 != 1 ? 1 : 0;
  context->fov = settings->fov;
  context->keepRegions = uint8_t(settings->edges);
  context->dotOverlay = uint8_t(settings->indicatrix);
  context->faceCentreOverlay = mesh != nullptr && mesh->foldStepCount > 0 ? 1 : 0;
  if (context->dotOverlay) BuildDotList(context);

  GetOutputShape(output, &context->outputShape);
  // The shape's box is stored in thousandths and shifted by -0.5, so a stored 1000 becomes 0.5 on
  // the plane.
  if (OutputShapeHasNet(output)) {
    const OutputShape& shape = context->outputShape;
    SetPlaneBox(&context->planeBox, context->outputAspect, shape.boxMin.re * 0.001 - 0.5,
                shape.boxMin.im * 0.001 - 0.5, shape.boxMax.re * 0.001 - 0.5, shape.boxMax.im * 0.001 - 0.5);
  }
  // The mesh is final: the per-pixel search finds its triangles by place.
  IndexRenderTriangles(mesh);
}

// The tile scale is 2^(5·fov/180): 5.657 at 90 degrees and 32 at 180. The input list is reset with
// the direct-sample defaults.
void ResetBandLists(const MappingContext* context, const BandLists* band) {
  const float tileScale = std::pow(2.0f, 5 * context->fov / 180);
  band->outputFaces->outputNumber = context->outputProjection;
  band->outputFaces->halfAngleOrder = context->halfAngleOrder;
  band->outputFaces->tileScale = tileScale;
  *band->dotCursor = 0;
  InitDirectSampleRecord(band->inputFaces);
}

// Only index 1 writes the target, and any other index leaves it as it was. After the whole context
// is copied, the rotation is rebuilt from the changed spin, since the copied rotation still holds
// the source's angles.
void MakeShiftedMappingContextFor(const MappingContext* source, MappingContext* target, int32_t index,
                                  ImageRecord* shiftedSource) {
  if (index != 1) return;
  *target = *source;
  target->sourceImage = shiftedSource;
  target->spin = source->spin + 90;
  SetRotationFromAngles(target->longitude, target->latitude, target->spin, &target->rotation);
}
