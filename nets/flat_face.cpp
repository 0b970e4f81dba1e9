#include "nets/flat_face.h"

#include <cmath>

namespace {

constexpr double kNearAxisDot = 0.9;
// A plane that misses the centre by less than this part of the distance of
// the face's corners counts as passing through it.
constexpr double kThroughCentre = 1e-9;

}  // namespace

void FlattenFace(const PolyMesh* mesh, int32_t face, FlatFace* flat, int32_t layerTag) {
  flat->cornerCount = 0;
  flat->sourceFace = -1;
  flat->tilt = 0;
  const int32_t n = SolidCornerCount(mesh, face);
  if (n == 0) return;
  const MeshFace& f = mesh->faces[face];
  Vec3 normal = f.normal;
  NormalizeVec3d(&normal);
  const Vec3 down{0, 0, -1};
  const double tilt = DotVec3d(&normal, &down);
  Matrix4d turn{};
  if (std::fabs(tilt) > kNearAxisDot) {
    const Vec3 xAxis{1, 0, 0};
    Matrix4d first{};
    Matrix4d second{};
    RotationOntoVector(&normal, &xAxis, &first);
    RotationOntoVector(&xAxis, &down, &second);
    for (int32_t k = 0; k < n; ++k) {
      const Vec3 v = GetMeshVertexCopy(f.vertex[k], mesh);
      Vec3 t;
      Vec3 r;
      TransformVec3dByMatrix(&v, &first, &t);
      TransformVec3dByMatrix(&t, &second, &r);
      flat->corners[k] = FlatCorner{r.x, r.y, f.vertex[k], layerTag};
    }
  } else {
    RotationOntoVector(&normal, &down, &turn);
    for (int32_t k = 0; k < n; ++k) {
      const Vec3 v = GetMeshVertexCopy(f.vertex[k], mesh);
      Vec3 r;
      TransformVec3dByMatrix(&v, &turn, &r);
      flat->corners[k] = FlatCorner{r.x, r.y, f.vertex[k], layerTag};
    }
  }
  flat->cornerCount = n;
  flat->sourceFace = face;
  flat->tilt = tilt;
}

void FlattenFaceFromInside(const PolyMesh* mesh, int32_t face, FlatFace* flat, int32_t layerTag) {
  FlattenFace(mesh, face, flat, layerTag);
  const int32_t n = flat->cornerCount;
  if (n == 0) return;
  // FlattenFace shows the face from the side its normal points to. Where
  // that is not the side of the centre (the normal points away from it, or
  // the plane passes through it), the face is seen from behind instead: its
  // mirror image across the y axis.
  const MeshFace& f = mesh->faces[face];
  Vec3 sum{0, 0, 0};
  for (int32_t k = 0; k < n; ++k) {
    const Vec3 v = GetMeshVertexCopy(f.vertex[k], mesh);
    sum = Vec3{sum.x + v.x, sum.y + v.y, sum.z + v.z};
  }
  const double reach = std::sqrt(DotVec3d(&sum, &sum)) * std::sqrt(DotVec3d(&f.normal, &f.normal));
  if (DotVec3d(&sum, &f.normal) < -kThroughCentre * reach) return;
  for (int32_t k = 0; k < n; ++k) flat->corners[k].x = -flat->corners[k].x;
}

int32_t FlatFaceOrientation(const FlatFace* flat) {
  const int32_t n = flat->cornerCount;
  if (n < 3 || n > kMaxFaceCorners) return 0;
  int32_t low = 0;
  for (int32_t k = 1; k < n; ++k) {
    const FlatCorner& c = flat->corners[k];
    const FlatCorner& best = flat->corners[low];
    if (c.y < best.y || (c.y == best.y && c.x < best.x)) low = k;
  }
  const FlatCorner& a = flat->corners[(low + n - 1) % n];
  const FlatCorner& b = flat->corners[low];
  const FlatCorner& c = flat->corners[(low + 1) % n];
  const double cross = (a.x - b.x) * (c.y - b.y) - (a.y - b.y) * (c.x - b.x);
  return cross > 0 ? 1 : (cross < 0 ? -1 : 0);
}

int32_t NextFlatCorner(const FlatFace* flat, int32_t k) {
  const int32_t n = flat->cornerCount;
  if (n <= 0) return 0;
  const int32_t r = (k + 1) % n;
  return r < 0 ? r + n : r;
}
