// Cylindrical and pseudo-cylindrical world maps: equirectangular, equi tall,
// sinusoidal, cylindrical, Mercator, equal-area cylinder, lozenge, Hammer,
// Mollweide, Robinson and Winkel Tripel. The plane's right half shows the
// directions of -x (an equirectangular source is read mirrored).
#include <cmath>
#include <cstring>

#include "projection/formula_helpers.h"
#include "projection/mapping_context.h"
#include "projection/output_families.h"
#include "projection/output_table.h"
#include "projection/quincuncial.h"

namespace {

// asin of an argument that rounding may carry a step past +-1.
double ClampedAsin(double x) {
  if (x > 1.0) x = 1.0;
  if (x < -1.0) x = -1.0;
  return std::asin(x);
}

// What the row memos of a context hold: memo 0 the output's own values of a
// row, memo 1 the latitude terms of EquiRow.
constexpr int32_t kMemoStripLatitude = 1;
constexpr int32_t kMemoSinusoidalCos = 2;
constexpr int32_t kMemoMollweideRow = 3;
constexpr int32_t kMemoMercatorLatitude = 4;
constexpr int32_t kMemoEqualAreaLatitude = 5;
constexpr int32_t kMemoEquiLatitude = 6;

// The values of function `tag` at `key` in the memo: *held tells whether
// they were there; otherwise the oldest entry is claimed for them and the
// caller fills it.
[[gnu::always_inline]] inline float* MemoValues(FloatMemo* memo, int32_t tag, float key, bool* held) {
  uint32_t bits;
  std::memcpy(&bits, &key, sizeof bits);
  *held = true;
  FloatMemoEntry* entry = &memo->entries[memo->last];
  if (entry->tag == tag && entry->key == bits) return entry->value;
  for (int32_t i = 0; i < kFloatMemoEntries; ++i) {
    entry = &memo->entries[i];
    if (entry->tag == tag && entry->key == bits) {
      memo->last = i;
      return entry->value;
    }
  }
  *held = false;
  memo->last = memo->oldest;
  memo->oldest = (memo->oldest + 1) % kFloatMemoEntries;
  entry = &memo->entries[memo->last];
  entry->tag = tag;
  entry->key = bits;
  return entry->value;
}

// Equi(u, w) in two steps: the latitude terms of w (its sine s and cosine
// c), then the direction of u on that latitude.
[[gnu::always_inline]] inline void EquiLatitude(float w, float* s, float* c) {
  *s = std::sin((w - 0.5f) * -3.1415927f);
  *c = std::sqrt(1.0f - *s * *s);
}
[[gnu::always_inline]] inline Vec3f EquiOnLatitude(float u, float s, float c) {
  const float a = (u - 0.5f) * 6.2831855f;
  return Vec3f{std::sin(a) * c, s, std::cos(a) * c};
}

// Equi(u, w), its latitude terms (which all pixels of a row share) taken
// from the context's memo 1.
[[gnu::always_inline]] inline Vec3f EquiRow(MappingContext* context, float u, float w) {
  bool held;
  float* row = MemoValues(&context->rowMemo[1], kMemoEquiLatitude, w, &held);
  if (!held) EquiLatitude(w, &row[0], &row[1]);
  return EquiOnLatitude(u, row[0], row[1]);
}

// The equirectangular strip: latitude -2*pi*Y (or from ny), longitude L; the
// latitude's sine and cosine are kept in memo 1 for the row.
// StripDirection in two steps: the latitude's sine and cosine, then the
// direction of the longitude on that latitude.
[[gnu::always_inline]] inline void StripLatitude(float latitudeArgument, float* sinLatitude, float* r) {
  *sinLatitude = std::sin(latitudeArgument);
  *r = std::sqrt(1 - *sinLatitude * *sinLatitude);
}
[[gnu::always_inline]] inline Vec3f StripOnLatitude(float longitude, float sinLatitude, float r) {
  return Vec3f{-std::sin(longitude) * r, sinLatitude, std::cos(longitude) * r};
}

[[gnu::always_inline]] inline Vec3f StripDirection(MappingContext* context, float latitudeArgument,
                                                  float longitude) {
  bool held;
  float* row = MemoValues(&context->rowMemo[1], kMemoStripLatitude, latitudeArgument, &held);
  if (!held) StripLatitude(latitudeArgument, &row[0], &row[1]);
  return StripOnLatitude(longitude, row[0], row[1]);
}

// The equirectangular output's band of rows and its columns: whether Y and
// X lie within them (F float or Float4, M bool or Lanes4).
[[gnu::always_inline]] inline bool EquirectangularRowInside(float planeY) {
  const float y2 = 2 * planeY;
  return !(y2 < -0.5f || y2 > 0.5f);
}
template <typename F>
[[gnu::always_inline]] inline auto EquirectangularColumnInside(F planeX) {
  return !((planeX < -0.5f) | (planeX > 0.5f));
}

void MapEquirectangular(const OutputPoint& p, MappingContext* context, const OutputResult& r) {
  if (!EquirectangularRowInside(p.planeY) || !EquirectangularColumnInside(p.planeX)) {
    *r.outside = 1;
    return;
  }
  if (r.directionUnused) return;
  *r.d = StripDirection(context, -kTwoPiF * p.planeY, kTwoPiF * p.planeX);
}

// MapEquirectangular at points of one row: the latitude's terms once, the
// columns' tests and longitudes four at a time.
void MapEquirectangularRow(const float* planeX, float planeY, int32_t count, Vec3f* d, uint8_t* outside) {
  if (!EquirectangularRowInside(planeY)) {
    for (int32_t i = 0; i < count; ++i) outside[i] = 1;
    return;
  }
  float sinLatitude = 0.0f, r = 0.0f;
  if (d != nullptr) StripLatitude(-kTwoPiF * planeY, &sinLatitude, &r);
  for (int32_t i = 0; i < count; i += 4) {
    const Float4 x = LoadFloat4(planeX + i);
    const Lanes4 inside = EquirectangularColumnInside(x);
    float longitude[4];
    StoreFloat4(longitude, kTwoPiF * x);
    for (int32_t k = 0; k < 4 && i + k < count; ++k) {
      outside[i + k] = inside[k] != 0 ? 0 : 1;
      if (inside[k] != 0 && d != nullptr) d[i + k] = StripOnLatitude(longitude[k], sinLatitude, r);
    }
  }
}

void MapEquiTall(const OutputPoint& p, MappingContext* context, const OutputResult& r) {
  if (r.directionUnused) return;
  *r.d = StripDirection(context, -(p.ny - 0.5f) * kPiF, kTwoPiF * (p.nx - 0.5f));
}

// The sinusoidal's latitude phi of the plane's Y: false beyond the poles.
[[gnu::always_inline]] inline bool SinusoidalLatitude(float planeY, float* phi) {
  *phi = kTwoPiF * planeY;
  return *phi > -kHalfPiF && *phi < kHalfPiF;
}

// The longitude of X on the latitude whose cosine is cosPhi, as Equi's u,
// and whether it lies within the sinusoid (F float or Float4, M bool or
// Lanes4).
template <typename F, typename M>
[[gnu::always_inline]] inline F SinusoidalLongitudeOf(F planeX, float cosPhi, M* inside) {
  F lambda = -kTwoPiF * planeX / cosPhi;
  *inside = (lambda > -kPiF) & (lambda < kPiF);
  lambda = lambda + kPiF;
  lambda = Select(lambda >= kPiF, lambda - kTwoPiF, lambda);
  return lambda / kTwoPiF;
}

void MapSinusoidal(const OutputPoint& p, MappingContext* context, const OutputResult& r) {
  float phi;
  if (!SinusoidalLatitude(p.planeY, &phi)) {
    *r.outside = 1;
    return;
  }
  bool held;
  float* row = MemoValues(&context->rowMemo[0], kMemoSinusoidalCos, phi, &held);
  if (!held) row[0] = std::cos(phi);
  bool inside;
  const float u = SinusoidalLongitudeOf(p.planeX, row[0], &inside);
  if (!inside) {
    *r.outside = 1;
    return;
  }
  if (r.directionUnused) return;
  *r.d = EquiRow(context, u, phi / kPiF + 0.5f);
}

// MapSinusoidal at points of one row: the latitude's terms once, the
// longitudes four at a time.
void MapSinusoidalRow(const float* planeX, float planeY, int32_t count, Vec3f* d, uint8_t* outside) {
  float phi;
  if (!SinusoidalLatitude(planeY, &phi)) {
    for (int32_t i = 0; i < count; ++i) outside[i] = 1;
    return;
  }
  const float cosPhi = std::cos(phi);
  float s = 0.0f, c = 0.0f;
  if (d != nullptr) EquiLatitude(phi / kPiF + 0.5f, &s, &c);
  for (int32_t i = 0; i < count; i += 4) {
    Lanes4 inside;
    float u[4];
    StoreFloat4(u, SinusoidalLongitudeOf(LoadFloat4(planeX + i), cosPhi, &inside));
    for (int32_t k = 0; k < 4 && i + k < count; ++k) {
      outside[i + k] = inside[k] != 0 ? 0 : 1;
      if (inside[k] != 0 && d != nullptr) d[i + k] = EquiOnLatitude(u[k], s, c);
    }
  }
}

void MapCylinder(const OutputPoint& p, const MappingContext* context, const OutputResult& r) {
  if (r.directionUnused) return;
  const float m = context->outputAspect < 1 ? context->outputAspect : 1.0f;
  const float lambda = kTwoPiF * m * p.planeX;
  Vec3f d{-std::sin(lambda), -8 * m * p.planeY, std::cos(lambda)};
  NormalizeVec3f(&d);
  *r.d = d;
}

void MapMercator(const OutputPoint& p, MappingContext* context, const OutputResult& r) {
  if (r.directionUnused) return;
  const float y = kTwoPiF * context->outputAspect * (p.ny - 0.5f);
  bool held;
  float* row = MemoValues(&context->rowMemo[0], kMemoMercatorLatitude, y, &held);
  if (!held) row[0] = std::atan(std::sinh(y));
  const float phi = row[0];
  *r.d = EquiRow(context, 1 - p.nx, (phi + kHalfPiF) / kPiF);
}

void MapEqualAreaCylinder(const OutputPoint& p, MappingContext* context, const OutputResult& r) {
  const double s = 2 * (double(p.ny) - 0.5);
  // Rows beyond the map (neighbour positions of the edge pixels) have no
  // latitude: outside rather than the arc sine's NaN.
  if (!(s >= -1.0 && s <= 1.0)) {
    *r.outside = 1;
    return;
  }
  if (r.directionUnused) return;
  bool held;
  float* row = MemoValues(&context->rowMemo[0], kMemoEqualAreaLatitude, p.ny, &held);
  if (!held) row[0] = float(std::asin(s));
  const float phi = row[0];
  *r.d = EquiRow(context, -p.nx, float(double(phi) / 3.141592653 + 0.5));
}

void MapLozenge(const OutputPoint& p, MappingContext* context, const OutputResult& r) {
  const float y2 = 2 * p.planeY;
  const float v = y2 + 0.5f;
  if (!(v > 0 && v < 1)) {
    *r.outside = 1;
    return;
  }
  const float w = y2 < 0 ? y2 + 1 : 1 - y2;
  if (!(w > 0)) {
    *r.outside = 1;
    return;
  }
  const float u = (p.planeX + 0.5f - 0.5f) / w + 0.5f;
  if (!(u > 0 && u < 1)) {
    *r.outside = 1;
    return;
  }
  if (r.directionUnused) return;
  *r.d = EquiRow(context, 1 - u, v);
}

// The ellipse of Hammer and Mollweide: a = 4*sqrt(2)*X, b = 4*sqrt(2)*Y with
// a^2/4 + b^2 <= 2; false (outside) beyond it.
struct EllipsePoint {
  float a;
  float b;
  float w;
};

[[gnu::always_inline]] inline bool InEllipse(const OutputPoint& p, EllipsePoint* e) {
  constexpr double k = 5.656854249492384;
  e->a = float(k * p.planeX);
  e->b = float(k * p.planeY);
  const float q = e->a * e->a / 4 + e->b * e->b;
  if (!(q <= 2)) return false;
  const float root = std::sqrt(q);
  e->w = root * root;
  const float t = std::sqrt(1 - e->w / 4);
  const float tb = t * e->b;
  return tb >= -1 && tb <= 1;
}

void MapHammer(const OutputPoint& p, const OutputResult& r) {
  EllipsePoint e;
  if (!InEllipse(p, &e)) {
    *r.outside = 1;
    return;
  }
  if (r.directionUnused) return;
  const float t = std::sqrt(1 - e.w / 4);
  const float phi = std::asin(t * e.b);
  const float c = float(std::sqrt(1.0 - double(e.w) / 4));
  const float th = Ang(-c * e.a / 2, e.w / 2 - 1);
  *r.d = Equi(1 - (2 * th + kPiF) / kTwoPiF, phi / kPiF + 0.5f);
}

void MapMollweide(const OutputPoint& p, MappingContext* context, const OutputResult& r) {
  EllipsePoint e;
  if (!InEllipse(p, &e)) {
    *r.outside = 1;
    return;
  }
  if (r.directionUnused) return;
  // The auxiliary angle and the latitude follow from b, the row, alone.
  bool held;
  float* row = MemoValues(&context->rowMemo[0], kMemoMollweideRow, e.b, &held);
  if (!held) {
    const double th = ClampedAsin(double(e.b) * 0.707106781186548);
    row[0] = float(ClampedAsin((std::sin(2 * th) + 2 * th) / 3.141592653589793));
    row[1] = float(std::cos(th));
  }
  const float phi = row[0];
  const float c = row[1];
  const float denominator = 2.828427f * c;
  const float lambda = denominator > 0 ? e.a * kPiF / denominator + kPiF : 0.0f;
  *r.d = EquiRow(context, 1 - lambda / kTwoPiF, phi / kPiF + 0.5f);
}

void MapRobinson(const OutputPoint& p, const MappingContext* context, const OutputResult& r) {
  float a = p.planeX;
  float b = p.planeY;
  InverseRobinson(&a, &b, r.outside, context->outputCache);
  if (*r.outside) return;
  *r.d = Equi(a / 2 + 0.5f, b / 2 + 0.5f);
}

void MapWinkelTripel(const OutputPoint& p, const MappingContext* context, const OutputResult& r) {
  Complex q{p.planeX, p.planeY};
  float v[3] = {0, 0, 1};
  InverseWinkelTripel(&q, context->lookupGrid, v, r.outside);
  if (*r.outside) return;
  *r.d = Vec3f{v[0], v[1], v[2]};
}

}  // namespace

void MapCylindricalOutput(int32_t output, const OutputPoint& p, MappingContext* context, const OutputResult& r) {
  switch (output) {
    case kOutputEquirectangular: MapEquirectangular(p, context, r); break;
    case kOutputEquiTall: MapEquiTall(p, context, r); break;
    case kOutputSinusoidal: MapSinusoidal(p, context, r); break;
    case kOutputCylindrical: MapCylinder(p, context, r); break;
    case kOutputMercator: MapMercator(p, context, r); break;
    case kOutputEqualAreaCylinder: MapEqualAreaCylinder(p, context, r); break;
    case kOutputLozenge: MapLozenge(p, context, r); break;
    case kOutputHammer: MapHammer(p, r); break;
    case kOutputMollweide: MapMollweide(p, context, r); break;
    case kOutputRobinson: MapRobinson(p, context, r); break;
    case kOutputWinkelTripel: MapWinkelTripel(p, context, r); break;
    default: break;
  }
}

bool MapCylindricalRow(int32_t output, const float* planeX, float planeY, int32_t count, Vec3f* d,
                       uint8_t* outside) {
  switch (output) {
    case kOutputSinusoidal: MapSinusoidalRow(planeX, planeY, count, d, outside); return true;
    case kOutputEquirectangular: MapEquirectangularRow(planeX, planeY, count, d, outside); return true;
    default: return false;
  }
}
