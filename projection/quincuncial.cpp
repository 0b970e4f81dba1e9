#include "projection/quincuncial.h"

#include <cmath>

#include "geometry/fast_math.h"
#include "geometry/power_squares.h"
#include "geometry/rotation.h"
#include "projection/lookup_grid.h"

namespace {

// A turn by -45 degrees.
constexpr Complex kTurnMinus45{0.7071067812, -0.7071067812};

bool InUnitSquare(const Complex* q) { return q->re >= 0.0 && q->re <= 1.0 && q->im >= 0.0 && q->im <= 1.0; }

// One hemisphere of the quincuncial map from a point of the unit square.
void QuincuncialHemisphere(const Complex* q, Vec3f* v, ImageRecord* grid, double power, double angle) {
  Complex r = ConformalSquareLookup(q, grid);
  ComplexPow(&r, &r, power);
  // cos 0 is 1 and sin 0 is 0 (of the sign of 0) exactly: no turn to work out.
  Complex turn{1.0, angle};
  if (angle != 0.0) ComplexFromAngle(&turn, angle);
  ComplexMul(&r, &r, &turn);
  PlaneToSphereFromSouthPole(static_cast<float>(2.0 * r.re), static_cast<float>(2.0 * r.im), v);
}

// The disc point of the unit square's point q, turned by -45 degrees: the
// plane point the exponent-2 power maps take.
Complex TurnedDiscPoint(const Complex* q, ImageRecord* grid) {
  const Complex w = ConformalSquareLookup(q, grid);
  Complex r;
  ComplexMul(&r, &w, &kTurnMinus45);
  return r;
}

// The disc point of the turned square, taken onto the sphere with the
// exponent-2 power map (the Adams squares, the wide rectangle and the ellipse).
void DiscToSphereSquared(const Complex* q, Vec3* v, uint8_t* outside, ImageRecord* grid, Complex* r) {
  *r = TurnedDiscPoint(q, grid);
  StereographicToSpherePowered(r, 2.0, outside, v, 1);
}

}  // namespace

Complex ConformalSquareLookup(const Complex* p, ImageRecord* grid) {
  const Complex half{0.5, 0.5};
  Complex q;
  ComplexSub(&q, p, &half);
  ComplexScale(&q, 2.0, &q);
  uint32_t bits;
  FoldToOctant(&q, &bits);
  Complex w = LookupGridPair(&q, grid, 1);
  UnfoldFromOctant(&w, bits);
  const Complex turn{0.707106781186548, 0.707106781186548};
  Complex result;
  ComplexMul(&result, &w, &turn);
  return result;
}

void InversePeirceQuincuncial(double x, double y, uint8_t* outside, Vec3f* v, ImageRecord* grid, double power,
                              double angle, bool directionUnused) {
  if (x < -1.0 || x > 1.0 || y < -1.0 || y > 1.0) {
    *outside = 1;
    *v = Vec3f{0.0f, 0.0f, 1.0f};
    return;
  }
  *outside = 0;
  const Complex point{x, y};
  const Complex diamond{0.5000000000095127, -0.5000000000095127};
  const Complex half{0.5, 0.5};
  Complex q;
  ComplexMul(&q, &point, &diamond);
  ComplexAdd(&q, &q, &half);
  if (InUnitSquare(&q)) {
    if (!directionUnused) QuincuncialHemisphere(&q, v, grid, power, angle);
    return;
  }
  // Fold back across the edge the point crossed.
  if (q.re >= 1.0 && q.re + q.im < 2.0 && q.re - q.im < 1.0) {
    q.re = 2.0 - q.re;
  } else if (q.re < 0.0 && q.re + q.im > 0.0 && q.re - q.im > -1.0) {
    q.re = -q.re;
  } else if (q.im >= 1.0 && q.re + q.im < 2.0 && q.re - q.im > -1.0) {
    q.im = 2.0 - q.im;
  } else if (q.im < 0.0 && q.re - q.im < 1.0 && q.re + q.im > 0.0) {
    q.im = -q.im;
  } else {
    *outside = 1;
    *v = Vec3f{0.0f, 0.0f, 1.0f};
    return;
  }
  if (directionUnused) return;
  QuincuncialHemisphere(&q, v, grid, power, angle);
  v->z = -v->z;
}

void InverseNCunx(double x, double y, uint8_t* outside, Vec3f* v, ImageRecord* grid, double k, int32_t n,
                  double angle, double scale, double offsetX, double offsetY, bool directionUnused) {
  Complex p{x + offsetX, y + offsetY};
  ComplexScale(&p, 1.0 / scale, &p);
  Complex turn{std::cos(angle), std::sin(angle)};
  ComplexMul(&p, &p, &turn);
  const double t = std::atan2(p.re, p.im);
  double a = 0.0;
  if (n == 5) {
    const double q = k * 0.25;
    if (t > -2.1991148574948967 && t <= -1.5707963267948966) {
      a = 6.283185307 / q;
    } else if (t > -1.5707963267948966 && t < -0.9424777960948966) {
      a = -6.283185307 / q;
    }
  } else if (n == 6) {
    if (t > -2.6179938777948966 && t < -1.5707963267948966) {
      a = 2.094395102;
    } else if (t > -1.5707963267948966 && t < -0.5235987757948966) {
      a = -2.094395102;
    }
  }
  ComplexPow(&p, &p, k);
  InversePeirceQuincuncial(p.re, p.im, outside, v, grid, 1.0 / k, a, directionUnused);
}

void InverseChevron(double x, double y, uint8_t* outside, Vec3f* v, ImageRecord* grid, double offsetX,
                    double offsetY, bool directionUnused) {
  Complex p{x + offsetX, y + offsetY};
  Complex turn;
  ComplexFromAngle(&turn, 0.78539816325);
  ComplexMul(&p, &p, &turn);
  const double t = std::atan2(p.re, p.im);
  InversePeirceQuincuncial(p.re, p.im, outside, v, grid, 1.3333333333333333, -0.5235987755, directionUnused);
  if (t > -1.5707963265 && t < 0.0) *outside = 1;  // the notch
}

namespace {

// The Adams square's disc point of (x, y) into *r; false (outside, with a
// zero disc point) beyond the square.
bool AdamsDiscPoint(double x, double y, ImageRecord* grid, int32_t variant, uint8_t* outside, Complex* r,
                    Complex* disc) {
  const Complex q{x + 0.5, y + 0.5};
  if (!InUnitSquare(&q)) {
    *outside = 1;
    if (disc) *disc = Complex{0.0, 0.0};
    return false;
  }
  *r = ConformalSquareLookup(&q, grid);
  if (variant == 2 || variant == 3) ComplexMul(r, r, &kTurnMinus45);
  if (disc) *disc = *r;
  return true;
}

}  // namespace

void InverseAdamsSquare(double x, double y, uint8_t* outside, Vec3* v, ImageRecord* grid, int32_t variant,
                        Complex* disc) {
  Complex r;
  if (!AdamsDiscPoint(x, y, grid, variant, outside, &r, disc)) return;
  *outside = 0;
  StereographicToSpherePowered(&r, 2.0, outside, v, 1);
}

void InverseGuyou(double x, double y, uint8_t* outside, Vec3f* v, ImageRecord* grid, Complex* disc) {
  Complex q{x + 1.0, y + 0.5};
  if (q.re < 0.0 || q.re > 2.0 || q.im < 0.0 || q.im > 1.0) {
    *outside = 1;
    if (disc) *disc = Complex{0.0, 0.0};
    return;
  }
  *outside = 0;
  Complex r;
  Vec3f s;
  if (q.re < 1.0) {
    r = TurnedDiscPoint(&q, grid);
    PlaneToSphereFromSouthPole(static_cast<float>(2.0 * r.re), static_cast<float>(2.0 * r.im), &s);
    *v = Vec3f{s.z, s.y, -s.x};
  } else {
    q.re = q.re - 1.0;
    r = TurnedDiscPoint(&q, grid);
    PlaneToSphereFromSouthPole(static_cast<float>(2.0 * r.re), static_cast<float>(2.0 * r.im), &s);
    *v = Vec3f{-s.z, s.y, s.x};
  }
  if (disc) *disc = r;
}

void InverseWideRect(double x, double y, uint8_t* outside, Vec3* v, ImageRecord* grid) {
  const Complex q{y + 0.25 + 0.5, -x + 0.5};
  if (InUnitSquare(&q)) {
    *outside = 0;
    Complex r;
    DiscToSphereSquared(&q, v, outside, grid, &r);
  } else {
    *outside = 1;  // v keeps what it held
  }
  *v = Vec3{-v->y, v->z, -v->x};
  MapSpherePower(v, 0.5, outside, 0.0);
  MobiusTiltSphere(v, 0.17162937594758676);
}

Complex EllipseArcSinePoint(double x, double y) {
  Complex p{2.0 * x, 2.0 * y};
  ComplexAsin(&p, &p);
  ComplexScale(&p, 0.3183098861837907, &p);
  return p;
}

void InverseEllipse(double x, double y, uint8_t* outside, Vec3* v, ImageRecord* grid, bool outsideUnused) {
  const Complex p = EllipseArcSinePoint(x, y);
  InverseEllipseCore(p.re, p.im, outside, v, grid, outsideUnused);
}

void InverseEllipseCore(double x, double y, uint8_t* outside, Vec3* v, ImageRecord* grid, bool outsideUnused) {
  const Complex q{y + 0.5, -x + 0.5};
  if (InUnitSquare(&q)) {
    *outside = 0;
    Complex r;
    DiscToSphereSquared(&q, v, outside, grid, &r);
  } else {
    *outside = 1;
    // The steps below never clear the flag: a caller that drops the
    // direction of an outside point need not have it turned.
    if (outsideUnused) return;
  }
  *v = Vec3{-v->y, v->z, -v->x};
  MobiusTiltSphere(v, 0.08645612373948097);
  MapSpherePowerAboutZ(v, 0.5, outside);
  *v = Vec3{v->x, -v->z, v->y};
}

namespace {

// The Adams squares, the wide rectangle and the ellipse for callers that keep
// the direction only in float, with their power maps worked out as squares of
// plane points (see geometry/power_squares.h).

// StereographicToSpherePowered(r, 2) up to the power's square. The disc point
// goes onto the sphere and to the power's plane point in one step:
// (1 - |r|^2, 2 r.re) / (r.re^2 + (1 + |r.im|)^2).
PowerSquare SquareOfDiscPoint(const Complex& r) {
  const double g = 1.0 + std::fabs(r.im);
  return SquareOfPlanePoint(1.0 - (r.re * r.re + r.im * r.im), 2.0 * r.re, r.re * r.re + g * g,
                            r.im < 0.0 ? -1.0 : 1.0);
}

// StereographicToSpherePowered(r, 2) with its direction in float, as
// SettleToFloat.
bool DiscPointSquaredToFloat(const Complex& r, uint8_t* outside, Vec3f* d) {
  const PowerSquare s = SquareOfDiscPoint(r);
  const bool direction = s.outside == 0 && d != nullptr;
  return SettleToFloat(s.outside, direction ? PowerSquareDirection(s) : Vec3{0.0, 0.0, 1.0}, outside, d);
}

// EllipseDirectionBySquares, and for an inside point the plane point whose
// square the last power takes into *last.
int32_t EllipseBySquares(const Complex& r, Vec3* v, Complex* last) {
  const PowerSquare s = SquareOfDiscPoint(r);
  if (s.outside != 0) return s.outside;
  // The first power onto the sphere, the quarter turn of the axes and the
  // tilt's plane point in one step: p / f.
  const double g = s.e2 + std::fabs(s.square.im);
  const double f = s.square.re * s.square.re + g * g;
  const Complex p{-s.fold * (s.e4 - s.norm), -2.0 * s.square.re * s.e2};
  const double fold2 = s.square.im < 0.0 ? -1.0 : 1.0;
  const auto [n, d] = TiltQuotient(p, f, 0.08645612373948097);
  // The tilted point n / d = k / |d|^2; the second power's plane point is
  // i k / |d|^2.
  const Complex k{n.re * d.re + n.im * d.im, n.im * d.re - n.re * d.im};
  const double e = d.re * d.re + d.im * d.im;
  const PowerSquare s3 = SquareOfPlanePoint(-k.im, k.re, e, fold2);
  if (s3.outside != 0) return s3.outside;
  *v = PowerSquareDirection(s3);
  if (last != nullptr) *last = Complex{-k.im / e, k.re / e};
  return 0;
}

}  // namespace

int32_t EllipseDirectionBySquares(const Complex& r, Vec3* v) { return EllipseBySquares(r, v, nullptr); }

bool InverseEllipseToFloatBySquares(const Complex* q, uint8_t* outside, Vec3f* d, ImageRecord* grid) {
  Vec3 v{0.0, 0.0, 1.0};
  const int32_t out = EllipseDirectionBySquares(TurnedDiscPoint(q, grid), &v);
  return SettleToFloat(out, v, outside, d);
}

int32_t InverseEllipseCoreBySquares(const Complex& p, Vec3* v, Complex* last, ImageRecord* grid) {
  const Complex q{p.im + 0.5, -p.re + 0.5};
  if (!InUnitSquare(&q)) return 1;
  return EllipseBySquares(TurnedDiscPoint(&q, grid), v, last);
}

void InverseEllipseToFloat(double x, double y, uint8_t* outside, Vec3f* d, ImageRecord* grid) {
  const Complex p = EllipseArcSinePoint(x, y);
  const Complex q{p.im + 0.5, -p.re + 0.5};
  if (!InUnitSquare(&q)) {
    *outside = 1;
    return;
  }
  if (InverseEllipseToFloatBySquares(&q, outside, d, grid)) return;
  Vec3 v{0.0, 0.0, 1.0};
  InverseEllipseCore(p.re, p.im, outside, &v, grid, true);
  if (!*outside) *d = Vec3f{static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

int32_t WideRectDirectionBySquares(const Complex& r, Vec3* v) {
  const PowerSquare s = SquareOfDiscPoint(r);
  if (s.outside != 0) return s.outside;
  // The first power onto the sphere, the quarter turn of the axes and the
  // second power's plane point in one step: u / g.
  const double h = s.e2 + std::fabs(s.square.re);
  const double g = s.square.im * s.square.im + h * h;
  const Complex u{2.0 * s.square.im * s.e2, -s.fold * (s.e4 - s.norm)};
  const int32_t outside = SquareWedgeOutside(u.re, u.im, g);
  if (outside != 0) return outside;
  const double fold2 = s.square.re > 0.0 ? -1.0 : 1.0;
  // Its square / g^2 onto the sphere and the tilt's plane point: p / f.
  const Complex sq{u.re * u.re - u.im * u.im, 2.0 * u.re * u.im};
  const double uu = u.re * u.re + u.im * u.im;
  const double g2 = g * g, uu2 = uu * uu;
  const double k = g2 + std::fabs(sq.re);
  const double f = sq.im * sq.im + k * k;
  const Complex p{2.0 * sq.im * g2, fold2 * (g2 * g2 - uu2)};
  const double fold3 = sq.re < 0.0 ? -1.0 : 1.0;
  // The tilt, back onto the sphere.
  const auto [n, d] = TiltQuotient(p, f, 0.17162937594758676);
  const Vec3 w = DiscQuotientToSphere(n, d);
  *v = Vec3{w.x, w.y, fold3 * w.z};
  return 0;
}

void InverseWideRectToFloat(double x, double y, uint8_t* outside, Vec3f* d, ImageRecord* grid) {
  const Complex q{y + 0.25 + 0.5, -x + 0.5};
  if (!InUnitSquare(&q)) {
    *outside = 1;
    return;
  }
  Vec3 v{0.0, 0.0, 1.0};
  if (SettleToFloat(WideRectDirectionBySquares(TurnedDiscPoint(&q, grid), &v), v, outside, d)) return;
  v = Vec3{0.0, 0.0, 1.0};
  InverseWideRect(x, y, outside, &v, grid);
  if (!*outside) *d = Vec3f{static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

void InverseAdamsSquareToFloat(double x, double y, uint8_t* outside, Vec3f* d, ImageRecord* grid, int32_t variant,
                               Complex* disc) {
  Complex r;
  if (!AdamsDiscPoint(x, y, grid, variant, outside, &r, disc)) return;
  if (DiscPointSquaredToFloat(r, outside, d)) return;
  *outside = 0;
  Vec3 v{0.0, 0.0, 1.0};
  StereographicToSpherePowered(&r, 2.0, outside, &v, 1);
  if (!*outside && d != nullptr) *d = Vec3f{static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

void InverseEqualSquarea(double x, double y, uint8_t* outside, float v[3], ImageRecord* grid) {
  if (x < -1.0 || x > 1.0 || y < -1.0 || y > 1.0) {
    *outside = 1;
    v[0] = 0.0f;
    v[1] = 0.0f;
    v[2] = 1.0f;
    return;
  }
  *outside = 0;
  const float sx = x < 0.0 ? -1.0f : 1.0f;
  const float sy = y < 0.0 ? -1.0f : 1.0f;
  const Complex folded{std::fabs(x), std::fabs(y)};
  const Vec3 cell = LookupGridTriple(&folded, grid);
  Vec3f d{static_cast<float>(cell.x), static_cast<float>(cell.y), static_cast<float>(cell.z)};
  NormalizeVec3f(&d);
  v[0] = d.x * sx;
  v[1] = d.y * sy;
  v[2] = d.z;
}

void InverseWinkelTripel(Complex* p, ImageRecord* grid, float v[3], uint8_t* outside) {
  p->re = p->re / 2.570796326312263;
  p->im = p->im / 1.5707963267948966;
  if (p->re < -1.0 || p->re > 1.0 || p->im < -1.0 || p->im > 1.0) {
    *outside = 1;
    return;
  }
  const Complex folded{std::fabs(p->re), std::fabs(p->im)};
  const Complex cell = LookupGridPair(&folded, grid, 10);
  const float lambda = -static_cast<float>(cell.re) * (p->re < 0.0 ? -1.0f : 1.0f);
  if (static_cast<double>(lambda) < -3.141592653 || static_cast<double>(lambda) > 3.141592653) {
    *outside = 1;  // beyond the map's outline
    return;
  }
  const float phi = static_cast<float>(cell.im) * (p->im < 0.0 ? -1.0f : 1.0f);
  Vec3f d;
  EquirectToVec3f(static_cast<float>(lambda * 0.15915494309189535 + 0.5),
                  static_cast<float>(phi * 0.3183098861837907 + 0.5), &d);
  v[0] = d.x;
  v[1] = d.y;
  v[2] = d.z;
  *outside = 0;
}
