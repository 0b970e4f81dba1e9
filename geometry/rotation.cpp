#include "geometry/rotation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "geometry/fast_math.h"
#include "geometry/power_squares.h"

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// P(w): plane to sphere. The point at infinity (r2 overflowing) gives the
// south pole instead of NaN.
Vec3 PlaneToSphere(const Complex* w) {
  const double r2 = w->re * w->re + w->im * w->im;
  if (std::isinf(r2)) return Vec3{0.0, 0.0, -1.0};
  return Vec3{-2.0 * w->re / (r2 + 1.0), -2.0 * w->im / (r2 + 1.0), (1.0 - r2) / (1.0 + r2)};
}

// S(v): sphere to plane; (0, 0) when v.z + 1 <= 0.
Complex SphereToPlane(const Vec3* v) {
  const double zp = v->z + 1.0;
  if (zp <= 0.0) return Complex{0.0, 0.0};
  return Complex{-v->x / zp, -v->y / zp};
}

}  // namespace

void SetRotationFromAngles(float d1, float d2, float d3, RotationRecord* record) {
  const float a = d2 * 3.1415927f / 180.0f;
  const float b = static_cast<float>(static_cast<double>(d1 * 3.1415927f) / 180.0);
  const float c = static_cast<float>(static_cast<double>(d3 * 3.1415927f) / 180.0);
  BuildRotationRecord(record, a, b, c);
}

void UndoRotation(const RotationRecord* record, Vec3f* v) {
  // v times the transpose of m: the dot products of v with m's rows.
  auto back = [](const Vec3f& p, const Matrix4f& matrix) {
    const float* m = matrix.m;
    return Vec3f{p.x * m[0] + p.y * m[1] + p.z * m[2], p.x * m[4] + p.y * m[5] + p.z * m[6],
                 p.x * m[8] + p.y * m[9] + p.z * m[10]};
  };
  *v = back(back(back(*v, record->matrixC), record->matrixB), record->matrixA);
}

void BuildRotationRecord(RotationRecord* record, float a, float b, float c) {
  record->radiansA = a;
  record->radiansB = b;
  record->radiansC = c;
  record->axisX = Vec3f{1.0f, 0.0f, 0.0f};
  record->axisY = Vec3f{0.0f, 1.0f, 0.0f};
  record->axisZ = Vec3f{0.0f, 0.0f, 1.0f};
  // The rotation setter leaves the last column alone: give it a defined value.
  Matrix4f* const matrices[3] = {&record->matrixA, &record->matrixB, &record->matrixC};
  for (Matrix4f* M : matrices) {
    M->m[3] = M->m[7] = M->m[11] = 0.0f;
    M->m[15] = 1.0f;
  }
  SetRotationMatrix4f(&record->axisX, a, &record->matrixA);
  SetRotationMatrix4f(&record->axisY, b, &record->matrixB);
  Vec3f spin{0.0f, 0.0f, 1.0f};
  Vec3f turned;
  TransformVec3fByMatrix(&spin, &record->matrixA, &turned);
  NormalizeVec3fUnchecked(&turned);
  TransformVec3fByMatrix(&turned, &record->matrixB, &spin);
  NormalizeVec3fUnchecked(&spin);
  record->spinAxis = spin;
  SetRotationMatrix4f(&record->spinAxis, c, &record->matrixC);
}

void RotateVec3dAboutZ(Vec3* v, double angle) { RotateVec3dAboutZBy(v, Complex{std::cos(angle), std::sin(angle)}); }

void RotateVec3dAboutZBy(Vec3* v, const Complex& turn) {
  const double c = turn.re, s = turn.im;
  const double x = v->x, y = v->y;
  v->x = x * c - y * s;
  v->y = x * s + y * c;
}

void RotateVec3dAboutX(Vec3* v, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  const double z = v->z, y = v->y;
  v->z = z * c - y * s;
  v->y = z * s + y * c;
}

void RotateVec3dAboutY(Vec3* v, double angle) { RotateVec3dAboutYBy(v, Complex{std::cos(angle), std::sin(angle)}); }

void RotateVec3dAboutYBy(Vec3* v, const Complex& turn) {
  const double c = turn.re, s = turn.im;
  const double z = v->z, x = v->x;
  v->z = z * c - x * s;
  v->x = z * s + x * c;
}

void StereographicToSphere(const Complex* w, Vec3* out) {
  const double r2 = w->re * w->re + w->im * w->im;
  if (std::isinf(r2)) {
    *out = Vec3{0.0, 0.0, -1.0};
    return;
  }
  const Complex twice{2.0 * w->re, 2.0 * w->im};
  const Complex denominator{r2 + 1.0, 0.0};
  Complex q;
  ComplexDiv(&q, &twice, &denominator);
  *out = Vec3{-q.re, -q.im, (1.0 - r2) / (1.0 + r2)};
}

void MobiusTiltSphere(Vec3* v, double t) {
  if (t == 0.0) return;
  double s = 1.0;
  Vec3 p = *v;
  if (p.z < 0.0) {
    p.z = -p.z;
    s = -1.0;
  }
  const Complex w = SphereToPlane(&p);
  const Complex tilt{0.0, t};
  Complex moved;
  ComplexDiscMobius(&moved, &w, &tilt);
  p = PlaneToSphere(&moved);
  p.z = s * p.z;
  *v = p;
}

bool PowerWedgeOutsideByAngle(const Complex& u, double p) {
  // The point's turn, measured from the seam, times the power must stay
  // within one full turn. The pole itself (u = 0) has no turn and stays in
  // place, so it is never outside.
  if (u.re == 0.0 && u.im == 0.0) return false;
  const double alpha =
      static_cast<double>(AngleAroundOrigin(static_cast<float>(u.re), static_cast<float>(u.im))) / kTwoPi + 0.75;
  const double f = alpha - std::floor(alpha);
  const double wedge = (f - 0.5) * 2.0 * p;
  return wedge < -1.0 || wedge > 1.0;
}

bool PowerWedgeOutside(const Complex& u, double p) {
  // For the square (p = 2) the wedge ends where the angle's arc tangent
  // passes 0: the turns of the half plane x < 0 are outside, the others
  // inside. Away from x = 0 (|x| at least 1/1000 of |y|, so that the arc
  // tangent is at least about 1e-3 from 0, far beyond its rounding) the
  // sign tells the answer without the arc tangent; on and near the line,
  // at y = 0 and for numbers beyond the finite the angle decides.
  if (p == 2.0) {
    const float x = static_cast<float>(u.re), y = static_cast<float>(u.im);
    if (y != 0.0f && std::isfinite(x) && std::isfinite(y) &&
        std::fabs(double(x)) >= 1e-3 * std::fabs(double(y))) {
      return x < 0.0f;
    }
  }
  return PowerWedgeOutsideByAngle(u, p);
}

bool PowerWedgeOutsideAtAngle(const Complex& u, double theta, double p) {
  // u's turn from the seam is -theta, so the wedge is -p * theta / pi and the
  // point is outside where |p * theta| passes pi. The measured float angle
  // lies within about 1e-6 of theta; away from the edge by far more than
  // that, theta decides. Near the edge, and where u's parts are not ordinary
  // floats (the measured angle then sees zeros or infinities), the measured
  // angle decides.
  const double ax = std::fabs(u.re), ay = std::fabs(u.im), ap = std::fabs(p);
  const auto ordinary = [](double a) { return a == 0.0 || (a >= 1e-30 && a <= 1e30); };
  if (ordinary(ax) && ordinary(ay) && (ax != 0.0 || ay != 0.0) && ap <= 1e6) {
    const double wedge = std::fabs(theta) * ap / std::numbers::pi;
    const double margin = 1e-5 * std::max(1.0, ap);
    if (wedge > 1.0 + margin) return true;
    if (wedge < 1.0 - margin) return false;
  }
  return PowerWedgeOutside(u, p);
}

void MapSpherePower(Vec3* v, double k, uint8_t* outside, double tilt) {
  const double p = 1.0 / k;
  Vec3 q{v->x, v->z, -v->y};
  double s = 1.0;
  if (q.z < 0.0) {
    q.z = -q.z;
    s = -1.0;
  }
  const Complex w = SphereToPlane(&q);
  const Complex u{-w.im, w.re};
  Complex raised{0.0, 0.0};
  if (u.re != 0.0 || u.im != 0.0) {
    const double theta = std::atan2(u.im, u.re);
    if (PowerWedgeOutsideAtAngle(u, theta, p)) *outside = 1;
    ComplexPowAtAngle(&raised, &u, theta, p);
  }
  const Vec3 r = PlaneToSphere(&raised);
  *v = Vec3{r.y, -s * r.z, -r.x};
  MobiusTiltSphere(v, tilt);
}

void MapSpherePowerNoTilt(Vec3* v, double k, uint8_t* outside) { MapSpherePower(v, k, outside, 0.0); }

void MapSpherePowerF(Vec3f* v, double k, uint8_t* outside) {
  Vec3 d;
  Vec3fToVec3d(&d, v);
  if (k == 0.5) return SpherePowerHalfToFloat(d, outside, v);
  MapSpherePower(&d, k, outside, 0.0);
  *v = Vec3f{static_cast<float>(d.x), static_cast<float>(d.y), static_cast<float>(d.z)};
}

void MapSpherePowerAboutZ(Vec3* v, double k, uint8_t* outside) {
  Vec3 t{v->x, -v->z, v->y};
  MapSpherePower(&t, k, outside, 0.0);
  *v = Vec3{t.x, t.z, -t.y};
}

void SphereToStereographicPowered(Vec3* v, Complex* out, double k) {
  uint8_t scratch = 0;
  MapSpherePower(v, 1.0 / k, &scratch, 0.0);
  *out = SphereToPlane(v);
}

void StereographicToSpherePowered(const Complex* w, double k, uint8_t* outside, Vec3* out, uint8_t keep) {
  Vec3 v = PlaneToSphere(w);
  MapSpherePower(&v, 1.0 / k, outside, 0.0);
  if (keep == 0) *outside = 0;
  *out = v;
}

void PlaneToSpherePoweredF(double x, double y, double k, uint8_t* outside, Vec3f* out, uint8_t keep) {
  const Complex w{x, y};
  Vec3 v = PlaneToSphere(&w);
  MapSpherePower(&v, 1.0 / k, outside, 0.0);
  if (keep == 0) *outside = 0;
  *out = Vec3f{static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

void PlaneToSphereFromAxisPoint(float x, float y, Vec3f* out, float c) {
  Vec3f d{-x, -y, 1.0f - c};
  NormalizeVec3f(&d);
  const float e = -c * d.z;
  // A ray from outside the sphere that misses it keeps its nearest approach.
  float radicand = static_cast<float>(1.0 - c * c + e * e);
  if (radicand < 0.0f) radicand = 0.0f;
  const float t = std::sqrt(radicand) + e;
  *out = Vec3f{t * d.x, t * d.y, t * d.z + c};
}

void PlaneToSphereFromAxisPointD(double x, double y, Vec3* out, double c) {
  Vec3 d{-x, -y, 1.0 - c};
  NormalizeVec3d(&d);
  const double e = -c * d.z;
  double radicand = 1.0 - c * c + e * e;
  if (radicand < 0.0) radicand = 0.0;
  const double t = std::sqrt(radicand) + e;
  *out = Vec3{t * d.x, t * d.y, t * d.z + c};
}

void PlaneToSphereFromSouthPole(float x, float y, Vec3f* out) { PlaneToSphereFromAxisPoint(x, y, out, -1.0f); }

void PlaneToSphereFromSouthPoleD(double x, double y, Vec3* out) { PlaneToSphereFromAxisPointD(x, y, out, -1.0); }
