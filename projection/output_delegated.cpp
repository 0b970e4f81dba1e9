// The outputs whose inverse lives with the lookup grids, the quincuncial and
// conformal-square family and the shaped outputs: the call made for each,
// with its constants, and the small steps around it.
#include <cmath>

#include "geometry/power_squares.h"
#include "geometry/rotation.h"
#include "nets/poly_mesh.h"
#include "projection/lookup_grid.h"
#include "projection/mapping_context.h"
#include "projection/output_families.h"
#include "projection/output_pixel.h"
#include "projection/output_shapes.h"
#include "projection/output_table.h"
#include "projection/quincuncial.h"

namespace {

// One row of arguments for InverseNCunx, passed in field order. In every row of kNCunx, k equals n
// / 4.
struct NCunxConstants {
  int32_t output;
  double k;
  int32_t n;
  double angle;
  double scale;
  double offsetX;
  double offsetY;
};

constexpr NCunxConstants kNCunx[] = {
    {kOutputTrecunx, 0.5, 2, 1.5707963267948966, 0.5, 0, 0},
    {kOutputQuadracunx, 0.75, 3, 0.5235987755, 0.727802037845706, 0, -0.21398305084745764},
    {kOutputSexacunx, 1.25, 5, -0.3141592653, 0.7955812101910829, 0, -0.101},
    {kOutputSeptecunx, 1.5, 6, 0.5235987755, 0.7911392405063291, 0, 0},
};

void MapNCunx(int32_t output, const OutputPoint& p, ImageRecord* grid, const OutputResult& r) {
  // The table is scanned linearly and the first row matching the output is used. An output with no
  // row writes nothing.
  for (const NCunxConstants& c : kNCunx) {
    if (c.output != output) continue;
    InverseNCunx(p.planeX, p.planeY, r.outside, r.d, grid, c.k, c.n, c.angle, c.scale, c.offsetX, c.offsetY,
                 r.directionUnused);
    return;
  }
}

void MapAdams(int32_t variant, const OutputPoint& p, ImageRecord* grid, const OutputResult& r) {
  // The null last argument tells the call that no disc point is wanted here.
  InverseAdamsSquareToFloat(p.planeX, p.planeY, r.outside, r.d, grid, variant, nullptr);
}

// "square fish 1" (a mirror ball) and "square fish 2" (an orthographic globe)
// drawn on the disc point of the Adams square.
void MapSquareFish(int32_t output, const OutputPoint& p, ImageRecord* grid, const OutputResult& r) {
  Complex disc{0, 0};
  // The plane point is halved and variant 2 is used. A null direction is passed, so only disc and
  // the outside flag come back; disc stays (0, 0) unless the call writes it.
  InverseAdamsSquareToFloat(double(p.planeX) / 2, double(p.planeY) / 2, r.outside, nullptr, grid, 2, &disc);
  // The outside test comes first, because disc may not have been written for an outside point.
  if (*r.outside) return;
  if (output == kOutputSquareFish1) {
    MirrorBallDirection(float(disc.re), float(disc.im), r.d, r.outside);
    return;
  }
  const float a = -float(disc.re);
  const float b = -float(disc.im);
  // The disc point lifts to the unit sphere. For a = 0.6, b = 0.8, q = 0 and the point lies on the
  // rim. For a = b = 0.8, q = -0.28 and the point is outside.
  const float q = 1 - a * a - b * b;
  if (q < 0) {
    *r.outside = 1;
    return;
  }
  *r.d = Vec3f{a, b, std::sqrt(q)};
  // Only square fish 2 writes the view normal, so r.mapping must be non-null for it.
  r.mapping->viewNormal = *r.d;
}

void MapDoubleGuyou(const OutputPoint& p, ImageRecord* grid, const OutputResult& r) {
  const bool right = p.planeX >= 0;
  Vec3f v{0, 0, 1};
  // Each half is shifted one unit toward the centre before the Guyou inverse: planeX = 1.5 becomes
  // 0.5, and planeX = -1.5 becomes -0.5.
  InverseGuyou(right ? double(p.planeX) - 1 : double(p.planeX) + 1, p.planeY, r.outside, &v, grid, nullptr);
  if (*r.outside) return;
  uint8_t scratch = 0;
  MapSpherePowerF(&v, 2.0, &scratch);
  *r.d = right ? Vec3f{-v.z, v.y, v.x} : Vec3f{v.z, v.y, -v.x};
}

// Like MapThreeCylinders, the shaped outputs read the normalised point through the plane box, not
// planeX and planeY.
Complex ShapePlanePoint(const OutputPoint& p, const MappingContext* context) {
  Complex q;
  NormalizedToPlane(p.nx, p.ny, &q, &context->planeBox);
  return q;
}

void MapMalta(const OutputPoint& p, MappingContext* context, const OutputResult& r) {
  PolyMesh* mesh = context->outputMesh;
  Vec3 v{0, 0, 1};
  MapShapedOutputPoint(ShapePlanePoint(p, context), r.outside, &v, context->lookupGrid, context,
                       &context->outputShape, mesh, r.faceList);
  // *r.d is left unwritten for an outside point; inside, the squared power is taken with no wedge
  // test.
  if (*r.outside) return;
  SpherePowerHalfToFloat(v, nullptr, r.d);
}

void MapSquareLayout(const OutputPoint& p, MappingContext* context, const OutputResult& r) {
  PolyMesh* mesh = context->outputMesh;
  const Complex q = ShapePlanePoint(p, context);
  const OutputShape* shape = &context->outputShape;
  // The florets have a short form; their callers drop the direction of an
  // outside point.
  if (shape->shapeKind == kShapeFloret) {
    MapFloretPointToFloat(q, r.outside, r.d, context->lookupGrid, shape, r.faceList);
  } else {
    MapSquareLayoutPoint(q, r.outside, r.d, context->lookupGrid, context, shape, mesh, r.faceList);
  }
  // The piece code is copied back after every call, inside or outside, so r.faceList must be
  // non-null on these outputs.
  context->shapeFaceCode = r.faceList->shapePiece;
}

}  // namespace

void MapDelegatedOutput(int32_t output, const OutputPoint& p, MappingContext* context, const OutputResult& r) {
  ImageRecord* grid = context->lookupGrid;
  switch (output) {
    case kOutputAdams1: MapAdams(1, p, grid, r); break;
    case kOutputAdams2: MapAdams(2, p, grid, r); break;
    case kOutputSquareFish1:
    case kOutputSquareFish2: MapSquareFish(output, p, grid, r); break;
    case kOutputTrecunx:
    case kOutputQuadracunx:
    case kOutputSexacunx:
    case kOutputSeptecunx: MapNCunx(output, p, grid, r); break;
    case kOutputPeirceQuincunx:
      InversePeirceQuincuncial(p.planeX, p.planeY, r.outside, r.d, grid, 1.0, 0.0, r.directionUnused);
      break;
    case kOutputChevron:
      InverseChevron(p.planeX, p.planeY, r.outside, r.d, grid, 0.0, -0.35355339059327373, r.directionUnused);
      break;
    case kOutputGuyou: InverseGuyou(p.planeX, p.planeY, r.outside, r.d, grid, nullptr); break;
    case kOutputDoubleGuyou: MapDoubleGuyou(p, grid, r); break;
    case kOutputWideRect: InverseWideRectToFloat(p.planeX, p.planeY, r.outside, r.d, grid); break;
    case kOutputEllipse: InverseEllipseToFloat(p.planeX, p.planeY, r.outside, r.d, grid); break;
    case kOutputEqualSquarea: {
      float v[3] = {0, 0, 1};
      InverseEqualSquarea(p.planeX, p.planeY, r.outside, v, grid);
      // The call fills a float array, which is copied into *r.d only for an inside point.
      if (!*r.outside) *r.d = Vec3f{v[0], v[1], v[2]};
      break;
    }
    case kOutputThorn:
    case kOutputThornLevo:
      MapThornPoint(p.planeX, p.planeY, context->viewColumns, context->viewRows, r.d, r.outside, grid,
                    output == kOutputThornLevo ? 1 : 0, 1);
      break;
    case kOutputMalta3:
    case kOutputMalta4:
    case kOutputMalta5:
    case kOutputMalta6: MapMalta(p, context, r); break;
    case kOutputSprocket6:
    case kOutputClover2:
    case kOutputClover3:
    case kOutputClover4:
    case kOutputClover5:
    case kOutputClover6:
    case kOutputCalyx3:
    case kOutputCalyx4:
    case kOutputCalyx5:
    case kOutputCalyx6:
    case kOutputIncurvate3:
    case kOutputIncurvate4:
    case kOutputSprocket4:
    case kOutputSprocket5:
    case kOutputFloret3:
    case kOutputFloret4:
    case kOutputFloret5:
    case kOutputFloret6: MapSquareLayout(p, context, r); break;
    // An output not listed writes neither *r.d nor *r.outside.
    default: break;
  }
}
