// The road of one output pixel.
#include "projection/output_pixel.h"

#include <cmath>

#include <cstring>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "geometry/fast_math.h"
#include "geometry/rotation.h"
#include "image/image_record.h"
#include "nets/brick_preview.h"
#include "nets/net_services.h"
#include "projection/formula_helpers.h"
#include "projection/input_projections.h"
#include "projection/lookup_grid.h"
#include "projection/mapping_context.h"
#include "projection/net_pixel.h"
#include "projection/output_projections.h"
#include "projection/output_shapes.h"
#include "projection/output_table.h"
#include "projection/quincuncial.h"

namespace {

constexpr float kDotChordSquared = 0.0225f;  // a chord of 0.15
constexpr float kNoFaceCentre = 99999.0f;
constexpr int32_t kEquirectInput = 1;

// The region a net face gives the pixel, by the mesh's region rules, each
// later rule overwriting an earlier one.
int32_t NetFaceStatus(const PolyMesh* mesh, int32_t face, const NetFaceList* list) {
  int32_t status = face;
  if (mesh->regionFromTriangle == 1) status = list->region;
  // A corner triangle has no face to read the face rules from.
  const bool hasFace = face >= 0 && face < mesh->faceCount && face < kMaxMeshFaces;
  if (mesh->regionFromNetGroup && hasFace) status = mesh->faces[face].netGroup;
  if (mesh->regionFromGroup && hasFace) {
    const int32_t piece = mesh->faces[face].piece;
    if (piece >= 0 && piece < mesh->faceCount) status = int32_t(mesh->faces[piece].group) + 1;
  }
  if (mesh->regionFromTable) status = FaceRegion(face, mesh);
  return status;
}

static_assert(kBrickRayMiss == kPixelOffMap);

void MapBrickPreviewPoint(float nx, float ny, MappingContext* context, PixelMapping* out) {
  const PolyMesh* mesh = context->outputMesh;
  const float s = mesh->layoutScale;
  const float x = 2 * s * (nx - mesh->centreX);
  const float y = 2 * s * (ny - 0.5f) * context->outputAspect;
  const int32_t quadrant = (x > 0 ? 1 : 0) + (y > 0 ? 2 : 0);
  const float a = x > 0 ? x : x + 1;
  const float b = y > 0 ? y : y + 1;
  RayMarchBrickGrid(context->brickGrid, BrickRay{quadrant, 2 * a - 1, 2 * b - 1}, &out->status);
}

// Outputs whose points a family's closed-form inverse maps.
bool HasClosedForm(int32_t output) { return OutputEntryFor(output).family != kFamilyNone; }

}  // namespace

bool IsMultiViewOutput(int32_t output) { return output >= kOutputViews4 && output <= kOutputViews72; }

void PixelToNormalizedCentre(float px, float py, float zoom, float offX, float offY, const ImageRecord* image,
                             float* nx, float* ny, float* cx, float* cy, const float* origin) {
  PixelToNormalized(float(double(px) + 0.5), float(double(py) + 0.5), zoom, offX, offY, image, nx, ny, cx, cy,
                    origin);
}

void MapViewsGridPoint(float planeX, float planeY, const MappingContext* context, Vec3f* d, uint8_t* outside,
                       int32_t* viewIndex) {
  const int32_t columns = context->viewColumns;
  const int32_t rows = context->viewRows;
  const double gx = double(planeX) + double(columns) / 2;
  const double gy = double(planeY) + double(rows) / 2;
  if (!(gx > 0 && gx < columns && gy > 0 && gy < rows)) {
    *outside = 1;
    return;
  }
  const int32_t column = int32_t(std::floor(gx));
  const int32_t row = int32_t(std::floor(gy));
  const int32_t k = column * rows + row;  // column-major: all rows of column 0 first
  const PolyMesh* mesh = context->outputMesh;
  if (mesh == nullptr || k >= mesh->faceCount) {
    *outside = 1;
    return;
  }
  const Vec3& face = mesh->faces[k].centre;
  const Vec3f forward{0, 0, 1};
  const Vec3f target{float(face.x), float(face.y), float(face.z)};
  Matrix4f view{};
  view.m[15] = 1;
  RotationOntoVector4f(&forward, &target, &view);
  const float t = context->fovTan;
  Vec3f local{-float(gx - column - 0.5) * t, -float(gy - row - 0.5) * t, 1};
  NormalizeVec3fDouble(&local);
  TransformVec3fByMatrix(&local, &view, d);
  *viewIndex = k;
}

int32_t FirstDotFromCursor(const DotCursorWatch* watch, int32_t cursor, int32_t dotCount) {
  if (cursor < 0 || cursor >= dotCount) cursor = 0;
  int32_t best = -1;
  int32_t bestStep = dotCount;
  for (int32_t i = 0; i < watch->candidateCount; ++i) {
    int32_t step = watch->candidates[i] - cursor;
    if (step < 0) step += dotCount;
    if (step < bestStep) {
      bestStep = step;
      best = watch->candidates[i];
    }
  }
  return best;
}

namespace {

// The search of a band whose cursor is not known: every dot within the
// radius is a candidate; one candidate fixes the cursor whatever it was,
// several are recorded and the first in index order (a search from 0) taken.
void FindNearestDotWatched(const MappingContext* context, const Vec3f* dir, PixelMapping* out, int32_t* cursor) {
  DotCursorWatch* watch = context->dotWatch;
  int32_t found = 0;
  int32_t first = -1;
  float firstDistance = kDotChordSquared;
  for (int32_t k = 0; k < context->dotCount; ++k) {
    const Vec3f& dot = context->dots[k];
    const float dx = dir->x - dot.x;
    const float dy = dir->y - dot.y;
    const float dz = dir->z - dot.z;
    const float distance = dx * dx + dy * dy + dz * dz;
    if (!(distance < kDotChordSquared)) continue;
    if (found < 4) watch->candidates[found] = k;
    if (first < 0) {
      first = k;
      firstDistance = distance;
    }
    ++found;
  }
  if (found == 0) return;
  watch->unknown = 0;
  watch->candidateCount = found < 4 ? found : 4;
  watch->assumed = found > 4 ? 2 : (found > 1 ? 1 : 0);  // 2: too many to check
  watch->chosen = first;
  out->dotDist = firstDistance;
  *cursor = first;
}

}  // namespace

void FindNearestDotFromCursor(const MappingContext* context, const Vec3f* dir, PixelMapping* out, int32_t* cursor) {
  out->dotDist = kDotChordSquared;
  if (context->dotWatch != nullptr && context->dotWatch->unknown) {
    FindNearestDotWatched(context, dir, out, cursor);
    return;
  }
  const int32_t count = context->dotCount;
  if (*cursor < 0 || *cursor >= count) *cursor = 0;
  for (int32_t i = 0; i < count; ++i) {
    int32_t k = *cursor + i;
    if (k >= count) k -= count;
    const Vec3f& dot = context->dots[k];
    const float dx = dir->x - dot.x;
    const float dy = dir->y - dot.y;
    const float dz = dir->z - dot.z;
    const float distance = dx * dx + dy * dy + dz * dz;
    if (distance < kDotChordSquared) {
      out->dotDist = distance;
      *cursor = k;
      return;
    }
  }
}

void FindNearestFaceCentre(MappingContext* context, const Vec3* point, PixelMapping* out) {
  const PolyMesh* mesh = context->outputMesh;
  if (mesh == nullptr || mesh->foldStepCount <= 0) return;
  out->faceCentreDist = kNoFaceCentre;
  out->faceCentreInside = 1;
  if (out->face < 0 || out->face >= mesh->faceCount) return;
  const int32_t mark = mesh->faces[out->face].netGroup;
  double best = kNoFaceCentre;
  const FoldStep* winner = nullptr;
  const int32_t count = mesh->foldStepCount < kMaxFoldSteps ? mesh->foldStepCount : kMaxFoldSteps;
  for (int32_t i = 0; i < count; ++i) {
    const FoldStep& centre = mesh->foldSteps[i];
    if (centre.markId != mark) continue;
    const double dx = point->x - centre.direction.x;
    const double dy = point->y - centre.direction.y;
    const double dz = point->z - centre.direction.z;
    const double distance = dx * dx + dy * dy + dz * dz;
    if (distance < best) {
      best = distance;
      winner = &centre;
    }
  }
  if (winner == nullptr) return;
  out->faceCentreDist = float(best - winner->radius * winner->radius);
  const Plane3d& plane = winner->plane;
  const double side = plane.unitNormal.x * point->x + plane.unitNormal.y * point->y + plane.unitNormal.z * point->z -
                      plane.offset;
  out->faceCentreInside = side > 1e-5 ? 0 : 1;
}

namespace {

// The output's direction turned into the source's: the rotation, with the
// half-angle step before or after it where the output asks for one.
void RotateToSource(const MappingContext* context, Vec3f* d) {
  if (context->halfAngleOrder == 1) HalveAngleFromForward(d);
  ApplyRotation(&context->rotation, uint32_t(context->outputProjection), d);
  if (context->halfAngleOrder == 2) HalveAngleFromForward(d);
}

// The last step of every mapped point: a position that came out NaN reads
// the corner of the source.
void KeepSourcePoint(PixelMapping* out, const Vec3f& d) {
  if (std::isnan(out->srcX)) out->srcX = 0;
  if (std::isnan(out->srcY)) out->srcY = 0;
  out->direction = d;
}

// The source position of the direction d, and the no-source status. The
// commonest source, the equirectangular one, is mapped inline (on both roads
// of MapOutputPointWithLists).
[[gnu::always_inline]] inline void MapSourcePoint(const MappingContext* context, Vec3f* d, PixelMapping* out,
                                                  NetFaceList* inputFaces) {
  if (context->inputProjection == kEquirectInput) {
    MapEquirectSource(d, context->flip, &out->srcX, &out->srcY);
    out->inputFace = -1;
    out->subImage = kWholeSourceSubImage;
    return;
  }
  uint8_t noSource = 0;
  MapDirectionToSource(context->inputProjection, context->flip, context->sourceAspect, d, &out->srcX, &out->srcY,
                       &noSource, context->mollweideCache, &out->inputFace, &out->subImage, &out->edgeWeight,
                       context->inputMesh, inputFaces);
  if (noSource) out->status = kPixelNoSource;
}

// An ordinary output: not a net, the brick preview or the map of faces, no
// face colouring, no latitude-longitude output and no overlay that reads
// the direction. With a closed-form inverse, most renders take this road.
bool IsPlainOutput(const MappingContext* context) {
  return context->contextMode == kContextOrdinary && !context->isNet && !context->faceColouring &&
         !context->latLongOut && !context->dotOverlay && !context->faceCentreOverlay;
}

}  // namespace

bool PointMappingLeavesNoTrace(const MappingContext* context) {
  // The brick preview's ray reads the grid and writes the point's own
  // mapping; the face list fields it clears are cleared by every point.
  if (context->contextMode == kContextBrickPreview) return true;
  return IsPlainOutput(context) && HasClosedForm(context->outputProjection) &&
         InputKeepsStatus(context->inputProjection);
}

bool CentreStatusFollowsCorners(const MappingContext* context) {
  return PointMappingLeavesNoTrace(context) && OutputAreaIsConvex(context->outputProjection);
}

namespace {

// The status of a plain output's point after its closed-form inverse (the
// same steps as MapOutputPointWithLists' general road, without the tests
// whose outcome the output kind fixes): true when the point goes on to the
// rotation and the source.
[[gnu::always_inline]] inline bool PlainPointStatus(const MappingContext* context, PixelMapping* out,
                                                    const NetFaceList* outputFaces, bool outside, int32_t region,
                                                    bool statusRoad) {
  if (outside) {
    out->status = outputFaces->onTab ? kPixelOffMapTab : kPixelOffMap;
    return false;
  }
  // A shaped output may report a hit on its pieces.
  if (outputFaces->found == 0 || (out->status >= 0 && !context->keepRegions)) out->status = kPixelMapped;
  if (region != -1) out->status = region;
  out->face = -1;
  if (region == -1) out->status = kPixelMapped;
  if (statusRoad) {
    out->subImage = kWholeSourceSubImage;
    return false;
  }
  return true;
}

// The rest of MapOutputPointWithLists after the closed-form inverse of a
// plain output.
[[gnu::always_inline]] inline void FinishPlainPoint(MappingContext* context, PixelMapping* out,
                                                    NetFaceList* outputFaces, NetFaceList* inputFaces, Vec3f d,
                                                    bool outside, int32_t region, bool statusRoad) {
  if (!PlainPointStatus(context, out, outputFaces, outside, region, statusRoad)) return;
  RotateToSource(context, &d);
  MapSourcePoint(context, &d, out, inputFaces);
  KeepSourcePoint(out, d);
}

// The first values of a point's record and of the output face list's
// per-point fields.
[[gnu::always_inline]] inline void StartPoint(PixelMapping* out, NetFaceList* outputFaces, bool fillAll) {
  out->status = kPixelOffMap;
  if (fillAll) {
    out->srcX = out->srcY = -1.0f;
    out->latU = out->latV = -1.0f;
    out->dotDist = out->faceCentreDist = 1.0f;
    out->viewNormal = Vec3f{0, 0, 1};
  }
  outputFaces->shapePiece = -1;
  outputFaces->shapeLobe = 0;
  // A hit belongs to this point only: a stale one from an earlier point
  // must not give a non-net output a region.
  outputFaces->found = 0;
}

}  // namespace

void MapOutputPointWithLists(float nx, float ny, MappingContext* context, PixelMapping* out,
                             NetFaceList* outputFaces, NetFaceList* inputFaces, int32_t* dotCursor,
                             bool statusOnly) {
  // The centre's test below returns before the direction is read; its caller
  // reads the status and the sub-image only, so the other fields need no
  // first values there.
  const bool statusRoad = statusOnly && InputKeepsStatus(context->inputProjection) && !context->dotOverlay &&
                          !context->faceCentreOverlay;
  StartPoint(out, outputFaces, !statusRoad || context->contextMode == kContextBrickPreview);
  uint8_t outside = 0;
  int32_t region = -1;

  if (context->contextMode == kContextBrickPreview) {
    MapBrickPreviewPoint(nx, ny, context, out);
    return;
  }

  outputFaces->onTab = 0;
  PolyMesh* mesh = context->outputMesh;
  Vec3f d{0, 0, 1};
  if (HasClosedForm(context->outputProjection)) {
    const bool directionUnused = statusRoad && !context->isNet && context->contextMode == kContextOrdinary;
    PlaneToSphereForOutput(nx, ny, context, out, outputFaces, &d, &outside, &region, directionUnused);
    if (IsPlainOutput(context)) {
      FinishPlainPoint(context, out, outputFaces, inputFaces, d, outside != 0, region, statusRoad);
      return;
    }
  }
  if (context->contextMode == kContextOrdinary && context->isNet && mesh != nullptr) {
    if (!mesh->squareLayout) {
      MapNetPoint(&d, mesh, context, nx, ny * context->outputAspect, &outside, outputFaces);
    } else {
      Complex p;
      NormalizedToPlane(nx, ny, &p, &context->planeBox);
      MapSquareLayoutPoint(p, &outside, &d, context->lookupGrid, context, &context->outputShape, mesh, outputFaces);
    }
  }
  if (context->contextMode == kContextMapOfFaces) {
    // The map lies over an equirectangular source: its point is the
    // direction that such a source shows there (MapEquirectSource's
    // inverse), turned back by the view's rotation into the net's frame,
    // where the faces are.
    EquirectToVec3f(context->flip != 0 ? nx : 1.0f - nx, ny, &d);
    UndoRotation(&context->rotation, &d);
    const Vec3 dd{d.x, d.y, d.z};
    FindFaceAtPoint(&dd, mesh, &outside, outputFaces);
  }

  if (outside) {
    out->status = outputFaces->onTab ? kPixelOffMapTab : kPixelOffMap;
    return;
  }

  bool sample = true;
  int32_t face = -1;
  const bool hit = outputFaces->found != 0;
  const int32_t triangle = outputFaces->hitTriangle;
  const bool netHit = context->isNet && hit && mesh != nullptr && triangle >= 0 && triangle < mesh->renderTriangleCount;
  if (netHit) {
    face = mesh->renderTriangles[triangle].netFace;
    out->status = NetFaceStatus(mesh, face, outputFaces);
  }
  if (context->faceColouring && hit) {
    sample = context->dotOverlay || context->faceCentreOverlay;
    if (netHit) out->status = NetFaceStatus(mesh, face, outputFaces);
  }
  if (!hit) {
    out->status = kPixelMapped;
  } else if (out->status >= 0 && !context->faceColouring && !context->keepRegions) {
    out->status = kPixelMapped;
  }
  if (region != -1) out->status = region;
  out->face = face;

  // The dot search moves the band's cursor and the face-centre search
  // belongs to the point: both keep the full road.
  if (statusRoad) {
    if (sample) {
      if (!context->isNet && region == -1) out->status = kPixelMapped;
      out->subImage = kWholeSourceSubImage;
    }
    return;
  }

  if (sample || context->latLongOut) {
    RotateToSource(context, &d);
    if (sample) {
      if (!context->isNet && region == -1) out->status = kPixelMapped;
      MapSourcePoint(context, &d, out, inputFaces);
    }
  }
  if (context->latLongOut) {
    Vec3fToEquirect(&d, &out->latU, &out->latV);
    out->latU = 1 - out->latU;
    if (context->flip) out->latU = 1 - out->latU;
  }
  if (sample || context->latLongOut) {
    if (context->dotOverlay) FindNearestDotFromCursor(context, &d, out, dotCursor);
    if (context->faceCentreOverlay) {
      const Vec3 hitPoint{outputFaces->hitPoint[0], outputFaces->hitPoint[1], outputFaces->hitPoint[2]};
      FindNearestFaceCentre(context, &hitPoint, out);
    }
  }
  KeepSourcePoint(out, d);
}

namespace {

// Points of a run mapped together: their closed-form inverses one by one,
// then the rotation and the source mapping of the mapped ones side by side.
constexpr int32_t kRunBatch = kPlaneRowPoints;
static_assert(kRunBatch % 4 == 0, "a batch holds whole groups of four lanes");

PixelMapping* RunMapping(PixelMapping* first, ptrdiff_t stride, int32_t i) {
  return reinterpret_cast<PixelMapping*>(reinterpret_cast<char*>(first) + stride * i);
}

// The directions (x[k], y[k], z[k]) for k < count, rounded up to a multiple
// of 4 (the arrays hold that many), turned by the rotation as ApplyRotation
// turns one: each lane forms TransformVec3fByMatrix's sums in its order, so
// the bits agree. Runs never carry a power-map output, so the lanes need only
// the three matrices.
void RotateColumns(const RotationRecord& rotation, [[maybe_unused]] uint32_t output, float* x, float* y,
                   float* z, int32_t count) {
#if defined(__SSE2__)
  struct Turn {
    __m128 m[9];
  };
  auto load = [](const Matrix4f& matrix) {
    Turn t;
    for (int32_t row = 0; row < 3; ++row) {
      for (int32_t column = 0; column < 3; ++column) t.m[3 * row + column] = _mm_set1_ps(matrix.m[4 * row + column]);
    }
    return t;
  };
  const Turn turns[3] = {load(rotation.matrixA), load(rotation.matrixB), load(rotation.matrixC)};
  for (int32_t k = 0; k < count; k += 4) {
    __m128 a = _mm_loadu_ps(x + k);
    __m128 b = _mm_loadu_ps(y + k);
    __m128 c = _mm_loadu_ps(z + k);
    for (const Turn& t : turns) {
      const __m128 na = _mm_add_ps(_mm_add_ps(_mm_mul_ps(a, t.m[0]), _mm_mul_ps(b, t.m[3])), _mm_mul_ps(c, t.m[6]));
      const __m128 nb = _mm_add_ps(_mm_add_ps(_mm_mul_ps(a, t.m[1]), _mm_mul_ps(b, t.m[4])), _mm_mul_ps(c, t.m[7]));
      const __m128 nc = _mm_add_ps(_mm_add_ps(_mm_mul_ps(a, t.m[2]), _mm_mul_ps(b, t.m[5])), _mm_mul_ps(c, t.m[8]));
      a = na;
      b = nb;
      c = nc;
    }
    _mm_storeu_ps(x + k, a);
    _mm_storeu_ps(y + k, b);
    _mm_storeu_ps(z + k, c);
  }
#else
  for (int32_t k = 0; k < count; ++k) {
    Vec3f d{x[k], y[k], z[k]};
    ApplyRotation(&rotation, output, &d);
    x[k] = d.x;
    y[k] = d.y;
    z[k] = d.z;
  }
#endif
}

}  // namespace

bool PointsMapInRuns(const MappingContext* context) {
  return IsPlainOutput(context) && HasClosedForm(context->outputProjection) &&
         context->inputProjection == kEquirectInput && context->halfAngleOrder != 1 && context->halfAngleOrder != 2 &&
         !OutputSquaresBeforeRotation(uint32_t(context->outputProjection));
}

bool PointRowsMapSideBySide(const MappingContext* context) {
  return PointsMapInRuns(context) && HasPlaneRowForm(context->outputProjection);
}

bool PointIsPlain(const MappingContext* context) {
  return IsPlainOutput(context) && HasClosedForm(context->outputProjection);
}

bool PointStatusIsPlain(const MappingContext* context) {
  return PointIsPlain(context) && InputKeepsStatus(context->inputProjection);
}

namespace {

// MapOutputPointWithLists' road for a plain closed-form output, on the
// status road or the full one.
[[gnu::always_inline]] inline void MapPlainPointOn(float nx, float ny, MappingContext* context, PixelMapping* out,
                                                   NetFaceList* outputFaces, NetFaceList* inputFaces,
                                                   bool statusRoad) {
  StartPoint(out, outputFaces, !statusRoad);
  outputFaces->onTab = 0;
  Vec3f d{0, 0, 1};
  uint8_t outside = 0;
  int32_t region = -1;
  PlaneToSphereForOutput(nx, ny, context, out, outputFaces, &d, &outside, &region, statusRoad);
  FinishPlainPoint(context, out, outputFaces, inputFaces, d, outside != 0, region, statusRoad);
}

}  // namespace

void MapPlainPoint(float nx, float ny, MappingContext* context, PixelMapping* out, NetFaceList* outputFaces,
                   NetFaceList* inputFaces) {
  MapPlainPointOn(nx, ny, context, out, outputFaces, inputFaces, false);
}

void MapPlainPointStatus(float nx, float ny, MappingContext* context, PixelMapping* out, NetFaceList* outputFaces) {
  // The status road stops before the source, which alone reads the input's
  // face list.
  MapPlainPointOn(nx, ny, context, out, outputFaces, nullptr, true);
}

void MapOutputPointRun(const float* nx, float ny, int32_t count, MappingContext* context, PixelMapping* first,
                       ptrdiff_t stride, NetFaceList* outputFaces) {
  for (int32_t start = 0; start < count; start += kRunBatch) {
    const int32_t size = count - start < kRunBatch ? count - start : kRunBatch;
    float x[kRunBatch], y[kRunBatch], z[kRunBatch];
    int32_t index[kRunBatch];
    int32_t mapped = 0;
    Vec3f rowDirections[kRunBatch];
    uint8_t rowOutside[kRunBatch];
    // The row forms read whole groups of four: the batch's columns go into
    // an array with room for them, whatever the caller's array holds.
    float columns[kRunBatch];
    std::memcpy(columns, nx + start, sizeof(float) * size_t(size));
    for (int32_t k = size; k % 4 != 0; ++k) columns[k] = 0.0f;
    const bool rowForm = PlaneToSphereRowForOutput(columns, ny, size, context, rowDirections, rowOutside);
    for (int32_t i = start; i < start + size; ++i) {
      PixelMapping* out = RunMapping(first, stride, i);
      StartPoint(out, outputFaces, true);
      outputFaces->onTab = 0;
      Vec3f d{0, 0, 1};
      uint8_t outside = 0;
      int32_t region = -1;
      if (rowForm) {
        outside = rowOutside[i - start];
        if (outside == 0) d = rowDirections[i - start];
      } else {
        PlaneToSphereForOutput(nx[i], ny, context, out, outputFaces, &d, &outside, &region, false);
      }
      if (!PlainPointStatus(context, out, outputFaces, outside != 0, region, false)) continue;
      x[mapped] = d.x;
      y[mapped] = d.y;
      z[mapped] = d.z;
      index[mapped] = i;
      ++mapped;
    }
    // The lanes past the last mapped point turn too: zeros, never a
    // denormal or NaN that could slow them down.
    for (int32_t k = mapped; k % 4 != 0; ++k) x[k] = y[k] = z[k] = 0.0f;
    RotateColumns(context->rotation, uint32_t(context->outputProjection), x, y, z, mapped);
    // MapEquirectSource and KeepSourcePoint four at a time, the angle
    // from the library one by one.
    float angle[kRunBatch], srcX[kRunBatch], srcY[kRunBatch];
    for (int32_t k = 0; k < mapped; ++k) angle[k] = std::atan2(x[k], z[k]);
    for (int32_t k = mapped; k % 4 != 0; ++k) angle[k] = 0.0f;
    for (int32_t k = 0; k < mapped; k += 4) {
      const Float4 column = EquirectSourceColumnOf(EquirectColumnOf(LoadFloat4(angle + k)), context->flip);
      StoreFloat4(srcX + k, Select(NanLanes(column), Float4{}, column));
      StoreFloat4(srcY + k, EquirectRowOf(LoadFloat4(y + k)));
    }
    for (int32_t k = 0; k < mapped; ++k) {
      PixelMapping* out = RunMapping(first, stride, index[k]);
      out->srcX = srcX[k];
      out->srcY = srcY[k];
      out->inputFace = -1;
      out->subImage = kWholeSourceSubImage;
      out->direction = Vec3f{x[k], y[k], z[k]};
    }
  }
}

static_assert(kStatusRunPoints <= kRunBatch);

bool PointStatusesMapInRuns(const MappingContext* context) {
  return PointStatusIsPlain(context) && HasPlaneRowForm(context->outputProjection);
}

bool MapOutputPointStatusRun(const float* nx, float ny, int32_t count, MappingContext* context, int32_t* status,
                             int32_t* subImage, NetFaceList* outputFaces) {
  if (count > kRunBatch || !PointStatusesMapInRuns(context)) return false;
  float columns[kRunBatch];
  std::memcpy(columns, nx, sizeof(float) * size_t(count));
  for (int32_t k = count; k % 4 != 0; ++k) columns[k] = 0.0f;
  uint8_t outside[kRunBatch];
  if (!PlaneToSphereRowForOutput(columns, ny, count, context, nullptr, outside)) return false;
  for (int32_t i = 0; i < count; ++i) {
    // MapPlainPointStatus after the inverse, on a record whose sub-image
    // starts at 0 (MapOutputPixelStatus' first value).
    PixelMapping out;
    out.subImage = 0;
    StartPoint(&out, outputFaces, false);
    outputFaces->onTab = 0;
    PlainPointStatus(context, &out, outputFaces, outside[i] != 0, -1, true);
    status[i] = out.status;
    subImage[i] = out.subImage;
  }
  return true;
}

void WarmLookupGridsFor(MappingContext* context, NetFaceList* outputFaces) {
  PolyMesh* mesh = context->outputMesh;
  if (context->isNet && mesh != nullptr && mesh->renderTriangleCount > 0) {
    Vec3f d{0, 0, 1};
    uint8_t outside = 0;
    MapNetFace(mesh, 0.3f, 0.3f, 0.4f, 0, 0, 0, context, &d, &outside, outputFaces);
  }
  ImageRecord* grid = context->lookupGrid;
  const Complex origin{0, 0};
  uint8_t outside = 0;
  Vec3f vf{0, 0, 1};
  float v3[3] = {0, 0, 1};
  switch (OutputEntryFor(context->outputProjection).warmUp) {
    case kWarmWinkelTable: {
      if (grid == nullptr) break;
      Complex p = origin;
      InverseWinkelTripel(&p, grid, v3, &outside);
      break;
    }
    case kWarmCubeFaceTable:
      if (grid != nullptr) PlaneToSphereByGrid(&origin, &vf, grid);
      break;
    case kWarmTunableProfile:
      TunableProfileInverse(0, context->outputCache, context->tunableShape,
                            context->outputProjection - kOutputTunableEllipsoid);
      break;
    case kWarmRobinsonCache: RobinsonLatitudeFromY(0, context->outputCache); break;
    case kWarmConformalSquareTable:
      if (grid != nullptr) ConformalSquareLookup(&origin, grid);
      break;
    case kWarmEqualSquareTable:
      if (grid != nullptr) InverseEqualSquarea(0, 0, &outside, v3, grid);
      break;
    case kWarmNothing: break;
  }
  if (context->inputProjection == 7) MollweideAuxAngle(0, context->mollweideCache);
}
