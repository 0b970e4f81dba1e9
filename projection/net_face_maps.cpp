// Per-face maps of the flat layouts. The angle tables give each face's turn
// in the stereographic plane of its hemisphere; faces of a mirrored pair share
// an angle and differ in the sign of the table's second value.
#include "projection/net_face_maps.h"

#include <cmath>

#include "geometry/fast_math.h"
#include "geometry/power_squares.h"
#include "geometry/rotation.h"
#include "nets/net_services.h"
#include "nets/net_table.h"
#include "projection/lookup_grid.h"
#include "projection/mapping_context.h"
#include "projection/net_pixel.h"

namespace {

// The angle tables store multiples of pi; AngleOf and the per-map formulas turn them into radians
// with this double constant.
constexpr double kPi = 3.141592653589793;

// The net face under the point. It picks each face's angle, its mirror sign and, by comparison
// with a split or a group size, its hemisphere or sector.
int32_t FaceOf(const FaceMapPoint& p) { return p.mesh->renderTriangles[p.triangle].netFace; }

// Reads the pair that lookup table `table` of the grid stores for the point (first, second).
// Callers pass barycentric weights, not always in the same order: TetraSectorPoint passes (b2,
// b0).
Complex WeightLookup(int32_t table, float first, float second, ImageRecord* grid) {
  const Complex point{first, second};
  return LookupGridPair(&point, grid, table);
}

// (cos a, sin a) * (re, im) in single precision.
Complex TurnBy(float a, const Complex& w) {
  // Complex multiplication by (cos a, sin a). With a = pi/2, w = (1, 0) becomes about (0, 1).
  const float c = std::cos(a);
  const float s = std::sin(a);
  return Complex{float(c * w.re - s * w.im), float(s * w.re + c * w.im)};
}

// Clamps g into 0..count-1 before scaling by pi. With kAnglesNet40, g = 12 gives 0.32 pi, about
// 1.005, and g = 25 clamps to 19, giving 1.52 pi.
float AngleOf(const float* table, int32_t count, int32_t g) {
  return float(double(table[g < 0 ? 0 : (g >= count ? count - 1 : g)]) * kPi);
}

Vec3f ToFloat(const Vec3& v) { return Vec3f{float(v.x), float(v.y), float(v.z)}; }

// Turn angles (multiples of pi) of the mirrored-half maps and of net 59.
constexpr float kAnglesNet40[20] = {1.08f, 1.08f, 1.48f, 1.48f, 1.88f, 1.88f, 2.28f, 2.28f, 2.68f, 2.68f,
                                    -0.08f, -0.08f, 0.32f, 0.32f, 0.72f, 0.72f, 1.12f, 1.12f, 1.52f, 1.52f};
constexpr float kAnglesNet58[16] = {0.5f, 1, 1, 1.5f, 1.5f, 2, 2, 0.5f, 1.5f, 2, 2, 0.5f, 0.5f, 1, 1, 1.5f};
constexpr float kThird = 1.0f / 3, kTwoThirds = 2.0f / 3, kFourThirds = 4.0f / 3, kFiveThirds = 5.0f / 3;
constexpr float kAnglesNet41[24] = {0, kThird, kThird, kTwoThirds, kTwoThirds, 1, 1, kFourThirds,
                                    kFourThirds, kFiveThirds, kFiveThirds, 2, kTwoThirds, 1, 1, kFourThirds,
                                    kFourThirds, kFiveThirds, kFiveThirds, 2, 0, kThird, kThird, kTwoThirds};
constexpr float kAnglesNet59[24] = {0, kThird, 0, kThird, kThird, kTwoThirds, kThird, kTwoThirds,
                                    kTwoThirds, 1, kTwoThirds, 1, 1, kFourThirds, 1, kFourThirds,
                                    kFourThirds, kFiveThirds, kFourThirds, kFiveThirds, kFiveThirds, 2,
                                    kFiveThirds, 2};
constexpr float kSixth = 1.0f / 6;
// Thirty-six angles in three runs of twelve; FaceMapNet42 also turns each run of twelve about y by
// its own third of a full turn.
constexpr float kAnglesNet42[36] = {
    5 * kSixth,  7 * kSixth,  7 * kSixth,  1.5f,        1.5f,        11 * kSixth, 11 * kSixth, 13 * kSixth,
    13 * kSixth, 2.5f,        2.5f,        17 * kSixth, 11 * kSixth, 13 * kSixth, 13 * kSixth, 2.5f,
    2.5f,        17 * kSixth, 17 * kSixth, 19 * kSixth, 7 * kSixth,  1.5f,        1.5f,        11 * kSixth,
    -kSixth,     kSixth,      kSixth,      0.5f,        0.5f,        5 * kSixth,  5 * kSixth,  7 * kSixth,
    7 * kSixth,  1.5f,        1.5f,        11 * kSixth};
// Same layout as kAnglesNet42, for FaceMapNet69, whose group turn differs.
constexpr float kAnglesNet69[36] = {
    0.5f,        5 * kSixth,  5 * kSixth,  7 * kSixth,  7 * kSixth,  1.5f,        1.5f,        11 * kSixth,
    11 * kSixth, 13 * kSixth, 13 * kSixth, 2.5f,        7 * kSixth,  1.5f,        1.5f,        11 * kSixth,
    11 * kSixth, 13 * kSixth, 13 * kSixth, 2.5f,        0.5f,        5 * kSixth,  5 * kSixth,  7 * kSixth,
    7 * kSixth,  1.5f,        1.5f,        11 * kSixth, 11 * kSixth, 13 * kSixth, 13 * kSixth, 2.5f,
    2.5f,        17 * kSixth, 17 * kSixth, 19 * kSixth};

// Steps 1..4 of the two-hemisphere maps: the table point, turned, lifted.
Vec3f TwoHemispherePoint(const FaceMapPoint& p, int32_t table, float alpha, int32_t variant) {
  // Shared by nets 30, 36 and 59: table lookup, mirror sign, turn, then the lift, with no
  // hemisphere placement, which the callers add.
  const int32_t g = FaceOf(p);
  Complex w = WeightLookup(table, p.b0, p.b2, p.grid);
  // FaceSign flips the second value for one face of a mirrored pair, so the pair shares its turn
  // angle and differs only by this reflection.
  w.im = float(w.im * FaceSign(g));
  const Complex r = TurnBy(alpha, w);
  Vec3f d{0, 0, 1};
  // Variant 0 lifts stereographically with the plane point doubled; any other variant uses the
  // power-2 lift, whose flag is not read here.
  if (variant == 0) {
    PlaneToSphereFromSouthPole(float(2 * r.re), float(2 * r.im), &d);
  } else {
    uint8_t flag = 0;
    PlaneToSpherePoweredF(r.re, r.im, 2.0, &flag, &d, 0);
  }
  return d;
}

// Faces up to `split` form one half and the faces above it the other. The second half negates the
// real part before the lift and takes d.z instead of -d.z as its x. For net 40, split 9: face 3
// turns by 1.48 pi into the first half, and face 12 by 0.32 pi, with the real part negated, into
// the second.
void MirroredHalf(const FaceMapPoint& p, int32_t table, const float* angles, int32_t count, int32_t split) {
  const int32_t g = FaceOf(p);
  p.list->region = g;
  Complex w = WeightLookup(table, p.b0, p.b2, p.grid);
  w.im = float(w.im * FaceSign(g));
  Complex r = TurnBy(AngleOf(angles, count, g), w);
  if (g > split) r.re = -r.re;
  Vec3f d{0, 0, 1};
  PlaneToSphereFromSouthPole(float(2 * r.re), float(2 * r.im), &d);
  *p.d = g > split ? Vec3f{d.z, d.x, -d.y} : Vec3f{-d.z, d.x, -d.y};
}

// Stereographic lift with power 1.5 (the hexagon chains): the table point of
// the face, turned by its angle.
Vec3 StereographicPowered(const FaceMapPoint& p, const float* angles, int32_t count) {
  // Table 5 is read for every caller. The power-1.5 lift follows, and its flag is ignored.
  const int32_t g = FaceOf(p);
  p.list->region = g;
  Complex w = WeightLookup(5, p.b0, p.b2, p.grid);
  w.im = float(w.im * FaceSign(g));
  const Complex r = TurnBy(AngleOf(angles, count, g), w);
  Vec3 v;
  StereographicToSphere(&r, &v);
  uint8_t flag = 0;
  MapSpherePowerNoTilt(&v, 1.5, &flag);
  return v;
}

// The plane point of the triangle's corners blended by the weights, lifted
// stereographically with x negated.
Vec3 TetraSpherePoint(int32_t triangle, float b0, float b1, float b2, const PolyMesh* mesh) {
  // Only x and y of the blended corners are used as the plane point; z is dropped. The sphere
  // point then has its x negated.
  Vec3f plane{0, 0, 0};
  InterpolateFaceCornersF(triangle, b0, b1, b2, &plane, mesh);
  const Complex w{plane.x, plane.y};
  Vec3 v;
  StereographicToSphere(&w, &v);
  v.x = -v.x;
  return v;
}

// Region -5 marks a point outside its sector. The direction is reset to +z so that the caller
// still holds a defined vector.
void MarkOutsideSector(const FaceMapPoint& p) {
  p.list->region = -5;
  *p.outside = 1;
  *p.d = Vec3f{0, 0, 1};
}

// Sector placement shared by nets 55 and 56: quarter turns about y, the
// upper four sectors mirrored.
Vec3f PlaceSector(const Vec3& q, int32_t k) {
  // k % 4 picks a quarter turn about y, and k > 3 reflects the result through (-z, -y, -x). For k
  // = 5: case 1 keeps q, then the reflection gives (-q.z, -q.y, -q.x).
  Vec3 t;
  switch (k % 4) {
    case 0: t = Vec3{q.z, q.y, -q.x}; break;
    case 1: t = q; break;
    case 2: t = Vec3{-q.z, q.y, q.x}; break;
    default: t = Vec3{-q.x, q.y, -q.z}; break;
  }
  if (k > 3) t = Vec3{-t.z, -t.y, -t.x};
  return ToFloat(t);
}

// Indexed by g % 6: each sector group has six faces, and this holds each face's starting turn in
// multiples of pi.
constexpr float kSectorAngles[6] = {0, 4.0f / 3, 4.0f / 3, 2.0f / 3, 2.0f / 3, 0};

// The table point of a Reuleaux sector face (nets 52, 53 and 55), turned into
// its place: the face's own sector angle and then `thirds` thirds of a turn
// more. False, with the point marked outside, when the plane point lies beyond
// the group's region.
bool TetraSectorPoint(const FaceMapPoint& p, int32_t table, int32_t thirds, Complex* r) {
  // A point counts only when its lifted plane point lies nearest the +z vertex, index 3 of
  // ChooseTetraVertex. Otherwise it is marked outside and false stops the caller.
  const int32_t g = FaceOf(p);
  const Vec3 w = TetraSpherePoint(p.triangle, p.b0, p.b1, p.b2, p.mesh);
  if (ChooseTetraVertex(w) != 3) {
    MarkOutsideSector(p);
    return false;
  }
  // Six faces per group, so faces 6..11 report region 1.
  p.list->region = g / 6;
  Complex t = WeightLookup(table, p.b2, p.b0, p.grid);
  t.im = float(t.im * -FaceSign(g));
  float alpha = float(double(kSectorAngles[g % 6]) * kPi);
  // Each third adds 2 pi / 3 in single precision. For g = 7 with thirds = 1: 4/3 pi + 2/3 pi = 2
  // pi.
  for (int32_t i = 0; i < thirds; ++i) alpha = float(double(alpha) + 2.0943952);
  *r = TurnBy(alpha, t);
  return true;
}

// The lookup takes (c, a) and writes the pair back as c and a. b becomes the remainder, so the
// three weights still sum to 1.
void WeightsThroughTable(int32_t table, float* a, float* b, float* c, ImageRecord* grid) {
  const Complex w = WeightLookup(table, *c, *a, grid);
  *c = float(w.re);
  *a = float(w.im);
  *b = float(1.0 - w.re - w.im);
}

}  // namespace

// Faces 0..9 lie on one hemisphere and 10..19 on the other, where z is negated. (g % 10) / 2 is
// integer division, so floor acts on a whole number: g = 13 gives 1, so alpha is 0.4 pi plus the
// offset added for variants 0 and 1.
void FaceMapNet30(const FaceMapPoint& p, int32_t variant) {
  const int32_t g = FaceOf(p);
  p.list->region = g;
  float alpha = float(0.4 * kPi * std::floor((g % 10) / 2));
  if (variant == 0 || variant == 1) alpha = float(double(alpha) + 3.4557519183);
  Vec3f d = TwoHemispherePoint(p, 3, alpha, variant);
  if (g > 9) d.z = -d.z;
  *p.d = d;
}

// Twelve faces per hemisphere. For g = 14: (2 + 1) / 2 = 1, giving alpha = pi / 3. Only variant 0
// adds the extra turn; variant 1 uses the power-2 lift.
void FaceMapNet36(const FaceMapPoint& p, int32_t variant) {
  const int32_t g = FaceOf(p);
  p.list->region = g;
  float alpha = float(kPi / 3 * std::floor(((g % 12) + 1) / 2));
  if (variant == 0) alpha = float(double(alpha) + 0.5235987755);
  Vec3f d = TwoHemispherePoint(p, 5, alpha, variant);
  if (g > 11) d.z = -d.z;
  *p.d = d;
}

void FaceMapNet59(const FaceMapPoint& p) {
  const int32_t g = FaceOf(p);
  p.list->region = g;
  // The table angle plus a fixed offset, read through AngleOf's clamp to 0..23.
  const float alpha = float(double(AngleOf(kAnglesNet59, 24, g)) + 0.5235987755);
  const Vec3f e = TwoHemispherePoint(p, 5, alpha, 0);
  Vec3 v{e.x, e.z, -e.y};
  // Faces with bit 2 set (2, 3, 6, 7, 10 ...) mirror y; face 8 does not.
  if (g & 2) v.y = -v.y;
  uint8_t flag = 0;
  // The power-1/3 lift writes a flag that is not read.
  MapSpherePower(&v, 0.333333333, &flag, 0);
  RotateVec3dAboutX(&v, -0.5235987755982988);
  *p.d = ToFloat(v);
}

// Net 40: twenty faces, split after face 9 into two halves of ten.
void FaceMapNet40(const FaceMapPoint& p) { MirroredHalf(p, 3, kAnglesNet40, 20, 9); }
void FaceMapNet58(const FaceMapPoint& p) { MirroredHalf(p, 9, kAnglesNet58, 16, 7); }
// Net 41: twenty-four faces, split after face 11.
void FaceMapNet41(const FaceMapPoint& p) { MirroredHalf(p, 5, kAnglesNet41, 24, 11); }

void FaceMapNet42(const FaceMapPoint& p) {
  const int32_t g = FaceOf(p);
  Vec3 v = StereographicPowered(p, kAnglesNet42, 36);
  // Run g / 12 turns by that many thirds of a full turn: face 25 turns by 4 pi / 3.
  RotateVec3dAboutY(&v, (g / 12) * 6.283185307179586 / 3);
  *p.d = Vec3f{float(v.x), float(-v.z), float(v.y)};
}

void FaceMapNet69(const FaceMapPoint& p) {
  const int32_t g = FaceOf(p);
  Vec3 v = StereographicPowered(p, kAnglesNet69, 36);
  // Runs 0, 1 and 2 give m = 2, 3 and 4. m = 3 would be a whole turn, so the rotation is skipped.
  // Face 5 turns by -4 pi / 3.
  const int32_t m = g / 12 + 2;
  if (m != 3) RotateVec3dAboutY(&v, m * 6.283185307179586 / (-3));
  *p.d = ToFloat(v);
}

void FaceMapNet32(const FaceMapPoint& p, int32_t variant) {
  const int32_t g = FaceOf(p);
  p.list->region = g;
  float b2 = p.b2;
  // Clamps the second weight so that b0 + b2 stays at most 1 for the lookup: b0 = 0.7, b2 = 0.4
  // becomes b2 = 0.3.
  if (p.b0 + b2 > 1) b2 = 1 - p.b0;
  Complex w = WeightLookup(4, p.b0, b2, p.grid);
  w.im = float(w.im * -FaceSign(g));
  constexpr double kThirds[12] = {0, 0, -2.0 / 3, -2.0 / 3, -4.0 / 3, -4.0 / 3,
                                  0, 0, -2.0 / 3, -2.0 / 3, -4.0 / 3, -4.0 / 3};
  // The per-face thirds repeat every six faces; g is clamped to 0..11 first.
  const float a = float(kThirds[g < 0 ? 0 : (g > 11 ? 11 : g)] * kPi);
  float alpha;
  if (variant == 0) alpha = float(double(a) + 4.1887903);
  else if (variant == 1) alpha = float(double(a) + 4.712389);
  else alpha = float(double(a) - 1.5707964);
  const Complex r = TurnBy(alpha, w);
  Vec3f d{0, 0, 1};
  if (variant == 1) {
    uint8_t flag = 0;
    PlaneToSpherePoweredF(r.re, r.im, 2.0, &flag, &d, 0);
  } else {
    PlaneToSphereFromSouthPole(float(2 * r.re), float(2 * r.im), &d);
  }
  // Variants 0 and 1 negate z for faces 6..11. Variant 2 instead mirrors x and z for those faces
  // and then swaps x and z.
  if (variant != 2) {
    if (g > 5) d.z = -d.z;
  } else {
    if (g > 5) d = Vec3f{-d.x, d.y, -d.z};
    d = Vec3f{-d.z, d.y, d.x};
  }
  *p.d = d;
}

void FaceMapNet34(const FaceMapPoint& p) {
  const int32_t g = FaceOf(p);
  p.list->region = g;
  float b2 = p.b2;
  if (p.b0 + b2 > 1) b2 = 1 - p.b0;
  Complex w = WeightLookup(4, p.b0, b2, p.grid);
  constexpr float kSigns[4] = {-1, 1, 1, -1};
  // Four faces, each with its own mirror sign and third of a turn, indexed after clamping g to
  // 0..3.
  constexpr double kThirds[4] = {-4.0 / 3, -4.0 / 3, -2.0 / 3, -2.0 / 3};
  const int32_t i = g < 0 ? 0 : (g > 3 ? 3 : g);
  w.im = float(w.im * kSigns[i]);
  const float alpha = float(double(float(kThirds[i] * kPi)) - 1.5707964);
  Complex r = TurnBy(alpha, w);
  Complex cubed;
  // Cubing the turned point before the double-precision lift triples its angle about the origin.
  ComplexPow(&cubed, &r, 3.0);
  Vec3 v;
  PlaneToSphereFromSouthPoleD(2 * cubed.re, 2 * cubed.im, &v);
  // Faces 0 and 1 take the other hemisphere; the result is reordered to (x, z, y).
  const double z = g <= 1 ? -v.z : v.z;
  *p.d = Vec3f{float(v.x), float(z), float(v.y)};
}

void FaceMapNet43(const FaceMapPoint& p) {
  float a = p.b0, b = p.b1, c = p.b2;
  // The warp changes only the weights. The direction is the triangle's corners blended by the
  // warped weights, and the region is the render triangle, not the face.
  WarpBarycentricByGrid(&a, &b, &c, p.grid);
  InterpolateFaceCornersF(p.triangle, a, b, c, p.d, p.mesh);
  p.list->region = p.triangle;
}

void FaceMapNet60(const FaceMapPoint& p) {
  float a = p.b0, b = p.b1, c = p.b2;
  WarpBarycentricByGrid(&a, &b, &c, p.grid);
  Vec3f e{0, 0, 1};
  InterpolateFaceCornersF(p.triangle, a, b, c, &e, p.mesh);
  p.list->region = FaceOf(p);
  Vec3 v{e.x, e.y, e.z};
  NormalizeVec3d(&v);
  RotateVec3dAboutX(&v, 0.7853981633974483);
  // The power-2 lift writes the caller's outside flag.
  MapSpherePower(&v, 2.0, p.outside, 0);
  const RenderPoint& p22 = p.mesh->renderPoints[22];
  const RenderPoint& p50 = p.mesh->renderPoints[50];
  // Below the row halfway between render points 22 and 50, x is forced to sit on the side matching
  // the pixel's column against point 22. A point on the wrong side is turned half way about y,
  // negating x and z.
  if (p.v > (p50.y + p22.y) * 0.5f) {
    const bool wantLeft = p.u <= p22.x;  // d.x <= 0 left of point 22, d.x > 0 elsewhere
    const bool isLeft = v.x <= 0;
    if (wantLeft != isLeft) v = Vec3{-v.x, v.y, -v.z};
  }
  *p.d = ToFloat(v);
}

// Returns the vertex with the largest dot product. Ties keep the lower index because of the strict
// comparison. For d = (0, 0, 1) the dots are -1/3, -1/3, -1/3 and 1, giving 3.
int32_t ChooseTetraVertex(const Vec3& d) {
  static const Vec3 kVertices[4] = {{0.9428090453147888, 0, -1.0 / 3},
                                    {-0.4714045226573944, 0.8164966106414795, -1.0 / 3},
                                    {-0.4714045226573944, -0.8164966106414795, -1.0 / 3},
                                    {0, 0, 1}};
  int32_t best = 0;
  double bestDot = d.x * kVertices[0].x + d.y * kVertices[0].y + d.z * kVertices[0].z;
  for (int32_t i = 1; i < 4; ++i) {
    const double dot = d.x * kVertices[i].x + d.y * kVertices[i].y + d.z * kVertices[i].z;
    if (dot > bestDot) {
      bestDot = dot;
      best = i;
    }
  }
  return best;
}

// Writes the lifted point to w in every mode. Mode 1 returns 0 only when w is nearest the +z
// vertex. Mode 2 returns 0 only when the plane point is within sqrt 3 of all three centres. Any
// other mode returns 0.
int32_t InTetraFaceRegion(int32_t triangle, float b0, float b1, float b2, Vec3* w, const PolyMesh* mesh,
                          int32_t mode) {
  Vec3f plane{0, 0, 0};
  InterpolateFaceCornersF(triangle, b0, b1, b2, &plane, mesh);
  const Complex pw{plane.x, plane.y};
  StereographicToSphere(&pw, w);
  w->x = -w->x;
  if (mode == 1) return ChooseTetraVertex(*w) == 3 ? 0 : 1;
  if (mode == 2) {
    static const double kCentres[3][2] = {{-1.4142135623730951, 0},
                                          {0.7071067811865476, 1.224744871},
                                          {0.7071067811865476, -1.224744871}};
    for (const auto& c : kCentres) {
      if (std::hypot(plane.x - c[0], plane.y - c[1]) > 1.7320508075688772) return 1;
    }
    return 0;
  }
  return 0;
}

// Only this sector map clears the outside flag itself; the others leave it as the caller set it
// unless the point falls outside.
void FaceMapNet54(const FaceMapPoint& p) {
  const int32_t g = FaceOf(p);
  Vec3 w = TetraSpherePoint(p.triangle, p.b0, p.b1, p.b2, p.mesh);
  if (ChooseTetraVertex(w) != 3) {
    MarkOutsideSector(p);
    return;
  }
  const int32_t k = g / 6;
  p.list->region = k;
  *p.outside = 0;
  RotateVec3dAboutZ(&w, 0.5235987755982989);
  RotateVec3dAboutX(&w, 0.3398369094541219);
  // Groups 2 and 3 mirror x and turn opposite thirds about y. Group 1 takes an extra tilt about x
  // and mirrors y. Group 0 takes only the shared turns.
  if (k == 2) {
    w.x = -w.x;
    RotateVec3dAboutY(&w, 2.0943951023931953);
  } else if (k == 3) {
    w.x = -w.x;
    RotateVec3dAboutY(&w, -2.0943951023931953);
  } else if (k == 1) {
    RotateVec3dAboutX(&w, 1.2309594173407747);
    w.y = -w.y;
  }
  RotateVec3dAboutX(&w, 1.2309594173407747);
  RotateVec3dAboutY(&w, 1.0471975511965979);
  *p.d = Vec3f{float(w.x), float(-w.z), float(w.y)};
}

void FaceMapNet55(const FaceMapPoint& p) {
  Complex r;
  if (!TetraSectorPoint(p, 7, 0, &r)) return;
  // r is taken as a point of the unit disc. A negative 1 - |r|^2 is clamped to 0, so points past
  // the rim land on the equator instead of giving NaN.
  const double zz = 1 - r.re * r.re - r.im * r.im;
  Vec3 q{r.re, r.im, std::sqrt(zz > 0 ? zz : 0)};
  RotateVec3dAboutZ(&q, 0.5235987755982989);
  RotateVec3dAboutX(&q, -0.6154797086703874);
  *p.d = PlaceSector(q, FaceOf(p) / 6);
}

void FaceMapNet56(const FaceMapPoint& p) {
  const int32_t g = FaceOf(p);
  Vec3 w;
  // Unlike nets 52 to 55, the test here is the plane distance to the three centres (mode 2), not
  // the nearest vertex.
  if (InTetraFaceRegion(p.triangle, p.b0, p.b1, p.b2, &w, p.mesh, 2) != 0) {
    MarkOutsideSector(p);
    return;
  }
  const int32_t k = g / 6;
  p.list->region = k;
  RotateVec3dAboutZ(&w, 1.5707963267948966);
  RotateVec3dAboutX(&w, -0.6154797086703874);
  *p.d = PlaceSector(w, k);
}

void FaceMapNet52(const FaceMapPoint& p, int32_t variant) {
  const int32_t k = FaceOf(p) / 6;
  // Variant 2 turns by a third more, its second hemisphere by two thirds.
  const int32_t thirds = variant == 2 ? (k == 1 ? 2 : 1) : 0;
  Complex r;
  if (!TetraSectorPoint(p, 8, thirds, &r)) return;
  Vec3 q;
  StereographicToSphere(&r, &q);
  RotateVec3dAboutZ(&q, 0.5235987755982989);
  if (variant == 1) {
    // Variant 1 hands the lift to the half-power map, which may set the outside flag. The other
    // variants place group 1 and the rest by two fixed axis swaps.
    SpherePowerHalfToFloat(q, p.outside, p.d);
  } else if (k == 1) {
    *p.d = Vec3f{float(-q.x), float(-q.z), float(-q.y)};
  } else {
    *p.d = Vec3f{float(q.x), float(q.z), float(-q.y)};
  }
}

// Nets 38, 67 and 65 differ only in the lookup table they read: 6, 14 and 13.
void WeightMapNet38(float* a, float* b, float* c, ImageRecord* grid) { WeightsThroughTable(6, a, b, c, grid); }
void WeightMapNet67(float* a, float* b, float* c, ImageRecord* grid) { WeightsThroughTable(14, a, b, c, grid); }
void WeightMapNet65(float* a, float* b, float* c, ImageRecord* grid) { WeightsThroughTable(13, a, b, c, grid); }

// Reads (b, c) instead of (c, a). c takes the first value, b the second, and a the remainder.
void WeightMapNet70(float* a, float* b, float* c, ImageRecord* grid) {
  const Complex w = WeightLookup(15, *b, *c, grid);
  *a = float(1.0 - w.re - w.im);
  *b = float(w.im);
  *c = float(w.re);
}

// Swaps x and y with both negated and negates z.
void FlipDirectionNet38(Vec3f* d) { *d = Vec3f{-d->y, -d->x, -d->z}; }

namespace {

struct FaceMapTableRow {
  NetFaceMap map;
  int8_t table;
};

// The lookup-grid table each face map reads: -1 for the maps of their own
// without one, 0 for none. The rows stand at their map: the per-pixel lookup
// indexes them.
constexpr FaceMapTableRow kFaceMapTables[] = {
    {kFaceMapNone, 0},
    {kFaceMapFiveStar, 3},
    {kFaceMapPentagon, 3},
    {kFaceMapThreeStar, 4},
    {kFaceMapTriangle, 4},
    {kFaceMapRhombus1, 4},
    {kFaceMapRhombus2, 4},
    {kFaceMapSixStar, 5},
    {kFaceMapHexagon, 5},
    {kFaceMapTetrahedric, 6},
    {kFaceMapPentalene, 3},
    {kFaceMapNaphthalene, 5},
    {kFaceMapPhenathene, 5},
    {kFaceMapAnthracene, 5},
    {kFaceMapAdamsDiamonds, 9},
    {kFaceMapPointy, 5},
    {kFaceMapReuleaux1, 8},
    {kFaceMapReuleaux2, 8},
    {kFaceMapReuleaux4, -1},
    {kFaceMapReuleaux8, 7},
    {kFaceMapOctreleaux, -1},
    {kFaceMapShuriken, 2},
    {kFaceMapWaffle, 2},
    {kFaceMapShark, 13},
    {kFaceMapShard, 14},
    {kFaceMapConformalDodecahedron, 15},
    {kFaceMapZigzag, 2},
    {kFaceMapMonozag, 2},
    {kFaceMapCross, 2},
};

// Checked at compile time: the count equals kFaceMapCount and row i holds map i. This lets
// FaceMapTable index by the enum value without a search.
constexpr bool TableRowsStandAtTheirMaps() {
  if (sizeof(kFaceMapTables) / sizeof(kFaceMapTables[0]) != kFaceMapCount) return false;
  for (int32_t i = 0; i < kFaceMapCount; ++i) {
    if (kFaceMapTables[i].map != i) return false;
  }
  return true;
}
static_assert(TableRowsStandAtTheirMaps());

// No range check: map must be a value below kFaceMapCount.
int32_t FaceMapTable(NetFaceMap map) { return kFaceMapTables[map].table; }

}  // namespace

// True both for maps with a lookup table and for the maps marked -1; only table 0 (no map) gives
// false.
bool NetHasFaceMap(int32_t net) { return FaceMapTableOfNet(net) != 0; }

int32_t FaceMapTableOfNet(int32_t net) { return FaceMapTable(NetEntryFor(net).faceMap); }

bool MapFaceByNetNumber(const FaceMapPoint& p) {
  const NetFaceMap map = NetEntryFor(p.mesh->netNumber).faceMap;
  // A map whose table is not part of the build would draw every face in one
  // colour; the caller blends the corners instead.
  const int32_t table = FaceMapTable(map);
  // Only positive tables are checked for loaded values; maps marked -1 compute without a grid
  // table and go on.
  if (table > 0) {
    const LookupTableInfo* info = FindLookupTable(table);
    if (info == nullptr || info->values == nullptr) return false;
  }
  // A default for the region; each branch below writes its own region.
  p.list->region = 0;
  float a = p.b0, b = p.b1, c = p.b2;
  switch (map) {
    // The variants of one map share a call, which the build keeps inline.
    case kFaceMapFiveStar: case kFaceMapPentagon: FaceMapNet30(p, map == kFaceMapFiveStar ? 0 : 1); return true;
    case kFaceMapThreeStar: case kFaceMapTriangle: FaceMapNet32(p, map == kFaceMapThreeStar ? 0 : 1); return true;
    case kFaceMapRhombus2: FaceMapNet32(p, 2); return true;
    case kFaceMapRhombus1: FaceMapNet34(p); return true;
    case kFaceMapSixStar: FaceMapNet36(p, 0); return true;
    case kFaceMapHexagon: FaceMapNet36(p, 1); return true;
    case kFaceMapPentalene: FaceMapNet40(p); return true;
    case kFaceMapNaphthalene: FaceMapNet41(p); return true;
    case kFaceMapPhenathene: FaceMapNet42(p); return true;
    case kFaceMapAnthracene: FaceMapNet69(p); return true;
    case kFaceMapAdamsDiamonds: FaceMapNet58(p); return true;
    case kFaceMapPointy: FaceMapNet59(p); return true;
    case kFaceMapReuleaux1: case kFaceMapReuleaux2: FaceMapNet52(p, map == kFaceMapReuleaux1 ? 1 : 2); return true;
    case kFaceMapReuleaux4: FaceMapNet54(p); return true;
    case kFaceMapReuleaux8: FaceMapNet55(p); return true;
    case kFaceMapOctreleaux: FaceMapNet56(p); return true;
    case kFaceMapShuriken: FaceMapNet43(p); return true;
    case kFaceMapWaffle: FaceMapNet60(p); return true;
    // These four maps only reshape the weights and then share the corner blend after the switch.
    case kFaceMapShark: WeightMapNet65(&a, &b, &c, p.grid); break;
    case kFaceMapShard: WeightMapNet67(&a, &b, &c, p.grid); break;
    case kFaceMapConformalDodecahedron: WeightMapNet70(&a, &b, &c, p.grid); break;
    case kFaceMapTetrahedric: WeightMapNet38(&a, &b, &c, p.grid); break;
    case kFaceMapZigzag: case kFaceMapMonozag: case kFaceMapCross: WarpBarycentricByGrid(&a, &b, &c, p.grid); break;
    // kFaceMapNone lands here, and the caller blends the corners.
    default: return false;
  }
  InterpolateFaceCornersF(p.triangle, a, b, c, p.d, p.mesh);
  // The conformal dodecahedron reports groups of ten triangles: triangle 23 reports region 2.
  p.list->region = map == kFaceMapConformalDodecahedron ? p.triangle / 10 : p.triangle;
  if (map == kFaceMapTetrahedric) FlipDirectionNet38(p.d);
  if (map == kFaceMapZigzag) TurnDirectionForNetFace35(p.d);
  if (map == kFaceMapMonozag) TurnDirectionForNetFace30(p.d);
  return true;
}

void MapLayoutFace(PolyMesh* mesh, float b0, float b1, float b2, int32_t triangle, float u, float v,
                   const MappingContext* context, Vec3f* d, uint8_t* outside, NetFaceList* list) {
  // A null context gives a null grid, which sends every point to the plain corner blend.
  ImageRecord* grid = context != nullptr ? context->faceMapGrid : nullptr;
  const FaceMapPoint point{triangle, b0, b1, b2, u, v, d, outside, list, mesh, grid};
  // A layout without a map of its own (or a run without its lookup grid)
  // blends the triangle's corner directions.
  if (grid == nullptr || !MapFaceByNetNumber(point)) {
    InterpolateFaceCornersF(triangle, b0, b1, b2, d, mesh);
    list->region = triangle;
  }
  // Runs for mapped and blended points alike, with the list's halfAngleOrder, which asks for the
  // mesh offset when it is 3.
  FinishNetDirection(mesh, list->halfAngleOrder, d);
}
