#include "render/pixel_renderer.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "image/area_sampling.h"
#include "image/image_record.h"
#include "projection/input_projections.h"
#include "projection/mapping_context.h"
#include "projection/output_pixel.h"
#include "render/band_record.h"
#include "render/render_band.h"
#include "render/column_record.h"
#include "render/globe_shading.h"
#include "render/overlay_strokes.h"

namespace {

constexpr float kMissing = -1.0f;
constexpr float kOpaqueEnough = 0.999f;

bool SameRegion(const PixelMapping& a, const PixelMapping& b) {
  return a.status == b.status && a.subImage == b.subImage;
}

// Alpha of a sample kept to 0..1: a float document may carry any value in
// its transparency plane, and the blends divide by sums of alphas.
void ClampSampleAlpha(float colour[4]) {
  float a = colour[3];
  if (!(a > 0.0f)) a = 0.0f;
  if (a > 1.0f) a = 1.0f;
  colour[3] = a;
}

// One sample of the source (or a flat colour) for one context, shaded and
// put under the colour of the contexts before it.
struct SampleInput {
  const PixelMapping* mapping;
  float points[8];  // (-1/2, +1/2), (+1/2, -1/2), (+1/2, +1/2), centre
  bool quality;
};

// The context's memory of the last level of detail, and back.
LevelHint ContextHint(const MappingContext* context) {
  return {context->levelHint, context->levelHintUnknown != 0, false, context->levelHintPending != 0,
          context->levelHintMinor};
}

void StoreContextHint(const LevelHint& hint, MappingContext* context) {
  context->levelHint = hint.level;
  context->levelHintPending = hint.pending ? 1 : 0;
  context->levelHintMinor = hint.minor;
  context->levelHintUnknown = hint.unknown ? 1 : 0;
  if (hint.readWhileUnknown) context->levelHintReadUnknown = 1;
}

// The source over the footprint of the four points, alpha kept to 0..1.
inline void SampleFootprint(const float p[8], bool quality, const ImageRecord* image, float sharpness,
                            LevelHint* hint, float colour[4]) {
  if (quality) {
    SampleAreaQuality(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], image, colour, sharpness, hint);
  } else {
    SampleAreaFast(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], image, colour, sharpness, hint);
  }
  ClampSampleAlpha(colour);
}

// SampleFootprint of the quality sampler for `count` pixels of one source
// (at most kMostPlannedPixels), bit for bit: planned in order (the plans
// move the hint), four side by side, and the kernels of all their taps run
// together. `plans` is room for the plans, kept by the caller from one call
// to the next (every plan is made afresh).
void SampleFootprints(const ImageRecord* image, int32_t count, const float (*points)[8], float sharpness,
                      LevelHint* hint, AreaSamplePlan* plans, float (*colours)[4]) {
  PlanAreaQualities(image, count, points, sharpness, hint, plans);
  SampleAreaPlans(image, count, plans, colours);
  for (int32_t i = 0; i < count; ++i) ClampSampleAlpha(colours[i]);
}

void SampleContext(const SampleInput& in, MappingContext* context, const ImageRecord* image, float sharpness,
                   float colour[4]) {
  if (IsFlatColourPixel(in.mapping, context)) {
    colour[0] = colour[1] = colour[2] = colour[3] = 0.0f;
    FlatPixelColour(in.mapping, context, colour);
  } else {
    LevelHint hint = ContextHint(context);
    SampleFootprint(in.points, in.quality, image, sharpness, &hint, colour);
    StoreContextHint(hint, context);
  }
  ShadeGlobe(colour, context, in.mapping);
}

struct SubSampleGrid {
  int32_t iMin, iMax, jMin, jMax;
};

SubSampleGrid GridForSplit(int32_t splitFlags) {
  switch (splitFlags) {
    case 1:
      return {-20, 20, 0, 0};
    case 2:
      return {0, 0, -20, 20};
    case 3:
      return {-3, 3, -3, 3};
    default:
      return {0, 0, 0, 0};
  }
}

// The cube-face images of the band's run.
const ImageRecord* BandFaceImages(const RenderBand* band) {
  return band != nullptr && band->share != nullptr ? &band->share->images[3] : nullptr;
}

BandRecord* BandJobs(RenderBand* band) { return band != nullptr ? &band->band : nullptr; }

}  // namespace

float SettledLevelHint(MappingContext* context) {
  if (context->levelHintPending) {
    context->levelHint = LevelFromMinor(context->levelHintMinor);
    context->levelHintPending = 0;
  }
  return context->levelHint;
}

const ImageRecord* MappingSourceImage(const PixelMapping* mapping, const MappingContext* context,
                                      const ImageRecord* faceImages) {
  if (mapping->inputFace == -1 || faceImages == nullptr) return context->sourceImage;
  int32_t face = mapping->inputFace;
  if (face < 0) face = 0;
  if (face > 5) face = 5;
  return &faceImages[face];
}

namespace {

// The neighbours' half of MapPixelNeighbours, for the centre `mapping` of
// (x, y). Neighbours 0 and 1 are read from `ahead` where given: the same
// records, mapped beforehand by a road whose mapping of a point depends on
// the point alone.
void MapNeighbourPoints(float x, float y, int32_t zoom, int32_t panX, int32_t panY, ImageRecord* target,
                        MappingContext* context, const ImageRecord* source, const PixelMapping* mapping,
                        float six[6], BandRecord* band, const PixelMapping* ahead = nullptr) {
  const int32_t edgeMode = source != nullptr ? source->fetchEdgeMode : FetchClamp;
  // Neighbours, each mapped only when needed: 0 (+1/2, +1/2), 1 (+1/2, -1/2),
  // 2 (-1/2, +1/2), 3 (-1/2, -1/2).
  static constexpr float kOffsets[4][2] = {{0.5f, 0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}, {-0.5f, -0.5f}};
  PixelMapping neighbours[4];
  int8_t usable[4] = {-1, -1, -1, -1};
  auto isUsable = [&](int32_t k) {
    if (usable[k] < 0) {
      if (ahead != nullptr && k < 2) {
        neighbours[k] = ahead[k];
      } else {
        MapOutputPixel(x + kOffsets[k][0], y + kOffsets[k][1], zoom, panX, panY, target, context, &neighbours[k],
                       band);
      }
      usable[k] = SameRegion(neighbours[k], *mapping) ? 1 : 0;
    }
    return usable[k] == 1;
  };
  const float pu = mapping->srcX;
  const float pv = mapping->srcY;
  auto own = [&](int32_t k, float* out) {
    out[0] = neighbours[k].srcX;
    out[1] = neighbours[k].srcY;
  };
  auto reflected = [&](int32_t k, float* out) {
    out[0] = pu - WrapDeltaU(neighbours[k].srcX - pu, edgeMode);
    out[1] = pv - WrapDeltaV(neighbours[k].srcY - pv, edgeMode);
  };
  if (isUsable(0)) {
    if (isUsable(1)) {
      own(1, six);
      reflected(1, six + 2);
      own(0, six + 4);
      return;
    }
    if (isUsable(2)) {
      reflected(2, six);
      own(2, six + 2);
      own(0, six + 4);
      return;
    }
  }
  if (isUsable(3)) {
    if (isUsable(1)) {
      own(1, six);
      reflected(1, six + 2);
      reflected(3, six + 4);
      return;
    }
    if (isUsable(2)) {
      reflected(2, six);
      own(2, six + 2);
      reflected(3, six + 4);
      return;
    }
  }
  for (int32_t k = 0; k < 6; ++k) six[k] = kMissing;
}

}  // namespace

void MapPixelNeighbours(float x, float y, int32_t zoom, int32_t panX, int32_t panY, ImageRecord* target,
                        MappingContext* context, const ImageRecord* source, PixelMapping* mapping, float six[6],
                        BandRecord* band) {
  MapOutputPixel(x, y, zoom, panX, panY, target, context, mapping, band);
  MapNeighbourPoints(x, y, zoom, panX, panY, target, context, source, mapping, six, band);
}

namespace {

// The four points a pixel samples from its stored corners (a, b the row's
// corners, cc, d the other row's): the corners and their wrapped average, or
// corner a alone where a quality pass meets a sub-image edge.
inline void StoredCornerPoints(const PixelMapping& a, const PixelMapping& b, const PixelMapping& cc,
                               const PixelMapping& d, int32_t edgeMode, bool cornerAOnly, float points[8]) {
  float u, v;
  StoredCornerAverage(a, b, cc, d, edgeMode, &u, &v);
  if (cornerAOnly) {
    for (int32_t q = 0; q < 4; ++q) {
      points[2 * q] = a.srcX;
      points[2 * q + 1] = a.srcY;
    }
  } else {
    const float pts[8] = {b.srcX, b.srcY, cc.srcX, cc.srcY, a.srcX, a.srcY, u, v};
    for (int32_t q = 0; q < 8; ++q) points[q] = pts[q];
  }
}

int32_t EdgeModeOf(const ImageRecord* image) { return image != nullptr ? image->fetchEdgeMode : FetchClamp; }

// Samples a pixel of one context from its four stored corners.
inline void SampleStoredCorners(const ColumnRecord* columns, int32_t c, int32_t p, float sharpness,
                                MappingContext* context, int32_t cornerMode, int32_t subImageFlags,
                                const ImageRecord* faces, float colour[4]) {
  const PixelMapping& a = columns[c + 1].mapping[p];
  const PixelMapping& b = columns[c].mapping[p];
  const PixelMapping& cc = columns[c + 1].mapping[1 - p];
  const PixelMapping& d = columns[c].mapping[1 - p];
  SampleInput in{};
  in.mapping = &a;
  in.quality = cornerMode == CornerModeQuality;
  const ImageRecord* image = MappingSourceImage(&a, context, faces);
  if (!IsFlatColourPixel(&a, context)) {
    StoredCornerPoints(a, b, cc, d, EdgeModeOf(image), in.quality && subImageFlags != 0, in.points);
  }
  SampleContext(in, context, image, sharpness, colour);
}

// The pixel of one sample over nothing: the colour as it is, from sums that
// start from zero (which turns a negative zero positive, as the general loop
// does).
inline void PixelOfOneSample(const float colour[4], float pixel[4]) {
  const float alpha = 0.0f + colour[3];
  if (alpha > 0.0f) {
    pixel[3] = alpha;
    for (int32_t q = 0; q < 3; ++q) pixel[q] = (0.0f + colour[3] * colour[q]) / alpha;
  } else {
    pixel[0] = pixel[1] = pixel[2] = pixel[3] = 0.0f;
  }
}

// PixelOfOneSample and then, with a backdrop, FlattenPixel, written to out:
// the channels side by side in registers, each through the same operations
// as there (the colour is read channel by channel: its writers store single
// channels too).
inline void StorePixelOfOneSample(const float colour[4], const float* backdrop, float out[4]) {
#if defined(__SSE2__)
  const float alpha = 0.0f + colour[3];
  __m128 pixel = _mm_setzero_ps();
  if (alpha > 0.0f) {
    const __m128 channels = _mm_setr_ps(colour[0], colour[1], colour[2], colour[3]);
    const __m128 premultiplied = _mm_add_ps(_mm_setzero_ps(), _mm_mul_ps(_mm_set1_ps(colour[3]), channels));
    pixel = _mm_div_ps(premultiplied, _mm_set1_ps(alpha));
    // Alpha into the last lane: (p0, p1, p2, alpha).
    pixel = _mm_shuffle_ps(pixel, _mm_unpackhi_ps(pixel, _mm_set1_ps(alpha)), _MM_SHUFFLE(1, 0, 1, 0));
  }
  if (backdrop != nullptr) {
    // CompositeOver of the pixel (alpha s) onto the opaque backdrop d.
    constexpr float d = 1.0f;
    const float s = alpha > 0.0f ? alpha : 0.0f;
    __m128 flat = _mm_setr_ps(backdrop[0], backdrop[1], backdrop[2], 1.0f);
    if (s > 0.0f) {
      const float k = s / (d + s - d * s);
      const __m128 blended = _mm_add_ps(flat, _mm_mul_ps(_mm_sub_ps(pixel, flat), _mm_set1_ps(k)));
      const float covered = (1.0f - d) * s + d;
      flat = _mm_shuffle_ps(blended, _mm_unpackhi_ps(blended, _mm_set1_ps(covered)), _MM_SHUFFLE(1, 0, 1, 0));
    }
    pixel = flat;
  }
  _mm_storeu_ps(out, pixel);
#else
  float pixel[4];
  PixelOfOneSample(colour, pixel);
  if (backdrop != nullptr) FlattenPixel(pixel, backdrop);
  for (int32_t q = 0; q < 4; ++q) out[q] = pixel[q];
#endif
}

// RenderPixelArea for the common pixel: one context, read from the stored
// corners (no sub-samples). The same operations in the same order as the
// general loop takes for it, without its bookkeeping.
void RenderPixelFromStoredCorners(int32_t c, int32_t r, float sharpness, float pixel[4], MappingContext* context,
                                  int32_t cornerMode, CornerSet* corners, const ImageRecord* faces) {
  const ColumnRecord* columns = static_cast<const ColumnRecord*>(context->columnRecords);
  if (columns == nullptr) {
    corners->passCount = 0;
    pixel[0] = pixel[1] = pixel[2] = pixel[3] = 0.0f;
    return;
  }
  float colour[4];
  SampleStoredCorners(columns, c, r & 1, sharpness, context, cornerMode, corners->subImageFlags, faces, colour);
  corners->passCount = 1;
  PixelOfOneSample(colour, pixel);
}

// The most sub-samples of a pixel: a 7 x 7 grid, or 41 in a line.
constexpr int32_t kMostSubSamples = 49;

// The place of sub-sample (i, j) of the grid of pixel (c, r): its fractions
// of the grid and its point.
struct SubSamplePlace {
  float fx, fy, x, y;
};

SubSamplePlace PlaceOfSubSample(int32_t c, int32_t r, int32_t i, int32_t j, const SubSampleGrid& grid) {
  const float spanI = float(grid.iMax - grid.iMin);
  const float spanJ = float(grid.jMax - grid.jMin);
  const float fx = spanI > 0 ? float(i) / spanI : 0.0f;
  const float fy = spanJ > 0 ? float(j) / spanJ : 0.0f;
  return SubSamplePlace{fx, fy, float(c) + fx - 0.5f, float(r) + fy - 0.5f};
}

// Whether a sub-sample's neighbours are mapped: a flat colour reads no
// footprint, and its neighbours are mapped only where mapping them could
// leave something behind for later points (the overlays' searches, the nets'
// face lists).
bool SubSampleNeedsNeighbours(const PixelMapping* mapping, const MappingContext* context) {
  return !(IsFlatColourPixel(mapping, context) && PointMappingLeavesNoTrace(context));
}

// Row j of the grid of pixel (c, r) mapped side by side, where the output
// maps in runs: the sub-samples into row[], and neighbours 0 and 1 (half a
// pixel right, and down or up) of those whose neighbours are mapped into
// ahead[] (the neighbours every such sub-sample asks for first).
void MapSubSampleRow(int32_t c, int32_t r, int32_t j, const SubSampleGrid& grid, MappingContext* context,
                     ImageRecord* target, RenderBand* band, PixelMapping* row, PixelMapping (*ahead)[2]) {
  constexpr int32_t kMost = 41;  // the longest row of a grid
  const int32_t count = grid.iMax - grid.iMin + 1;
  float x[kMost], right[kMost];
  int32_t index[kMost];
  for (int32_t i = grid.iMin; i <= grid.iMax; ++i) x[i - grid.iMin] = PlaceOfSubSample(c, r, i, j, grid).x;
  const float y = PlaceOfSubSample(c, r, 0, j, grid).y;
  const int32_t zoom = context->previewScale, panX = context->previewPanX, panY = context->previewPanY;
  MapOutputPixelsAt(x, count, y, zoom, panX, panY, target, context, row, BandJobs(band));
  int32_t m = 0;
  for (int32_t k = 0; k < count; ++k) {
    if (!SubSampleNeedsNeighbours(&row[k], context)) continue;
    right[m] = x[k] + 0.5f;
    index[m++] = k;
  }
  PixelMapping below[kMost], above[kMost];
  MapOutputPixelsAt(right, m, y + 0.5f, zoom, panX, panY, target, context, below, BandJobs(band));
  MapOutputPixelsAt(right, m, y - 0.5f, zoom, panX, panY, target, context, above, BandJobs(band));
  for (int32_t q = 0; q < m; ++q) {
    ahead[index[q]][0] = below[q];
    ahead[index[q]][1] = above[q];
  }
}

// Sub-sample (i, j) of the grid of pixel (c, r), mapped afresh for one
// context (or, with `ahead`, its mapping already in place and its first
// neighbours there): its mapping and the eight points its sample reads; with
// `edges`, where the regions of the stored corners end along the pixel's
// edges.
void MapSubSample(int32_t c, int32_t r, int32_t i, int32_t j, const SubSampleGrid& grid, MappingContext* context,
                  ImageRecord* target, RenderBand* band, CornerSet* edges, PixelMapping* mapping, float points[8],
                  const PixelMapping* ahead = nullptr) {
  const bool mapped = ahead != nullptr;
  const auto [fx, fy, x, y] = PlaceOfSubSample(c, r, i, j, grid);
  float six[6] = {kMissing, kMissing, kMissing, kMissing, kMissing, kMissing};
  if (!mapped) {
    MapOutputPixel(x, y, context->previewScale, context->previewPanX, context->previewPanY, target, context, mapping,
                   BandJobs(band));
  }
  if (SubSampleNeedsNeighbours(mapping, context)) {
    MapNeighbourPoints(x, y, context->previewScale, context->previewPanX, context->previewPanY, target, context,
                       context->sourceImage, mapping, six, BandJobs(band), ahead);
  }
  const float p[8] = {six[2], six[3], six[0], six[1], six[4], six[5], mapping->srcX, mapping->srcY};
  for (int32_t q = 0; q < 8; ++q) points[q] = p[q];
  if (edges == nullptr) return;
  if (j == grid.jMin && mapping->status == edges->status[CornerD]) edges->edgeTop = fx + 0.5f;
  if (j == grid.jMax && mapping->status == edges->status[CornerB]) edges->edgeBottom = fx + 0.5f;
  if (i == grid.iMin && mapping->status == edges->status[CornerD]) edges->edgeLeft = fy + 0.5f;
  if (i == grid.iMax && mapping->status == edges->status[CornerC]) edges->edgeRight = fy + 0.5f;
}

// The pixel of `count` sub-samples from their sums: alpha the mean coverage,
// the colour the alpha-weighted mean.
void PixelFromSums(const float sum[4], int32_t count, float pixel[4]) {
  if (sum[3] > 0.0f) {
    pixel[3] = sum[3] / float(count);
    pixel[0] = sum[0] / sum[3];
    pixel[1] = sum[1] / sum[3];
    pixel[2] = sum[2] / sum[3];
  } else {
    pixel[0] = pixel[1] = pixel[2] = pixel[3] = 0.0f;
  }
}

// The colours of the sub-samples that are not flat: planned in order (the
// plans move the hint) and sampled together, in runs of one source image.
void SampleSubSamples(int32_t n, const bool* flat, const ImageRecord* const* images, const float (*points)[8],
                      float sharpness, MappingContext* context, float (*colours)[4]) {
  LevelHint hint = ContextHint(context);
  int32_t run[kMostPlannedPixels];
  int32_t length = 0;
  AreaSamplePlan plans[kMostPlannedPixels];
  auto sampleRun = [&]() {
    float runPoints[kMostPlannedPixels][8];
    for (int32_t k = 0; k < length; ++k) {
      for (int32_t q = 0; q < 8; ++q) runPoints[k][q] = points[run[k]][q];
    }
    float runColours[kMostPlannedPixels][4];
    SampleFootprints(images[run[0]], length, runPoints, sharpness, &hint, plans, runColours);
    for (int32_t k = 0; k < length; ++k) {
      for (int32_t q = 0; q < 4; ++q) colours[run[k]][q] = runColours[k][q];
    }
    length = 0;
  };
  for (int32_t s = 0; s < n; ++s) {
    if (flat[s]) continue;
    if (length == kMostPlannedPixels || (length > 0 && images[s] != images[run[0]])) sampleRun();
    run[length++] = s;
  }
  if (length > 0) sampleRun();
  StoreContextHint(hint, context);
}

// RenderPixelArea of one context with its sub-samples mapped afresh: every
// sub-sample mapped first, then the samples taken together, then the
// colours summed in the loop's order with the loop's operations.
void RenderFreshPixel(int32_t c, int32_t r, float sharpness, float pixel[4], MappingContext* context,
                      ImageRecord* target, CornerSet* corners, RenderBand* band, const ImageRecord* faces) {
  const SubSampleGrid grid = GridForSplit(corners->splitFlags);
  PixelMapping mappings[kMostSubSamples];
  float points[kMostSubSamples][8];
  const ImageRecord* images[kMostSubSamples];
  bool flat[kMostSubSamples];
  int32_t n = 0;
  // A row of sub-samples is mapped side by side where the output's inverse
  // takes rows of points.
  const bool rows = grid.iMax > grid.iMin && PointRowsMapSideBySide(context);
  PixelMapping ahead[kMostSubSamples][2];
  for (int32_t j = grid.jMin; j <= grid.jMax; ++j) {
    if (rows) MapSubSampleRow(c, r, j, grid, context, target, band, &mappings[n], &ahead[n]);
    for (int32_t i = grid.iMin; i <= grid.iMax; ++i, ++n) {
      MapSubSample(c, r, i, j, grid, context, target, band, corners, &mappings[n], points[n],
                   rows ? ahead[n] : nullptr);
      flat[n] = IsFlatColourPixel(&mappings[n], context);
      if (!flat[n]) context->cornersDiffer = 0;
      images[n] = MappingSourceImage(&mappings[n], context, faces);
    }
  }
  float colours[kMostSubSamples][4];
  SampleSubSamples(n, flat, images, points, sharpness, context, colours);
  float sum[4] = {0, 0, 0, 0};
  for (int32_t k = 0; k < n; ++k) {
    float* colour = colours[k];
    if (flat[k]) {
      colour[0] = colour[1] = colour[2] = colour[3] = 0.0f;
      FlatPixelColour(&mappings[k], context, colour);
    }
    ShadeGlobe(colour, context, &mappings[k]);
    // Over nothing: the colour as it is, summed as the loop sums it.
    sum[0] += colour[3] * colour[0];
    sum[1] += colour[3] * colour[1];
    sum[2] += colour[3] * colour[2];
    sum[3] += colour[3];
  }
  corners->passCount = n;
  PixelFromSums(sum, n, pixel);
}

}  // namespace

void RenderPixelArea(int32_t c, int32_t r, float sharpness, float pixel[4], MappingContext* contexts,
                     ImageRecord* target, int32_t cornerMode, int32_t contextCount, CornerSet* corners,
                     RenderBand* band) {
  const ImageRecord* faces = BandFaceImages(band);
  corners->cornerMode = cornerMode;
  if (cornerMode != CornerModeFresh && contextCount == 1) {
    RenderPixelFromStoredCorners(c, r, sharpness, pixel, contexts, cornerMode, corners, faces);
    return;
  }
  if (cornerMode == CornerModeFresh && contextCount == 1) {
    RenderFreshPixel(c, r, sharpness, pixel, contexts, target, corners, band, faces);
    return;
  }
  const int32_t split = cornerMode == CornerModeFresh ? corners->splitFlags : 0;
  const SubSampleGrid grid = GridForSplit(split);

  // The stored corners of the pixel, for the corner modes that use them.
  const int32_t p = r & 1;
  ColumnRecord* columns = static_cast<ColumnRecord*>(contexts[0].columnRecords);
  float sum[4] = {0, 0, 0, 0};
  int32_t count = 0;
  int32_t passes = 0;
  for (int32_t j = grid.jMin; j <= grid.jMax; ++j) {
    for (int32_t i = grid.iMin; i <= grid.iMax; ++i) {
      float acc[4] = {0, 0, 0, 0};
      for (int32_t k = 0; k < contextCount && acc[3] < kOpaqueEnough; ++k) {
        MappingContext* context = &contexts[k];
        float colour[4];
        if (cornerMode == CornerModeFresh) {
          PixelMapping mapping;
          SampleInput in{};
          MapSubSample(c, r, i, j, grid, context, target, band, k == 0 ? corners : nullptr, &mapping, in.points);
          in.mapping = &mapping;
          in.quality = true;
          if (!IsFlatColourPixel(&mapping, context)) context->cornersDiffer = 0;
          SampleContext(in, context, MappingSourceImage(&mapping, context, faces), sharpness, colour);
        } else {
          if (columns == nullptr) break;
          SampleStoredCorners(columns, c, p, sharpness, context, cornerMode, corners->subImageFlags, faces, colour);
        }
        CompositeOver(acc, colour);
        for (int32_t q = 0; q < 4; ++q) acc[q] = colour[q];
        ++passes;
      }
      sum[0] += acc[3] * acc[0];
      sum[1] += acc[3] * acc[1];
      sum[2] += acc[3] * acc[2];
      sum[3] += acc[3];
      ++count;
    }
  }
  corners->passCount = passes;
  PixelFromSums(sum, count, pixel);
}

namespace {

// A corner mapped into the whole source.
bool MappedWhole(int32_t status, int32_t subImage) {
  return status == kPixelMapped && subImage == kWholeSourceSubImage;
}

// Four agreeing corners that tell the centre's status and sub-image: mapped
// into the whole source, on an output whose mapped area is convex.
bool CornersVouchForCentre(const MappingContext* context, int32_t status, int32_t subImage) {
  return MappedWhole(status, subImage) && CentreStatusFollowsCorners(context);
}

}  // namespace

void RenderPixelWithCentre(int32_t c, int32_t r, float sharpness, float pixel[4], MappingContext* contexts,
                           ImageRecord* target, int32_t contextCount, CornerSet* corners, RenderBand* band) {
  if (corners->splitFlags != 0) {
    RenderPixelArea(c, r, sharpness, pixel, contexts, target, CornerModeFresh, contextCount, corners, band);
    return;
  }
  MappingContext* context = &contexts[0];
  if (CornersVouchForCentre(context, corners->status[CornerA], corners->subImage[CornerA])) {
    RenderPixelArea(c, r, sharpness, pixel, contexts, target, CornerModeQuality, contextCount, corners, band);
    return;
  }
  // Only the centre's status and sub-image are compared.
  PixelMapping centre;
  MapOutputPixelStatus(float(c) - 0.5f, float(r) - 0.5f, context->previewScale, context->previewPanX,
                       context->previewPanY, target, context, &centre, BandJobs(band));
  if (centre.status == corners->status[CornerA] && centre.subImage == corners->subImage[CornerA]) {
    RenderPixelArea(c, r, sharpness, pixel, contexts, target, CornerModeQuality, contextCount, corners, band);
    return;
  }
  corners->splitFlags = 3;
  RenderPixelArea(c, r, sharpness, pixel, contexts, target, CornerModeFresh, contextCount, corners, band);
}

namespace {

// The corner set of pixel c of the row of parity p, before any sampling.
void FillCornerSet(const ColumnRecord* columns, int32_t c, int32_t p, CornerSet* corners) {
  const ColumnRecord& left = columns[c];
  const ColumnRecord& right = columns[c + 1];
  const PixelMapping* m[4] = {&right.mapping[p], &left.mapping[p], &right.mapping[1 - p], &left.mapping[1 - p]};
  const float outside[4] = {right.outside[p], left.outside[p], right.outside[1 - p], left.outside[1 - p]};
  for (int32_t k = 0; k < 4; ++k) {
    corners->status[k] = m[k]->status;
    corners->subImage[k] = m[k]->subImage;
  }
  // Every comparison is made (no short cuts): most pixels have four equal
  // corners, and the flags come out without a branch.
  auto subDiffers = [&](int32_t a, int32_t b) { return int32_t(corners->subImage[a] != corners->subImage[b]); };
  auto differs = [&](int32_t a, int32_t b) {
    return int32_t(corners->status[a] != corners->status[b]) | subDiffers(a, b) | int32_t(outside[a] != outside[b]);
  };
  corners->splitFlags = (differs(CornerA, CornerB) | differs(CornerC, CornerD)) |
                        ((differs(CornerA, CornerC) | differs(CornerB, CornerD)) << 1);
  corners->subImageFlags = (subDiffers(CornerB, CornerA) | subDiffers(CornerD, CornerC)) |
                           ((subDiffers(CornerB, CornerD) | subDiffers(CornerA, CornerC)) << 1);
  corners->passCount = 0;
  corners->edgeTop = corners->edgeBottom = corners->edgeLeft = corners->edgeRight = 0.0f;
  corners->work = 0;
}

void MarkCornersDiffer(MappingContext* contexts, int32_t contextCount, const CornerSet& corners) {
  for (int32_t k = 0; k < contextCount; ++k) contexts[k].cornersDiffer = corners.splitFlags != 0 ? 1 : 0;
}

}  // namespace

void RenderPixelFromCorners(float pixel[4], float sharpness, ImageRecord* target, ColumnRecord* columns, int32_t c,
                            int32_t r, int32_t parity, MappingContext* contexts, int32_t qualityMode,
                            int32_t contextCount, CornerSet* corners, RenderBand* band) {
  FillCornerSet(columns, c, parity & 1, corners);
  MarkCornersDiffer(contexts, contextCount, *corners);
  switch (qualityMode) {
    case QualityBest:
      RenderPixelWithCentre(c, r, sharpness, pixel, contexts, target, contextCount, corners, band);
      break;
    case QualityBetter:
      RenderPixelArea(c, r, sharpness, pixel, contexts, target, CornerModeQuality, contextCount, corners, band);
      break;
    case QualityGood:
      RenderPixelArea(c, r, sharpness, pixel, contexts, target, CornerModeFast, contextCount, corners, band);
      break;
    default:
      break;
  }
}

namespace {

// The status, sub-image and place (inside 0..1 or not) of one corner: the
// corner flags compare these three. The status and sub-image lie side by
// side and are compared as one 64-bit word (equal words, equal pairs); the
// place by its bits, as MapRowCorners writes only 0 and 1 there.
struct CornerKey {
  uint64_t region;
  uint32_t outside;
};
static_assert(offsetof(PixelMapping, subImage) == offsetof(PixelMapping, status) + sizeof(int32_t));

[[gnu::always_inline]] inline CornerKey KeyOf(const ColumnRecord& record, int32_t p) {
  CornerKey key;
  std::memcpy(&key.region, &record.mapping[p].status, sizeof key.region);
  std::memcpy(&key.outside, &record.outside[p], sizeof key.outside);
  return key;
}

// (Without branches: both fields are compared whatever the first gives.)
[[gnu::always_inline]] inline bool SameKey(const CornerKey& a, const CornerKey& b) {
  return ((a.region ^ b.region) | (a.outside ^ b.outside)) == 0;
}

// The corner of a column record in the row of parity p, and whether the
// record's other corner (the other row) has the same key: what a pixel
// compares of each of its two columns. The right column of one pixel is the
// left column of the next.
struct ColumnKey {
  CornerKey key;
  bool same;
};

[[gnu::always_inline]] inline ColumnKey ColumnKeyOf(const ColumnRecord& record, int32_t p) {
  const CornerKey key = KeyOf(record, p);
  return {key, SameKey(key, KeyOf(record, 1 - p))};
}

bool SameSubImages(const ColumnRecord& left, const ColumnRecord& right, int32_t p) {
  const int32_t s = right.mapping[p].subImage;
  return left.mapping[p].subImage == s && left.mapping[1 - p].subImage == s && right.mapping[1 - p].subImage == s;
}

// What a plain row reads once instead of per pixel.
struct PlainRowRoad {
  const ColumnRecord* columns;
  MappingContext* context;
  const ImageRecord* faces;
  FlatColourRule flat;
  bool shade;
  bool sampleQuality;  // the quality sampler, else the fast one
  float sharpness;
};

// The quality sampler's pixels of a plain row, gathered and then planned
// and sampled together: the planning runs four pixels side by side, and
// the kernels of all their taps run together.
struct PlannedPixels {
  const ImageRecord* image = nullptr;
  int32_t count = 0;
  float points[kMostPlannedPixels][8];
  const PixelMapping* corner[kMostPlannedPixels];
  float* out[kMostPlannedPixels];
  AreaSamplePlan plans[kMostPlannedPixels];  // room for SampleFootprints
};

// Plans and samples the gathered pixels; the plans move the hint in pixel
// order, so this runs before any other road reads the hint.
void SamplePlannedPixels(const PlainRowRoad& road, const float* backdrop, LevelHint* hint, PlannedPixels* planned) {
  float colours[kMostPlannedPixels][4];
  SampleFootprints(planned->image, planned->count, planned->points, road.sharpness, hint, planned->plans, colours);
  for (int32_t i = 0; i < planned->count; ++i) {
    float* colour = colours[i];
    if (road.shade) ShadeGlobe(colour, road.context, planned->corner[i]);
    StorePixelOfOneSample(colour, backdrop, planned->out[i]);
  }
  planned->count = 0;
}

// RenderPixelFromStoredCorners for a pixel of a plain row, the level hint
// kept by the caller, flattened onto the backdrop when there is one: a flat
// colour and the fast sampler's sample at once, the quality sampler's
// sample gathered into `planned`.
inline void PlainPixelFromStoredCorners(const PlainRowRoad& road, int32_t c, int32_t p, bool cornerAOnly,
                                        LevelHint* hint, const float* backdrop, float out[4],
                                        PlannedPixels* planned) {
  const PixelMapping& a = road.columns[c + 1].mapping[p];
  if (IsFlatColourStatus(a.status, road.flat)) {
    float colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    FlatPixelColour(&a, road.context, colour);
    if (road.shade) ShadeGlobe(colour, road.context, &a);
    StorePixelOfOneSample(colour, backdrop, out);
    return;
  }
  const ImageRecord* image = MappingSourceImage(&a, road.context, road.faces);
  const PixelMapping& b = road.columns[c].mapping[p];
  const PixelMapping& cc = road.columns[c + 1].mapping[1 - p];
  const PixelMapping& d = road.columns[c].mapping[1 - p];
  if (!road.sampleQuality) {
    float points[8], colour[4];
    StoredCornerPoints(a, b, cc, d, EdgeModeOf(image), cornerAOnly, points);
    SampleFootprint(points, false, image, road.sharpness, hint, colour);
    if (road.shade) ShadeGlobe(colour, road.context, &a);
    StorePixelOfOneSample(colour, backdrop, out);
    return;
  }
  if (planned->count == kMostPlannedPixels || (planned->count > 0 && image != planned->image)) {
    SamplePlannedPixels(road, backdrop, hint, planned);
  }
  const int32_t i = planned->count++;
  StoredCornerPoints(a, b, cc, d, EdgeModeOf(image), cornerAOnly, planned->points[i]);
  planned->image = image;
  planned->corner[i] = &a;
  planned->out[i] = out;
}

// The centres' statuses of a plain row's pixels, mapped side by side a
// block at a time where the context allows any order of points
// (PointStatusesMapInRuns), else one by one when asked.
struct CentreStatuses {
  const PlainPixelRow* row;
  bool runs;
  int32_t first = 0;
  int32_t count = 0;
  int32_t status[kStatusRunPoints] = {};
  int32_t subImage[kStatusRunPoints] = {};
};

// The status and sub-image of the centre of pixel c: MapOutputPixelStatus
// at (c - 1/2, r - 1/2).
void CentreStatusOf(CentreStatuses* centres, int32_t c, int32_t* status, int32_t* subImage) {
  const PlainPixelRow& row = *centres->row;
  MappingContext* context = row.context;
  if (!centres->runs) {
    PixelMapping centre;
    MapOutputPixelStatus(float(c) - 0.5f, float(row.row) - 0.5f, context->previewScale, context->previewPanX,
                         context->previewPanY, row.target, context, &centre, BandJobs(row.band));
    *status = centre.status;
    *subImage = centre.subImage;
    return;
  }
  if (c < centres->first || c >= centres->first + centres->count) {
    const int32_t left = row.lastColumn - c + 1;
    centres->first = c;
    centres->count = left < kStatusRunPoints ? left : kStatusRunPoints;
    float px[kStatusRunPoints];
    for (int32_t i = 0; i < centres->count; ++i) px[i] = float(c + i) - 0.5f;
    MapOutputPixelStatusRun(px, centres->count, float(row.row) - 0.5f, context->previewScale, context->previewPanX,
                            context->previewPanY, row.target, context, centres->status, centres->subImage,
                            BandJobs(row.band));
  }
  *status = centres->status[c - centres->first];
  *subImage = centres->subImage[c - centres->first];
}

}  // namespace

void RenderPlainPixelRow(const PlainPixelRow& row, float* out) {
  MappingContext* context = row.context;
  ColumnRecord* columns = static_cast<ColumnRecord*>(context->columnRecords);
  const int32_t r = row.row;
  const int32_t p = r & 1;
  const bool best = row.qualityMode == QualityBest;
  const PlainRowRoad road{columns,
                          context,
                          BandFaceImages(row.band),
                          FlatColourRuleOf(context),
                          ShadesPixels(context),
                          row.qualityMode != QualityGood,
                          row.sharpness};
  // Four mapped corners tell the centre's status (CornersVouchForCentre).
  const bool centreFollows = best && CentreStatusFollowsCorners(context);
  // The level hint stays here between the pixels read from stored corners;
  // the context has it whenever another road may read it.
  LevelHint hint = ContextHint(context);
  PlannedPixels planned;
  CentreStatuses centres{&row, best && PointStatusesMapInRuns(context)};
  ColumnKey leftKey{};
  if (row.firstColumn <= row.lastColumn) leftKey = ColumnKeyOf(columns[row.firstColumn], p);
  for (int32_t c = row.firstColumn; c <= row.lastColumn; ++c) {
    float* o = out != nullptr ? out + 4 * int64_t(c) : columns[c].pixel;
    const ColumnRecord& left = columns[c];
    const ColumnRecord& right = columns[c + 1];
    const ColumnKey rightKey = ColumnKeyOf(right, p);
    const bool agree = rightKey.same & leftKey.same & SameKey(rightKey.key, leftKey.key);
    leftKey = rightKey;
    const PixelMapping& a = right.mapping[p];
    bool stored = !best;
    if (best && agree && centreFollows && MappedWhole(a.status, a.subImage)) {
      stored = true;
    } else if (best && agree) {
      // Only the centre's status and sub-image are compared.
      int32_t status, subImage;
      CentreStatusOf(&centres, c, &status, &subImage);
      stored = status == a.status && subImage == a.subImage;
    }
    if (stored) {
      context->cornersDiffer = agree ? 0 : 1;
      // A quality pass over corners of different sub-images reads corner A alone.
      const bool cornerAOnly = road.sampleQuality && !agree && !SameSubImages(left, right, p);
      PlainPixelFromStoredCorners(road, c, p, cornerAOnly, &hint, row.backdrop, o, &planned);
      continue;
    }
    // Corners or centre in different regions: sub-samples mapped afresh,
    // after the gathered pixels have moved the hint.
    if (planned.count > 0) SamplePlannedPixels(road, row.backdrop, &hint, &planned);
    float pixel[4];
    CornerSet corners;
    FillCornerSet(columns, c, p, &corners);
    MarkCornersDiffer(context, 1, corners);
    if (corners.splitFlags == 0) corners.splitFlags = 3;
    StoreContextHint(hint, context);
    RenderPixelArea(c, r, row.sharpness, pixel, context, row.target, CornerModeFresh, 1, &corners, row.band);
    hint = ContextHint(context);
    if (row.backdrop != nullptr) FlattenPixel(pixel, row.backdrop);
    for (int32_t q = 0; q < 4; ++q) o[q] = pixel[q];
  }
  if (planned.count > 0) SamplePlannedPixels(road, row.backdrop, &hint, &planned);
  StoreContextHint(hint, context);
}
