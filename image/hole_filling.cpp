/*
 * Fills the colour of fully transparent pixels from coarser levels in two passes over the level
 * chain. The push pass builds each level above 0 from the one below by averaging a five-pixel
 * cross weighted by alpha: a coarse pixel comes out opaque when any pixel of its cross counts, and
 * transparent black when none does. The pull pass then walks back down, gives each pixel of zero
 * alpha a kernel sample of the coarser level, and writes every pixel opaque. Integer records
 * (8-bit and host 16-bit) and float records take separate paths of the same shape.
 */
#include "image/hole_filling.h"

#include "image/channel_scale.h"
#include "image/float_convert.h"
#include "image/kernel_sampling.h"
#include "image/pixel_access.h"

namespace {

// Full channel value, alpha threshold (M / 63) and weight shift of an integer record.
struct IntegerScale {
  int32_t full;
  uint32_t threshold;
  uint32_t shift;
};

// Only RGBA8 and RGBA16 have a scale; any other mode returns false and the level is left
// untouched. The threshold is full / 63 rounded down (4 and 520), and the 16-bit shift of 6 turns
// full alpha 32768 into a weight of 512.
bool IntegerScaleOf(const ImageRecord* image, IntegerScale* scale) {
  if (image->pixelMode == PixelRgba8) {
    *scale = {255, 255 / 63, 0};
    return true;
  }
  if (image->pixelMode == PixelRgba16) {
    *scale = {32768, 32768 / 63, 6};
    return true;
  }
  return false;
}

// Each pass reads one of these levels and writes the other.
bool HasLevels(const ImageRecord* image, int32_t level) {
  return ImageHasLevel(image, level) && ImageHasLevel(image, level + 1);
}

void ReadFloat(const ImageRecord* image, int32_t level, int32_t x, int32_t y, float c[4]) {
  uint32_t bits[4];
  GetPixelRgbaFloatClampedAlt(x, y, image, level, &bits[0], &bits[1], &bits[2], &bits[3]);
  for (int32_t k = 0; k < 4; ++k) c[k] = BitsToFloat(bits[k]);
}

}  // namespace

void FillTransparentHoles(ImageRecord* image) {
  // Every push must finish before the first pull. The pull runs from the top down, so each level
  // reads a coarser level that has already been filled.
  if (!ImageHasLevel(image, 0) || image->lastLevel == 0) return;
  for (int32_t level = 0; level < image->lastLevel; ++level) PushAlphaLevels(image, level);
  for (int32_t level = image->lastLevel - 1; level >= 0; --level) PullHoleColours(image, level);
}

void PushAlphaLevels(ImageRecord* image, int32_t level) {
  if (!image) return;
  if (image->pixelMode == PixelRgbaFloat) return PushAlphaLevelsFloat(image, level);
  IntegerScale scale;
  if (!HasLevels(image, level) || !IntegerScaleOf(image, &scale)) return;
  const int32_t target = level + 1;
  // A plus-shaped cross centred on (2i, 2j).
  static constexpr int32_t kCross[5][2] = {{0, -1}, {-1, 0}, {0, 0}, {1, 0}, {0, 1}};
  for (int32_t j = 0; j < image->levelHeight[target]; ++j) {
    for (int32_t i = 0; i < image->levelWidth[target]; ++i) {
      int64_t w = 0, r = 0, g = 0, b = 0;
      for (const auto& d : kCross) {
        uint32_t c[4];
        GetPixelRgba(2 * i + d[0], 2 * j + d[1], image, level, &c[0], &c[1], &c[2], &c[3]);
        // Alpha under the threshold weighs nothing, so nearly transparent pixels lend no colour.
        const int64_t weight = c[3] < scale.threshold ? 0 : int64_t(c[3] >> scale.shift);
        w += weight;
        r += weight * c[0];
        g += weight * c[1];
        b += weight * c[2];
      }
      if (w > 0) {
        // The weighted means to the nearest level.
        const int64_t half = w / 2;
        PutPixelRgbaIntUnchecked(i, j, image, target, uint32_t((r + half) / w), uint16_t((g + half) / w),
                                 uint16_t((b + half) / w), uint16_t(scale.full));
      } else {
        // Transparent black, which the pull pass fills later.
        PutPixelRgbaIntUnchecked(i, j, image, target, 0, 0, 0, 0);
      }
    }
  }
}

void PushAlphaLevelsFloat(ImageRecord* image, int32_t level) {
  if (!image || image->pixelMode != PixelRgbaFloat || !HasLevels(image, level)) return;
  const int32_t target = level + 1;
  // A cross centred on (2i + 1, 2j + 1).
  static constexpr int32_t kCross[5][2] = {{1, 0}, {0, 1}, {1, 1}, {2, 1}, {1, 2}};
  for (int32_t j = 0; j < image->levelHeight[target]; ++j) {
    for (int32_t i = 0; i < image->levelWidth[target]; ++i) {
      float w = 0.0f, r = 0.0f, g = 0.0f, b = 0.0f;
      for (const auto& d : kCross) {
        float c[4];
        ReadFloat(image, level, 2 * i + d[0], 2 * j + d[1], c);
        w += c[3];
        r += c[3] * c[0];
        g += c[3] * c[1];
        b += c[3] * c[2];
      }
      float alpha = 0.0f;
      if (w > 0.0f) {
        const float inverse = float(1.0 / double(w));
        r *= inverse;
        g *= inverse;
        b *= inverse;
        alpha = 1.0f;
      }
      PutPixelRgbaFloat(i, j, image, target, r, g, b, alpha);
    }
  }
}

void PullHoleColours(ImageRecord* image, int32_t level) {
  if (!image) return;
  if (image->pixelMode == PixelRgbaFloat) return PullHoleColoursFloat(image, level);
  IntegerScale scale;
  if (!HasLevels(image, level) || !IntegerScaleOf(image, &scale)) return;
  const float full = float(scale.full);
  auto channel = [full](float value) { return uint32_t(RoundScaledChannel(value, full)); };
  for (int32_t y = 0; y < image->levelHeight[level]; ++y) {
    for (int32_t x = 0; x < image->levelWidth[level]; ++x) {
      uint32_t c[4];
      GetPixelRgba(x, y, image, level, &c[0], &c[1], &c[2], &c[3]);
      // Only alpha of exactly zero takes colour from above. Partly transparent pixels keep their
      // colour, yet every pixel is written back at full alpha.
      if (c[3] == 0) {
        float s[4];
        // Pixel x here sits at x / 2 on the coarser level. The lambda rounds to the nearest
        // integer, sends NaN and negatives to 0 and limits values to full scale.
        SampleKernelByMode(image, level + 1, float(x) * 0.5f, float(y) * 0.5f, &s[0], &s[1], &s[2], &s[3]);
        c[0] = channel(s[0]);
        c[1] = channel(s[1]);
        c[2] = channel(s[2]);
      }
      PutPixelRgbaIntUnchecked(x, y, image, level, c[0], uint16_t(c[1]), uint16_t(c[2]), uint16_t(scale.full));
    }
  }
}

void PullHoleColoursFloat(ImageRecord* image, int32_t level) {
  if (!image || image->pixelMode != PixelRgbaFloat || !HasLevels(image, level)) return;
  const int32_t coarse = level + 1;
  for (int32_t y = 0; y < image->levelHeight[level]; ++y) {
    for (int32_t x = 0; x < image->levelWidth[level]; ++x) {
      float c[4];
      ReadFloat(image, level, x, y, c);
      if (c[3] == 0.0f) {
        // Maps the pixel centre onto the coarser level: with widths 8 and 4, x = 3 gives 3.5 / 8 *
        // 4 - 0.5 = 1.25. The sampled alpha is thrown away because the pixel is written opaque.
        const float sx = (float(x) + 0.5f) * image->levelInvWidth[level] * float(image->levelWidth[coarse]) - 0.5f;
        const float sy = (float(y) + 0.5f) * image->levelInvHeight[level] * float(image->levelHeight[coarse]) - 0.5f;
        float alpha;
        SampleKernelFloat(image, coarse, sx, sy, &c[0], &c[1], &c[2], &alpha);
      }
      PutPixelRgbaFloat(x, y, image, level, c[0], c[1], c[2], 1.0f);
    }
  }
}
