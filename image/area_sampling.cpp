#include "image/area_sampling.h"

#include <array>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

#include "geometry/fast_math.h"
#include "geometry/float_lanes.h"
#include "image/float_convert.h"
#include "image/kernel_sampling.h"
#include "image/pixel_access.h"

// The run form of the planner is built twice where the processor can be
// asked: once for CPUs with AVX2 (the same lane operations, in the
// three-operand encoding), once for any other. Its helpers are inlined into
// both. The choice is the kernel sampler's own test of the processor, made
// when the program starts, not by the loader, whose early resolvers run
// before a sanitizer's runtime is ready.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32)
#define AREA_RUN_AVX2 1
#else
#define AREA_RUN_AVX2 0
#endif

namespace {

constexpr double kLog2E = 1.442695040888963;

using KernelFn = void (*)(const ImageRecord*, int32_t, float, float, float out[4]);

void Zero4(float* r, float* g, float* b, float* a) { *r = *g = *b = *a = 0.0f; }

// The larger of x and a bound; NaN gives the bound (as fmax does, inline).
inline float AtLeast(float x, float bound) { return x > bound ? x : bound; }

// The level a trilinear member starts from: never past lastLevel - 1, so the
// blend partner exists; a one-level record samples level 0 alone.
int32_t TrilinearBase(const ImageRecord* image, int32_t level) {
  if (level < 0) return 0;
  const int32_t top = image->lastLevel - 1;
  if (level > top) level = top;
  return level < 0 ? 0 : level;
}

// Position of normalised (u, v) in a level's pixel coordinates.
void LevelPosition(const ImageRecord* image, int32_t level, float u, float v, float* x, float* y) {
  *x = float(double(float(image->levelWidth[level]) * u) - 0.5);
  *y = float(double(float(image->levelHeight[level]) * v) - 0.5);
}

template <KernelFn Kernel>
[[gnu::always_inline]] inline void Trilinear(const ImageRecord* image, int32_t level, float frac, float u, float v,
                                             float* r, float* g, float* b, float* a) {
  if (!image) return Zero4(r, g, b, a);
  const int32_t base = TrilinearBase(image, level);
  float x, y;
  LevelPosition(image, base, u, v, &x, &y);
  float s0[4];
  Kernel(image, base, x, y, s0);
  if (frac == 0.0f || base + 1 > image->lastLevel) {
    *r = s0[0], *g = s0[1], *b = s0[2], *a = s0[3];
    return;
  }
  LevelPosition(image, base + 1, u, v, &x, &y);
  float s1[4];
  Kernel(image, base + 1, x, y, s1);
  *r = s0[0] + (s1[0] - s0[0]) * frac;
  *g = s0[1] + (s1[1] - s0[1]) * frac;
  *b = s0[2] + (s1[2] - s0[2]) * frac;
  *a = s0[3] + (s1[3] - s0[3]) * frac;
}

// Trilinear for the area sampler's taps: the four channels in one array,
// blended side by side (each channel's operations as Trilinear's).
template <KernelFn Kernel>
[[gnu::always_inline]] inline void TrilinearInto(const ImageRecord* image, int32_t level, float frac, float u,
                                                 float v, float out[4]) {
  const int32_t base = TrilinearBase(image, level);
  float x, y;
  LevelPosition(image, base, u, v, &x, &y);
  Kernel(image, base, x, y, out);
  if (frac == 0.0f || base + 1 > image->lastLevel) return;
  LevelPosition(image, base + 1, u, v, &x, &y);
  float s1[4];
  Kernel(image, base + 1, x, y, s1);
#if defined(__SSE2__)
  const __m128 s0 = _mm_loadu_ps(out);
  _mm_storeu_ps(out, _mm_add_ps(s0, _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(s1), s0), _mm_set1_ps(frac))));
#else
  for (int32_t k = 0; k < 4; ++k) out[k] = out[k] + (s1[k] - out[k]) * frac;
#endif
}

void KernelGray8AsRgba(const ImageRecord* image, int32_t level, float x, float y, float out[4]) {
  out[0] = out[1] = out[2] = SampleKernelGray8(image, level, x, y);
  out[3] = 255.0f;
}

// Where the edge modes move (u, v) (inside the unit square they leave it
// alone); without branches, for many taps in a row.
[[gnu::always_inline]] inline bool OutsideUnitSquare(float u, float v) {
  return (u < 0.0f) | (u > 1.0f) | (v < 0.0f) | (v >= 1.0f);
}

// OutsideUnitSquare(u0, v0) | OutsideUnitSquare(u1, v1), the two points side
// by side: v >= 1 is v above the float just below 1, and a NaN compares
// false in every lane as in the plain test.
[[gnu::always_inline]] inline bool EitherOutsideUnitSquare(float u0, float v0, float u1, float v1) {
#if defined(__SSE2__)
  const __m128 p = _mm_setr_ps(u0, v0, u1, v1);
  const float belowOne = 0.99999994f;  // 1 - 2^-24
  const __m128 top = _mm_setr_ps(1.0f, belowOne, 1.0f, belowOne);
  return _mm_movemask_ps(_mm_or_ps(_mm_cmplt_ps(p, _mm_setzero_ps()), _mm_cmpgt_ps(p, top))) != 0;
#else
  return OutsideUnitSquare(u0, v0) | OutsideUnitSquare(u1, v1);
#endif
}

// Clamps a level of detail to the record's levels; NaN gives 0.
float ClampLevel(float level, const ImageRecord* image) {
  if (!(level > 0.0f)) return 0.0f;
  const float last = float(image->lastLevel);
  return level > last ? last : level;
}

void DifferenceVectors(float uA, float vA, float uB, float vB, float uRef, float vRef, float* du1, float* dv1,
                       float* du2, float* dv2, int32_t* mask) {
  *mask = (uA == kMissingNeighbour ? 1 : 0) + (uB == kMissingNeighbour ? 2 : 0);
  *du1 = uRef - uA;
  *dv1 = vRef - vA;
  *du2 = uRef - uB;
  *dv2 = vRef - vB;
  if (*mask == 1) {
    *du1 = *du2;
    *dv1 = *dv2;
  } else if (*mask == 2) {
    *du2 = *du1;
    *dv2 = *dv1;
  }
}

SampleFootprint MakeFootprint(const ImageRecord* image, float du1, float dv1, float du2, float dv2) {
  SampleFootprint f;
  f.scale = 1.0f;
  f.pixelWidth = float(image->levelWidth[0]);
  f.pixelHeight = float(image->levelHeight[0]);
  f.edgeMode = image->sampleEdgeMode;
  f.du1 = du1;
  f.dv1 = dv1;
  f.du2 = du2;
  f.dv2 = dv2;
  return f;
}

}  // namespace

// --- trilinear samplers ---------------------------------------------------------------

float SampleTrilinearGray8(const ImageRecord* image, int32_t level, float frac, float u, float v) {
  float r, g, b, a;
  Trilinear<KernelGray8AsRgba>(image, level, frac, u, v, &r, &g, &b, &a);
  return r;
}

void SampleTrilinearRgba8(const ImageRecord* image, int32_t level, float frac, float u, float v, float* r, float* g,
                          float* b, float* a) {
  Trilinear<SampleKernelRgba8Into>(image, level, frac, u, v, r, g, b, a);
}

void SampleTrilinearRgba16(const ImageRecord* image, int32_t level, float frac, float u, float v, float* r, float* g,
                           float* b, float* a) {
  Trilinear<SampleKernelRgba16Into>(image, level, frac, u, v, r, g, b, a);
}

void SampleTrilinearFloat(const ImageRecord* image, int32_t level, float frac, float u, float v, float* r, float* g,
                          float* b, float* a) {
  Trilinear<SampleKernelFloatInto>(image, level, frac, u, v, r, g, b, a);
}

namespace {

// The bodies of SampleTrilinear, SampleTrilinearScaled and SampleTrilinearEdge,
// inlined into the tap loop of the area sampler.
[[gnu::always_inline]] inline void TrilinearByMode(const ImageRecord* image, int32_t level, float frac, float u,
                                                   float v, float* r, float* g, float* b, float* a) {
  if (!image) return Zero4(r, g, b, a);
  switch (image->pixelMode) {
    case PixelRgba8:
      Trilinear<SampleKernelRgba8Into>(image, level, frac, u, v, r, g, b, a);
      break;
    case PixelRgba16:
      Trilinear<SampleKernelRgba16Into>(image, level, frac, u, v, r, g, b, a);
      break;
    case PixelRgbaFloat:
      Trilinear<SampleKernelFloatInto>(image, level, frac, u, v, r, g, b, a);
      break;
    case PixelGray8:
      *r = *g = *b = SampleTrilinearGray8(image, level, frac, u, v);
      *a = 255.0f;
      break;
    default:
      Zero4(r, g, b, a);
      break;
  }
}

[[gnu::always_inline]] inline void TrilinearByModeInto(const ImageRecord* image, int32_t level, float frac, float u,
                                                       float v, float rgba[4]) {
  if (!image) return Zero4(&rgba[0], &rgba[1], &rgba[2], &rgba[3]);
  switch (image->pixelMode) {
    case PixelRgba8:
      TrilinearInto<SampleKernelRgba8Into>(image, level, frac, u, v, rgba);
      break;
    case PixelRgba16:
      TrilinearInto<SampleKernelRgba16Into>(image, level, frac, u, v, rgba);
      break;
    case PixelRgbaFloat:
      TrilinearInto<SampleKernelFloatInto>(image, level, frac, u, v, rgba);
      break;
    default:
      TrilinearByMode(image, level, frac, u, v, &rgba[0], &rgba[1], &rgba[2], &rgba[3]);
      break;
  }
}

[[gnu::always_inline]] inline void TrilinearScaled(const ImageRecord* image, int32_t level, float frac, float u,
                                                   float v, float rgba[4]) {
  TrilinearByModeInto(image, level, frac, u, v, rgba);
  if (!image) return;
#if defined(__SSE2__)
  _mm_storeu_ps(rgba, _mm_mul_ps(_mm_loadu_ps(rgba), _mm_set1_ps(image->invMaxValue)));
#else
  for (int32_t k = 0; k < 4; ++k) rgba[k] *= image->invMaxValue;
#endif
}

[[gnu::always_inline]] inline void TrilinearEdge(const ImageRecord* image, int32_t level, float frac, float u,
                                                 float v, float rgba[4]) {
  float scratch = float(level) + frac;
  const bool outside = OutsideUnitSquare(u, v);
  if (!image || (outside && WrapSampleCoords(&u, &v, &scratch, image->sampleEdgeMode, image))) {
    rgba[0] = rgba[1] = rgba[2] = rgba[3] = 0.0f;
    return;
  }
  TrilinearScaled(image, level, frac, u, v, rgba);
}

}  // namespace

void SampleTrilinear(const ImageRecord* image, int32_t level, float frac, float u, float v, float* r, float* g,
                     float* b, float* a) {
  TrilinearByMode(image, level, frac, u, v, r, g, b, a);
}

void SampleTrilinearScaled(const ImageRecord* image, int32_t level, float frac, float u, float v, float rgba[4]) {
  TrilinearScaled(image, level, frac, u, v, rgba);
}

void SampleTrilinearEdge(const ImageRecord* image, int32_t level, float frac, float u, float v, float rgba[4]) {
  TrilinearEdge(image, level, frac, u, v, rgba);
}

// --- level of detail --------------------------------------------------------------------

float LevelFromMinor(float minor) { return float(std::log(double(minor)) * kLog2E); }

float FastLog2(float s) {
  const uint32_t bits = FloatBits(s);
  const double e = double((bits >> 23) & 255u);
  const double f = double(bits & 0x7fffffu) * double(1.1920929e-7f);
  return float(e - 126.9 + f - 0.4 * (f - 0.5) * (f - 0.5));
}

float ChooseLevelFromFootprint(const SampleFootprint* footprint, const ImageRecord* image) {
  const float m1 = std::fmax(footprint->du1, footprint->dv1);
  const float m2 = std::fmax(footprint->du2, footprint->dv2);
  const float s = (m2 - m1) * 0.5f + m1;
  if (!(s > 1.0f)) return 0.0f;  // NaN too
  const float level = FastLog2(s);
  const float last = image ? float(image->lastLevel) : 0.0f;
  return level > last ? last : level;
}

// --- area samplers --------------------------------------------------------------------

void SampleAreaNearest(float du1, float dv1, float du2, float dv2, float uSample, float vSample, int32_t mask,
                       const ImageRecord* image, float rgba[4], float /*sharpness*/, LevelHint* hint) {
  rgba[0] = rgba[1] = rgba[2] = rgba[3] = 0.0f;
  if (!image) return;
  float u = uSample, v = vSample, scratch = 0.0f;
  if (WrapSampleCoords(&u, &v, &scratch, image->sampleEdgeMode, image)) return;
  float level;
  if (mask == 3) {
    level = hint ? HintLevel(hint) : 0.0f;
    if (hint && hint->unknown) hint->readWhileUnknown = true;
  } else {
    SampleFootprint f = MakeFootprint(image, du1, dv1, du2, dv2);
    AdjustFootprint(&f);
    f.du1 = std::fabs(f.du1);
    f.dv1 = std::fabs(f.dv1);
    f.du2 = std::fabs(f.du2);
    f.dv2 = std::fabs(f.dv2);
    level = ChooseLevelFromFootprint(&f, image);
  }
  const int32_t L = int32_t(ClampLevel(level, image));
  const int32_t x = TruncToInt32(float(image->levelWidth[L]) * u);
  const int32_t y = TruncToInt32(float(image->levelHeight[L]) * v);
  GetPixelFloatRgba(x, y, image, L, rgba);
}

namespace {

// The ellipse of a footprint: the conic a u^2 + b u v + c v^2 = 1 and its
// half axes (shrunk by the sharpening, before the minor one's floor).
struct FootprintEllipse {
  float a, b, c;
  float major, minor;
  bool crossesEdge;
};

// The ellipses of a run of pixels, field by field: the measures of four
// pixels side by side are stored as they come out, and read back one pixel
// at a time.
struct RunEllipses {
  static constexpr int32_t kSize = kMostPlannedPixels + 3;
  alignas(16) float a[kSize], b[kSize], c[kSize], major[kSize], minor[kSize];
  int32_t crosses[(kSize + 3) / 4];  // bit i % 4 of crosses[i / 4]: ellipse i's crossesEdge
  FootprintEllipse At(int32_t i) const {
    return {a[i], b[i], c[i], major[i], minor[i], (crosses[i >> 2] >> (i & 3) & 1) != 0};
  }
  // (In order from a multiple of four on.)
  void Set(int32_t i, const FootprintEllipse& e) {
    a[i] = e.a, b[i] = e.b, c[i] = e.c, major[i] = e.major, minor[i] = e.minor;
    if ((i & 3) == 0) crosses[i >> 2] = 0;
    crosses[i >> 2] |= int32_t(e.crossesEdge) << (i & 3);
  }
};

// The footprint of the two difference vectors, corrected by the record's
// edge mode and brought to level-0 pixels.
[[gnu::always_inline]] inline SampleFootprint AdjustedFootprint(const ImageRecord* image, float du1, float dv1,
                                                               float du2, float dv2) {
  SampleFootprint f = MakeFootprint(image, du1, dv1, du2, dv2);
  AdjustFootprint(&f);
  return f;
}

[[gnu::always_inline]] inline FootprintEllipse MeasureFootprint(const SampleFootprint& f, float sharpness) {
  FootprintEllipse e;
  e.crossesEdge = f.crossesEdge != 0;
  const float A = AtLeast(f.du1 * f.du1 + f.du2 * f.du2, 1.0f);
  const float C = AtLeast(f.dv1 * f.dv1 + f.dv2 * f.dv2, 1.0f);
  const float B = -2.0f * (f.du1 * f.dv1 + f.du2 * f.dv2);
  const float det = AtLeast(A * C - B * B / 4.0f, 1e-6f);
  e.a = C / det;
  e.b = B / det;
  e.c = A / det;
  const float root = FastSqrtf((e.a - e.c) * (e.a - e.c) + e.b * e.b);
  const float k = 1.0f - sharpness * 0.5f;
  e.major = FastSqrtf(2.0f / AtLeast(e.a + e.c - root, 1e-6f)) * k;
  e.minor = FastSqrtf(2.0f / AtLeast(e.a + e.c + root, 1e-6f)) * k;
  return e;
}

#if defined(__SSE2__)
// FastSqrtf of four values, each through the same steps.
[[gnu::always_inline]] inline __m128 FastSqrtf4(__m128 x) {
  const __m128 h = _mm_mul_ps(_mm_set1_ps(0.5f), x);
  __m128 y = _mm_castsi128_ps(_mm_sub_epi32(_mm_set1_epi32(0x5F375A86), _mm_srai_epi32(_mm_castps_si128(x), 1)));
  const __m128 threeHalves = _mm_set1_ps(1.5f);
  y = _mm_mul_ps(y, _mm_sub_ps(threeHalves, _mm_mul_ps(_mm_mul_ps(h, y), y)));
  y = _mm_mul_ps(y, _mm_sub_ps(threeHalves, _mm_mul_ps(_mm_mul_ps(h, y), y)));
  __m128 root = _mm_mul_ps(y, x);
  // Below the smallest normal float: the library root of a positive value, else 0.
  const __m128 tiny = _mm_cmplt_ps(x, _mm_set1_ps(FLT_MIN));
  if (_mm_movemask_ps(tiny) != 0) {
    const __m128 library = _mm_and_ps(_mm_cmpgt_ps(x, _mm_setzero_ps()), _mm_sqrt_ps(x));
    root = SelectPs(tiny, library, root);
  }
  return root;
}

// MeasureFootprint of four adjusted footprints side by side, into ellipses
// first to first + 3; bit i of `crosses` is footprint i's crossesEdge.
[[gnu::always_inline]] inline void MeasureFootprints4(__m128 du1, __m128 dv1, __m128 du2, __m128 dv2, int32_t crosses,
                                                      float sharpness, RunEllipses* e, int32_t first) {
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 least = _mm_set1_ps(1e-6f);
  // _mm_max_ps(x, bound) is AtLeast(x, bound): x when x > bound, else bound.
  const __m128 A = _mm_max_ps(_mm_add_ps(_mm_mul_ps(du1, du1), _mm_mul_ps(du2, du2)), one);
  const __m128 C = _mm_max_ps(_mm_add_ps(_mm_mul_ps(dv1, dv1), _mm_mul_ps(dv2, dv2)), one);
  const __m128 B = _mm_mul_ps(_mm_set1_ps(-2.0f), _mm_add_ps(_mm_mul_ps(du1, dv1), _mm_mul_ps(du2, dv2)));
  // B * B / 4: the quarter is exact either way.
  const __m128 det = _mm_max_ps(_mm_sub_ps(_mm_mul_ps(A, C), _mm_mul_ps(_mm_mul_ps(B, B), _mm_set1_ps(0.25f))), least);
  const __m128 a = _mm_div_ps(C, det);
  const __m128 b = _mm_div_ps(B, det);
  const __m128 c = _mm_div_ps(A, det);
  const __m128 aMinusC = _mm_sub_ps(a, c);
  const __m128 root = FastSqrtf4(_mm_add_ps(_mm_mul_ps(aMinusC, aMinusC), _mm_mul_ps(b, b)));
  const __m128 k = _mm_set1_ps(1.0f - sharpness * 0.5f);
  const __m128 sum = _mm_add_ps(a, c);
  const __m128 two = _mm_set1_ps(2.0f);
  const __m128 major = _mm_mul_ps(FastSqrtf4(_mm_div_ps(two, _mm_max_ps(_mm_sub_ps(sum, root), least))), k);
  const __m128 minor = _mm_mul_ps(FastSqrtf4(_mm_div_ps(two, _mm_max_ps(_mm_add_ps(sum, root), least))), k);
  _mm_storeu_ps(e->a + first, a);
  _mm_storeu_ps(e->b + first, b);
  _mm_storeu_ps(e->c + first, c);
  _mm_storeu_ps(e->major + first, major);
  _mm_storeu_ps(e->minor + first, minor);
  e->crosses[first >> 2] = crosses;
}

// WrapDifference and Exceeds of sample_edge.cpp, lane by lane. The wrap's
// double steps give the float sums' bits: a sum of two floats worked out in
// double and rounded to float is the sum rounded once.
[[gnu::always_inline]] inline __m128 WrapDifferences(__m128 c) {
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 r = SelectPs(_mm_cmpgt_ps(c, _mm_set1_ps(0.5f)), _mm_sub_ps(c, one), c);
  return SelectPs(_mm_cmplt_ps(c, _mm_set1_ps(-0.5f)), _mm_add_ps(c, one), r);
}
[[gnu::always_inline]] inline __m128 Exceed(__m128 c) {
  return _mm_cmpgt_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), c), _mm_set1_ps(0.5f));
}

// The ellipses of up to four pixels' footprints (n of them; the other lanes
// measure zero vectors) side by side: DifferenceVectors, AdjustedFootprint
// and MeasureFootprint of each, every lane through the same operations;
// masks[j] as DifferenceVectors leaves it; the ellipses go to e from `first` on.
[[gnu::always_inline]] inline void MeasurePixelFootprints4(const ImageRecord* image, const float (*points)[8],
                                                           int32_t n, float sharpness, int32_t masks[4],
                                                           RunEllipses* e, int32_t first) {
  __m128 rows[4], refs[4];
  for (int32_t j = 0; j < 4; ++j) {
    rows[j] = j < n ? _mm_loadu_ps(points[j]) : _mm_setzero_ps();
    refs[j] = j < n ? _mm_loadu_ps(points[j] + 4) : _mm_setzero_ps();
  }
  _MM_TRANSPOSE4_PS(rows[0], rows[1], rows[2], rows[3]);  // uA, vA, uB, vB
  _MM_TRANSPOSE4_PS(refs[0], refs[1], refs[2], refs[3]);  // uRef, vRef, (the sample's place)
  const __m128 missing = _mm_set1_ps(kMissingNeighbour);
  const __m128 missingA = _mm_cmpeq_ps(rows[0], missing);
  const __m128 missingB = _mm_cmpeq_ps(rows[2], missing);
  const int32_t bitsA = _mm_movemask_ps(missingA), bitsB = _mm_movemask_ps(missingB);
  for (int32_t j = 0; j < 4; ++j) masks[j] = (bitsA >> j & 1) + 2 * (bitsB >> j & 1);
  const __m128 du1 = _mm_sub_ps(refs[0], rows[0]);
  const __m128 dv1 = _mm_sub_ps(refs[1], rows[1]);
  const __m128 du2 = _mm_sub_ps(refs[0], rows[2]);
  const __m128 dv2 = _mm_sub_ps(refs[1], rows[3]);
  // One neighbour missing: the other's vector twice.
  const __m128 onlyB = _mm_andnot_ps(missingB, missingA);
  const __m128 onlyA = _mm_andnot_ps(missingA, missingB);
  __m128 u1 = SelectPs(onlyB, du2, du1), v1 = SelectPs(onlyB, dv2, dv1);
  __m128 u2 = SelectPs(onlyA, du1, du2), v2 = SelectPs(onlyA, dv1, dv2);
  __m128 crosses = _mm_setzero_ps();
  switch (image->sampleEdgeMode) {
    case EdgeSkip:
    case EdgeFade:
    case EdgeClamp:
      crosses = _mm_or_ps(_mm_or_ps(Exceed(u1), Exceed(v1)), _mm_or_ps(Exceed(u2), Exceed(v2)));
      break;
    case EdgeWrapU:
    case EdgePoleFlip:
      u1 = WrapDifferences(u1);
      u2 = WrapDifferences(u2);
      crosses = _mm_or_ps(Exceed(v1), Exceed(v2));
      break;
    case EdgeWrapBoth:
      u1 = WrapDifferences(u1);
      v1 = WrapDifferences(v1);
      u2 = WrapDifferences(u2);
      v2 = WrapDifferences(v2);
      break;
    default:
      break;
  }
  // In level-0 pixels, times the footprint's scale of 1 as AdjustFootprint does.
  const __m128 width = _mm_set1_ps(float(image->levelWidth[0]));
  const __m128 height = _mm_set1_ps(float(image->levelHeight[0]));
  const __m128 scale = _mm_set1_ps(1.0f);
  u1 = _mm_mul_ps(_mm_mul_ps(width, u1), scale);
  u2 = _mm_mul_ps(_mm_mul_ps(width, u2), scale);
  v1 = _mm_mul_ps(_mm_mul_ps(height, v1), scale);
  v2 = _mm_mul_ps(_mm_mul_ps(height, v2), scale);
  MeasureFootprints4(u1, v1, u2, v2, _mm_movemask_ps(crosses), sharpness, e, first);
}
#endif

// The major axis of a plan with taps before its angle is known: the tangent
// of twice the angle, whether the angle turns a quarter, and the factors of
// the step along it.
struct MajorAxis {
  float tangent;
  bool turn;
  float spread, major, inverseN;
};

// 1 / n for the tap counts 1..20, worked out once (the same division: one
// less for the divider per pixel).
constexpr auto kInverseTaps = [] {
  std::array<float, 21> inverse{};
  for (int32_t n = 1; n <= 20; ++n) inverse[size_t(n)] = 1.0f / float(n);
  return inverse;
}();

// The plan of a pixel from its measured footprint (or, with `ellipse` null,
// from the hint: a pixel without neighbours), all but the steps of its taps:
// true when it has taps, whose axis then goes to *axis for StepAlongAxis.
[[gnu::always_inline]] inline bool ShapePlan(const FootprintEllipse* ellipse, float uSample, float vSample,
                                             const ImageRecord* image, LevelHint* hint, AreaSamplePlan* plan,
                                             MajorAxis* axis) {
  plan->u = uSample;
  plan->v = vSample;
  float level;
  float major = 1.0f, minor = 1.0f;
  bool crossesEdge = false;
  float a = 0.0f, b = 0.0f, c = 0.0f;
  if (ellipse == nullptr) {
    // No footprint: the remembered level, moved as EdgeFade asks.
    level = hint ? HintLevel(hint) : 0.0f;
    if (hint && hint->unknown) hint->readWhileUnknown = true;
    float u = uSample, v = vSample, scratch = 0.0f;
    if (WrapSampleCoords(&u, &v, &scratch, image->sampleEdgeMode, image)) return false;
    level += scratch;
  } else {
    crossesEdge = ellipse->crossesEdge;
    a = ellipse->a;
    b = ellipse->b;
    c = ellipse->c;
    major = ellipse->major;
    minor = ellipse->minor;
    if (!(minor >= 0.5f)) minor = 0.5f;
    if (minor <= 1.0f) {
      // The logarithm is 0 or below, and every such level samples level 0:
      // the hint keeps the axis until someone reads its level.
      level = 0.0f;
      if (hint) {
        hint->pending = true;
        hint->minor = minor;
        hint->unknown = false;
      }
    } else {
      level = LevelFromMinor(minor);
      if (hint) {
        SetHintLevel(hint, level);
        hint->unknown = false;
      }
    }
  }
  level = ClampLevel(level, image);
  plan->level = int32_t(level);
  plan->frac = level - float(plan->level);
  plan->major = major;
  plan->minor = minor;
  const float ratio = major / minor;
  plan->kind = AreaSingleEdge;
  if (!(ratio >= 1.25f)) return false;  // NaN takes the single sample too
  if (crossesEdge) {
    plan->kind = AreaSingleNoEdge;
    return false;
  }
  if (major <= 1.0f && minor <= 1.0f) {
    plan->level = 0;
    plan->frac = 0.0f;
    return false;
  }
  // Taps along the major axis, equally weighted.
  const float rounded = std::floor(ratio + 0.5f);
  int32_t n = rounded > 20.0f ? 20 : (rounded < 1.0f ? 1 : int32_t(rounded));
  float spread = 1.0f;
  if (ratio > 1.25f && ratio < 1.5f) {
    n = 2;
    spread = (ratio - 1.25f) * 4.0f;  // the two taps start together and part until 1.5
  }
  plan->kind = AreaTaps;
  plan->taps = n;
  // Half the angle whose tangent is b / (a - c) is an axis of the ellipse:
  // the major one when a < c, the minor one when a > c and also when a = c
  // (then it lies at 45 degrees), so those turn a quarter.
  *axis = MajorAxis{b / (a - c), a >= c, spread, major, kInverseTaps[n]};
  return true;
}

[[gnu::always_inline]] inline float AxisAngle(const MajorAxis& axis) {
  float theta = 0.5f * std::atan(axis.tangent);
  if (axis.turn) theta += 1.5707964f;
  return theta;
}

// The steps of a shaped plan's taps along its axis at angle theta, and its
// first tap (the plan's u and v still hold the pixel's place).
[[gnu::always_inline]] inline void StepAlongAxis(const MajorAxis& axis, float theta, const ImageRecord* image,
                                                 AreaSamplePlan* plan) {
  plan->stepU = std::cos(theta) * axis.spread * axis.major * axis.inverseN * image->levelInvWidth[0];
  plan->stepV = std::sin(theta) * axis.spread * axis.major * axis.inverseN * image->levelInvHeight[0];
  plan->u = plan->u - float(plan->taps - 1) * plan->stepU * 0.5f;
  plan->v = plan->v - float(plan->taps - 1) * plan->stepV * 0.5f;
}

void FinishPlan(const FootprintEllipse* ellipse, float uSample, float vSample, const ImageRecord* image,
                LevelHint* hint, AreaSamplePlan* plan) {
  MajorAxis axis;
  if (ShapePlan(ellipse, uSample, vSample, image, hint, plan, &axis)) {
    StepAlongAxis(axis, AxisAngle(axis), image, plan);
  }
}

}  // namespace

void PlanAreaAnisotropic(float du1, float dv1, float du2, float dv2, float uSample, float vSample, int32_t mask,
                         const ImageRecord* image, float sharpness, LevelHint* hint, AreaSamplePlan* plan) {
  *plan = AreaSamplePlan{};
  if (!image) return;
  if (mask == 3) return FinishPlan(nullptr, uSample, vSample, image, hint, plan);
  const FootprintEllipse e = MeasureFootprint(AdjustedFootprint(image, du1, dv1, du2, dv2), sharpness);
  FinishPlan(&e, uSample, vSample, image, hint, plan);
}

namespace {

// The RGBA modes whose trilinear samples SampleKernelPair takes.
bool PairMode(int32_t mode) { return mode == PixelRgba8 || mode == PixelRgba16 || mode == PixelRgbaFloat; }

// The levels TrilinearScaled samples for (level, frac), prepared once for
// all taps of a pixel.
void PreparePair(const ImageRecord* image, int32_t level, float frac, KernelLevelPair* pair) {
  const int32_t base = TrilinearBase(image, level);
  pair->mode = image->pixelMode;
  pair->blend = !(frac == 0.0f || base + 1 > image->lastLevel);
  pair->frac = frac;
  pair->scale = image->invMaxValue;
  PrepareKernelLevel(image, base, pair->mode, &pair->levels[0]);
  if (pair->blend) PrepareKernelLevel(image, base + 1, pair->mode, &pair->levels[1]);
}

// TrilinearEdge's edge mode on the position of a tap of a prepared pair:
// false when the tap samples zero.
[[gnu::always_inline]] inline bool PairEdgePosition(const ImageRecord* image, int32_t level, float frac, float* u,
                                                    float* v) {
  if (!OutsideUnitSquare(*u, *v)) return true;
  float scratch = float(level) + frac;
  return !WrapSampleCoords(u, v, &scratch, image->sampleEdgeMode, image);
}

// TrilinearEdge on a prepared pair.
[[gnu::always_inline]] inline void PairEdge(const KernelLevelPair& pair, const ImageRecord* image, int32_t level,
                                            float frac, float u, float v, float rgba[4]) {
  if (!PairEdgePosition(image, level, frac, &u, &v)) {
    rgba[0] = rgba[1] = rgba[2] = rgba[3] = 0.0f;
    return;
  }
  SampleKernelPair(pair, u, v, rgba);
}

// The sum of a plan's taps, in tap order, and its mean. The mean divides by
// the count: times a rounded 1/n, seven taps of 0.375 gave 0.37500003.
struct TapSum {
#if defined(__SSE2__)
  __m128 sum = _mm_setzero_ps();
  void Add(const float one[4]) { sum = _mm_add_ps(sum, _mm_loadu_ps(one)); }
  void AddZero() { sum = _mm_add_ps(sum, _mm_setzero_ps()); }
  void Mean(int32_t taps, float rgba[4]) const { _mm_storeu_ps(rgba, _mm_div_ps(sum, _mm_set1_ps(float(taps)))); }
#else
  float sum[4] = {0, 0, 0, 0};
  void Add(const float one[4]) {
    for (int32_t k = 0; k < 4; ++k) sum[k] += one[k];
  }
  void AddZero() {
    for (int32_t k = 0; k < 4; ++k) sum[k] += 0.0f;
  }
  void Mean(int32_t taps, float rgba[4]) const {
    for (int32_t k = 0; k < 4; ++k) rgba[k] = sum[k] / float(taps);
  }
#endif
};

// The taps of a plan, equally weighted: `taps` samples from (u, v) in steps
// of (stepU, stepV).
template <typename Tap>
[[gnu::always_inline]] inline void SumTaps(int32_t taps, float u, float v, float stepU, float stepV, Tap tap,
                                           float rgba[4]) {
  TapSum sum;
  for (int32_t t = 0; t < taps; ++t) {
    float one[4];
    tap(u, v, one);
    sum.Add(one);
    u += stepU;
    v += stepV;
  }
  sum.Mean(taps, rgba);
}

// The most taps a plan makes.
constexpr int32_t kMostTaps = 20;

// The taps of a plan placed for the kernels, in tap order: each tap's
// position after the edge mode goes to tapU, tapV at *samples (which moves
// on), and slot[t] holds that index, or -1 where the edge mode drops tap t.
[[gnu::always_inline]] inline void PlaceTaps(const ImageRecord* image, int32_t level, float frac, int32_t taps,
                                             float u, float v, float stepU, float stepV, float* tapU, float* tapV,
                                             int32_t* slot, int32_t* samples) {
  for (int32_t t = 0; t < taps; ++t) {
    float eu = u, ev = v;
    if (PairEdgePosition(image, level, frac, &eu, &ev)) {
      tapU[*samples] = eu;
      tapV[*samples] = ev;
      slot[t] = (*samples)++;
    } else {
      slot[t] = -1;
    }
    u += stepU;
    v += stepV;
  }
}

// The taps of a plan placed as PlaceTaps places them when the edge mode
// leaves every tap alone, which is so when the first and the last tap lie
// inside the unit square: the taps in between lie between those two on each
// axis (adding a step of one sign and rounding never turns back), and a NaN
// that the steps bring in reads as inside as in OutsideUnitSquare. True
// then, with the taps at *samples on (which moves on); false (nothing kept)
// otherwise.
[[gnu::always_inline]] inline bool PlaceTapRun(int32_t taps, float u, float v, float stepU, float stepV, float* tapU,
                                               float* tapV, int32_t* samples) {
  const float firstU = u, firstV = v;
  float* toU = tapU + *samples;
  float* toV = tapV + *samples;
  for (int32_t t = 0; t < taps; ++t) {
    toU[t] = u;
    toV[t] = v;
    u += stepU;
    v += stepV;
  }
  if (EitherOutsideUnitSquare(firstU, firstV, toU[taps - 1], toV[taps - 1])) return false;
  *samples += taps;
  return true;
}

// The mean of a plan's taps whose kernel samples follow one another from
// `first` on: SumPlacedTaps where no tap is dropped.
[[gnu::always_inline]] inline void SumTapRun(int32_t taps, const float (*first)[4], float rgba[4]) {
  TapSum sum;
  for (int32_t t = 0; t < taps; ++t) sum.Add(first[t]);
  sum.Mean(taps, rgba);
}

// The mean of placed taps, summed in tap order; a dropped tap adds zero and
// still counts.
[[gnu::always_inline]] inline void SumPlacedTaps(int32_t taps, const int32_t* slot, const float (*kernels)[4],
                                                 float rgba[4]) {
  TapSum sum;
  for (int32_t t = 0; t < taps; ++t) {
    if (slot[t] < 0) {
      sum.AddZero();
    } else {
      sum.Add(kernels[slot[t]]);
    }
  }
  sum.Mean(taps, rgba);
}

// SumTaps of PairEdge for at most kMostTaps taps, the kernels run together.
[[gnu::always_inline]] inline void SumPairTaps(const KernelLevelPair& pair, const ImageRecord* image, int32_t level,
                                               float frac, int32_t taps, float u, float v, float stepU, float stepV,
                                               float rgba[4]) {
  float tapU[kMostTaps], tapV[kMostTaps];
  int32_t slot[kMostTaps];
  int32_t kept = 0;
  PlaceTaps(image, level, frac, taps, u, v, stepU, stepV, tapU, tapV, slot, &kept);
  float samples[kMostTaps][4];
  SampleKernelTaps(pair, kept, tapU, tapV, true, samples);
  SumPlacedTaps(taps, slot, samples, rgba);
}

// The taps of a plan (its fields passed one by one, so that the plan of the
// caller stays in registers): for the RGBA modes the levels' look-ups are
// made once for all of them. Out of line, so the single sample's road stays
// short.
[[gnu::noinline]] void SampleAreaTaps(const ImageRecord* image, int32_t level, float frac, int32_t taps, float u,
                                      float v, float stepU, float stepV, float rgba[4]) {
  if (PairMode(image->pixelMode)) {
    KernelLevelPair pair;
    PreparePair(image, level, frac, &pair);
    if (taps <= kMostTaps) return SumPairTaps(pair, image, level, frac, taps, u, v, stepU, stepV, rgba);
    SumTaps(
        taps, u, v, stepU, stepV,
        [&](float tu, float tv, float tap[4]) { PairEdge(pair, image, level, frac, tu, tv, tap); }, rgba);
    return;
  }
  SumTaps(
      taps, u, v, stepU, stepV,
      [&](float tu, float tv, float tap[4]) { TrilinearEdge(image, level, frac, tu, tv, tap); }, rgba);
}

}  // namespace

void SampleAreaPlanned(const AreaSamplePlan& plan, const ImageRecord* image, float rgba[4]) {
  rgba[0] = rgba[1] = rgba[2] = rgba[3] = 0.0f;
  switch (plan.kind) {
    case AreaSingleEdge:
      TrilinearEdge(image, plan.level, plan.frac, plan.u, plan.v, rgba);
      break;
    case AreaSingleNoEdge:
      TrilinearScaled(image, plan.level, plan.frac, plan.u, plan.v, rgba);
      break;
    case AreaTaps:
      SampleAreaTaps(image, plan.level, plan.frac, plan.taps, plan.u, plan.v, plan.stepU, plan.stepV, rgba);
      break;
    default:
      break;
  }
}

void SampleAreaAnisotropic(float du1, float dv1, float du2, float dv2, float uSample, float vSample, int32_t mask,
                           const ImageRecord* image, float rgba[4], float sharpness, LevelHint* hint) {
  AreaSamplePlan plan;
  PlanAreaAnisotropic(du1, dv1, du2, dv2, uSample, vSample, mask, image, sharpness, hint, &plan);
  SampleAreaPlanned(plan, image, rgba);
}

void PlanAreaQuality(float uA, float vA, float uB, float vB, float uRef, float vRef, float uSample, float vSample,
                     const ImageRecord* image, float sharpness, LevelHint* hint, AreaSamplePlan* plan) {
  float du1, dv1, du2, dv2;
  int32_t mask;
  DifferenceVectors(uA, vA, uB, vB, uRef, vRef, &du1, &dv1, &du2, &dv2, &mask);
  PlanAreaAnisotropic(du1, dv1, du2, dv2, uSample, vSample, mask, image, sharpness, hint, plan);
}

namespace {

// PlanAreaQualities of at most kMostPlannedPixels pixels.
[[gnu::always_inline]] inline void PlanAreaRun(const ImageRecord* image, int32_t count, const float (*points)[8],
                                               float sharpness, LevelHint* hint, AreaSamplePlan* plans) {
  // Every ellipse first, four at a time: the groups do not wait on each
  // other, nor on the plans.
  int32_t masks[kMostPlannedPixels + 3];
  RunEllipses ellipses;
  for (int32_t first = 0; first < count && image != nullptr; first += 4) {
    const int32_t n = count - first < 4 ? count - first : 4;
#if defined(__SSE2__)
    MeasurePixelFootprints4(image, points + first, n, sharpness, masks + first, &ellipses, first);
#else
    for (int32_t j = first; j < first + n; ++j) {
      const float* p = points[j];
      float du1, dv1, du2, dv2;
      DifferenceVectors(p[0], p[1], p[2], p[3], p[4], p[5], &du1, &dv1, &du2, &dv2, &masks[j]);
      ellipses.Set(j, MeasureFootprint(AdjustedFootprint(image, du1, dv1, du2, dv2), sharpness));
    }
#endif
  }
  // The rest in pixel order: it moves the hint. The angles of the plans
  // with taps come after, each library call beside the next (they do not
  // wait on each other), then their steps.
  int32_t withTaps[kMostPlannedPixels];
  MajorAxis axes[kMostPlannedPixels];
  int32_t shaped = 0;
  for (int32_t i = 0; i < count; ++i) {
    AreaSamplePlan* plan = &plans[i];
    *plan = AreaSamplePlan{};
    if (!image) continue;
    const FootprintEllipse ellipse = ellipses.At(i);
    if (ShapePlan(masks[i] == 3 ? nullptr : &ellipse, points[i][6], points[i][7], image, hint, plan,
                  &axes[shaped])) {
      withTaps[shaped++] = i;
    }
  }
  float angles[kMostPlannedPixels];
  for (int32_t j = 0; j < shaped; ++j) angles[j] = AxisAngle(axes[j]);
  for (int32_t j = 0; j < shaped; ++j) StepAlongAxis(axes[j], angles[j], image, &plans[withTaps[j]]);
}

void PlanAreaRunAnyCpu(const ImageRecord* image, int32_t count, const float (*points)[8], float sharpness,
                       LevelHint* hint, AreaSamplePlan* plans) {
  PlanAreaRun(image, count, points, sharpness, hint, plans);
}

#if AREA_RUN_AVX2
[[gnu::target("avx2")]] void PlanAreaRunAvx2(const ImageRecord* image, int32_t count, const float (*points)[8],
                                             float sharpness, LevelHint* hint, AreaSamplePlan* plans) {
  PlanAreaRun(image, count, points, sharpness, hint, plans);
}

#endif

}  // namespace

void PlanAreaQualities(const ImageRecord* image, int32_t count, const float (*points)[8], float sharpness,
                       LevelHint* hint, AreaSamplePlan* plans) {
  if (count > kMostPlannedPixels) {
    PlanAreaQualities(image, kMostPlannedPixels, points, sharpness, hint, plans);
    PlanAreaQualities(image, count - kMostPlannedPixels, points + kMostPlannedPixels, sharpness, hint,
                      plans + kMostPlannedPixels);
    return;
  }
#if AREA_RUN_AVX2
  if (WideKernelTapsAvailable()) {
    PlanAreaRunAvx2(image, count, points, sharpness, hint, plans);
    return;
  }
#endif
  PlanAreaRunAnyCpu(image, count, points, sharpness, hint, plans);
}

namespace {

static_assert(kMostPlannedTaps >= kMostPlannedPixels * kMostTaps);

// Where a plan's taps (one for a single sample) stand: with `run`, their
// kernel samples follow one another from sample `first` on; otherwise the
// batch's slots from `first` on each hold the index of a tap's kernel
// sample, or -1 where the edge mode drops the tap.
struct PlanTaps {
  bool batched;
  bool run;
  int32_t first;
};

}  // namespace

void SampleAreaPlans(const ImageRecord* image, int32_t count, const AreaSamplePlan* plans, float (*rgba)[4]) {
  if (count > kMostPlannedPixels) {
    SampleAreaPlans(image, kMostPlannedPixels, plans, rgba);
    SampleAreaPlans(image, count - kMostPlannedPixels, plans + kMostPlannedPixels, rgba + kMostPlannedPixels);
    return;
  }
  // The plans of the first sampled plan's level and blend go to the kernels
  // together; any other plan is sampled on its own.
  const AreaSamplePlan* lead = nullptr;
  if (image != nullptr && PairMode(image->pixelMode)) {
    for (int32_t i = 0; i < count && lead == nullptr; ++i) {
      if (plans[i].kind != AreaSkip) lead = &plans[i];
    }
  }
  if (lead == nullptr) {
    for (int32_t i = 0; i < count; ++i) SampleAreaPlanned(plans[i], image, rgba[i]);
    return;
  }
  const int32_t level = lead->level;
  const float frac = lead->frac;
  KernelLevelPair pair;
  PreparePair(image, level, frac, &pair);
  // Every tap's place after the edge mode, in plan and tap order.
  float tapU[kMostPlannedTaps], tapV[kMostPlannedTaps];
  int32_t slot[kMostPlannedTaps];
  PlanTaps where[kMostPlannedPixels];
  int32_t taps = 0, samples = 0;
  for (int32_t i = 0; i < count; ++i) {
    const AreaSamplePlan& plan = plans[i];
    where[i].batched = plan.kind != AreaSkip && plan.level == level && plan.frac == frac;
    where[i].run = true;
    where[i].first = samples;
    if (!where[i].batched) continue;
    if (plan.kind == AreaSingleNoEdge) {
      tapU[samples] = plan.u;
      tapV[samples] = plan.v;
      ++samples;
      continue;
    }
    const int32_t n = plan.kind == AreaTaps ? plan.taps : 1;
    if (PlaceTapRun(n, plan.u, plan.v, plan.stepU, plan.stepV, tapU, tapV, &samples)) continue;
    where[i].run = false;
    where[i].first = taps;
    PlaceTaps(image, level, frac, n, plan.u, plan.v, plan.stepU, plan.stepV, tapU, tapV, slot + taps, &samples);
    taps += n;
  }
  float kernels[kMostPlannedTaps][4];
  SampleKernelTaps(pair, samples, tapU, tapV, true, kernels);
  for (int32_t i = 0; i < count; ++i) {
    const AreaSamplePlan& plan = plans[i];
    float* out = rgba[i];
    if (!where[i].batched) {
      SampleAreaPlanned(plan, image, out);
      continue;
    }
    if (where[i].run) {
      if (plan.kind == AreaTaps) {
        SumTapRun(plan.taps, kernels + where[i].first, out);
      } else {
        for (int32_t k = 0; k < 4; ++k) out[k] = kernels[where[i].first][k];
      }
      continue;
    }
    const int32_t* s = slot + where[i].first;
    if (plan.kind == AreaTaps) {
      SumPlacedTaps(plan.taps, s, kernels, out);
    } else {
      for (int32_t k = 0; k < 4; ++k) out[k] = s[0] < 0 ? 0.0f : kernels[s[0]][k];
    }
  }
}

void SampleAreaFast(float uA, float vA, float uB, float vB, float uRef, float vRef, float uSample, float vSample,
                    const ImageRecord* image, float rgba[4], float sharpness, LevelHint* hint) {
  float du1, dv1, du2, dv2;
  int32_t mask;
  DifferenceVectors(uA, vA, uB, vB, uRef, vRef, &du1, &dv1, &du2, &dv2, &mask);
  SampleAreaNearest(du1, dv1, du2, dv2, uSample, vSample, mask, image, rgba, sharpness, hint);
}

void SampleAreaQuality(float uA, float vA, float uB, float vB, float uRef, float vRef, float uSample, float vSample,
                       const ImageRecord* image, float rgba[4], float sharpness, LevelHint* hint) {
  float du1, dv1, du2, dv2;
  int32_t mask;
  DifferenceVectors(uA, vA, uB, vB, uRef, vRef, &du1, &dv1, &du2, &dv2, &mask);
  SampleAreaAnisotropic(du1, dv1, du2, dv2, uSample, vSample, mask, image, rgba, sharpness, hint);
}
