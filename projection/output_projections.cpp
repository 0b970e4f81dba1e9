// The dispatch of the output inverses by the family of the output table.
#include "projection/output_projections.h"

#include "geometry/float_lanes.h"
#include "nets/poly_mesh.h"
#include "projection/mapping_context.h"
#include "projection/output_families.h"
#include "projection/output_table.h"

void TiltDirectionForSemicircle(Vec3f* d) {
  d->x = -d->x;
  d->y = -d->y;
  const Complex zy{d->z, d->y};
  Complex turn;
  ComplexFromAngle(&turn, -0.78539816325);
  Complex r;
  ComplexMul(&r, &zy, &turn);
  d->z = float(r.re);
  d->y = float(r.im);
}

namespace {

// The plane's X of nx (float or Float4).
template <typename F>
F PlaneXOf(F nx, const PolyMesh* mesh) {
  return (nx - mesh->centreX) * mesh->layoutScale;
}

// The inverses' point of the normalised point (nx, ny) of the context.
OutputPoint OutputPointAt(float nx, float ny, const MappingContext* context) {
  const PolyMesh* mesh = context->outputMesh;
  const float s = mesh->layoutScale;
  return OutputPoint{nx, ny, PlaneXOf(nx, mesh), (ny - 0.5f) * s * context->outputAspect, s};
}

}  // namespace

bool HasPlaneRowForm(int32_t output) { return OutputHasRowForm(output); }

bool PlaneToSphereRowForOutput(const float* nx, float ny, int32_t count, MappingContext* context, Vec3f* d,
                               uint8_t* outside) {
  if (count > kPlaneRowPoints || !HasPlaneRowForm(context->outputProjection)) return false;
  const int32_t output = context->outputProjection;
  // Four at a time; the lanes past the last point read zeros.
  float planeX[kPlaneRowPoints];
  float padded[4] = {0, 0, 0, 0};
  for (int32_t i = 0; i < count; i += 4) {
    const float* from = nx + i;
    if (count - i < 4) {
      for (int32_t k = 0; k < count - i; ++k) padded[k] = nx[i + k];
      from = padded;
    }
    StoreFloat4(planeX + i, PlaneXOf(LoadFloat4(from), context->outputMesh));
  }
  const float planeY = OutputPointAt(0, ny, context).planeY;
  if (OutputEntryFor(output).family == kFamilyCylindrical) {
    return MapCylindricalRow(output, planeX, planeY, count, d, outside);
  }
  return MapGoreRow(output, planeX, planeY, count, context, d, outside);
}

void PlaneToSphereForOutput(float nx, float ny, MappingContext* context, PixelMapping* out, NetFaceList* faceList,
                            Vec3f* d, uint8_t* outside, int32_t* region, bool directionUnused) {
  const OutputPoint p = OutputPointAt(nx, ny, context);
  const OutputResult r{d, outside, region, out, faceList, directionUnused};
  const int32_t output = context->outputProjection;
  switch (OutputEntryFor(output).family) {
    case kFamilyCylindrical: MapCylindricalOutput(output, p, context, r); return;
    case kFamilyAzimuthal: MapAzimuthalOutput(output, p, context, r); return;
    case kFamilyStar: MapStarOutput(output, p, context, r); return;
    case kFamilyView: MapViewOutput(output, p, context, r); return;
    case kFamilyComplexPlane: MapComplexPlaneOutput(output, p, context, r); return;
    case kFamilyGore: MapGoreOutput(output, p, context, r); return;
    case kFamilyDelegated: MapDelegatedOutput(output, p, context, r); return;
    case kFamilyNone: return;  // nets, flat layouts and the brick preview: no closed form here
  }
}
