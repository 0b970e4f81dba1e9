/*
 * Moves pixels between image records in three ways. Records of identical layout are copied as raw
 * tile bytes. A whole level or a rectangle is copied pixel by pixel through float RGBA with the
 * pixel accessors, so the two tile layouts need not match. A change of size is made by trilinear
 * resampling. The resampling paths write level 0 and then call BuildAllLevels so that the coarser
 * levels follow it. FillTestPattern writes a synthetic level 0 for the three RGBA modes.
 */
#include "image/image_copy.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "image/area_sampling.h"
#include "image/channel_scale.h"
#include "image/level_building.h"
#include "image/pixel_access.h"

void CopyImageTiles(const ImageRecord* source, ImageRecord* destination) {
  if (!source || !destination || source == destination) return;
  if (!source->tiles || source->tileCount < 1 || !destination->tiles || destination->tileCount < 1) return;
  // Tile t of one record is copied into tile t of the other as raw bytes, so every field that
  // fixes the layout must match; any mismatch copies nothing.
  if (source->levelWidth[0] != destination->levelWidth[0] || source->levelHeight[0] != destination->levelHeight[0] ||
      source->bytesPerPixel != destination->bytesPerPixel || source->lastLevel != destination->lastLevel ||
      source->totalBytes != destination->totalBytes || source->tileCount != destination->tileCount) {
    return;
  }
  const int32_t first = source->firstTile[0];
  const int32_t last = source->lastTile[source->lastLevel];
  // The tiles run from the first of level 0 to the last of the last level. A tile with missing
  // pixels or a different size is skipped, but buildState is still copied.
  for (int32_t t = first; t <= last; ++t) {
    const ImageTile& from = source->tiles[t];
    ImageTile& to = destination->tiles[t];
    if (!from.pixels || !to.pixels || from.width != to.width || from.height != to.height) continue;
    const size_t bytes = size_t(source->bytesPerPixel) * size_t(from.width) * size_t(from.height);
    std::memcpy(to.pixels, from.pixels, bytes);
  }
  destination->buildState = source->buildState;
}

void CopyImageLevel(const ImageRecord* source, ImageRecord* destination, int32_t sourceLevel,
                    int32_t destinationLevel) {
  if (!source || !destination || source->pixelMode != destination->pixelMode) return;
  if (!ImageHasLevel(source, sourceLevel) || !ImageHasLevel(destination, destinationLevel)) return;
  // Only the overlap of the two levels is copied, through float RGBA, so the sizes may differ but
  // the pixel mode may not.
  const int32_t width = std::min(source->levelWidth[sourceLevel], destination->levelWidth[destinationLevel]);
  const int32_t height = std::min(source->levelHeight[sourceLevel], destination->levelHeight[destinationLevel]);
  float rgba[4];
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      GetPixelFloatRgba(x, y, source, sourceLevel, rgba);
      PutPixelFloatRgba(x, y, destination, destinationLevel, rgba);
    }
  }
}

void CopyImageRect(const ImageRecord* source, const Rect* rect, ImageRecord* destination, int32_t dx, int32_t dy,
                   int32_t level) {
  if (!source || !rect || !destination) return;
  if (!ImageHasLevel(source, level) || !ImageHasLevel(destination, level)) return;
  const int32_t width = int32_t(rect->right) - rect->left;
  const int32_t height = int32_t(rect->bottom) - rect->top;
  float rgba[4];
  for (int32_t j = 0; j < height; ++j) {
    // The 64-bit sums keep dy + j and dx + i from overflowing. An empty or inverted rectangle
    // copies nothing.
    const int64_t ty = int64_t(dy) + j;
    if (ty < 0 || ty > destination->levelMaxY[level]) continue;  // dropped, as a write outside is
    for (int32_t i = 0; i < width; ++i) {
      const int64_t tx = int64_t(dx) + i;
      if (tx < 0 || tx > destination->levelMaxX[level]) continue;
      GetPixelFloatRgba(rect->left + i, rect->top + j, source, level, rgba);
      PutPixelFloatRgba(int32_t(tx), int32_t(ty), destination, level, rgba);
    }
  }
}

void FillTestPattern(ImageRecord* image) {
  if (!ImageHasLevel(image, 0)) return;
  const int32_t mode = image->pixelMode;
  if (mode != PixelRgba8 && mode != PixelRgba16 && mode != PixelRgbaFloat) return;
  for (int32_t y = 0; y < image->levelHeight[0]; ++y) {
    for (int32_t x = 0; x < image->levelWidth[0]; ++x) {
      // Each channel is x XOR y, offset by its own amount modulo 256: x = 1, y = 2 gives red 3,
      // green 88 and blue 173.
      const uint32_t t = uint32_t(x ^ y);
      const uint32_t r = t & 255u;
      const uint32_t g = (t + 85u) & 255u;
      const uint32_t b = (t - 86u) & 255u;
      if (mode == PixelRgba8) {
        PutPixelRgba(x, y, image, 0, r, g, b, 255);
      } else if (mode == PixelRgba16) {
        // The same bytes, rounded onto the host's 0..32768 scale.
        PutPixelRgba(x, y, image, 0, uint32_t(ByteToHost16(int32_t(r))), uint32_t(ByteToHost16(int32_t(g))),
                     uint32_t(ByteToHost16(int32_t(b))), uint32_t(kChannelFull16));
      } else {
        // The float pattern takes its alpha from blue.
        const float fb = float(b) / 255.0f;
        PutPixelRgbaFloat(x, y, image, 0, float(r) / 255.0f, float(g) / 255.0f, fb, fb);
      }
    }
  }
}

void CopyImageScaled(const ImageRecord* source, ImageRecord* destination) {
  if (!source || !destination) return;
  // At the same size, level 0 is copied only when both records have tiles, then the coarser levels
  // are rebuilt. Otherwise the image is downsampled with bias 0.5, and the downsample rebuilds the
  // levels itself.
  if (HaveSameSize(source, destination)) {
    if (source->tiles && destination->tiles) CopyImageLevel(source, destination, 0, 0);
    BuildAllLevels(destination);
    return;
  }
  const Rect sourceRect{0, 0, int16_t(source->levelHeight[0]), int16_t(source->levelWidth[0])};
  const Rect destinationRect{0, 0, int16_t(destination->levelHeight[0]), int16_t(destination->levelWidth[0])};
  DownsampleImageTrilinear(source, destination, &sourceRect, &destinationRect, 0.5f);
}

// The unit coordinate of a pixel centre: x = 0 with w = 4 gives 1 / 8 = 0.125.
void PixelCentreToUnit(int32_t x, int32_t y, float* u, float* v, float w, float h) {
  *u = float(2 * x + 1) / (2 * w);
  *v = float(2 * y + 1) / (2 * h);
}

void DownsampleImageTrilinear(const ImageRecord* source, ImageRecord* destination, const Rect* sourceRect,
                              const Rect* destinationRect, float bias) {
  if (!source || !destination || !sourceRect || !destinationRect) return;
  const int32_t dw = int32_t(destinationRect->right) - destinationRect->left;
  const int32_t dh = int32_t(destinationRect->bottom) - destinationRect->top;
  const int32_t sw = int32_t(sourceRect->right) - sourceRect->left;
  // An empty destination has no scale to sample at.
  if (dw < 1 || dh < 1) return;
  // The level is log2 of the width ratio, minus the bias; only the widths count. 1024 to 256 gives
  // 2 - 0.5 = 1.5, which is level 1 blended halfway toward level 2. NaN and negative levels fall
  // to 0, and the level is capped at lastLevel.
  float level = float(std::log(double(float(sw) / float(dw))) * 1.442695040888963) - bias;
  if (!(level > 0.0f)) level = 0.0f;
  if (level > float(source->lastLevel)) level = float(source->lastLevel);
  const int32_t L = int32_t(level);
  const float f = level - float(L);
  for (int32_t j = 0; j < dh; ++j) {
    for (int32_t i = 0; i < dw; ++i) {
      float u, v;
      PixelCentreToUnit(i, j, &u, &v, float(dw), float(dh));
      float c[4];
      SampleTrilinearScaled(source, L, f, u, v, c);
      uint32_t rgb[3];
      // To the nearest byte, clamped before the conversion so that NaN and
      // overshoot stay in range.
      for (int32_t k = 0; k < 3; ++k) rgb[k] = uint32_t(RoundScaledChannel(c[k] * 255.0f, 255.0f));
      // Bytes with opaque alpha at level 0. Every coarser level is rebuilt from them afterwards.
      PutPixelRgba8(destinationRect->left + i, destinationRect->top + j, destination, 0, rgb[0], rgb[1], rgb[2], 255);
    }
  }
  BuildAllLevels(destination);
}
