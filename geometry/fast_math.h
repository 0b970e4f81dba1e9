// Scalar operations of the per-pixel path: the fast square root, the
// polynomial arc cosine, the full-turn angle of a plane point, polar
// conversion, and the conversions between a direction on the sphere and the
// equirectangular coordinates (u, v) in 0..1.
//
// Equirectangular layout: u runs around the vertical axis, v from top to
// bottom. v = 0 is (0, 1, 0) (up), v = 1 is (0, -1, 0); u = 0.5 is the forward
// direction (0, 0, 1); u grows toward +x (u = 0.75 is (1, 0, 0)); u = 0 and
// u = 1 meet at (0, 0, -1).
#pragma once

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "geometry/float_lanes.h"
#include "geometry/vector.h"

// Square root by the reciprocal-square-root bit estimate and two Newton steps:
// relative error below 5e-6 for normal floats, the result at most one unit in
// the last place above the true root. 0 gives exactly 0; negative inputs give
// 0 and subnormal inputs the library root (the bit estimate is poor there).
inline float FastSqrtf(float x) {
  if (x < FLT_MIN) return x > 0.0f ? std::sqrt(x) : 0.0f;
  const float h = 0.5f * x;
  float y = std::bit_cast<float>(0x5F375A86 - (std::bit_cast<int32_t>(x) >> 1));
  y = y * (1.5f - h * y * y);
  y = y * (1.5f - h * y * y);
  return y * x;
}

// Arc cosine in radians by a cubic polynomial times sqrt(1 - |x|): absolute
// error below 7e-5 over [-1, 1], largest near 0 (FastAcos(0) is 1.5707288).
// Arguments beyond [-1, 1] are clamped to it.
// F is float or Float4 (lane for lane the same bits).
template <typename F>
inline F FastAcosOf(F x) {
  const F one = F{} + 1.0f;
  x = Select(x > 1.0f, one, x);
  x = Select(x < -1.0f, -one, x);
  const F a = Select(x < 0.0f, -x, x);
  const F poly = ((-0.0187293f * a + 0.074261f) * a - 0.2121144f) * a + 1.5707288f;
  const F r = SqrtLanes(1.0f - a) * poly;
  return Select(x < 0.0f, 3.1415927f - r, r);
}
inline float FastAcos(float x) { return FastAcosOf(x); }

// atan2(p, q) + pi in [0, 2pi]; the FIRST argument is the numerator. q = 0
// gives 3pi/2 for p > 0 and pi/2 otherwise. The seam lies along p = 0, q < 0:
// p >= 0 (also -0) gives 2pi there, p < 0 approaches 0.
inline float AngleAroundOrigin(float p, float q) {
  if (q == 0.0f) return p > 0.0f ? 4.712389f : 1.5707964f;
  const float a = std::atan(p / q);
  if (q >= 0.0f) return a + 3.1415927f;
  if (p >= 0.0f) return a + 6.2831855f;
  return a;
}

// The counter-clockwise angle of (x, y) from +x in [0, 2pi) and its radius;
// (0, 0) gives angle pi and radius 0.
void PlaneToPolar(float x, float y, float* angle, float* radius);

// x = cos(angle)*radius, y = sin(angle)*radius.
void PolarToPlane(float* x, float* y, float angle, float radius);

// Vec3fToEquirect's two halves, for float or Float4: w from the direction's
// y (0 where that is NaN), u from the angle atan2(x, z).
template <typename F>
inline F EquirectRowOf(F y) {
  const F lat = FastAcosOf(y) * 0.31830987f;
  return Select(NanLanes(lat), F{}, lat);
}
template <typename F>
inline F EquirectColumnOf(F angle) {
  return (angle + 3.1415927f) * 0.15915494f;
}

// Unit direction to equirectangular (u, w), in single precision with FastAcos.
inline void Vec3fToEquirect(const Vec3f* v, float* u, float* w) {
  *w = EquirectRowOf(v->y);
  *u = EquirectColumnOf(std::atan2(v->x, v->z));
}

inline void EquirectToVec3f(float u, float w, Vec3f* out) {
  const float s = std::sin((w - 0.5f) * -3.1415927f);
  const float c = std::sqrt(1.0f - s * s);
  const float a = (u - 0.5f) * 6.2831855f;
  *out = Vec3f{std::sin(a) * c, s, std::cos(a) * c};
}

// Unit direction to equirectangular (u, w) in double. Near the poles
// (|y| > 0.8) the caller's y is clamped into [-1, 1] in place. Returns true
// when u or w is NaN.
bool Vec3dToEquirect(Vec3* v, double* u, double* w);

void EquirectToVec3d(double u, double w, Vec3* out);
