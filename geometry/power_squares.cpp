/*
 * Works out the exponent-2 sphere power map in closed form from the square of its plane point, and
 * keeps that result only where each float part is settled within kPowerSquaresBound and the wedge
 * test is clear of its edge. SquareOfPlanePoint runs the wedge test and forms the square,
 * PowerSquareDirection takes it to a direction, and FloatSettled checks each part. Where any check
 * fails, SpherePowerHalfToFloat falls back to MapSpherePower.
 */
#include "geometry/power_squares.h"

#include <cmath>

#include "geometry/rotation.h"

// Float rounding is monotone, so when both ends of the interval round to the same float, every
// value inside does too.
bool FloatSettledWithin(double x, double bound) {
  return static_cast<float>(x - bound) == static_cast<float>(x + bound);
}

namespace {

bool FloatSettled(double x) { return FloatSettledWithin(x, kPowerSquaresBound); }

}  // namespace

int32_t SquareWedgeOutside(double a, double b, double e) {
  // The negated >= sends NaN to -1 as well; with e = 1 and b = 1 the limit is about 4e-5, so a =
  // 1e-3 gives 0 and a = -1e-5 gives -1.
  if (!(std::fabs(a) >= kPowerSquaresBound * e + 4e-5 * std::fabs(b))) return -1;
  return a < 0.0 ? 1 : 0;
}

bool SettleToFloat(int32_t out, const Vec3& v, uint8_t* outside, Vec3f* d) {
  if (out < 0) return false;
  // An outside result returns without writing *d.
  if (out == 1) {
    *outside = 1;
    return true;
  }
  if (d != nullptr) {
    if (!FloatSettled(v.x) || !FloatSettled(v.y) || !FloatSettled(v.z)) return false;
    *d = Vec3f{static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
  }
  *outside = 0;
  return true;
}

PowerSquare SquareOfPlanePoint(double a, double b, double e, double fold, bool wedge) {
  PowerSquare s{};
  s.outside = wedge ? SquareWedgeOutside(a, b, e) : 0;
  if (s.outside < 0) return s;
  s.square = Complex{a * a - b * b, 2.0 * a * b};
  s.e2 = e * e;
  s.e4 = s.e2 * s.e2;
  s.norm = s.square.re * s.square.re + s.square.im * s.square.im;
  s.fold = fold;
  return s;
}

Vec3 PowerSquareDirection(const PowerSquare& s) {
  // P(square / e^2) scaled through by e^4, so that one division serves all three parts; e >= 1
  // keeps the divisor at least 1.
  const double f = 1.0 / (s.e4 + s.norm);
  return Vec3{-2.0 * s.square.im * s.e2 * f, -s.fold * (s.e4 - s.norm) * f, 2.0 * s.square.re * s.e2 * f};
}

Vec3 DiscQuotientToSphere(const Complex& n, const Complex& d) {
  const double nd = n.re * n.re + n.im * n.im, dd = d.re * d.re + d.im * d.im;
  const double f = 1.0 / (dd + nd);
  return Vec3{-2.0 * (n.re * d.re + n.im * d.im) * f, -2.0 * (n.im * d.re - n.re * d.im) * f, (dd - nd) * f};
}

std::pair<Complex, Complex> TiltQuotient(const Complex& p, double f, double t) {
  return {Complex{p.re, p.im - t * f}, Complex{f - t * p.im, t * p.re}};
}

bool SpherePowerSquaredToFloat(const Vec3& v, uint8_t* outside, Vec3f* d) {
  // The power's plane point: v turned, folded onto the upper hemisphere and
  // taken to the plane, (v.z, -v.x) / (1 + |v.y|). The bound holds for points
  // of the unit disc (v no longer than 1).
  const double e = 1.0 + std::fabs(v.y);
  const double a = v.z, b = -v.x;
  if (!(a * a + b * b <= e * e * (1.0 + 1e-9))) return false;
  const PowerSquare s = SquareOfPlanePoint(a, b, e, v.y > 0.0 ? -1.0 : 1.0, outside != nullptr);
  if (s.outside < 0) return false;
  const Vec3 r = PowerSquareDirection(s);
  if (!FloatSettled(r.x) || !FloatSettled(r.y) || !FloatSettled(r.z)) return false;
  if (s.outside == 1) *outside = 1;
  *d = Vec3f{static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.z)};
  return true;
}

void SpherePowerHalfToFloat(Vec3 v, uint8_t* outside, Vec3f* d) {
  if (SpherePowerSquaredToFloat(v, outside, d)) return;
  // The plain step always sets its flag, so a null outside sends it to this local, where it is
  // dropped.
  uint8_t scratch = 0;
  MapSpherePower(&v, 0.5, outside != nullptr ? outside : &scratch, 0.0);
  *d = Vec3f{static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}
