// Output shapes, plane extents and the lobed-output construction.
#include "projection/output_shapes.h"

#include <cmath>
#include <utility>

#include "geometry/power_squares.h"
#include "geometry/rotation.h"
#include "nets/net_services.h"
#include "projection/lookup_grid.h"
#include "projection/mapping_context.h"
#include "projection/net_pixel.h"
#include "projection/output_pixel.h"
#include "projection/output_table.h"
#include "projection/quincuncial.h"

namespace {

constexpr double kPi = 3.141592653589793;

struct ShapeRow {
  int32_t output;
  int32_t kind;
  int32_t lobes;
  double sphereTilt;
  double shapeScale;
  double finalTurnZ;
  double finalTurnY;
  double preRotationAngle;
  double boxMinX, boxMinY, boxMaxX, boxMaxY;  // thousandths
};

// One row per shaped output; angles in radians.
constexpr ShapeRow kShapeRows[] = {
    {51, kShapeSprocket, 6, 0, 9, 0.15707963267948966, 0, -2.0943951023931953, 39, 11, 961, 989},     // sprocket-6
    {108, kShapeClover, 2, 0, 1, -1.5707963267948966, 0, 0, -500, 0, 1500, 1000},                     // 2-clover
    {109, kShapeClover, 3, -0.12, 3, -1.0471975511965976, 0, -0.5235987755982988, 57, 18, 942, 838},  // 3-clover
    {110, kShapeClover, 4, -0.15, 4, 0, 0, -1.5707963267948966, 0, 0, 1000, 1000},                    // 4-clover
    {111, kShapeClover, 5, -0.165, 6, 0.6283185307179586, 0, -2.199114857512855, 28, 11, 973, 925},   // 5-clover
    // The 6-clover's lobes along x reach 0.548 from the middle: its box is
    // widened to hold them.
    {112, kShapeClover, 6, -0.165, 6, -1.5707963267948966, 0, 0, -48, 0, 1048, 1000},                  // 6-clover
    {130, kShapeClover, 3, -0.12, 2, -1.0471975511965976, 0, -0.5235987755982988, 68, 151, 931, 898},  // 3-malta
    {131, kShapeClover, 4, -0.15, 4, 0, 0, -1.5707963267948966, 202, 202, 798, 798},                   // 4-malta
    {132, kShapeClover, 5, -0.165, 3, 0.6283185307179586, 0, -2.199114857512855, 58, 97, 941, 940},    // 5-malta
    {133, kShapeClover, 6, -0.165, 6, -1.5707963267948966, 0, 0, 144, 116, 856, 884},                  // 6-malta
    {145, kShapeShuriken, 5, 0, 2.5, -0.6283185307179586, 0, 0.3141592653589793, 41, 18, 959, 890},    // shuriken star
    {146, kShapeCalyx, 3, 0.12, 4.5, -1.0471975511965976, 0, 0.5235987755982988, 59, 146, 941, 972},   // calyx 3
    {147, kShapeCalyx, 4, 0.06, 6, 0.7853981633974483, 0, -1.5707963267948966, 5, 5, 995, 995},        // calyx 4
    {148, kShapeCalyx, 5, 0, 8.5, 1.2566370614359172, 0, -2.199114857512855, 20, 5, 980, 934},         // calyx 5
    {149, kShapeCalyx, 6, -0.06, 12, -1.0471975511965976, 0, 0, 3, 47, 997, 953},                      // calyx 6
    {151, kShapeTrident, 3, 0, 1.75, 0, 3.141592653589793, 1.5707963267948966, 28, 118, 972, 975},     // trident
    {152, kShapeAstercurve, 5, 0, 1.9, 0, 0, 0.3141592653589793, 59, 36, 941, 876},                    // astercurve 5
    {153, kShapeAstercurve, 7, 0, 2.3, 0, 0, -0.2243994752564138, 22, 9, 978, 942},                    // astercurve 7
    {154, kShapeAstercurve, 8, 0, 2.6, -0.39269908169872414, 0, 0, 11, 11, 989, 989},                  // astercurve 8
    {155, kShapeTrizag, 3, 0, 2.9, -0.9424777960769379, 0, -0.5235987755982988, 96, 6, 950, 837},      // trizag
    {156, kShapeShark, 3, 0, 2.9, 0, 0, -0.5410520681182421, 31, 6, 919, 869},                         // shark 3
    {157, kShapeShark, 4, -0.15, 3.2, 0, 0, -0.8115781021773633, 22, 22, 978, 978},                    // shark 4
    {158, kShapeSunburst, 8, -0.1, 3.3, 0, 0, -1.5707963267948966, 10, 10, 990, 990},                  // sunburst
    {161, kShapeIsleOfMan, 3, -0.12, 3, -1.6231562043547265, 0, -0.6235987755982988, 63, 14, 943, 816},  // Isle of Man
    {162, kShapeShard, 3, -0.1, 3, -0.6981317007977318, 0, -0.5235987755, 40, 15, 882, 897},             // shard
    {163, kShapeSunburst, 5, 0, 2.2, 0, 0, -1.5707963267948966, 82, 51, 986, 975},                       // starburst
    {164, kShapeIncurvate, 3, 0, 3.3, 0, 0, -0.5235987755982988, 24, 36, 976, 860},                      // 3-incurvate
    {165, kShapeIncurvate, 4, 0, 4.6, -0.7853981633974483, 0, 0, 18, 18, 982, 982},                      // 4-incurvate
    {166, kShapePhenylCross, 4, 0, 2.7, 3.141592653589793, 0, 0, 25, 25, 975, 975},                      // phenyl cross
    {247, kShapeQuatretat, 4, -0.15, 2.6, -3.270747018237374, 0, 1.41371669385, 1, 1, 999, 999},         // quatretat
    {251, kShapeSprocket, 4, 0, 5, 0, 0, -2.1205750411731104, 18, 18, 982, 982},                         // sprocket-4
    {252, kShapeSprocket, 5, 0, 8, -1.6929693744344996, 0, -0.3141592653589793, 43, 46, 918, 915},       // sprocket-5
    // The florets: n petals for the n-floret, each petal the whole ellipse map
    // squeezed into its lobe. The scale of the 4-, 5- and 6-floret, 0.8686710 (the
    // far end of the ellipse) times (4/0.8686710) to the power n/3, makes their
    // petals reach as far from the centre as the 3-floret's.
    {1037, kShapeFloret, 3, -0.15, 4, 0, 0, -1.5707963267948966, 0, 0, 1000, 1000},          // 3-floret
    {1038, kShapeFloret, 4, -0.15, 6.654696, 0, 0, -1.5707963267948966, 0, 0, 1000, 1000},   // 4-floret
    {1039, kShapeFloret, 5, -0.15, 11.071245, 0, 0, -1.5707963267948966, 0, 0, 1000, 1000},  // 5-floret
    {1040, kShapeFloret, 6, -0.15, 18.418942, 0, 0, -1.5707963267948966, 0, 0, 1000, 1000},  // 6-floret
    {1042, kShapeNetLobe49, 5, 0, 1.005, 0, 0, 0, 0, 0, 1000, 1000},                         // (internal)
};

// The power divisor and lobe twist that each shape kind brings.
void ApplyKindFields(OutputShape* out) {
  switch (out->shapeKind) {
    case kShapeShuriken: out->powerDivisor = 2; break;
    case kShapeTrident:
      out->lobeTwist = 2;
      out->powerDivisor = 2;
      break;
    case kShapeAstercurve: out->powerDivisor = 3; break;
    case kShapeSunburst:
      out->powerDivisor = 2.5;
      out->lobeTwist = 1;
      break;
    case kShapePhenylCross: out->powerDivisor = 1.5; break;
    case kShapeQuatretat: out->powerDivisor = 1; break;
    case kShapeSprocket: out->powerDivisor = 1.5; break;
    default: break;
  }
}

struct FixedBox {
  int32_t output;
  float xmin, ymin, xmax, ymax;
};

// Fixed plane boxes; every output not named keeps (-0.5, -0.5, 0.5, 0.5).
constexpr FixedBox kFixedBoxes[] = {
    {83, -2, -2, 2, 2},
    {87, -2, -2, 2, 2},
    {4, -0.5f, -0.25f, 0.5f, 0.25f},
    {11, -0.5f, -0.25f, 0.5f, 0.25f},
    {13, -0.5f, -0.25f, 0.5f, 0.25f},
    {20, -0.5f, -0.25f, 0.5f, 0.25f},
    {40, -0.5f, -0.25f, 0.5f, 0.25f},
    {46, -0.5f, -0.25f, 0.5f, 0.25f},
    {81, -0.5f, -0.25f, 0.5f, 0.25f},
    {138, -0.5f, -0.25f, 0.5f, 0.25f},
    {171, -0.5f, -0.25f, 0.5f, 0.25f},
    {43, -0.5f, -0.5f, 0.5f, 0.23f},
    {10054, -0.5f, -0.5f, 0.5f, 0.23f},
    {69, -1, -1, 1, 1},
    {89, -1, -1, 1, 1},
    {94, -1, -1, 1, 1},
    {140, -1, -1, 1, 1},
    {141, -1, -1, 1, 1},
    {142, -1, -1, 1, 1},
    {120, -1, -0.5f, 1, 0.5f},
    {92, -1, -0.5f, 1, 0.5f},
    {99, -1, -0.5f, 1, 0.5f},
    {80, -1, -0.5f, 1, 0.5f},
    {93, -1, -0.944f, 1, 0.944f},
    {95, -1, -0.95f, 1, 0.95f},
    {96, -1, -0.867f, 1, 0.867f},
    {128, -1.4142135f, -1.4142135f, 1.4142135f, 0.70710677f},
    {90, 0, 0, 1, 1},
    {91, 0, 0, 1, 1},
    {118, -2, -0.5f, 2, 0.5f},
    {119, 0, 0, 1, 0.5f},
    {121, 0, 0, 1.324609f, 0.86867094f},
    {35, -2.5707963f, -1.5707964f, 2.5707963f, 1.5707964f},
    {84, -2.416f, -1.416f, 2.416f, 1.416f},
    {1, 0, 0, 1, 0.5f},
    {22, -0.391f, -0.298f, 0.391f, 0.298f},
    {23, -0.4625f, -0.1855f, 0.4625f, 0.1855f},
    {48, -0.434f, -0.5f, 0.434f, 0.308f},
    {49, -0.477f, -0.5f, 0.477f, 0.405f},
    {159, -2.2214415f, -2.2214415f, 2.2214415f, 2.2214415f},
};

bool IsGoreOutput(int32_t output) { return OutputEntryFor(output).family == kFamilyGore; }

float GoreCountFor(int32_t output, float fov) {
  switch (output) {
    case kOutputGores12: return 12;
    case kOutputGores18: return 18;
    case kOutputGores24: return 24;
    case kOutputGoresMulti: return float(std::max(3, int32_t(fov / 5)));
    case kOutputUmbrella: return 8;
    default: return 12;  // 53, 61, 73, 74
  }
}

Complex Turn(double angle) {
  Complex turn;
  ComplexFromAngle(&turn, angle);
  return turn;
}

// The fold of lobe k onto the reference lobe, and the turn that takes the
// reference lobe back to lobe k. The kept turns serve every lobe a row of
// the table can give; an index beyond them (a NaN point) is worked out here.
double LobeFoldAngle(int32_t k, int32_t c) { return 2 * kPi * double(k) / double(c); }
double LobeTwistAngle(const OutputShape* shape, int32_t k, int32_t c) {
  return shape->lobeTwist * (-2.0 * kPi) * double(k) / double(c);
}
Complex LobeFold(const OutputShape* shape, int32_t k, int32_t c) {
  return k >= 0 && k < kMaxShapeLobes ? shape->lobeTurns[k] : Turn(LobeFoldAngle(k, c));
}

void ApplyTurns(Vec3* v, const OutputShape* shape, int32_t k, int32_t c) {
  RotateVec3dAboutYBy(v, k >= 0 && k < kMaxShapeLobes ? shape->twistTurns[k] : Turn(LobeTwistAngle(shape, k, c)));
  *v = Vec3{v->x, -v->z, v->y};
  if (shape->finalTurnZ != 0) RotateVec3dAboutZBy(v, shape->finalTurnZTrig);
  if (shape->finalTurnY != 0) RotateVec3dAboutYBy(v, shape->finalTurnYTrig);
}

void KeepShapeTurns(OutputShape* out) {
  const int32_t c = out->lobeCount;
  for (int32_t k = 0; k < kMaxShapeLobes; ++k) {
    out->lobeTurns[k] = Turn(LobeFoldAngle(k, c));
    out->twistTurns[k] = Turn(LobeTwistAngle(out, k, c));
  }
  out->finalTurnZTrig = Turn(out->finalTurnZ);
  out->finalTurnYTrig = Turn(out->finalTurnY);
}

const Complex kEighthTurnBack = Turn(-kPi / 4);
const Complex kSeventhTwelfthsTurn = Turn(3.6651914285982987);

// The net lookup of the net-based shape kinds, at plane point u.
void NetLookup(const Complex& u, Vec3* t, uint8_t* outside, const MappingContext* context, PolyMesh* mesh,
               NetFaceList* list) {
  Vec3f tf{1, 0, 0};
  MapNetPoint(&tf, mesh, context, float(u.re), float(u.im), outside, list);
  *t = Vec3{tf.x, tf.y, tf.z};
}

}  // namespace

void GetOutputShape(int32_t output, OutputShape* out) {
  out->shapeKind = kShapeNone;
  out->lobeCount = 0;
  out->sphereTilt = 0;
  out->shapeScale = 1.0;
  out->finalTurnZ = 0;
  out->finalTurnY = 0;
  out->preRotation = Complex{1, 0};
  out->boxMin = Complex{0, 0};
  out->boxMax = Complex{1000, 1000};
  out->lobeTwist = 1.0;
  out->powerDivisor = 1.0;
  for (const ShapeRow& row : kShapeRows) {
    if (row.output != output) continue;
    out->shapeKind = row.kind;
    out->lobeCount = row.lobes;
    out->sphereTilt = row.sphereTilt;
    out->shapeScale = row.shapeScale;
    out->finalTurnZ = row.finalTurnZ;
    out->finalTurnY = row.finalTurnY;
    out->preRotation = Complex{std::cos(row.preRotationAngle), std::sin(row.preRotationAngle)};
    out->boxMin = Complex{row.boxMinX, row.boxMinY};
    out->boxMax = Complex{row.boxMaxX, row.boxMaxY};
    break;
  }
  ApplyKindFields(out);
  // Only a shape has lobes to turn.
  if (out->shapeKind != kShapeNone) KeepShapeTurns(out);
}

bool HasOutputShape(int32_t output) {
  OutputShape shape;
  GetOutputShape(output, &shape);
  return shape.shapeKind != kShapeNone;
}

bool OutputShapeHasNet(int32_t output) { return OutputDrawnOnNet(output) && HasOutputShape(output); }

namespace {

// A plane point of a shaped output in its lobe: the lobe k and the point
// folded onto the reference lobe, opened onto a half plane and scaled.
struct LobePoint {
  int32_t k;
  Complex u;
};

// tan(pi / c) for c lobes (3 to kMaxShapeLobes): the slope of the reference
// lobe's edges.
constexpr double kLobeEdgeSlope[kMaxShapeLobes + 1] = {
    0, 0, 0, 1.7320508075688772, 1.0, 0.7265425280053609, 0.5773502691896257, 0.4815746188075286,
    0.41421356237309503};

}  // namespace

// The lobe is the one whose centre lies nearest; the folded point must then
// lie within the reference lobe's edges (|arg| < pi / c) by a margin of
// 1e-9 of the slope, far beyond the roundings of the angle that
// LobeByAngle measures, so that it finds the same lobe.
int32_t LobeAwayFromEdges(const Complex& w, const OutputShape* shape, Complex* folded) {
  const int32_t c = shape->lobeCount;
  if (c < 3 || c > kMaxShapeLobes) return -1;
  int32_t best = 0;
  double nearest = -INFINITY;
  for (int32_t j = 0; j < c; ++j) {
    const double along = w.re * shape->lobeTurns[j].re - w.im * shape->lobeTurns[j].im;
    if (along > nearest) {
      nearest = along;
      best = j;
    }
  }
  ComplexMul(folded, &w, &shape->lobeTurns[best]);
  const double slope = kLobeEdgeSlope[c] * (1.0 - 1e-9);
  if (!(folded->re > 0.0 && folded->re < 1e300 && std::fabs(folded->im) < slope * folded->re)) return -1;
  return best;
}

int32_t LobeByAngle(const Complex& w, const OutputShape* shape) {
  const int32_t c = shape->lobeCount;
  const double v = (std::atan2(w.re, w.im) - kPi / 2) * double(c) / (2 * kPi) + double(c) + 0.5;
  int32_t k = v < 0 ? int32_t(v - 1) : int32_t(v);
  if (k >= c) k -= c;
  return k;
}

namespace {

// Which lobe a plane point lies in, counted from the reference lobe, and
// the point folded onto the reference lobe.
struct FoldedPoint {
  int32_t k;
  Complex folded;
};

FoldedPoint FoldIntoLobe(const Complex& planePoint, const OutputShape* shape) {
  Complex w;
  ComplexMul(&w, &planePoint, &shape->preRotation);
  FoldedPoint f{LobeAwayFromEdges(w, shape, &f.folded), {}};
  if (f.k < 0) {
    f.k = LobeByAngle(w, shape);
    const Complex turn = LobeFold(shape, f.k, shape->lobeCount);
    ComplexMul(&f.folded, &w, &turn);
  }
  return f;
}

// The folded point's lobe opened onto a half plane.
LobePoint OpenLobe(const FoldedPoint& f, const OutputShape* shape) {
  Complex powered;
  ComplexPow(&powered, &f.folded, double(shape->lobeCount) / 2.0 / shape->powerDivisor);
  LobePoint l{f.k, {}};
  ComplexScale(&l.u, shape->shapeScale, &powered);
  return l;
}

LobePoint ShapeLobePoint(const Complex& planePoint, const OutputShape* shape) {
  return OpenLobe(FoldIntoLobe(planePoint, shape), shape);
}

// The last steps of every shape: the sphere power of exponent
// powerDivisor / h, the tilt and the lobe's turns.
void PowerAndTurn(Vec3* v, double h, const OutputShape* shape, int32_t k) {
  uint8_t scratch = 0;
  MapSpherePower(v, h / shape->powerDivisor, &scratch, shape->sphereTilt);
  ApplyTurns(v, shape, k, shape->lobeCount);
}

// The plane point of the florets' ellipse map.
Complex FloretEllipsePoint(const Complex& u) { return Complex{-u.im, u.re - 0.4343354807430048}; }

// The square root of z in the half plane z.re > 0, which halves z's angle
// as ComplexPow does.
Complex RightHalfPlaneRoot(const Complex& z) {
  const double h = std::sqrt(0.5 * (std::sqrt(z.re * z.re + z.im * z.im) + z.re));
  return Complex{h, z.im / (2.0 * h)};
}

}  // namespace

void MapShapedOutputPoint(Complex planePoint, uint8_t* outside, Vec3* out, ImageRecord* grid,
                          const MappingContext* context, const OutputShape* shape, PolyMesh* mesh,
                          NetFaceList* list) {
  const int32_t c = shape->lobeCount;
  double h = double(c) / 2.0;
  list->shapeLobe = -1;
  const LobePoint l = ShapeLobePoint(planePoint, shape);
  const int32_t k = l.k;
  const Complex u = l.u;
  *outside = 1;
  list->shapeLobe = 0;

  Vec3 t{1, 0, 0};
  switch (shape->shapeKind) {
    case kShapeClover: {
      *outside = 0;
      Complex p{2 * u.re - 1, 2 * u.im};
      Vec3 s;
      StereographicToSphere(&p, &s);
      if (s.z >= 0) {
        *out = Vec3{-s.y, s.x, s.z};
      } else {
        *outside = 1;
      }
      break;
    }
    case kShapeCalyx: {
      *outside = 0;
      Complex p{u.re * 2 / 1.2070313, u.im * 2 / 1.2070313};
      Vec3 s;
      StereographicToSpherePowered(&p, 4.0 / 3.0, outside, &s, 1);
      *out = Vec3{s.x, s.z, -s.y};
      break;
    }
    case kShapeFloret: {
      *outside = 0;
      const Complex e = FloretEllipsePoint(u);
      InverseEllipse(e.re, e.im, outside, out, grid, false);
      h *= 2;
      break;
    }
    case kShapeIncurvate: {
      *outside = 0;
      Vec3f g{1, 0, 0};
      InverseGuyou(u.re, u.im, outside, &g, grid, nullptr);
      *out = Vec3{g.x, g.z, -g.y};
      break;
    }
    case kShapeEllipseLobe: {
      *outside = 0;
      Vec3 e{1, 0, 0};
      InverseEllipse(u.re, u.im, outside, &e, grid, false);
      *out = Vec3{e.x, e.z, -e.y};
      break;
    }
    case kShapeSprocket: {
      Vec3f g{1, 0, 0};
      MapThornPoint(float(u.re), float(u.im), 4, 4, &g, outside, grid, 0, 0);
      *out = Vec3{g.x, g.y, g.z};
      if (*outside) return;
      RotateVec3dAboutZ(out, 0.78539816325);
      RotateVec3dAboutX(out, -0.6154797086703873);
      break;
    }
    case kShapeIsleOfMan:
    case kShapeNetLobe49:
    case kShapeNetLobe50:
    case kShapeAstercurve:
      NetLookup(u, &t, outside, context, mesh, list);
      *out = Vec3{t.x, t.z, -t.y};
      list->shapeLobe = k;
      break;
    case kShapeNetLobe51: {
      Complex u2{1.2 * u.re, 1.2 * u.im};
      NetLookup(u2, &t, outside, context, mesh, list);
      *out = Vec3{t.x, t.z, -t.y};
      list->shapeLobe = k;
      break;
    }
    case kShapeShuriken:
    case kShapeTrizag:
    case kShapeShark:
    case kShapeShard:
      NetLookup(u, &t, outside, context, mesh, list);
      if (shape->shapeKind == kShapeShuriken) {
        *out = Vec3{t.x, t.z, -t.y};
      } else if (shape->shapeKind == kShapeTrizag) {
        *out = Vec3{-t.y, t.z, -t.x};
      } else if (shape->shapeKind == kShapeShark) {
        RotateVec3dAboutY(&t, kPi / 10);
        *out = Vec3{t.x, t.z, -t.y};
      } else {
        RotateVec3dAboutZ(&t, kPi / 4);
        *out = t;
      }
      list->shapeLobe = k;
      break;
    case kShapeTrident: {
      Complex u2;
      ComplexMul(&u2, &u, &kEighthTurnBack);
      NetLookup(u2, &t, outside, context, mesh, list);
      *out = Vec3{-t.z, t.y, t.x};
      list->shapeLobe = k;
      break;
    }
    case kShapeSunburst: {
      Complex u2;
      ComplexPow(&u2, &u, 0.8333333333333334);
      if (mesh != nullptr && mesh->renderPointCount > 0) {
        u2.re += mesh->renderPoints[0].x;
        u2.im += mesh->renderPoints[0].y;
      }
      NetLookup(u2, &t, outside, context, mesh, list);
      *out = t;
      list->shapeLobe = k;
      break;
    }
    case kShapePhenylCross:
    case kShapeQuatretat: {
      Complex u2;
      ComplexMul(&u2, &u, &kSeventhTwelfthsTurn);
      NetLookup(u2, &t, outside, context, mesh, list);
      *out = shape->shapeKind == kShapePhenylCross ? Vec3{t.x, t.z, -t.y} : Vec3{t.y, t.z, t.x};
      list->shapeLobe = k;
      break;
    }
    default: return;  // kShapeEmpty and unknown kinds stay outside
  }
  if (*outside) return;
  PowerAndTurn(out, h, shape, k);
}

namespace {

// True where the floret's point, folded onto the reference lobe, lies far
// outside its petal. The plain steps' point is outside where the arc sine
// of the ellipse's point 2 e has an imaginary part beyond pi / 2, which is
// where 2 e lies beyond the ellipse |2 e - 1| + |2 e + 1| = 2 cosh(pi / 2).
// The lobe's opening power is a product of the folded point, its square and
// its square root here (in the half plane re > 0 the square root halves the
// angle as ComplexPow does); it lies within a few units in the last place
// of ComplexPow's, and the margin of 1e-9 of the ellipse's size is far
// beyond that and beyond the roundings of the arc sine.
bool FloretPointFarOutside(const Complex& folded, const OutputShape* shape) {
  const int32_t c = shape->lobeCount;
  if (c < 3 || c > 6 || !(folded.re > 0.0)) return false;
  Complex powered = folded;
  if (c >= 4) ComplexSquare(&powered, &folded);
  if (c == 6) ComplexMul(&powered, &powered, &folded);
  if (c % 2 == 1) {
    const Complex root = RightHalfPlaneRoot(folded);
    ComplexMul(&powered, &powered, &root);
  }
  Complex u;
  ComplexScale(&u, shape->shapeScale, &powered);
  const Complex e = FloretEllipsePoint(u);
  const double x = 2.0 * e.re, y = 2.0 * e.im;
  const double foci = std::sqrt((x - 1.0) * (x - 1.0) + y * y) + std::sqrt((x + 1.0) * (x + 1.0) + y * y);
  return foci > 5.018356957316113 * (1.0 + 1e-9) && foci < 1e300;
}

// PowerAndTurn(v, 4, shape, k) for the 4-floret's direction v whose root
// reads the plane point z^2 (z.re > 0): the fourth root is z's square root.
// The same in exact arithmetic; both keep to a few units in the last place.
void FourthRootAndTurn(Vec3* v, const Complex& z, const OutputShape* shape, int32_t k) {
  const Complex root = RightHalfPlaneRoot(z);
  const double r2 = root.re * root.re + root.im * root.im;
  // The root onto the sphere, the axes turned back and the fold undone, as
  // MapSpherePower does.
  const double fold = v->y > 0.0 ? -1.0 : 1.0;
  *v = Vec3{-2.0 * root.im / (r2 + 1.0), -fold * (1.0 - r2) / (1.0 + r2), 2.0 * root.re / (r2 + 1.0)};
  MobiusTiltSphere(v, shape->sphereTilt);
  ApplyTurns(v, shape, k, shape->lobeCount);
}

// The floret's direction from its ellipse's direction v worked out by
// squares, in float into *d; false where the plain steps could give other
// floats. z is the plane point whose square the ellipse's last power takes
// (InverseEllipseCoreBySquares).
bool FloretDirectionSettled(Vec3 v, const Complex& z, const OutputShape* shape, int32_t k, Vec3f* d) {
  // The root's plane point is the square of z (the ellipse's last power
  // leaves its pole where the root finds it), so the ellipse's last power
  // and the root take z to z^(2/c) in exact arithmetic, and the steps of
  // both keep its length to a few units in the last place. z lies within
  // kLastPointShift of the plain steps' one, and both in the half plane
  // z.re > 0 (the power's wedge), where z^(2/c) has no cut. Between the two,
  // z^(2/c) stretches by at most (2/c) n^(2/c - 1) <= 2 / (c n), n the
  // smaller length (below 1); the plane-sphere steps after the root by 2,
  // the tilt (|t| = 0.15) by 2 (1 + |t|) / (1 - |t|) 2 < 6, the turns not at
  // all. So the results differ by less than 24 kLastPointShift / (c n) plus
  // roundings, which the bound covers with room.
  constexpr double kLastPointShift = 4e-12;
  const double n = std::sqrt(z.re * z.re + z.im * z.im) - kLastPointShift;
  if (!(n > 0.0) || !(z.re > kLastPointShift)) return false;
  const int32_t c = shape->lobeCount;
  if (c == 4) {
    FourthRootAndTurn(&v, z, shape, k);
  } else {
    PowerAndTurn(&v, double(c), shape, k);
  }
  const double bound = 1.2e-10 / (c * std::fmin(n, 1.0)) + 1e-13;
  if (!FloatSettledWithin(v.x, bound) || !FloatSettledWithin(v.y, bound) || !FloatSettledWithin(v.z, bound)) {
    return false;
  }
  *d = Vec3f{float(v.x), float(v.y), float(v.z)};
  return true;
}

}  // namespace

bool MapFloretPointToFloat(Complex planePoint, uint8_t* outside, Vec3f* out, ImageRecord* grid,
                           const OutputShape* shape, NetFaceList* list) {
  const FoldedPoint f = FoldIntoLobe(planePoint, shape);
  list->shapeLobe = 0;
  if (FloretPointFarOutside(f.folded, shape)) {
    *outside = 1;
    return true;
  }
  const LobePoint l = OpenLobe(f, shape);
  const Complex e = FloretEllipsePoint(l.u);
  const Complex p = EllipseArcSinePoint(e.re, e.im);
  Vec3 v{0.0, 0.0, 1.0};
  Complex z;
  const int32_t status = InverseEllipseCoreBySquares(p, &v, &z, grid);
  if (status == 1) {
    *outside = 1;
    return true;
  }
  if (status == 0 && FloretDirectionSettled(v, z, shape, l.k, out)) {
    *outside = 0;
    return true;
  }
  // MapShapedOutputPoint's steps from the ellipse's arc sine on.
  *outside = 0;
  v = Vec3{0.0, 0.0, 1.0};
  InverseEllipseCore(p.re, p.im, outside, &v, grid, true);
  if (*outside) return false;
  PowerAndTurn(&v, double(shape->lobeCount), shape, l.k);
  *out = Vec3f{float(v.x), float(v.y), float(v.z)};
  return false;
}

void MapSquareLayoutPoint(Complex planePoint, uint8_t* outside, Vec3f* out, ImageRecord* grid,
                          const MappingContext* context, const OutputShape* shape, PolyMesh* mesh,
                          NetFaceList* list) {
  Vec3 d{out->x, out->y, out->z};
  MapShapedOutputPoint(planePoint, outside, &d, grid, context, shape, mesh, list);
  *out = Vec3f{float(d.x), float(d.y), float(d.z)};
}

void SetPlaneBox(PlaneBox* box, double aspect, double xmin, double ymin, double xmax, double ymax) {
  box->x0 = 0;
  box->x1 = 1;
  box->y0 = 0;
  box->y1 = aspect;
  box->xmin = xmin;
  box->xmax = xmax;
  box->ymin = ymin;
  box->ymax = ymax;
  box->centreX = (xmin + xmax) / 2;
  box->centreY = (ymin + ymax) / 2;
  const double byHeight = aspect / (ymax - ymin);
  const double byWidth = 1 / (xmax - xmin);
  box->scale = byHeight <= byWidth ? byHeight : byWidth;
  box->inverseScale = 1 / box->scale;
}

void NormalizedToPlane(float nx, float ny, Complex* out, const PlaneBox* box) {
  out->re = (double(nx) - 0.5) * box->inverseScale + box->centreX;
  out->im = (double(ny) - 0.5) * box->y1 * box->inverseScale + box->centreY;
}

void SetOutputExtents(PolyMesh* mesh, PlaneBox* box, float aspect, MappingContext* context, int32_t anamorphosis,
                      float fov, float tabs) {
  const int32_t output = context->outputProjection;
  FitNetToOutput(mesh, aspect, 0);
  SetMeshBounds(mesh, -0.5f, -0.5f, 0.5f, 0.5f);

  if (IsMultiViewOutput(output)) {
    const int32_t n = mesh->faceCount;
    if (output == kOutputViews60) {
      context->viewColumns = 10;
      context->viewRows = 6;
    } else if (n < 1) {
      // No views net: one empty cell rather than a division by zero.
      context->viewColumns = 1;
      context->viewRows = 1;
    } else {
      context->viewRows = int32_t(std::sqrt(double(n)));
      context->viewColumns = n / context->viewRows + (n % context->viewRows != 0 ? 1 : 0);
    }
    const float halfC = float(context->viewColumns) / 2;
    const float halfR = float(context->viewRows) / 2;
    SetMeshBounds(mesh, -halfC, -halfR, halfC, halfR);
  } else {
    for (const FixedBox& fixed : kFixedBoxes) {
      if (fixed.output != output) continue;
      SetMeshBounds(mesh, fixed.xmin, fixed.ymin, fixed.xmax, fixed.ymax);
      if (output == kOutputThorn || output == kOutputThornLevo) {
        context->viewColumns = 4;
        context->viewRows = 4;
      }
      break;
    }
  }

  if (HasOutputShape(output)) {
    GetOutputShape(output, &context->outputShape);
    const OutputShape& s = context->outputShape;
    SetPlaneBox(box, aspect, s.boxMin.re * 0.001 - 0.5, s.boxMin.im * 0.001 - 0.5, s.boxMax.re * 0.001 - 0.5,
                s.boxMax.im * 0.001 - 0.5);
  }

  if (IsGoreOutput(output)) {
    if (anamorphosis != 0) context->halfAngleOrder = 2;
    context->tunableShape = std::pow(2.0f, fov / 90 - 1);
    context->goreCount = GoreCountFor(output, fov);
    const float shift = tabs * 0.01f * 0.05f * 12 / context->goreCount;
    context->goreShift = shift;
    if (output == kOutputGores6Of12 || output == kOutputUmbrella) {
      SetMeshBounds(mesh, -0.5f - shift, -0.5f, 0.5f - shift, 0.5f);
    } else if (output == kOutputGores3Of12) {
      SetMeshBounds(mesh, -0.5f - shift, -1, 0.5f - shift, 1);
    } else {
      SetMeshBounds(mesh, -0.5f - shift, -0.25f, 0.5f - shift, 0.25f);
    }
  }

  if (output == kOutputThreeCylinders) {
    SetPlaneBox(box, aspect, -3.141592653, -1.5707963265, 3.92699081625, 1.5707963265);
  }

  mesh->layoutScale = 1 / mesh->layoutScale;
}

void FitSizeToLongest(int32_t* width, int32_t* height, int32_t n) {
  if (n <= 0) return;
  const int32_t w = *width;
  const int32_t h = *height;
  const int32_t m = w > h ? w : h;
  if (m <= 0) return;  // nothing to scale
  *width = std::max(1, int32_t(int64_t(w) * n / m));
  *height = std::max(1, int32_t(int64_t(h) * n / m));
}

void KeepAspectRatio(int32_t refWidth, int32_t refHeight, int32_t* width, int32_t* height, uint8_t fromWidth) {
  if (fromWidth == 0) {
    if (refHeight != 0) *width = int32_t(int64_t(*height) * refWidth / refHeight);
  } else {
    if (refWidth != 0) *height = int32_t(int64_t(*width) * refHeight / refWidth);
  }
}
