// Complex-plane and stereographic constructions: the Lagrange maps, the
// semicircle, stereo twice and thrice, the hyperdouble/hypertriple and
// Mercator cross/star powers, and the two- and three-cylinder maps.
#include <cmath>

#include "geometry/power_squares.h"
#include "geometry/rotation.h"
#include "projection/mapping_context.h"
#include "projection/output_families.h"
#include "projection/output_projections.h"
#include "projection/output_shapes.h"
#include "projection/output_table.h"

namespace {

// The bound InTurn tests against in both cylinder maps, and the amount MapThreeCylinders subtracts
// from px for its third upright candidate; a double, so these tests compare in double precision.
constexpr double kPiCylinder = 3.141592653;

// Each component is narrowed to float on its own, so the narrowed vector is not normalised again.
Vec3f ToVec3f(const Vec3& v) { return Vec3f{float(v.x), float(v.y), float(v.z)}; }

// The inverse stereographic point of w raised by the power map with exponent
// k about the pole axis; the wedge test raises outside.
Vec3 LagrangeDirection(const Complex& w, double k, uint8_t* outside) {
  Vec3 v;
  StereographicToSphere(&w, &v);
  // The exponent is 1 / k, so MapLagrange's k of 1.3333333333333333 raises by 0.75; MapSpherePower
  // sets *outside when the point fails its wedge test.
  MapSpherePower(&v, 1.0 / k, outside, 0.0);
  return v;
}

// LagrangeDirection(w, 2, wedge) in float into *d (a null wedge: no test),
// mostly through the power worked out as a square.
void LagrangeSquaredToFloat(const Complex& w, uint8_t* wedge, Vec3f* d) {
  Vec3 v;
  StereographicToSphere(&w, &v);
  SpherePowerHalfToFloat(v, wedge, d);
}

// Lagrange34 takes the general power in double and then narrows it; the other two take the squared
// path. Only Lagrange passes a wedge flag, so LagrangePlus never marks a point outside. For an
// outside point *r.d is left unwritten.
void MapLagrange(int32_t output, const OutputPoint& p, const OutputResult& r) {
  const Complex z{p.planeX, p.planeY};
  // This starts at 0, so on the path with a null wedge pointer the check below always passes.
  uint8_t wedge = 0;
  Vec3f d;
  if (output == kOutputLagrange34) {
    d = ToVec3f(LagrangeDirection(z, 1.3333333333333333, &wedge));
  } else {
    LagrangeSquaredToFloat(z, output != kOutputLagrangePlus ? &wedge : nullptr, &d);
  }
  if (wedge) {
    *r.outside = 1;
    return;
  }
  *r.d = d;
}

void MapSemicircle(const OutputPoint& p, const OutputResult& r) {
  // The point is inside only where 0.5 - planeY > 0, that is planeY < 0.5: planeY = 0.7 gives re =
  // -0.2 and the point is outside. The negated test also sends a NaN outside.
  const Complex z{0.5 - double(p.planeY), p.planeX};
  if (!(z.re > 0)) {
    *r.outside = 1;
    return;
  }
  // This comes after the outside test, because callers that set directionUnused still read the
  // flag.
  if (r.directionUnused) return;
  Complex turn;
  ComplexFromAngle(&turn, 0.78539816325);
  Complex w;
  // Multiplying by the unit number from ComplexFromAngle turns z; the squaring then doubles that
  // angle and squares the modulus. For example, z = (0.5, 0) becomes a point of modulus 0.25.
  ComplexMul(&w, &z, &turn);
  ComplexSquare(&w, &w);
  Vec3f d;
  LagrangeSquaredToFloat(w, nullptr, &d);
  TiltDirectionForSemicircle(&d);
  *r.d = d;
}

void MapStereoPower(int32_t output, const OutputPoint& p, const MappingContext* context, const OutputResult& r) {
  if (r.directionUnused) return;
  const float t = ViewFovTan(context);
  // The plane point is scaled by t*t/2, so t = 2 doubles it and a smaller field of view pulls it
  // toward the pole.
  const Complex z{p.planeX * t * t / 2, p.planeY * t * t / 2};
  Vec3 v;
  StereographicToSphere(&z, &v);
  // This swap and the swaps below undo each other. (x, y, z) becomes (x, z, -y), and the map (d.x,
  // -d.z, d.y) returns it to (x, y, z), so the power acts about the swapped axis.
  v = Vec3{v.x, v.z, -v.y};
  if (output == kOutputStereoTwice) {
    Vec3f d;
    SpherePowerHalfToFloat(v, nullptr, &d);
    *r.d = Vec3f{d.x, -d.z, d.y};
    return;
  }
  uint8_t wedge = 0;
  MapSpherePower(&v, 0.3333333333333333, &wedge, 0.0);
  *r.d = Vec3f{float(v.x), float(-v.z), float(v.y)};
}

void MapHyperPower(int32_t output, const OutputPoint& p, const MappingContext* context, const OutputResult& r) {
  if (r.directionUnused) return;
  const float t = ViewFovTan(context);
  const Complex z{p.planeX, p.planeY};
  Complex w;
  // The double outputs use w = z^2 / 2 and the triple outputs use w = z^3. For z = (1, 1): z^2 =
  // (0, 2), so w = (0, 1) for the doubles and w = (-2, 2) for the triples.
  if (output == kOutputHyperdouble || output == kOutputMercatorCross) {
    ComplexSquare(&w, &z);
    ComplexScale(&w, 0.5, &w);
  } else {
    Complex z2;
    ComplexSquare(&z2, &z);
    ComplexMul(&w, &z2, &z);
  }
  if (output == kOutputHyperdouble || output == kOutputHypertriple) {
    PlaneToSphereFromAxisPoint(float(5 * t * w.re), float(5 * t * w.im), r.d, -1.0f);
    return;
  }
  ComplexScale(&w, double(t * t), &w);
  // atan(sinh(y)) is the inverse Mercator latitude. At w.im = 0, phi = 0 and v = (0 + pi/2) / pi =
  // 0.5, the equator; u = 0.5 - w.re.
  const float phi = std::atan(std::sinh(float(2 * 3.141592653589793 * w.im)));
  *r.d = Equi(float(1 - (w.re + 0.5)), (phi + kHalfPiF) / kPiF);
}

// One cylinder candidate passes when its parameter lies within half a turn
// (or a quarter for the upright cylinders of 160) and it leaves the sphere.
bool InTurn(double value) { return value >= -kPiCylinder && value <= kPiCylinder; }

void MapTwoCylinders(const OutputPoint& p, const OutputResult& r) {
  Complex turn;
  ComplexFromAngle(&turn, -0.7853981633);
  const Complex z{p.planeX, p.planeY};
  Complex w;
  ComplexMul(&w, &turn, &z);
  // For a = 0.5, b = 1 the first branch is taken because |a| <= |b|. Then c = cos 1 ≈ 0.540 and
  // c^2 + a^2 ≈ 0.542 < 1, so it passes with v ≈ (0.5, 0.841, 0.540). A tie |a| == |b| also takes
  // the first branch.
  const double a = -w.re;
  const double b = -w.im;
  Vec3 v;
  if (std::fabs(a) <= std::fabs(b)) {
    const double c = std::cos(b);
    if (!(InTurn(b) && c * c + a * a < 1)) {
      *r.outside = 1;
      return;
    }
    v = Vec3{a, std::sin(b), c};
  } else {
    const double c = std::cos(a);
    if (!(InTurn(a) && c * c + b * b < 1)) {
      *r.outside = 1;
      return;
    }
    v = Vec3{std::sin(a), b, c};
  }
  if (r.directionUnused) return;
  RotateVec3dAboutZ(&v, 0.7853981633);
  // The candidate's length is sqrt(a^2 + 1) or sqrt(b^2 + 1), so it is normalised after the turn
  // back.
  NormalizeVec3d(&v);
  *r.d = ToVec3f(v);
}

// An upright cylinder candidate of 160: (cos b)^2 + a^2 < 1 and
// (sin b)^2 + a^2 < 1.
bool UprightPasses(float a, float c, float sn) {
  return double(c * c + a * a) < 1 && double(sn * sn + a * a) < 1;
}

void MapThreeCylinders(const OutputPoint& p, const MappingContext* context, const OutputResult& r) {
  Complex q;
  // This map works from the normalised point through the plane box, not from planeX and planeY.
  NormalizedToPlane(p.nx, p.ny, &q, &context->planeBox);
  const float px = float(q.re);
  const float a = -px;
  const float b = -float(q.im);
  // The candidates are tested in a fixed order and each one that passes overwrites v, so the last
  // passing one wins. The starting v is only used when found is set.
  bool found = false;
  Vec3f v{0, 0, 1};
  {
    const float c = std::cos(a);
    const float sn = std::sin(a);
    if (InTurn(a) && double(c * c + b * b) < 1 && double(sn * sn + b * b) < 1) {
      v = Vec3f{sn, b, c};
      found = true;
    }
  }
  // The upright candidates are tried only where |b| is at most 1.5707963267948966.
  if (double(b) >= -1.5707963267948966 && double(b) <= 1.5707963267948966) {
    const float c = std::cos(b);
    const float sn = std::sin(b);
    if (UprightPasses(a, c, sn)) {
      v = Vec3f{a, sn, c};
      found = true;
    }
    // a3 is px shifted by kPiCylinder, and its candidate takes -c for z.
    const float a3 = float(double(px) - kPiCylinder);
    if (UprightPasses(a3, c, sn)) {
      v = Vec3f{a3, sn, -c};
      found = true;
    }
    // a4 and a5 shift px by kHalfPiF each way, and their candidates move the cylinder's parameter
    // into x (-c or c) and a4 or a5 into z.
    const float a4 = kHalfPiF - px;
    if (UprightPasses(a4, c, sn)) {
      v = Vec3f{-c, sn, a4};
      found = true;
    }
    const float a5 = kHalfPiF + px;
    if (UprightPasses(a5, c, sn)) {
      v = Vec3f{c, sn, a5};
      found = true;
    }
  }
  if (!found) {
    *r.outside = 1;
    return;
  }
  NormalizeVec3f(&v);
  *r.d = v;
}

}  // namespace

// An output not listed hits the default and writes neither *r.d nor *r.outside.
void MapComplexPlaneOutput(int32_t output, const OutputPoint& p, MappingContext* context, const OutputResult& r) {
  switch (output) {
    case kOutputLagrange:
    case kOutputLagrange34:
    case kOutputLagrangePlus: MapLagrange(output, p, r); break;
    case kOutputSemicircle: MapSemicircle(p, r); break;
    case kOutputStereoTwice:
    case kOutputStereoThrice: MapStereoPower(output, p, context, r); break;
    case kOutputHyperdouble:
    case kOutputHypertriple:
    case kOutputMercatorCross:
    case kOutputMercatorStar: MapHyperPower(output, p, context, r); break;
    case kOutputTwoCylinders: MapTwoCylinders(p, r); break;
    case kOutputThreeCylinders: MapThreeCylinders(p, context, r); break;
    default: break;
  }
}
