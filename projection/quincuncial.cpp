#include "projection/quincuncial.h"

#include <cmath>

#include "geometry/fast_math.h"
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

// The disc point of the turned square, taken onto the sphere with the
// exponent-2 power map (the Adams squares, the wide rectangle and the ellipse).
void DiscToSphereSquared(const Complex* q, Vec3* v, uint8_t* outside, ImageRecord* grid, Complex* r) {
  const Complex w = ConformalSquareLookup(q, grid);
  ComplexMul(r, &w, &kTurnMinus45);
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

void InverseAdamsSquare(double x, double y, uint8_t* outside, Vec3* v, ImageRecord* grid, int32_t variant,
                        Complex* disc) {
  const Complex q{x + 0.5, y + 0.5};
  if (!InUnitSquare(&q)) {
    *outside = 1;
    if (disc) *disc = Complex{0.0, 0.0};
    return;
  }
  *outside = 0;
  Complex r = ConformalSquareLookup(&q, grid);
  if (variant == 2 || variant == 3) ComplexMul(&r, &r, &kTurnMinus45);
  StereographicToSpherePowered(&r, 2.0, outside, v, 1);
  if (disc) *disc = r;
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
    const Complex w = ConformalSquareLookup(&q, grid);
    ComplexMul(&r, &w, &kTurnMinus45);
    PlaneToSphereFromSouthPole(static_cast<float>(2.0 * r.re), static_cast<float>(2.0 * r.im), &s);
    *v = Vec3f{s.z, s.y, -s.x};
  } else {
    q.re = q.re - 1.0;
    const Complex w = ConformalSquareLookup(&q, grid);
    ComplexMul(&r, &kTurnMinus45, &w);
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

void InverseEllipse(double x, double y, uint8_t* outside, Vec3* v, ImageRecord* grid, bool outsideUnused) {
  Complex p{2.0 * x, 2.0 * y};
  ComplexAsin(&p, &p);
  ComplexScale(&p, 0.3183098861837907, &p);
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
// the direction only in float. Each exponent-2 power map there is the square
// of a plane point, and a stereographic step followed by its inverse is the
// plane point itself. Worked out that way a direction differs from the plain
// steps' (angle, logarithm, exponential, sine and cosine of the library) by
// far less than kPowerSquaresBound in each part. Both ways start from the
// same disc point; each step adds a few units in the last place of numbers no
// larger than 2 and stretches what came before by at most 2 (the plane to
// sphere steps, the squares of points of the unit disc) or 1.5 (the tilts), so
// together they stay below about 5e-13; a fine sweep finds at most 2e-15.
// Where a part lies within the bound of a change of its float, or a power's
// plane point within the bound of its wedge's edge, the plain steps decide.

// The wedge test of an exponent-2 power map at the plane point (a, b): the
// point is outside where a < 0. Within the bound of the line a = 0 (a turn
// within about 1e-4 of the edge, where the plain test measures the angle) the
// answer is left to the plain steps: -1.
int32_t SquareWedgeOutside(double a, double b) {
  if (!(std::fabs(a) >= kPowerSquaresBound + 1e-4 * std::fabs(b))) return -1;
  return a < 0.0 ? 1 : 0;
}

// True when every value within the bound of x has the same float.
bool FloatSettled(double x) {
  return static_cast<float>(x - kPowerSquaresBound) == static_cast<float>(x + kPowerSquaresBound);
}

// The flag and, inside, the float direction of a result by squares (out as
// SquareWedgeOutside); false, with nothing written, where the plain steps
// must tell them. A null d asks for the flag alone.
bool SettleToFloat(int32_t out, const Vec3& v, uint8_t* outside, Vec3f* d) {
  if (out < 0) return false;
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

}  // namespace

namespace {

// StereographicToSpherePowered(r, 2) up to the power's square: the power's
// plane point squared into *square and the sign of the hemisphere it folded
// into *fold. Returns the wedge test as SquareWedgeOutside.
int32_t SquareOfDiscPoint(const Complex& r, Complex* square, double* fold) {
  // The disc point onto the sphere and the power's plane point in one step:
  // u = (1 - |r|^2, 2 r.re) / (r.re^2 + (1 + |r.im|)^2).
  const double n = r.re * r.re + r.im * r.im;
  const double g = 1.0 + std::fabs(r.im);
  const double f = 1.0 / (r.re * r.re + g * g);
  const double a = (1.0 - n) * f, b = 2.0 * r.re * f;
  const int32_t outside = SquareWedgeOutside(a, b);
  if (outside != 0) return outside;
  *square = Complex{a * a - b * b, 2.0 * a * b};
  *fold = r.im < 0.0 ? -1.0 : 1.0;
  return 0;
}

// The plane point w onto the sphere: (-2 w.re, -2 w.im, 1 - q) / (1 + q)
// for q = |w|^2.
struct SpherePoint {
  double x, y, z;
};

SpherePoint PlanePointToSphere(const Complex& w, double q) {
  const double f = 1.0 / (1.0 + q);
  return SpherePoint{-2.0 * w.re * f, -2.0 * w.im * f, (1.0 - q) * f};
}

// StereographicToSpherePowered(r, 2) with its direction in float, as
// SettleToFloat.
bool DiscPointSquaredToFloat(const Complex& r, uint8_t* outside, Vec3f* d) {
  Complex square;
  double fold = 1.0;
  const int32_t out = SquareOfDiscPoint(r, &square, &fold);
  Vec3 v{0.0, 0.0, 1.0};
  if (out == 0 && d != nullptr) {
    const SpherePoint s = PlanePointToSphere(square, square.re * square.re + square.im * square.im);
    v = Vec3{s.y, -fold * s.z, -s.x};
  }
  return SettleToFloat(out, v, outside, d);
}

}  // namespace

int32_t EllipseDirectionBySquares(const Complex& r, Vec3* v) {
  Complex r1;
  double s1;
  const int32_t outside1 = SquareOfDiscPoint(r, &r1, &s1);
  if (outside1 != 0) return outside1;
  // The first power onto the sphere, the quarter turn of the axes and the
  // tilt's plane point in one step.
  const double q1 = r1.re * r1.re + r1.im * r1.im;
  const double g1 = 1.0 + std::fabs(r1.im);
  const double f1 = 1.0 / (r1.re * r1.re + g1 * g1);
  const double wre = -s1 * (1.0 - q1) * f1, wim = -2.0 * r1.re * f1;
  const double s2 = r1.im < 0.0 ? -1.0 : 1.0;
  // The tilt: (w - it) / (1 - w conj(it)).
  constexpr double t = 0.08645612373948097;
  const double nre = wre, nim = wim - t, dre = 1.0 - t * wim, dim = t * wre;
  const double fd = 1.0 / (dre * dre + dim * dim);
  const double mre = (nre * dre + nim * dim) * fd, mim = (nim * dre - nre * dim) * fd;
  // The second power about the turned axis.
  const double a3 = -mim, b3 = mre;
  const int32_t outside3 = SquareWedgeOutside(a3, b3);
  if (outside3 != 0) return outside3;
  const double n3 = a3 * a3 + b3 * b3;
  const SpherePoint r3 = PlanePointToSphere(Complex{a3 * a3 - b3 * b3, 2.0 * a3 * b3}, n3 * n3);
  *v = Vec3{r3.y, -s2 * r3.z, -r3.x};
  return 0;
}

bool InverseEllipseToFloatBySquares(const Complex* q, uint8_t* outside, Vec3f* d, ImageRecord* grid) {
  const Complex w = ConformalSquareLookup(q, grid);
  Complex r;
  ComplexMul(&r, &w, &kTurnMinus45);
  Vec3 v{0.0, 0.0, 1.0};
  const int32_t out = EllipseDirectionBySquares(r, &v);
  return SettleToFloat(out, v, outside, d);
}

void InverseEllipseToFloat(double x, double y, uint8_t* outside, Vec3f* d, ImageRecord* grid) {
  Complex p{2.0 * x, 2.0 * y};
  ComplexAsin(&p, &p);
  ComplexScale(&p, 0.3183098861837907, &p);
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
  Complex r1;
  double s1;
  const int32_t outside1 = SquareOfDiscPoint(r, &r1, &s1);
  if (outside1 != 0) return outside1;
  // The first power onto the sphere, the quarter turn of the axes and the
  // second power's plane point in one step.
  const double q1 = r1.re * r1.re + r1.im * r1.im;
  const double g1 = 1.0 + std::fabs(r1.re);
  const double f1 = 1.0 / (r1.im * r1.im + g1 * g1);
  const double a2 = 2.0 * r1.im * f1, b2 = -s1 * (1.0 - q1) * f1;
  const int32_t outside2 = SquareWedgeOutside(a2, b2);
  if (outside2 != 0) return outside2;
  const double s2 = r1.re > 0.0 ? -1.0 : 1.0;
  // The second power onto the sphere and the tilt's plane point.
  const double re2 = a2 * a2 - b2 * b2, im2 = 2.0 * a2 * b2, n2 = a2 * a2 + b2 * b2;
  const double q2 = n2 * n2;
  const double g2 = 1.0 + std::fabs(re2);
  const double f2 = 1.0 / (im2 * im2 + g2 * g2);
  const double wre = 2.0 * im2 * f2, wim = s2 * (1.0 - q2) * f2;
  const double s3 = re2 < 0.0 ? -1.0 : 1.0;
  // The tilt: (w - it) / (1 - w conj(it)), back onto the sphere.
  constexpr double t = 0.17162937594758676;
  const double nre = wre, nim = wim - t, dre = 1.0 - t * wim, dim = t * wre;
  const double fd = 1.0 / (dre * dre + dim * dim);
  const Complex m{(nre * dre + nim * dim) * fd, (nim * dre - nre * dim) * fd};
  const SpherePoint p = PlanePointToSphere(m, m.re * m.re + m.im * m.im);
  *v = Vec3{p.x, p.y, s3 * p.z};
  return 0;
}

void InverseWideRectToFloat(double x, double y, uint8_t* outside, Vec3f* d, ImageRecord* grid) {
  const Complex q{y + 0.25 + 0.5, -x + 0.5};
  if (!InUnitSquare(&q)) {
    *outside = 1;
    return;
  }
  const Complex w = ConformalSquareLookup(&q, grid);
  Complex r;
  ComplexMul(&r, &w, &kTurnMinus45);
  Vec3 v{0.0, 0.0, 1.0};
  if (SettleToFloat(WideRectDirectionBySquares(r, &v), v, outside, d)) return;
  v = Vec3{0.0, 0.0, 1.0};
  InverseWideRect(x, y, outside, &v, grid);
  if (!*outside) *d = Vec3f{static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

void InverseAdamsSquareToFloat(double x, double y, uint8_t* outside, Vec3f* d, ImageRecord* grid, int32_t variant,
                               Complex* disc) {
  const Complex q{x + 0.5, y + 0.5};
  if (!InUnitSquare(&q)) {
    *outside = 1;
    if (disc) *disc = Complex{0.0, 0.0};
    return;
  }
  Complex r = ConformalSquareLookup(&q, grid);
  if (variant == 2 || variant == 3) ComplexMul(&r, &r, &kTurnMinus45);
  if (disc) *disc = r;
  if (DiscPointSquaredToFloat(r, outside, d)) return;
  Vec3 v{0.0, 0.0, 1.0};
  InverseAdamsSquare(x, y, outside, &v, grid, variant, disc);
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
