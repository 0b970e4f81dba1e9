/*
 * Turns the faces of an unfolded net into render triangles, adds the paper tabs that are glued
 * along cut edges, and walks the open edges that form a net's outline. Each triangle's points
 * index the mesh's render points, and whenever points or triangles change the triangle grid is
 * forgotten first. A triangle's signed inverse double area is recomputed from its three points
 * after each write. Tabs are built only after the face triangles exist, because they read each
 * triangle's edge flags and its third point to choose the outer side.
 */
#include "nets/mesh_triangles.h"

#include <cmath>

namespace {

// The stored net face count, clamped to [0, kMaxMeshFaces]: a count of -3 gives 0.
int32_t NetFaces(const PolyMesh* mesh) {
  const int32_t n = mesh->netFaceCount;
  return n < 0 ? 0 : (n > kMaxMeshFaces ? kMaxMeshFaces : n);
}

bool ValidRenderPoint(int32_t p) { return p >= 0 && p < kMaxRenderPoints; }

// Appends one render point at (x, y), sets its three trailing components to 1 and marks it used.
// It does no bounds check, so the caller must already have made sure there is room.
int32_t AddTabPoint(PolyMesh* mesh, float x, float y) {
  ForgetTriangleGrid(mesh);
  const int32_t p = mesh->renderPointCount++;
  mesh->renderPoints[p] = RenderPoint{x, y, 1.0f, 1.0f, 1.0f};
  mesh->netPointUsed[p] = 1;
  return p;
}

// Appends an extra triangle that belongs to the tab of a face. It inherits only the net face and
// that face's region, has no tabs, tag or group, and has white corners. Its area is computed last
// because that step reads the points just written.
void AddTabTriangle(PolyMesh* mesh, int32_t a, int32_t b, int32_t c, int16_t netFace) {
  const int32_t t = mesh->renderTriangleCount++;
  RenderTriangle& tri = mesh->renderTriangles[t];
  tri.points[0] = a;
  tri.points[1] = b;
  tri.points[2] = c;
  tri.netFace = netFace;
  tri.tag = kNoTriangleTag;
  tri.id = int16_t(FaceRegion(netFace, mesh));
  tri.netGroup = kNoTriangleTag;
  tri.extraTriangle = 1;
  tri.edgeTab[0] = tri.edgeTab[1] = tri.edgeTab[2] = 0;
  tri.hasOpposite = 0;
  tri.skip = 0;
  for (Vec3& corner : tri.corners) corner = Vec3{1, 1, 1};
  ComputeTriangleInverseArea(t, mesh);
}

}  // namespace

// Fills slot t, which need not be the next free one, with the triangle on corners c0, c1, c2 of a
// net face. It does not change renderTriangleCount. It returns false, leaving the slot untouched,
// when any corner is outside the face's corner count or has no valid render point.
bool AppendFaceTriangle(int32_t t, PolyMesh* mesh, int32_t face, int32_t c0, int32_t c1, int32_t c2, uint16_t tag) {
  if (mesh == nullptr) return false;
  if (t < 0 || t >= kMaxMeshTriangles) {
    mesh->errorCode = kMeshTrianglesFull;
    return false;
  }
  const int32_t n = NetCornerCount(mesh, face);
  const int32_t corners[3] = {c0, c1, c2};
  for (int32_t c : corners) {
    if (c < 0 || c >= n || !ValidRenderPoint(mesh->faces[face].netPoint[c])) return false;
  }
  ForgetTriangleGrid(mesh);
  const MeshFace& f = mesh->faces[face];
  RenderTriangle& tri = mesh->renderTriangles[t];
  for (int32_t j = 0; j < 3; ++j) {
    tri.points[j] = f.netPoint[corners[j]];
    const int32_t next = corners[(j + 1) % 3];
    // A triangle edge gets the face's tab flag only when it is also a face edge, that is, when its
    // end is the next net corner after its start. Splitting quad 0-1-2-3 into (0,1,2) and (0,2,3)
    // leaves the diagonal edges 2->0 and 0->2 without a tab.
    tri.edgeTab[j] = next == NextNetCorner(mesh, face, corners[j]) ? f.tabFlag[corners[j]] : 0;
  }
  tri.netFace = int16_t(face);
  tri.tag = tag;
  tri.id = int16_t(FaceRegion(face, mesh));
  tri.netGroup = f.netGroup;
  tri.extraTriangle = 0;
  tri.hasOpposite = f.oppositeNetPoint != -1 ? 1 : 0;
  tri.skip = f.netFlag;
  ComputeTriangleInverseArea(t, mesh);
  return true;
}

// The cross product of (p1 - p0) and (p2 - p0) is twice the triangle's signed area, and its
// reciprocal is stored with its sign. Points (0,0), (2,0), (0,1) give 2, so the stored value is
// 0.5. A degenerate triangle, or one with an invalid point, gets 1.
void ComputeTriangleInverseArea(int32_t triangle, PolyMesh* mesh) {
  if (mesh == nullptr || triangle < 0 || triangle >= kMaxMeshTriangles) return;
  ForgetTriangleGrid(mesh);
  RenderTriangle& t = mesh->renderTriangles[triangle];
  for (int32_t p : t.points) {
    if (!ValidRenderPoint(p)) {
      t.inverseDoubleArea = 1.0f;
      return;
    }
  }
  const RenderPoint& p0 = mesh->renderPoints[t.points[0]];
  const RenderPoint& p1 = mesh->renderPoints[t.points[1]];
  const RenderPoint& p2 = mesh->renderPoints[t.points[2]];
  const double area = (double(p1.x) - p0.x) * (double(p2.y) - p0.y) - (double(p1.y) - p0.y) * (double(p2.x) - p0.x);
  t.inverseDoubleArea = area != 0 ? float(1 / area) : 1.0f;
}

// Adds a tapered tab on edge k of triangle t, which runs from Q = points[k] to P = points[k+1].
// Point a sits near Q and point b near P. Both are offset by w along (dy, -dx), perpendicular to
// the edge, and pulled toward each other by s along the edge. The resulting trapezoid is split
// into (q, a, p) and (a, b, p). With Q(0,0), P(10,0) and w = 1, this gives a = (s, -1) and b = (10
// - s, -1).
void AddEdgeTab(PolyMesh* mesh, int32_t t, int32_t k) {
  if (mesh == nullptr || t < 0 || t >= mesh->renderTriangleCount || t >= kMaxMeshTriangles || k < 0 || k > 2) return;
  const RenderTriangle& tri = mesh->renderTriangles[t];
  const int32_t q = tri.points[k];
  const int32_t p = tri.points[(k + 1) % 3];
  if (!ValidRenderPoint(p) || !ValidRenderPoint(q)) return;
  // Two new points are needed. Because the test uses >=, at least one slot always stays free.
  if (mesh->renderPointCount + 2 >= kMaxRenderPoints) {
    mesh->errorCode = kMeshRenderPointsFull;
    return;
  }
  const RenderPoint P = mesh->renderPoints[p];
  const RenderPoint Q = mesh->renderPoints[q];
  const float dx = P.x - Q.x;
  const float dy = P.y - Q.y;
  // The tab goes on the side of the edge away from the triangle: the right
  // of Q -> P for a counter-clockwise face (the catalogue's nets), the left
  // for a clockwise one (the nets the unfolder lays out).
  const int32_t r = tri.points[(k + 2) % 3];
  float w = mesh->tabWidth;
  if (ValidRenderPoint(r)) {
    const RenderPoint R = mesh->renderPoints[r];
    if (dx * (R.y - Q.y) - dy * (R.x - Q.x) < 0) w = -w;
  }
  // The slant uses |w|, so the tab narrows toward its outer edge on either side.
  const float s = (mesh->wideTabs ? kWideTabSlant : kTabSlant) * std::fabs(w);
  const int16_t netFace = tri.netFace;
  const int32_t a = AddTabPoint(mesh, Q.x + w * dy + s * dx, Q.y - w * dx + s * dy);
  const int32_t b = AddTabPoint(mesh, P.x + w * dy - s * dx, P.y - w * dx - s * dy);
  // This check comes after the two points are added, so on failure those points stay in the mesh
  // without triangles.
  if (mesh->renderTriangleCount + 2 >= kMaxMeshTriangles) {
    mesh->errorCode = kMeshTrianglesFull;
    return;
  }
  AddTabTriangle(mesh, q, a, p, netFace);
  AddTabTriangle(mesh, a, b, p, netFace);
}

// The count is read once, so tab triangles appended during the loop are not visited themselves.
void AddTabTriangles(PolyMesh* mesh) {
  if (mesh == nullptr) return;
  const int32_t count = mesh->renderTriangleCount < kMaxMeshTriangles ? mesh->renderTriangleCount : kMaxMeshTriangles;
  for (int32_t t = 0; t < count; ++t) {
    for (int32_t k = 0; k < 3; ++k) {
      if (mesh->renderTriangles[t].edgeTab[k]) AddEdgeTab(mesh, t, k);
    }
  }
}

// Finds the first edge, in face then corner order, that has no neighbour and is not yet marked
// visited for the outline. Both outputs are -1 when there is none or the mesh is null, so the
// pointers themselves must be non-null.
bool FindOpenNetEdge(const PolyMesh* mesh, int32_t* face, int32_t* edge) {
  *face = *edge = -1;
  if (mesh == nullptr) return false;
  const int32_t n = NetFaces(mesh);
  for (int32_t f = 0; f < n; ++f) {
    const MeshFace& nf = mesh->faces[f];
    const int32_t m = NetCornerCount(mesh, f);
    for (int32_t k = 0; k < m; ++k) {
      if (nf.netNeighbour[k] == -1 && !nf.outlineVisited[k]) {
        *face = f;
        *edge = k;
        return true;
      }
    }
  }
  return false;
}

// Like FindOpenNetEdge, but it looks only at faces in the given net group and ignores the visited
// marks.
bool FindOpenNetEdgeInGroup(const PolyMesh* mesh, int32_t* face, int32_t* edge, int32_t group) {
  *face = *edge = -1;
  if (mesh == nullptr) return false;
  const int32_t n = NetFaces(mesh);
  for (int32_t f = 0; f < n; ++f) {
    const MeshFace& nf = mesh->faces[f];
    if (nf.netGroup != group) continue;
    const int32_t m = NetCornerCount(mesh, f);
    for (int32_t k = 0; k < m; ++k) {
      if (nf.netNeighbour[k] == -1) {
        *face = f;
        *edge = k;
        return true;
      }
    }
  }
  return false;
}

// Steps from an outline edge to the next one. It moves to the next corner of the face and stops at
// the first edge with no neighbour. Otherwise it crosses to neighbour g at the edge index
// netNeighbourEdge gives and tests that edge in turn. It returns false for out-of-range input, for
// bad neighbour data, or after kMaxMeshFaces + 1 crossings.
bool NextOutlineEdge(const PolyMesh* mesh, int32_t* face, int32_t* edge) {
  if (mesh == nullptr || NetCornerCount(mesh, *face) == 0 || *edge < 0 || *edge >= NetCornerCount(mesh, *face)) {
    return false;
  }
  int32_t f = *face;
  int32_t k = NextNetCorner(mesh, f, *edge);
  // Around one corner there are at most as many faces as net faces.
  for (int32_t steps = 0; steps <= kMaxMeshFaces; ++steps) {
    const int32_t g = mesh->faces[f].netNeighbour[k];
    if (g == -1) {
      *face = f;
      *edge = k;
      return true;
    }
    const int32_t j = mesh->faces[f].netNeighbourEdge[k];
    if (NetCornerCount(mesh, g) == 0 || j < 0 || j >= NetCornerCount(mesh, g)) return false;
    f = g;
    k = j;
  }
  return false;
}
