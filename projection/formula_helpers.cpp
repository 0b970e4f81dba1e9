// Projection formula helpers: table caches, Robinson, Winkel Tripel term,
// cube faces, the tunable profile and small plane-to-sphere steps.
#include "projection/formula_helpers.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <cmath>

#include <xmmintrin.h>

#include "geometry/float_lanes.h"
#include "geometry/vector.h"
#include "nets/poly_mesh.h"
#include "projection/mapping_context.h"

const float kRobinsonPlen[20] = {1.0000f, 0.9986f, 0.9954f, 0.9900f, 0.9822f, 0.9730f, 0.9600f,
                                 0.9427f, 0.9216f, 0.8962f, 0.8679f, 0.8350f, 0.7986f, 0.7597f,
                                 0.7186f, 0.6732f, 0.6213f, 0.5722f, 0.5322f, 0.5322f};
const float kRobinsonPdfe[20] = {0.0000f, 0.0620f, 0.1240f, 0.1860f, 0.2480f, 0.3100f, 0.3720f,
                                 0.4340f, 0.4958f, 0.5571f, 0.6176f, 0.6769f, 0.7346f, 0.7903f,
                                 0.8435f, 0.8936f, 0.9394f, 0.9761f, 1.0000f, 1.0000f};

namespace {

constexpr float kPiF = 3.1415927f;
constexpr int32_t kLastCacheIndex = 399;

// trunc(p) clamped to 0..399. A value that is not a number, or one beyond the
// range of an integer, is clamped as well instead of being converted.
int32_t CacheIndex(float p) {
  if (!(p > 0.0f)) return 0;
  if (p >= static_cast<float>(kLastCacheIndex)) return kLastCacheIndex;
  return static_cast<int32_t>(p);
}

// Linear interpolation of a 400-entry cache at p = position·399.
float ReadCache(const float* cache, float p) {
  int32_t i = CacheIndex(p);
  int32_t j = i + 1 > kLastCacheIndex ? kLastCacheIndex : i + 1;
  return cache[i] + (cache[j] - cache[i]) * (p - static_cast<float>(i));
}

// Solves x1 + sin x1 = k for x1 in [0, π] by Newton steps from x1 = start.
// The step count is capped: next to x1 = π the derivative vanishes and the
// steps shrink only slowly. The function is increasing, so a step that leaves
// the interval is clamped back into it.
float SolveMollweideNewton(float k, float start) {
  constexpr int32_t kMaxSteps = 100;
  float x1 = start;
  for (int32_t step = 0; step < kMaxSteps; ++step) {
    float d = -(std::sin(x1) + x1 - k) / (std::cos(x1) + 1.0f);
    if (!std::isfinite(d)) break;
    x1 += d;
    if (x1 < 0.0f) x1 = 0.0f;
    if (x1 > kPiF) x1 = kPiF;
    if (!(std::fabs(d) > 0.0001f)) break;
  }
  return x1;
}

void BuildMollweideCache(float* cache) {
  for (int32_t i = 0; i < kMollweideCacheSize; ++i) {
    float x2 = static_cast<float>(i) * kPiF / 399.0f;
    float k = std::sin(x2) * kPiF;
    cache[i] = SolveMollweideNewton(k, x2 / 2.0f) / 2.0f;
  }
}

}  // namespace

float InterpolateRobinsonTable(const float table[20], float x) {
  int32_t i = 0;  // NaN or below the table reads the first row
  if (x >= 18.0f) {
    i = 18;
  } else if (x > 0.0f) {
    i = static_cast<int32_t>(std::floor(x));
  }
  return table[i] + (table[i + 1] - table[i]) * (x - static_cast<float>(i));
}

float MollweideAuxAngle(float t, float* cache) {
  if (cache[0] == kCacheNotBuilt) BuildMollweideCache(cache);
  float p = std::fabs(t) * 0.31830987f * 399.0f;
  float theta = ReadCache(cache, p);
  return t < 0.0f ? -theta : theta;
}

float RobinsonLatitudeBisect(float y) {
  float lo = y - 0.2f > 0.0f ? y - 0.2f : 0.0f;
  float hi = y + 0.2f < 1.0f ? y + 0.2f : 1.0f;
  float f = y;
  for (int32_t step = 0; step < 20; ++step) {
    if (InterpolateRobinsonTable(kRobinsonPdfe, f * 18.0f) > y) {
      hi = f;
    } else {
      lo = f;
    }
    f = (hi + lo) / 2.0f;
  }
  return f;
}

float RobinsonLatitudeFromY(float y, float* cache) {
  if (cache[0] == kCacheNotBuilt) {
    for (int32_t i = 0; i < kMollweideCacheSize; ++i) {
      cache[i] = RobinsonLatitudeBisect(static_cast<float>(i) / 399.0f);
    }
  }
  float f = ReadCache(cache, std::fabs(y) * 399.0f);
  return y < 0.0f ? -f : f;
}

void InverseRobinson(float* x, float* y, uint8_t* outside, float* cache) {
  *y = 2.0f * *y;
  if (std::fabs(*y) > 1.0f || std::fabs(*x) > 1.0f) {
    *outside = 1;
    return;
  }
  float f = RobinsonLatitudeFromY(*y, cache);
  float length = InterpolateRobinsonTable(kRobinsonPlen, std::fabs(f) * 18.0f);
  if (std::fabs(*x) > length) {
    *outside = 1;
    return;
  }
  *x = *x / -length;
  *y = f;
  *outside = 0;
}

void RobinsonForward(float* x, float* latitudeFraction, uint8_t* outside) {
  float f = *latitudeFraction;
  if (std::fabs(f) > 1.0f) {
    *outside = 1;
    return;
  }
  float q = std::fabs(f) * 18.0f;
  float distance = InterpolateRobinsonTable(kRobinsonPdfe, q);
  *latitudeFraction = f < 0.0f ? -distance : distance;
  *x = *x * InterpolateRobinsonTable(kRobinsonPlen, q);
  if (*x < -1.0f || *x > 1.0f) *outside = 1;
}

Complex* AitoffTerm(Complex* out, const double in[2]) {
  double lambda = in[0];
  double phi = in[1];
  double c = std::cos(phi);
  double alpha = std::acos(std::cos(lambda / 2.0) * c);
  double k = alpha == 0.0 ? 1.0 : alpha / std::sin(alpha);
  out->re = (2.0 * k * c * std::sin(lambda / 2.0) + lambda * 0.6366197723675814) / 2.0;
  out->im = (k * std::sin(phi) + phi) / 2.0;
  return out;
}

int32_t ChooseCubeFace(const float v[3], float* u, float* w) {
  float x = v[0], y = v[1], z = v[2];
  float ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
  // The z axis wins every tie with it. Where |x| and |y| tie above |z| the x
  // axis is taken: keeping z there would divide by the smallest component and
  // put the point far outside its face.
  if (az >= ax && az >= ay) {
    if (z <= 0.0f) {
      *u = -x / z;
      *w = y / z;
      return 0;
    }
    *u = -x / z;
    *w = -y / z;
    return 3;
  }
  if (ax >= ay) {
    if (x <= 0.0f) {
      *u = z / x;
      *w = y / x;
      return 1;
    }
    *u = z / x;
    *w = -y / x;
    return 4;
  }
  if (y <= 0.0f) {
    *u = x / y;
    *w = z / y;
    return 2;
  }
  *u = -x / y;
  *w = z / y;
  return 5;
}

bool IsSoccerInput(int32_t input) { return input == 29; }

namespace {

// The sine and cosine of x from one call, as the profile has always taken
// them: the radius alone must keep the bits of the point's first coordinate.
void SineAndCosine(float x, float* s, float* c) {
#if defined(__GLIBC__)
  sincosf(x, s, c);
#else
  *s = std::sin(x);
  *c = std::cos(x);
#endif
}

// The angle of the ellipse's profile at t.
float EllipseProfileAngle(float t) { return static_cast<float>((static_cast<double>(t) - 0.5) * 3.141592653589793); }

}  // namespace

void TunableProfilePoint(float t, float out[3], float k, int32_t mode) {
  out[2] = 0.0f;
  float s, c;
  if (mode == 0) {
    SineAndCosine(EllipseProfileAngle(t), &s, &c);
    out[0] = c * k;
    out[1] = s;
  } else if (mode == 1) {
    SineAndCosine(t * kPiF, &s, &c);
    out[0] = s * 1.34f * k;
    out[1] = 2.0f * std::pow((0.5f * c + 0.5f) + 0.8f, 1.5f);
  }
}

float TunableProfileRadius(float t, float k, int32_t mode) {
  float s, c;
  if (mode == 0) {
    SineAndCosine(EllipseProfileAngle(t), &s, &c);
    return c * k;
  }
  if (mode == 1) {
    SineAndCosine(t * kPiF, &s, &c);
    return s * 1.34f * k;
  }
  return 0.0f;
}

float TunableProfileArcLength(float t, float* cache, float k, int32_t mode) {
  if (t < 0.0f) t = 0.0f;
  if (t > 1.0f) t = 1.0f;
  if (cache[0] == kCacheNotBuilt) {
    float previous[3] = {0.0f, 0.0f, 0.0f};
    float current[3] = {0.0f, 0.0f, 0.0f};
    TunableProfilePoint(0.0f, previous, k, mode);
    cache[0] = 0.0f;
    for (int32_t i = 1; i < kMollweideCacheSize; ++i) {
      TunableProfilePoint(static_cast<float>(i) / 399.0f, current, k, mode);
      float dx = current[0] - previous[0];
      float dy = current[1] - previous[1];
      cache[i] = cache[i - 1] + std::sqrt(dx * dx + dy * dy);
      previous[0] = current[0];
      previous[1] = current[1];
    }
    float length = cache[kLastCacheIndex];
    cache[400] = length;
    // A profile of no length (an unknown mode) keeps its zeros.
    if (length > 0.0f) {
      for (int32_t i = 0; i < kMollweideCacheSize; ++i) cache[i] /= length;
    }
  }
  return ReadCache(cache, t * 399.0f);
}

namespace {

// The arc length as TunableProfileArcLength reads a built cache at t in 0..1.
float CachedArcLength(const float* cache, float t) { return ReadCache(cache, t * 399.0f); }

// The float next above (or below) a non-negative finite float.
float NextUp(float t) { return std::bit_cast<float>(std::bit_cast<uint32_t>(t) + 1); }
float NextDown(float t) { return t > 0.0f ? std::bit_cast<float>(std::bit_cast<uint32_t>(t) - 1) : t; }

// The least float t in 0..1 whose cache position t * 399 is at least p.
float FirstAtPosition(float p) {
  float t = std::fmin(float(double(p) / 399.0), 1.0f);
  while (t > 0.0f && NextDown(t) * 399.0f >= p) t = NextDown(t);
  while (t < 1.0f && t * 399.0f < p) t = NextUp(t);
  return t;
}

// FirstAtPosition of every cache index, worked out once at start-up (no
// guard to test on each read): where each cache interval's reads begin.
const std::array<float, kLastCacheIndex + 1> kIntervalStarts = [] {
  std::array<float, kLastCacheIndex + 1> a{};
  for (int32_t i = 0; i <= kLastCacheIndex; ++i) a[size_t(i)] = FirstAtPosition(float(i));
  return a;
}();

float IntervalStart(int32_t j) { return kIntervalStarts[size_t(j)]; }

// The least t of [from, to] (bit patterns of non-negative floats, in order)
// at which the arc length reaches s, or `to` when none does below it; the
// arc length must not fall over the range. Galloping out from a guess, then
// halving: a handful of reads where the guess is close.
uint32_t FirstReaching(const float* cache, float s, uint32_t from, uint32_t to, uint32_t guess) {
  auto reaches = [&](uint32_t bits) { return bits >= to || CachedArcLength(cache, std::bit_cast<float>(bits)) >= s; };
  uint32_t lo, hi;  // reaches(hi), and lo == from or !reaches(lo)
  guess = std::min(std::max(guess, from), to);
  if (reaches(guess)) {
    hi = guess;
    uint32_t step = 1;
    for (;;) {
      if (hi - from <= step) {
        lo = from;
        if (reaches(from)) return from;
        break;
      }
      if (!reaches(hi - step)) {
        lo = hi - step;
        break;
      }
      hi -= step;
      step *= 2;
    }
  } else {
    lo = guess;
    uint32_t step = 1;
    for (;;) {
      if (to - lo <= step) {
        hi = to;
        break;
      }
      if (reaches(lo + step)) {
        hi = lo + step;
        break;
      }
      lo += step;
      step *= 2;
    }
  }
  while (hi - lo > 1) {
    const uint32_t mid = lo + (hi - lo) / 2;
    if (reaches(mid)) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  return hi;
}

// The bisection of TunableProfileInverse asks, at each of its points t,
// whether s is beyond the arc length there. The arc lengths of a built cache
// never fall (each is the one before plus a square root, all divided by the
// total), and a read between two of them lies between them (at most one unit
// in the last place above the upper one). So the answer is "beyond" for the
// points before the cache interval that holds s, "not beyond" after it, and
// within it the arc length is the interval's linear read, which never falls:
// the answers change once, at a point tau, and each answer is t < tau. Sets
// tau and answers true when s lies within one interval in this way; false
// sends the caller to the plain bisection (s not a number, a cache that
// holds one or an infinity, s in the last unit below an interval's end).
bool ArcLengthThreshold(const float* cache, float s, int32_t* interval, float* tau) {
  if (!(s >= 0.0f && s <= 1.0f) || !(cache[0] >= 0.0f && cache[0] <= cache[kLastCacheIndex]) ||
      !(cache[kLastCacheIndex] <= FLT_MAX)) {
    return false;
  }
  // The cache is not empty here, so its values are at least 0.
  auto upper = [&](int32_t i) { return NextUp(cache[i + 1 > kLastCacheIndex ? kLastCacheIndex : i + 1]); };
  // The first interval whose reads can reach s: near the one of the last
  // call (the points of a pixel, and of a row, lie close together), else by
  // halving. The arc lengths never fall, so a test on each side shows
  // whether an interval is the one.
  int32_t j = *interval < 0 || *interval > kLastCacheIndex + 1 ? 0 : *interval;
  for (int32_t step = 0; step < 4 && j <= kLastCacheIndex && !(s <= upper(j)); ++step) ++j;
  for (int32_t step = 0; step < 4 && j > 0 && s <= upper(j - 1); ++step) --j;
  if (!((j == 0 || !(s <= upper(j - 1))) && (j > kLastCacheIndex || s <= upper(j)))) {
    int32_t lo = 0, hi = kLastCacheIndex + 1;
    while (lo < hi) {
      const int32_t mid = (lo + hi) / 2;
      if (s <= upper(mid)) {
        hi = mid;
      } else {
        lo = mid + 1;
      }
    }
    j = lo;
  }
  *interval = j;
  if (j > kLastCacheIndex) {
    *tau = 2.0f;  // beyond every arc length
    return true;
  }
  const int32_t next = j + 1 > kLastCacheIndex ? kLastCacheIndex : j + 1;
  // The intervals after j must lie wholly at or above s.
  if (j < kLastCacheIndex && !(s <= cache[next])) return false;
  const float start = IntervalStart(j);
  const float end = j < kLastCacheIndex ? IntervalStart(j + 1) : NextUp(1.0f);
  const double rise = double(cache[next]) - double(cache[j]);
  const double at = rise > 0 ? (double(j) + (double(s) - double(cache[j])) / rise) / 399.0 : double(start);
  // at is finite here; the comparisons clamp it as fmax and fmin would.
  const float guess = float(at > 0.0 ? (at < 1.0 ? at : 1.0) : 0.0);
  *tau = std::bit_cast<float>(FirstReaching(cache, s, std::bit_cast<uint32_t>(start), std::bit_cast<uint32_t>(end),
                                            std::bit_cast<uint32_t>(guess)));
  return true;
}

}  // namespace

namespace {

// The twenty halvings of TunableProfileInverse for four arguments s side by
// side, each answer read off the lane's threshold tau of ArcLengthThreshold:
// the bits of the plain bisection (see TunableProfileInverse). Each lane's
// operations are the scalar ones, so a lane gives the same bits alone or
// beside others.
__m128 HalvingsFromThresholds(__m128 s, __m128 tau) {
  // After step n the ends and the point are carried times 2^n (and tau with
  // them): the next point, (lo + hi) / 2, is then the plain sum of the two
  // scaled ends, and from one point to the next there is one comparison and
  // one choice. The scaling is exact: every value lies between s / 2^20 (or
  // 0) and 2^21, far from overflow and from the numbers too small to be
  // normal.
  __m128 lower = _mm_setzero_ps(), upper = _mm_set1_ps(1.0f), point = s, threshold = tau;
#pragma GCC unroll 20
  for (int32_t step = 0; step < 20; ++step) {
    const __m128 below = _mm_cmplt_ps(point, threshold);
    const __m128 ifBelow = _mm_add_ps(point, upper);
    const __m128 ifNot = _mm_add_ps(lower, point);
    const __m128 twice = _mm_add_ps(point, point);
    lower = SelectPs(below, twice, _mm_add_ps(lower, lower));
    upper = SelectPs(below, _mm_add_ps(upper, upper), twice);
    point = SelectPs(below, ifBelow, ifNot);
    threshold = _mm_add_ps(threshold, threshold);
  }
  return _mm_mul_ps(point, _mm_set1_ps(0x1p-20f));
}

// TunableProfileInverse up to its halvings: the clamped argument, and true
// with the threshold where the halvings may read their answers off it;
// false after the plain bisection, whose answer is then in *t.
bool ProfileInverseThreshold(float* s, float* cache, float k, int32_t mode, int32_t* interval, float* tau, float* t) {
  if (*s < 0.0f) *s = 0.0f;
  if (*s > 1.0f) *s = 1.0f;
  const float arg = *s;
  // The first read builds the cache when it is empty.
  if (cache[0] == kCacheNotBuilt) TunableProfileArcLength(arg, cache, k, mode);
  // Below 2^-100 the halvings could reach numbers too small to be scaled
  // exactly.
  if (ArcLengthThreshold(cache, arg, interval, tau) && !(arg > 0.0f && arg < 0x1p-100f)) return true;
  float lo = 0.0f, hi = 1.0f, point = arg;
  for (int32_t step = 0; step < 20; ++step) {
    if (arg > TunableProfileArcLength(point, cache, k, mode)) {
      lo = point;
    } else {
      hi = point;
    }
    point = (lo + hi) / 2.0f;
  }
  *t = point;
  return false;
}

}  // namespace

float TunableProfileInverse(float s, float* cache, float k, int32_t mode, int32_t* interval) {
  int32_t ownInterval = 0;
  if (interval == nullptr) interval = &ownInterval;
  float tau, t;
  if (!ProfileInverseThreshold(&s, cache, k, mode, interval, &tau, &t)) return t;
  return _mm_cvtss_f32(HalvingsFromThresholds(_mm_set1_ps(s), _mm_set1_ps(tau)));
}

void TunableProfileInverseRun(const float* s, int32_t count, float* cache, float k, int32_t mode, int32_t* interval,
                              float* t) {
  // The thresholds in order (the interval of one call starts the next
  // one's search), then the halvings four at a time.
  constexpr int32_t kBatch = 64;
  for (int32_t start = 0; start < count; start += kBatch) {
    const int32_t size = count - start < kBatch ? count - start : kBatch;
    alignas(16) float args[kBatch + 3], taus[kBatch + 3], answers[kBatch + 3];
    int32_t index[kBatch];
    int32_t halved = 0;
    for (int32_t i = start; i < start + size; ++i) {
      float arg = s[i];
      if (ProfileInverseThreshold(&arg, cache, k, mode, interval, &taus[halved], &t[i])) {
        args[halved] = arg;
        index[halved++] = i;
      }
    }
    // Lanes past the last point halve zeros.
    for (int32_t m = halved; m % 4 != 0; ++m) args[m] = taus[m] = 0.0f;
    for (int32_t m = 0; m < halved; m += 4) {
      _mm_store_ps(answers + m, HalvingsFromThresholds(_mm_load_ps(args + m), _mm_load_ps(taus + m)));
    }
    for (int32_t m = 0; m < halved; ++m) t[index[m]] = answers[m];
  }
}

namespace {

// z - floor(z).
float Fraction(float z) { return z - std::floor(z); }

}  // namespace

void WrapTilePosition(float count, const PolyMesh* mesh, float x, float y, float* outX, float* outY,
                      const NetFaceList* list) {
  // Skew to the coordinates of the triangular lattice.
  float a = y * 1.1547005384f;
  *outX = x + a / 2.0f;
  *outY = a;
  // An empty extent (no net built, or a list without triangles) has no tile
  // to wrap into; the skewed point is kept rather than divided by zero.
  const float y0 = mesh->layoutMinY;
  const float y1 = mesh->layoutMaxY;
  if (y1 > y0) *outY = y0 + (y1 - y0) * Fraction(count * (*outY - y0) / (y1 - y0));
  const float x0 = list->minX;
  const float x1 = list->maxX;
  if (x1 > x0) *outX = x0 + (x1 - x0) * Fraction(count * (*outX - x0) / (x1 - x0));
}

void HalveAngleFromForward(Vec3f* v) {
  v->x = v->x / 2.0f;
  v->y = v->y / 2.0f;
  v->z = v->z / 2.0f + 0.5f;
  // Straight behind the view the half-way vector vanishes; half of that
  // angle is a quarter turn in any direction, not the view centre that
  // normalising a zero vector would give.
  if (v->x == 0.0f && v->y == 0.0f && v->z <= 0.0f) {
    *v = Vec3f{0.0f, -1.0f, 0.0f};
    return;
  }
  NormalizeVec3f(v);
}

void UnfishWarp(float x, float y, float* outX, float* outY, uint8_t* outside) {
  *outX = x;
  *outY = y;
  if (std::fabs(3.0f * y) > 1.5707964f) {
    *outside = 1;
    *outX = -1.0f;
    *outY = -1.0f;
    return;
  }
  float s = std::sin(3.0f * y);
  double a = static_cast<double>(2.0f * x) * 2.1;
  double b = static_cast<double>(2.0f * x) * 1.55;
  float fa = x == 0.0f ? 1.0f : static_cast<float>(std::atan(a) / a);
  float fb = x == 0.0f ? 1.0f : static_cast<float>(std::atan(b) / b);
  *outY = (s / 3.0f) * fa;
  *outX = x * fb;
}

void EquirectPlaneToDirection(float x, float y, float out[3], uint8_t* outside) {
  if (!(x >= -0.5f && x <= 0.5f && y >= -0.5f && y <= 0.5f)) {
    *outside = 1;
    return;
  }
  *outside = 0;
  out[1] = std::sin(-kPiF * y);
  float c = std::sqrt(1.0f - out[1] * out[1]);
  out[0] = -std::sin(2.0f * kPiF * x) * c;
  out[2] = std::cos(2.0f * kPiF * x) * c;
}
