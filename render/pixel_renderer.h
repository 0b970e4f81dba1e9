// The pixel renderer: turns the four mapped corners of one output pixel into
// one RGBA colour. Inside one region it samples the source pyramid over the
// pixel's footprint; where the pixel straddles a region boundary it maps
// sub-samples afresh and averages them.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "image/image_record.h"
#include "projection/output_pixel.h"

struct BandRecord;
struct RenderBand;
struct ColumnRecord;
struct ImageRecord;
struct MappingContext;
struct PixelMapping;

// Corner indexes of a CornerSet: A right of this row, B left of this row,
// C right of the row above, D left of the row above.
constexpr int32_t CornerA = 0;
constexpr int32_t CornerB = 1;
constexpr int32_t CornerC = 2;
constexpr int32_t CornerD = 3;

// Quality modes of the row renderer and corner modes of RenderPixelArea.
constexpr int32_t QualityGood = 1;
constexpr int32_t QualityBetter = 2;
constexpr int32_t QualityBest = 3;
constexpr int32_t CornerModeFresh = 0;    // map sub-samples afresh
constexpr int32_t CornerModeQuality = 1;  // stored corners, quality sampler
constexpr int32_t CornerModeFast = 2;     // stored corners, fast sampler

struct CornerSet {
  int32_t splitFlags;     // bit 0 a horizontal split, bit 1 a vertical one
  int32_t subImageFlags;  // the same for sub-image differences only
  int32_t passCount;      // context passes made for the pixel
  // Where the region of D ends along the top edge, of B along the bottom
  // edge, of D along the left edge, of C along the right edge (0..1).
  float edgeTop;
  float edgeBottom;
  float edgeLeft;
  float edgeRight;
  int32_t status[4];  // A, B, C, D
  int32_t subImage[4];
  int32_t work;
  int32_t cornerMode;
};

void RenderPixelFromCorners(float pixel[4], float sharpness, ImageRecord* target, ColumnRecord* columns, int32_t c,
                            int32_t r, int32_t parity, MappingContext* contexts, int32_t qualityMode,
                            int32_t contextCount, CornerSet* corners, RenderBand* band);
// The stored corners of row r are read from the context's column records.
void RenderPixelWithCentre(int32_t c, int32_t r, float sharpness, float pixel[4], MappingContext* contexts,
                           ImageRecord* target, int32_t contextCount, CornerSet* corners, RenderBand* band);
void RenderPixelArea(int32_t c, int32_t r, float sharpness, float pixel[4], MappingContext* contexts,
                     ImageRecord* target, int32_t cornerMode, int32_t contextCount, CornerSet* corners,
                     RenderBand* band);
// A row of pixels without strokes over them, one context whose column
// records hold the row's corners, quality mode good, better or best.
struct PlainPixelRow {
  int32_t row;
  int32_t firstColumn;
  int32_t lastColumn;
  float sharpness;
  int32_t qualityMode;
  ImageRecord* target;
  MappingContext* context;
  RenderBand* band;
  const float* backdrop;  // the colour the pixels are flattened onto; null: not flattened
};
// RenderPixelFromCorners for each pixel of the row, with what is fixed for
// the row read once: pixel c to out + 4 c, or to the column record's pixel
// words when out is null.
void RenderPlainPixelRow(const PlainPixelRow& row, float* out);
// Maps (x, y) and the neighbours it needs; six source coordinates out for
// the points at (+1/2, -1/2), (-1/2, +1/2) and (+1/2, +1/2), -1.0 when none
// can be had.
void MapPixelNeighbours(float x, float y, int32_t zoom, int32_t panX, int32_t panY, ImageRecord* target,
                        MappingContext* context, const ImageRecord* source, PixelMapping* mapping, float six[6],
                        BandRecord* band);

// Wrap operations by the source image's fetch edge mode; -1 (a missing
// neighbour) averages as the other value. Inline: every pixel takes four.
inline bool WrapsU(int32_t edgeMode) { return edgeMode == FetchWrapX || edgeMode == FetchWrapXY; }
inline bool WrapsV(int32_t edgeMode) { return edgeMode == FetchWrapXY; }

inline float WrapAverageU(float a, float b, int32_t edgeMode) {
  if (a == -1.0f) return b;
  if (b == -1.0f) return a;
  if (!WrapsU(edgeMode)) return (a + b) / 2;
  const float lo = a < b ? a : b;
  const float hi = a < b ? b : a;
  if (hi - lo <= 0.5f) return (lo + hi) / 2;
  const float m = (lo + 1 + hi) / 2;
  return m - std::floor(m);
}

inline float WrapAverageV(float a, float b, int32_t edgeMode) {
  if (a == -1.0f) return b;
  if (b == -1.0f) return a;
  if (!WrapsV(edgeMode)) return (a + b) / 2;
  const float lo = a < b ? a : b;
  const float hi = a < b ? b : a;
  if (hi - lo <= 0.5f) return (lo + hi) / 2;
  return (lo + 1 + hi) / 2;
}

inline float WrapDeltaU(float d, int32_t edgeMode) {
  if (!WrapsU(edgeMode)) return d;
  if (d > 0.5f) return d - 1;
  if (d < -0.5f) return d + 1;
  return d;
}

inline float WrapDeltaV(float d, int32_t edgeMode) {
  if (!WrapsV(edgeMode)) return d;
  if (d > 0.5f) return d - 1;
  if (d < -0.5f) return d + 1;
  return d;
}

// StoredCornerAverage in the common case, the three averages of each axis
// side by side: true when no argument is -1 (a missing point) and, on an
// axis that wraps, no two averaged values lie more than half a turn apart.
// WrapAverageU and WrapAverageV then take the plain middle,
// (first + second) / 2 (lo + hi is the same sum), so the bits agree; false,
// with nothing formed, otherwise (also where a value is NaN).
inline bool PlainCornerAverage(const PixelMapping& a, const PixelMapping& b, const PixelMapping& cc,
                               const PixelMapping& d, int32_t edgeMode, float* u, float* v) {
#if defined(__SSE2__)
  const float inf = __builtin_inff();
  const float limitU = WrapsU(edgeMode) ? 0.5f : inf;
  const float limitV = WrapsV(edgeMode) ? 0.5f : inf;
  const __m128 limit = _mm_setr_ps(limitU, limitV, limitU, limitV);
  const __m128 missing = _mm_set1_ps(-1.0f);
  const __m128 size = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
  const __m128 two = _mm_set1_ps(2.0f);
  // Whether the averages of the lane pairs (p, q) are their plain middles.
  auto plain = [&](__m128 p, __m128 q) {
    const __m128 present = _mm_and_ps(_mm_cmpneq_ps(p, missing), _mm_cmpneq_ps(q, missing));
    return _mm_and_ps(present, _mm_cmple_ps(_mm_and_ps(_mm_sub_ps(p, q), size), limit));
  };
  // (srcX, srcY) of two records as two pairs of lanes.
  auto pairs = [](const PixelMapping& low, const PixelMapping& high) {
    static_assert(offsetof(PixelMapping, srcY) == offsetof(PixelMapping, srcX) + sizeof(float));
    const __m128 lowPair = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(&low.srcX));
    return _mm_loadh_pi(lowPair, reinterpret_cast<const __m64*>(&high.srcX));
  };
  // The inner averages, lanes (u, v) of (cc, a) and (u, v) of (b, d).
  const __m128 p = pairs(cc, b);
  const __m128 q = pairs(a, d);
  const __m128 inner = _mm_div_ps(_mm_add_ps(p, q), two);
  // The outer average of the two in lanes 0 and 1.
  const __m128 second = _mm_movehl_ps(inner, inner);
  const int32_t innerPlain = _mm_movemask_ps(plain(p, q));
  const int32_t outerPlain = _mm_movemask_ps(plain(inner, second)) & 3;
  if (innerPlain != 15 || outerPlain != 3) return false;
  float outer[4];
  _mm_storeu_ps(outer, _mm_div_ps(_mm_add_ps(inner, second), two));
  *u = outer[0];
  *v = outer[1];
  return true;
#else
  (void)a, (void)b, (void)cc, (void)d, (void)edgeMode, (void)u, (void)v;
  return false;
#endif
}

// The average (u, v) of a pixel's four stored corners (a, b the row's
// corners, cc, d the other row's): the wrapped average of the averages of
// (cc, a) and (b, d).
inline void StoredCornerAverage(const PixelMapping& a, const PixelMapping& b, const PixelMapping& cc,
                                const PixelMapping& d, int32_t edgeMode, float* u, float* v) {
  if (PlainCornerAverage(a, b, cc, d, edgeMode, u, v)) return;
  *u = WrapAverageU(WrapAverageU(cc.srcX, a.srcX, edgeMode), WrapAverageU(b.srcX, d.srcX, edgeMode), edgeMode);
  *v = WrapAverageV(WrapAverageV(cc.srcY, a.srcY, edgeMode), WrapAverageV(b.srcY, d.srcY, edgeMode), edgeMode);
}

// The context's level hint, with a pending logarithm taken.
float SettledLevelHint(MappingContext* context);

// The image a mapping samples: the context's source, or the cube face the
// input mapping chose among the six records at faceImages (null: none).
const ImageRecord* MappingSourceImage(const PixelMapping* mapping, const MappingContext* context,
                                      const ImageRecord* faceImages);
