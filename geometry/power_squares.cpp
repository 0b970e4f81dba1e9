#include "geometry/power_squares.h"

#include <cmath>

Vec3 DiscQuotientToSphere(const Complex& n, const Complex& d) {
  const double nd = n.re * n.re + n.im * n.im, dd = d.re * d.re + d.im * d.im;
  const double f = 1.0 / (dd + nd);
  return Vec3{-2.0 * (n.re * d.re + n.im * d.im) * f, -2.0 * (n.im * d.re - n.re * d.im) * f, (dd - nd) * f};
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
