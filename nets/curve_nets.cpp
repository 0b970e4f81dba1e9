/*
 * Builds the curve nets: an outline chosen by net number puts seed points on the unit sphere, each
 * seed gets a Voronoi cell cut from bisector planes, and each cell's ring of corners is ordered
 * and fanned into tagged triangles. CurveNetParams is the shared state: the outline builders set
 * its tolerances, clipping, apex mode and relax, and the cell and face code reads them.
 * BuildCurveNet fixes the order: allocate tables, build the outline, build every cell, close the
 * leftover gaps, store the flags, then compute face geometry and lay out the net.
 * BuildCurveNetModel sends the other net numbers to their own builders.
 */
#include "nets/curve_nets.h"

#include <cmath>
#include <initializer_list>
#include <map>
#include <utility>
#include <vector>

#include "geometry/fast_math.h"
#include "geometry/plane_geometry.h"
#include "geometry/rotation.h"
#include "geometry/vector.h"
#include "nets/mesh_adjacency.h"
#include "nets/mesh_pools.h"
#include "nets/net_162.h"
#include "nets/net_catalogue.h"
#include "nets/tetra_subdivision.h"

namespace {

constexpr double kPi = 3.141592653589793;
// IsStraight compares against this, so a ring corner whose cosine falls below it counts as
// near-straight and may be clipped.
constexpr double kStraightCosine = -0.9396926208;  // wider than 160 degrees
constexpr double kClipLengthRatio = 15.0;
// When the cell's mean direction lies within about 8 degrees of the z axis (|cos| > 0.99),
// OrderRing measures angles about y instead, where atan2 stays well defined.
constexpr double kPoleAxisCosine = 0.99;
constexpr double kRingVertexTolerance = 0.002;
constexpr double kTwistFirst = 0.7853981633974483;   // 45 degrees
constexpr double kTwistSecond = 0.6108652381980154;  // 35 degrees
// Seventeen samples per arc, so each step turns a sixteenth of a third turn (7.5 degrees) and the
// last one reaches 120 degrees.
constexpr int32_t kCubeArcSteps = 16;

// Left squared so callers can compare against squared tolerances without a square root.
double DistanceSquared(const Vec3& a, const Vec3& b) {
  const double dx = a.x - b.x;
  const double dy = a.y - b.y;
  const double dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

Vec3 Normalised(Vec3 v) {
  NormalizeVec3d(&v);
  return v;
}

// --- outlines ------------------------------------------------------------------

void AddOutlinePoint(PointNode* list, const CurveNetParams* params, const Vec3& p, int32_t index) {
  // A point closer than mergeTolerance to one already listed is skipped, so the first of
  // near-duplicates wins. This is why BuildCurveOutline sets mergeTolerance before it calls a
  // builder.
  AddPointUnlessNear(&p, list, index, params->mergeTolerance);
}

// Samples floor-ish 70 points per turn. The first coordinate runs from 0 to turns while the second
// runs from 0 to 1; with turns 2 that gives 140 points at t = k/139. Every point keeps its own
// sample index k.
void AddRind(PointNode* list, CurveNetParams* params, double turns, float bias) {
  params->indexMode = 1;
  const double span = 70.0 * turns;
  for (int32_t k = 0; k < span; ++k) {
    double t = k / (span - 1.0);
    if (bias != 0.5f) t = BiasCurve(float(t), bias);
    Vec3 p;
    EquirectToVec3d(t * turns, t, &p);
    AddOutlinePoint(list, params, p, k);
  }
}

// Adds a centre point, then three arms (j = 0, 1, 2) with rows i = 1..n-2 at parameter w, the
// biased i/n. Arm j is offset by a third and takes index 2j. Rows up to skip are computed but not
// added, so n = 130 with skip 5 keeps rows 6..128 of each arm.
void AddTriskelion(PointNode* list, CurveNetParams* params, int32_t n, double a, double tilt, float bias,
                   int32_t skip) {
  params->clipStraight = 1;
  params->indexMode = 1;
  Vec3 centre;
  EquirectToVec3d(0, 0, &centre);
  AddOutlinePoint(list, params, centre, kTriskelionCentreIndex);
  for (int32_t i = 1; i <= n - 2; ++i) {
    for (int32_t j = 0; j < 3; ++j) {
      const float w = BiasCurve(float(double(i) / n), bias);
      Vec3 p;
      EquirectToVec3d(j / 3.0 + w * a + 0.2, w, &p);
      MobiusTiltSphere(&p, tilt);
      if (i > skip) AddOutlinePoint(list, params, p, 2 * j);
    }
  }
}

// For each of six axis points it adds a line of points along one direction, f running from -1 to 1
// in 20 steps each way, pushed onto the sphere. For j = 0 the ends are (1, 0, +-1) normalised, 45
// degrees off the axis. At i = 0 both signs give the same point, and the merge drops the second.
void AddCurvyCube(PointNode* list, CurveNetParams* params) {
  params->clipStraight = 0;
  params->indexMode = 1;
  static const double kCentres[6][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 0, -1}, {0, -1, 0}};
  static const double kDirections[6][3] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}};
  for (int32_t i = 0; i <= 19; ++i) {
    for (int32_t j = 0; j < 6; ++j) {
      for (const double s : {1.0, -1.0}) {
        const double f = s * (i / 19.0);
        const Vec3 p = Normalised(Vec3{kCentres[j][0] + f * kDirections[j][0], kCentres[j][1] + f * kDirections[j][1],
                                       kCentres[j][2] + f * kDirections[j][2]});
        AddOutlinePoint(list, params, p, 5 * j);
      }
    }
  }
}

// Four curves of 40 points: a runs from 0 to 0.75 and b = 1 - a from 1 to 0.25. The pairs (0, a)
// and (0.5, a) take index 1, and (0.25, b) and (0.75, b) take index 3.
void AddBaseball(PointNode* list, CurveNetParams* params) {
  params->clipStraight = 1;
  params->indexMode = 1;
  for (int32_t i = 0; i <= 39; ++i) {
    const double a = (i / 39.0) * 0.75;
    const double b = 1.0 - a;
    const double points[4][2] = {{0, a}, {0.5, a}, {0.25, b}, {0.75, b}};
    for (int32_t k = 0; k < 4; ++k) {
      Vec3 p;
      EquirectToVec3d(points[k][0], points[k][1], &p);
      AddOutlinePoint(list, params, p, k < 2 ? 1 : 3);
    }
  }
}

// Appends at the tail, since edges->previous is the last node. The two endpoints go in parentA and
// parentB and the start position is copied. If insertion fails, nothing is recorded.
void AddEdgeRecord(PointNode* edges, PointNode* from, PointNode* to, bool first) {
  PointNode* e = InsertPointNodeAfter(edges->previous);
  if (e == nullptr) return;
  e->parentA = from;
  e->parentB = to;
  e->position = from->position;
  e->edgeFirst = first ? 1 : 0;
}

// One arc about the corner direction: the midpoint of the edge a-b turned
// about the corner's axis through a third of a turn, in `steps` steps.
void AddCubeArc(PointNode* list, const CurveNetParams* params, const Vec3& a, const Vec3& b, double sign,
                bool reversed, int32_t index) {
  // When reversed, the axis is b instead of a and the turn runs the other way, so the arc starts
  // from the same midpoint but sweeps about the other corner.
  const Vec3 s = Normalised(reversed ? b : a);
  const Vec3 m = Normalised(Vec3{(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2});
  PointNode* previous = nullptr;
  PointNode* lastEdge = nullptr;
  for (int32_t i = 0; i <= kCubeArcSteps; ++i) {
    Matrix4d turn;
    // The angle at step i is i times 120/16 degrees with the direction sign applied, e.g. step 4
    // is 30 degrees.
    MakeRotationMatrix4d(&s, i * (reversed ? -1.0 : 1.0) * sign * (2.0 * kPi / 3.0) / kCubeArcSteps, &turn);
    Vec3 turned;
    TransformVec3dByMatrix(&m, &turn, &turned);
    Ray3d ray;
    MakeRay3d(&ray, &turned, &s);
    const Vec3 origin{0, 0, 0};
    Ray3d nearHit, farHit;
    // A step with no crossing adds nothing. previous stays, so the next edge record spans the gap.
    if (!IntersectRayQuadric(&ray, &origin, 1.0, &nearHit, &farHit, kQuadricSphere)) continue;
    // The crossing nearest the ray's start: the turned point itself lies on
    // the sphere, the other crossing is on the far side of the corner.
    const bool nearFirst =
        DistanceSquared(nearHit.origin, turned) <= DistanceSquared(farHit.origin, turned);
    const Vec3 hit = Normalised(nearFirst ? nearHit.origin : farHit.origin);
    // AddPointUnlessNear gives null when a point already lies within tolerance. FindPointNear then
    // picks up that existing node, so arcs that meet share one node and their edge chains link
    // through it.
    PointNode* node = AddPointUnlessNear(&hit, list, index, params->mergeTolerance);
    if (node == nullptr) node = FindPointNear(&hit, list, params->mergeTolerance);
    if (node == nullptr) continue;
    // previous != node stops a zero-length edge when two successive steps merge into one point.
    if (params->edgeList != nullptr && previous != nullptr && previous != node) {
      AddEdgeRecord(params->edgeList, previous, node, lastEdge == nullptr);
      lastEdge = params->edgeList->previous;
    }
    previous = node;
  }
  // Marks the arc's last edge. An arc whose steps all merged into one node has no records and gets
  // no mark.
  if (lastEdge != nullptr) lastEdge->edgeLast = 1;
}

// For each of the six signed axes, c1..c4 are the four cube corners on that face. For +x they are
// (1,1,1), (1,-1,-1), (1,1,-1) and (1,-1,1). Two arcs run from the midpoints of c1-c4 and c2-c3.
// Bit k of outlineBits reverses the first arc and bit 6+k the second, and the arcs take indices 3k
// and 3k+1.
void AddCubeArcs(PointNode* list, CurveNetParams* params) {
  params->indexMode = 1;
  static const int32_t kAxes[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  static const double kSigns[6] = {-1, 1, -1, 1, -1, 1};
  for (int32_t k = 0; k < 6; ++k) {
    const double x = kAxes[k][0], y = kAxes[k][1], z = kAxes[k][2];
    const Vec3 c1{x + y + z, x + y + z, x + y + z};
    const Vec3 c2{x - y - z, y - z - x, z - x - y};
    const Vec3 c3{x - y + z, y - z + x, z - x + y};
    const Vec3 c4{x + y - z, y + z - x, z + x - y};
    AddCubeArc(list, params, c1, c4, kSigns[k], ((params->outlineBits >> k) & 1) != 0, 3 * k);
    AddCubeArc(list, params, c2, c3, kSigns[k], ((params->outlineBits >> (6 + k)) & 1) != 0, 3 * k + 1);
  }
  // The twist runs once after all twelve arcs, so every point turns together and then goes back
  // onto the unit sphere.
  for (PointNode* n = list->next; !n->isHead; n = n->next) {
    RotateVec3dAboutX(&n->position, kTwistFirst);
    RotateVec3dAboutZ(&n->position, kTwistSecond);
    NormalizeVec3d(&n->position);
  }
}

// Normalising before and after MobiusTiltSphere keeps every point on the unit sphere.
void TiltOutline(PointNode* list, double t) {
  for (PointNode* n = list->next; !n->isHead; n = n->next) {
    NormalizeVec3d(&n->position);
    MobiusTiltSphere(&n->position, t);
    NormalizeVec3d(&n->position);
  }
}

// --- cells -----------------------------------------------------------------------

// Counts a plane record's corner down; below 1 it is dead.
void Release(PointNode* plane) {
  // A null parent releases nothing. A dead record stays linked until FreeDeadPlanes unlinks it.
  if (plane == nullptr) return;
  if (--plane->references < 1) MarkPointNodeDead(plane);
}

// A corner's parents are the two plane records it lies on. Dropping it releases both, so a plane
// left without corners dies.
void DropCorner(PointNode* corner) {
  Release(corner->parentA);
  Release(corner->parentB);
  UnlinkPointNode(corner);
}

// The first plane record the point lies beyond by more than the tolerance:
// the signed distance from the plane, the same measure for candidates and
// for corners already in the cell.
PointNode* PlaneBeyond(PointNode* planes, const Vec3& p, double tolerance) {
  // Dead records are skipped. The first hit is returned, so list order matters, and
  // BuildVoronoiCell moves planes that have already cut to the front.
  for (PointNode* r = planes->next; !r->isHead; r = r->next) {
    if (r->dead) continue;
    if (ClassifyPointPlane(&r->plane, &p, tolerance) == 1) return r;
  }
  return nullptr;
}

void FreeDeadPlanes(PointNode* planes) {
  // next is read before r may be unlinked, since unlinking loses r's link.
  for (PointNode* r = planes->next; !r->isHead;) {
    PointNode* next = r->next;
    if (r->dead) UnlinkPointNode(r);
    r = next;
  }
}

// Each plane record's parents are the cell's seed and another seed. The four grandparents are
// therefore the seed twice plus the two neighbouring seeds whose bisectors meet at this corner.
void SetGrandparents(PointNode* corner) {
  const PointNode* a = corner->parentA;
  const PointNode* b = corner->parentB;
  corner->grandparents[0] = a->parentA;
  corner->grandparents[1] = a->parentB;
  corner->grandparents[2] = b->parentA;
  corner->grandparents[3] = b->parentB;
}

// --- faces -----------------------------------------------------------------------

void LinkCellNeighbours(PointNode* cell, PointNode* seed) {
  // Every neighbouring seed met as a grandparent records this seed in the first free of its three
  // slots, unless the seed is already there. Slots fill in order, and a seed with all three full
  // takes no more. NextSeed and BuildVoronoiCell read these slots.
  for (PointNode* c = cell->next; !c->isHead; c = c->next) {
    for (PointNode* g : c->grandparents) {
      if (g == nullptr || g == seed) continue;
      for (PointNode*& slot : g->neighbours) {
        if (slot == seed) break;
        if (slot == nullptr) {
          slot = seed;
          break;
        }
      }
    }
  }
}

// The normalised mean of the corners stands for the cell's direction. Each corner is turned by the
// rotation RotationBetweenVectors gives for the reference axis and that mean, its angle is read in
// the plane across the reference axis, and sorting by the negated angle puts the ring in angular
// order. Which way round it runs is settled later by RingTurnsInward.
void OrderRing(PointNode* cell) {
  Vec3 mean{0, 0, 0};
  for (PointNode* c = cell->next; !c->isHead; c = c->next) AddVec3d(&mean, &mean, &c->position);
  NormalizeVec3d(&mean);
  Vec3 axis{0, 0, -1};
  const bool aboutY = std::fabs(DotVec3d(&mean, &axis)) > kPoleAxisCosine;
  if (aboutY) axis = Vec3{0, 1, 0};
  Matrix4d turn;
  RotationBetweenVectors(&axis, &mean, &turn);
  int32_t i = 0;
  for (PointNode* c = cell->next; !c->isHead; c = c->next, ++i) {
    Vec3 r;
    TransformVec3dByMatrix(&c->position, &turn, &r);
    const double angle = aboutY ? std::atan2(r.z, r.x) : std::atan2(r.y, r.x);
    c->index = i;
    c->key = float(-angle);
  }
  SortPointList(cell);
}

int32_t RingSize(const PointNode* cell) { return PointListCount(cell); }

// Reads the angle from the ring neighbours on either side of the corner.
double CosineAt(const PointNode* c) {
  const PointNode* p = PreviousPointNode(c);
  const PointNode* n = NextPointNode(c);
  return CosAngleAtVertex(&p->position, &c->position, &n->position);
}

bool IsStraight(const PointNode* c) { return CosineAt(c) < kStraightCosine; }

// True when the ring, in list order, turns clockwise seen from outside: its
// triangles then take their corners the other way round. Decided once for
// the whole ring, so a sliver whose own normal is unreliable still matches
// its neighbours.
bool RingTurnsInward(const PointNode* cell, const PointNode* seed) {
  Vec3 normal{0, 0, 0};
  for (const PointNode* c = cell->next; !c->isHead; c = c->next) {
    const PointNode* n = NextPointNode(c);
    Vec3 cross;
    CrossVec3d(&cross, &c->position, &n->position);
    AddVec3d(&normal, &normal, &cross);
  }
  return DotVec3d(&normal, &seed->position) < 0;
}

void AddRingTriangle(const PointNode* a, const PointNode* b, const PointNode* c, bool inward, PolyMesh* mesh,
                     const PointNode* seed, uint8_t flag, double tolerance) {
  // Swapping b and c reverses the triangle's winding.
  if (inward) std::swap(b, c);
  AddCurveTriangle(&a->position, &b->position, &c->position, mesh, seed, flag, tolerance);
}

// A single pass. A straight corner between two corners that are not straight, with balanced edges,
// becomes a flagged triangle p, c, n and leaves the ring, so the fan gets no near-collinear
// corner. Clipping stops once the ring is down to three.
void ClipStraightVertices(PointNode* cell, const PointNode* seed, PolyMesh* mesh, double tolerance, bool inward) {
  if (RingSize(cell) < 4) return;
  PointNode* c = cell->next;
  while (!c->isHead && RingSize(cell) >= 4) {
    PointNode* next = c->next;
    PointNode* p = PreviousPointNode(c);
    PointNode* n = NextPointNode(c);
    if (IsStraight(c) && !IsStraight(p) && !IsStraight(n)) {
      const double a = std::sqrt(DistanceSquared(p->position, c->position));
      const double b = std::sqrt(DistanceSquared(c->position, n->position));
      if (a <= kClipLengthRatio * b && b <= kClipLengthRatio * a) {
        AddRingTriangle(p, c, n, inward, mesh, seed, 1, tolerance);
        UnlinkPointNode(c);
      }
    }
    c = next;
  }
}

// The fan apex takes the highest score. The default scores the squared length of the edge to the
// next corner, and kApexNearestYAxis scores minus the squared distance from the y axis.
double ApexScore(const PointNode* c, int32_t mode) {
  switch (mode) {
    case kApexLargestAbsY: return std::fabs(c->position.y);
    case kApexNearestYAxis: return -(c->position.x * c->position.x + c->position.z * c->position.z);
    default: return DistanceSquared(c->position, NextPointNode(c)->position);
  }
}

// count - 2 triangles share the apex, e.g. 3 for a 5-corner ring. Ties for the apex keep the first
// corner, since only a strictly higher score replaces it.
void FanTriangulateRing(PointNode* cell, const PointNode* seed, PolyMesh* mesh, int32_t apexMode, double tolerance,
                        bool inward) {
  const int32_t count = RingSize(cell);
  if (count < 3) return;
  PointNode* apex = cell->next;
  double best = ApexScore(apex, apexMode);
  for (PointNode* c = apex->next; !c->isHead; c = c->next) {
    const double score = ApexScore(c, apexMode);
    if (score > best) {
      best = score;
      apex = c;
    }
  }
  PointNode* a = NextPointNode(apex);
  for (int32_t i = 0; i < count - 2; ++i) {
    PointNode* b = NextPointNode(a);
    AddRingTriangle(apex, a, b, inward, mesh, seed, 0, tolerance);
    a = b;
  }
}

// The seed to build next: the first unprocessed seed of highest priority.
PointNode* NextSeed(PointNode* seeds) {
  PointNode* chosen = nullptr;
  int32_t best = -1;
  for (PointNode* s = seeds->next; !s->isHead; s = s->next) {
    if (s->processed) continue;
    const int32_t priority = s->neighbours[2] != nullptr ? 3 : s->neighbours[1] != nullptr ? 2
                                                           : s->neighbours[0] != nullptr ? 1
                                                                                          : 0;
    if (priority > best) {
      best = priority;
      chosen = s;
    }
  }
  return chosen;
}

// A triangle of three pool vertices on a seed's cell. Corners that merged
// into one vertex leave no triangle (and no error).
bool AddSeedTriangle(const int32_t vertices[3], PolyMesh* mesh, const PointNode* seed, uint8_t flag) {
  if (vertices[0] >= 0 && (vertices[0] == vertices[1] || vertices[1] == vertices[2] || vertices[0] == vertices[2])) {
    return false;
  }
  FaceRequest request;
  InitFaceRequest(&request);
  request.vertices = vertices;
  request.count = 3;
  request.deferred = 1;
  request.faceTag = seed->index;
  request.secondFlag = flag;
  request.facePoint = seed->position;
  return AddMeshFace(mesh, &request) == kMeshNoError;
}

// The seed nearest a point.
const PointNode* NearestSeed(const PointNode* seeds, const Vec3& p) {
  const PointNode* best = nullptr;
  double bestDistance = 0;
  for (const PointNode* s = seeds->next; !s->isHead; s = s->next) {
    const double d = DistanceSquared(s->position, p);
    if (best == nullptr || d < bestDistance) {
      best = s;
      bestDistance = d;
    }
  }
  return best;
}

}  // namespace

// Fills holes between cells with triangle fans. Walking from an open edge's end to its start makes
// the new triangles wind opposite to their neighbours on shared edges. Example: open edges 1→2,
// 2→3, 3→1 give the map 2→1, 3→2, 1→3, and the walk from 1 yields loop 1, 3, 2, which is one
// triangle. Chains that don't close, and loops under three vertices, are dropped. Returns the
// number of triangles added.
int32_t CloseCellGaps(PolyMesh* mesh, const PointNode* seeds) {
  if (mesh == nullptr || seeds == nullptr || IsPointListEmpty(seeds)) return 0;
  // Directed edges of every face; an edge whose reverse is missing borders a gap.
  std::map<std::pair<int32_t, int32_t>, int32_t> edges;
  const int32_t faces = mesh->faceCount < kMaxMeshFaces ? mesh->faceCount : kMaxMeshFaces;
  for (int32_t f = 0; f < faces; ++f) {
    const MeshFace& face = mesh->faces[f];
    for (int32_t k = 0; k < face.vertexCount; ++k) {
      ++edges[{face.vertex[k], face.vertex[(k + 1) % face.vertexCount]}];
    }
  }
  // Open edges by their end vertex: the gap runs from that end back to the start.
  std::multimap<int32_t, int32_t> openByEnd;
  for (const auto& [edge, count] : edges) {
    if (edges.find({edge.second, edge.first}) == edges.end()) openByEnd.insert({edge.second, edge.first});
  }
  int32_t added = 0;
  while (!openByEnd.empty()) {
    std::vector<int32_t> loop;
    auto it = openByEnd.begin();
    const int32_t start = it->first;
    int32_t at = it->first;
    bool closed = false;
    // The size bound ends a walk that would otherwise run on. Its edges are already erased, so the
    // outer loop still ends.
    while (it != openByEnd.end() && loop.size() <= size_t(kMaxMeshFaces)) {
      loop.push_back(at);
      const int32_t next = it->second;
      openByEnd.erase(it);
      if (next == start) {
        closed = true;
        break;
      }
      at = next;
      it = openByEnd.find(at);
    }
    if (!closed || loop.size() < 3) continue;
    Vec3 centre{0, 0, 0};
    for (const int32_t v : loop) {
      const Vec3 p = GetMeshVertexCopy(v, mesh);
      AddVec3d(&centre, &centre, &p);
    }
    // The hole's triangles take the tag of the seed nearest the normalised mean of its vertices.
    const PointNode* seed = NearestSeed(seeds, Normalised(centre));
    for (size_t i = 1; i + 1 < loop.size(); ++i) {
      const int32_t vertices[3] = {loop[0], loop[i], loop[i + 1]};
      if (AddSeedTriangle(vertices, mesh, seed, 0)) ++added;
    }
  }
  return added;
}

// The starting values; each outline builder and net case overrides some of them.
void InitCurveNetParams(CurveNetParams* params) {
  *params = CurveNetParams{};
  params->clipStraight = 0;
  params->keepFlag = 1;
  params->indexMode = 0;
  params->curveCount = 0;
  params->apexMode = kApexBeforeLongestEdge;
  params->outlineBits = 0;
  params->relax = 0.0;
  params->mergeTolerance = 0.002;
  params->cellTolerance = 0.00001;
  params->edgeList = nullptr;
}

// Returns the nearest node strictly within tolerance, or null. With tolerance 0 nothing ever
// matches.
PointNode* FindPointNear(const Vec3* position, const PointNode* list, double tolerance) {
  const double limit = tolerance * tolerance;
  PointNode* found = nullptr;
  double best = limit;
  for (PointNode* n = list->next; !n->isHead; n = n->next) {
    const double d = DistanceSquared(n->position, *position);
    if (d < best) {
      best = d;
      found = n;
    }
  }
  return found;
}

// Returns null both for a point already within tolerance and for a failed insertion; otherwise the
// new tail node.
PointNode* AddPointUnlessNear(const Vec3* position, PointNode* list, int32_t index, double tolerance) {
  const double limit = tolerance * tolerance;
  for (PointNode* n = list->next; !n->isHead; n = n->next) {
    if (DistanceSquared(n->position, *position) < limit) return nullptr;
  }
  PointNode* node = InsertPointNodeAfter(list->previous);
  if (node == nullptr) return nullptr;
  node->position = *position;
  node->index = index;
  return node;
}

// Nodes copied into target are themselves checked against, so near-duplicates inside source merge
// too. merged is set to 1 for a skipped or failed copy. Parents and grandparents are copied, but
// no reference counts change.
int32_t MergePointListNear(PointNode* source, PointNode* target, double tolerance) {
  const double limit = tolerance * tolerance;
  int32_t copied = 0;
  for (PointNode* s = source->next; !s->isHead; s = s->next) {
    bool near = false;
    for (PointNode* t = target->next; !t->isHead && !near; t = t->next) {
      near = DistanceSquared(s->position, t->position) < limit;
    }
    s->merged = near ? 1 : 0;
    if (near) continue;
    PointNode* copy = InsertPointNodeAfter(target->previous);
    if (copy == nullptr) {
      s->merged = 1;
      continue;
    }
    copy->position = s->position;
    copy->index = s->index;
    copy->parentA = s->parentA;
    copy->parentB = s->parentB;
    for (int32_t i = 0; i < 4; ++i) copy->grandparents[i] = s->grandparents[i];
    ++copied;
  }
  return copied;
}

// Nodes within 0.002 of an existing mesh vertex share its index.
void IndexPointsAsVertices(PointNode* list, PolyMesh* mesh) {
  for (PointNode* n = list->next; !n->isHead; n = n->next) {
    n->index = FindOrAddVertex(mesh, &n->position, kRingVertexTolerance, nullptr);
  }
}

// Corners are computed on the seed's tangent plane, not on the sphere. Each corner is where that
// plane meets two bisector planes, and relax in BuildCellsOfSeeds can pull corners back onto the
// sphere. Seeds are sorted by their cosine to this seed, and known neighbours go first so that the
// nearest cuts come early. A seed whose bisector yields no corner is parked and rejoins the seed
// list at the end.
void BuildVoronoiCell(PointNode* seed, PointNode* seeds, PointNode* cell, double tolerance, double mergeTolerance) {
  if (IsPointListEmpty(seeds)) return;
  for (PointNode* s = seeds->next; !s->isHead; s = s->next) s->key = float(DotVec3d(&s->position, &seed->position));
  SortPointList(seeds);
  // Going from slot 2 down to 0 leaves neighbours[0] at the very front.
  for (int32_t i = 2; i >= 0; --i) {
    if (seed->neighbours[i] != nullptr) MovePointNodeToFront(seed->neighbours[i]);
  }

  PointNode planes, candidates, parked;
  std::vector<PointNode*> cutters;
  InitPointList(&planes);
  InitPointList(&candidates);
  InitPointList(&parked);
  for (PointNode* q = seeds->next; !q->isHead;) {
    PointNode* nextSeed = q->next;
    if (q == seed) {
      q = nextSeed;
      continue;
    }
    // a. The bisector plane: its positive side is nearer to q.
    PointNode* fresh = InsertPointNodeAfter(&planes);
    // Out of nodes, the cell stays as cut so far.
    if (fresh == nullptr) break;
    const Vec3 mid{(seed->position.x + q->position.x) / 2, (seed->position.y + q->position.y) / 2,
                   (seed->position.z + q->position.z) / 2};
    const Vec3 normal{q->position.x - seed->position.x, q->position.y - seed->position.y,
                      q->position.z - seed->position.z};
    MakePlaneFromPointNormal(&mid, &normal, &fresh->plane);
    fresh->parentA = seed;
    fresh->parentB = q;
    fresh->references = 0;
    // b, c. Candidate corners with every other plane record; a candidate
    // beyond any plane record goes, and the plane that cut is tried first
    // next time. A candidate counts its two planes up while it exists, and
    // a plane whose count falls below 1 as one goes is dead: so the new
    // plane dies when all its candidates go, and a plane without corners
    // when its candidate goes. The test runs before a node is made for the
    // candidate, which leaves the same counts and marks.
    int32_t made = 0, kept = 0;
    cutters.clear();
    for (PointNode* r = fresh->next; !r->isHead;) {
      PointNode* next = r->next;
      if (r->dead) {
        r = next;
        continue;
      }
      Vec3 p;
      // Three planes that meet in no single point give a zero result and no candidate.
      if (IntersectThreePlanes(&seed->plane, &fresh->plane, &r->plane, &p) == 0) {
        r = next;
        continue;
      }
      ++made;
      PointNode* cutter = PlaneBeyond(&planes, p, tolerance);
      if (cutter != nullptr) {
        if (r->references < 1) MarkPointNodeDead(r);
        cutters.push_back(cutter);
        r = next;
        continue;
      }
      PointNode* c = InsertPointNodeAfter(&candidates);
      if (c != nullptr) {
        c->position = p;
        c->index = kCornerIndex;
        c->parentA = fresh;
        c->parentB = r;
        ++fresh->references;
        ++r->references;
        SetGrandparents(c);
        ++kept;
      }
      r = next;
    }
    // The first bisector meets no other plane, so made stays 0 and that plane lives on with no
    // corners until later planes meet it.
    if (made > 0 && kept == 0) MarkPointNodeDead(fresh);
    // Planes that rejected a candidate move to the front, so PlaneBeyond tries them first for the
    // next seed.
    for (PointNode* cutter : cutters) MovePointNodeToFront(cutter);
    if (!IsPointListEmpty(&candidates)) {
      // d. Corners beyond the new plane go; the candidates join the cell.
      for (PointNode* c = cell->next; !c->isHead;) {
        PointNode* next = c->next;
        if (ClassifyPointPlane(&fresh->plane, &c->position, tolerance) == 1) DropCorner(c);
        c = next;
      }
      // A candidate that falls on a corner already there keeps its planes'
      // counts: the planes still pass through that corner.
      MergePointListNear(&candidates, cell, mergeTolerance);
      FreePointList(&candidates);
    } else {
      MovePointNode(q, &parked, false);
    }
    // e.
    FreeDeadPlanes(&planes);
    q = nextSeed;
  }
  AppendPointList(&parked, seeds, true);
  FreePointList(&candidates);
  FreePointList(&planes);
  // The plane records are gone; the corners keep their seeds as grandparents.
  for (PointNode* c = cell->next; !c->isHead; c = c->next) c->parentA = c->parentB = nullptr;
}

// FindOrAddVertex shares vertices within tolerance, so neighbouring cells meet at common vertices.
// Triangles whose corners merged are dropped by AddSeedTriangle.
bool AddCurveTriangle(const Vec3* a, const Vec3* b, const Vec3* c, PolyMesh* mesh, const PointNode* seed,
                      uint8_t flag, double tolerance) {
  const int32_t vertices[3] = {FindOrAddVertex(mesh, a, tolerance, nullptr), FindOrAddVertex(mesh, b, tolerance, nullptr),
                               FindOrAddVertex(mesh, c, tolerance, nullptr)};
  return AddSeedTriangle(vertices, mesh, seed, flag);
}

// The neighbours are linked before ordering, since that needs only grandparents. Orientation and
// clipping come after ordering because both read the ring order.
void AddCellFaces(PointNode* cell, PointNode* seed, PolyMesh* mesh, const CurveNetParams* params) {
  if (RingSize(cell) < 3) return;
  LinkCellNeighbours(cell, seed);
  OrderRing(cell);
  const bool inward = RingTurnsInward(cell, seed);
  if (params->clipStraight) ClipStraightVertices(cell, seed, mesh, params->mergeTolerance, inward);
  FanTriangulateRing(cell, seed, mesh, params->apexMode, params->mergeTolerance, inward);
}

void StoreCurveNetFlags(const CurveNetParams* params, PolyMesh* mesh) {
  mesh->curveNetStyle = params->indexMode;
}

// Each case sets parameters before the points are added, since AddOutlinePoint reads
// mergeTolerance. Some builders overwrite fields, e.g. AddTriskelion sets clipStraight to 1. An
// unknown net leaves the seed list empty, so no cells or gap triangles follow.
void BuildCurveOutline(PointNode* list, CurveNetParams* params, int32_t net) {
  switch (net) {
    case 151:
      params->apexMode = kApexNearestYAxis;
      params->clipStraight = 1;
      AddRind(list, params, 2.0, 0.5f);
      break;
    case 152:
      params->relax = 1.0;
      params->apexMode = kApexNearestYAxis;
      params->clipStraight = 1;
      params->mergeTolerance = 0.0002;
      AddRind(list, params, 3.0, 0.4f);
      TiltOutline(list, -0.7);
      break;
    case 153:
      params->mergeTolerance = 0.0002;
      params->cellTolerance = 0.00001;
      AddCurvyCube(list, params);
      break;
    case 154: AddBaseball(list, params); break;
    case 155:
      params->apexMode = kApexNearestYAxis;
      params->clipStraight = 0;
      AddRind(list, params, 1.4, 0.5f);
      break;
    case 156:
      params->mergeTolerance = 0.001;
      AddTriskelion(list, params, 130, -2.0, -0.95, 0.18f, 5);
      break;
    case 157:
      params->mergeTolerance = 0.001;
      AddTriskelion(list, params, 80, -0.2, 0, 0.5f, 0);
      break;
    case 158:
      params->mergeTolerance = 0.001;
      AddTriskelion(list, params, 90, -2.0, -0.8, 0.3f, 0);
      break;
    case 159:
      params->mergeTolerance = 0.002;
      params->cellTolerance = 0.0001;
      AddTriskelion(list, params, 80, -0.5, 0, 0.5f, 0);
      break;
    case 160: AddTriskelion(list, params, 80, -0.0, 0, 0.5f, 0); break;
    case 161:
      params->clipStraight = 0;
      params->keepFlag = 0;
      // 1514 sets bits 1, 3, 5, 6, 7, 8 and 10: the first arcs of axes 1, 3 and 5 and the second
      // arcs of axes 0, 1, 2 and 4 run reversed.
      params->outlineBits = 1514;
      AddCubeArcs(list, params);
      TiltOutline(list, 0.3);
      break;
    default: break;
  }
}

// Each seed gets a plane through its position with its position as normal, the tangent plane the
// cell is cut in. After a failed cell the tolerance grows fivefold, 0.00001 → 0.00005 → 0.00025,
// for up to kCellAttempts tries. A cell that never reaches three corners is freed and adds no
// faces, but its seed is still marked processed.
void BuildCellsOfSeeds(PointNode* seeds, PolyMesh* mesh, const CurveNetParams* params) {
  for (PointNode* s = seeds->next; !s->isHead; s = s->next) {
    for (PointNode*& n : s->neighbours) n = nullptr;
    s->processed = 0;
    MakePlaneFromPointNormal(&s->position, &s->position, &s->plane);
  }
  SnapshotPointLinks(seeds);
  PointNode cell;
  InitPointList(&cell);
  for (int32_t counter = 1;; ++counter) {
    PointNode* seed = NextSeed(seeds);
    if (seed == nullptr) break;
    // Only indexMode 2 renumbers seeds, from 1, in build order; the tag then follows the order
    // NextSeed chose.
    if (params->indexMode == 2) seed->index = counter;
    double tolerance = params->cellTolerance;
    for (int32_t attempt = 0; attempt < kCellAttempts; ++attempt) {
      BuildVoronoiCell(seed, seeds, &cell, tolerance, params->mergeTolerance);
      if (RingSize(&cell) >= 3) break;
      FreePointList(&cell);
      tolerance *= 5;
    }
    if (params->relax > 0) {
      for (PointNode* c = cell.next; !c->isHead; c = c->next) {
        const Vec3 onSphere = Normalised(c->position);
        // Moves each corner the fraction relax of the way toward its normalised position, so relax
        // 1 puts it on the sphere and 0.5 goes halfway.
        c->position.x += params->relax * (onSphere.x - c->position.x);
        c->position.y += params->relax * (onSphere.y - c->position.y);
        c->position.z += params->relax * (onSphere.z - c->position.z);
      }
    }
    AddCellFaces(&cell, seed, mesh, params);
    FreePointList(&cell);
    seed->processed = 1;
  }
}

void BuildCurveNet(PolyMesh* mesh, const BufferProcs* allocator, int32_t net) {
  if (mesh == nullptr) return;
  // If the tables cannot be allocated, nothing is built.
  if (!AllocMeshTables(mesh, allocator, kCurveMeshPoints, kCurveMeshFaces)) return;
  CurveNetParams params;
  InitCurveNetParams(&params);
  PointNode seeds;
  InitPointList(&seeds);
  BuildCurveOutline(&seeds, &params, net);
  BuildCellsOfSeeds(&seeds, mesh, &params);
  // Gaps are closed only after every cell is built, when a missing reverse edge surely marks a
  // hole. The seeds are freed afterwards because the gap triangles take seed tags.
  CloseCellGaps(mesh, &seeds);
  FreePointList(&seeds);
  StoreCurveNetFlags(&params, mesh);
  ComputeFaceGeometry(mesh);
  LayoutNetFaces(mesh);
}

// Returns true when the net number is handled: the curve net range, then kNet162, 163 and 164.
// Both 163 and 164 build the tetrahedral subdivision and set regionFromTable; only 163 sets
// groupUnfold.
bool BuildCurveNetModel(PolyMesh* mesh, int32_t net, const BufferProcs* bufferProcs, bool fullQuality) {
  (void)fullQuality;  // the curve nets have one resolution
  if (mesh == nullptr) return false;
  if (net >= kFirstCurveNet && net <= kLastCurveNet) {
    BuildCurveNet(mesh, bufferProcs, net);
    return true;
  }
  switch (net) {
    case kNet162:
      BuildNet162Model(mesh, bufferProcs);
      return true;
    case 163:
    case 164:
      BuildTetraSubdivisionModel(mesh, bufferProcs);
      mesh->regionFromTable = 1;
      if (net == 163) mesh->groupUnfold = 1;
      return true;
    default:
      return false;
  }
}
