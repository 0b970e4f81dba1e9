/*
 * Tests for copying between image records: whole-tile copies, single-level copies, offset
 * rectangle copies, the test-pattern fill, and scaled copies that sample through the level chain.
 * Each test creates records with CreateImage inside ScopedImage holders, writes pixels with
 * PutPixelRgba or a fill helper, runs one copy, and reads pixels back through Read. The scaling
 * tests first give the source the shared Lanczos tables through InitImageRecord and build its
 * levels with BuildAllLevels before copying.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "image/float_convert.h"
#include "image/image_copy.h"
#include "image/pixel_access.h"
#include "image_test_util.h"

namespace {

// One pixel's four channels exactly as GetPixelRgba returns them; the defaulted == lets EXPECT_EQ
// compare whole pixels and print mismatches.
struct Rgba {
  uint32_t r, g, b, a;
  bool operator==(const Rgba&) const = default;
};

// For float records the channels come back as bit patterns, which is why the float expectations
// are built with FloatBits.
Rgba Read(const ImageRecord* image, int32_t level, int32_t x, int32_t y) {
  Rgba v{};
  GetPixelRgba(x, y, image, level, &v.r, &v.g, &v.b, &v.a);
  return v;
}

// Every pixel records its own x, y and level in r, g and b, with alpha 200, so any value read back
// shows exactly where it was copied from.
void FillLevels(ImageRecord* image) {
  for (int32_t level = 0; level <= image->lastLevel; ++level) {
    for (int32_t y = 0; y < image->levelHeight[level]; ++y) {
      for (int32_t x = 0; x < image->levelWidth[level]; ++x) {
        PutPixelRgba(x, y, image, level, uint32_t(x), uint32_t(y), uint32_t(level), 200);
      }
    }
  }
}

TEST(ImageCopy, TileCopyNeedsTheSameGeometry) {
  ScopedImage source, twin, otherMode, otherSize;
  ASSERT_TRUE(CreateImage(source.get(), 600, 520, PixelRgba16, 0));
  ASSERT_TRUE(CreateImage(twin.get(), 600, 520, PixelRgba16, 0));
  ASSERT_TRUE(CreateImage(otherMode.get(), 600, 520, PixelRgba8, 0));
  ASSERT_TRUE(CreateImage(otherSize.get(), 520, 600, PixelRgba16, 0));
  FillLevels(source.get());
  // buildState is set by hand so the tests can see whether a copy carries it to the destination.
  source->buildState = LevelsBuilt;

  CopyImageTiles(source.get(), otherMode.get());
  EXPECT_EQ(otherMode->buildState, LevelsNotBuilt);
  CopyImageTiles(source.get(), otherSize.get());
  EXPECT_EQ(otherSize->buildState, LevelsNotBuilt);
  // A ScopedImage never passed to CreateImage is an empty record; copying to or from it must leave
  // twin untouched.
  ScopedImage empty;
  CopyImageTiles(source.get(), empty.get());
  CopyImageTiles(empty.get(), twin.get());
  EXPECT_EQ(twin->buildState, LevelsNotBuilt);

  CopyImageTiles(source.get(), twin.get());
  EXPECT_EQ(twin->buildState, LevelsBuilt);
  for (int32_t level = 0; level <= source->lastLevel; ++level) {
    for (int32_t y = 0; y < source->levelHeight[level]; y += 7) {
      // Strides of 7 rows and 5 columns keep the check short while still touching every level.
      for (int32_t x = 0; x < source->levelWidth[level]; x += 5) {
        ASSERT_EQ(Read(twin.get(), level, x, y), Read(source.get(), level, x, y)) << level << ":" << x << "," << y;
      }
    }
  }
}

// Only the overlap is copied: 40 x 30 onto 20 x 50 covers columns 0..19 and rows 0..29, so (19,
// 29) reads back {19, 29, 0, 200}.
TEST(ImageCopy, LevelCopyNeedsTheSameModeAndCopiesTheOverlap) {
  ScopedImage source, destination, otherMode;
  ASSERT_TRUE(CreateImage(source.get(), 40, 30, PixelRgba8, 0));
  ASSERT_TRUE(CreateImage(destination.get(), 20, 50, PixelRgba8, 0));
  ASSERT_TRUE(CreateImage(otherMode.get(), 40, 30, PixelRgbaFloat, 0));
  FillLevels(source.get());
  CopyImageLevel(source.get(), destination.get(), 0, 0);
  EXPECT_EQ(Read(destination.get(), 0, 19, 29), Rgba({19, 29, 0, 200}));
  EXPECT_EQ(Read(destination.get(), 0, 0, 0), Rgba({0, 0, 0, 200}));
  CopyImageLevel(source.get(), destination.get(), 1, 2);  // 20 x 16 onto 6 x 14
  // The blue channel 1 shows that source level 1 was written into destination level 2 at the same
  // coordinates.
  EXPECT_EQ(Read(destination.get(), 2, 5, 13), Rgba({5, 13, 1, 200}));
  CopyImageLevel(source.get(), otherMode.get(), 0, 0);
  // The float record keeps its zeroed pixels, so a mode mismatch copies nothing.
  EXPECT_EQ(Read(otherMode.get(), 0, 5, 5), Rgba({0, 0, 0, 0}));
  CopyImageLevel(source.get(), destination.get(), 0, destination->lastLevel + 1);  // no such level: nothing
}

// The rectangle spans columns 20..39 and rows 4..13. Source column 20 + i lands at destination
// column -10 + i, so destination column 0 receives source column 30, and row 50 receives source
// row 4.
TEST(ImageCopy, RectCopyOffsetsAndDrops) {
  ScopedImage source, destination;
  ASSERT_TRUE(CreateImage(source.get(), 64, 64, PixelRgba8, 0));
  ASSERT_TRUE(CreateImage(destination.get(), 64, 64, PixelRgba16, 0));
  FillLevels(source.get());
  const Rect rect{4, 20, 14, 40};  // top, left, bottom, right
  CopyImageRect(source.get(), &rect, destination.get(), -10, 50, 0);
  // 8-bit values reach the 16-bit record scaled through the float accessors.
  const auto to16 = [](uint32_t v) { return uint32_t(float(v) * (1.0f / 255.0f) * 32768.0f); };
  // Destination columns -10..9: the first ten are dropped; the rest land at 0..9.
  EXPECT_EQ(Read(destination.get(), 0, 0, 50), Rgba({to16(30), to16(4), 0, to16(200)}));
  EXPECT_EQ(Read(destination.get(), 0, 9, 59), Rgba({to16(39), to16(13), 0, to16(200)}));
  // Column 10 would take source column 40, which lies outside the rectangle, and row 49 is above
  // the offset, so both stay zero.
  EXPECT_EQ(Read(destination.get(), 0, 10, 50), Rgba({0, 0, 0, 0}));
  EXPECT_EQ(Read(destination.get(), 0, 0, 49), Rgba({0, 0, 0, 0}));
  // Offsets at the int32 limits must not bring any pixel inside the image; the far corner stays
  // zero.
  CopyImageRect(source.get(), &rect, destination.get(), INT32_MAX - 5, INT32_MIN + 3, 0);  // far outside: nothing
  EXPECT_EQ(Read(destination.get(), 0, 63, 0), Rgba({0, 0, 0, 0}));
  // Top equals bottom, so the rectangle has no rows.
  const Rect empty{5, 5, 5, 9};
  CopyImageRect(source.get(), &empty, destination.get(), 0, 0, 0);
  EXPECT_EQ(Read(destination.get(), 0, 0, 0), Rgba({0, 0, 0, 0}));
}

// In 8 bits the pattern at (x, y) is r = (x ^ y) & 255, g = r + 85 and b = r + 170, both wrapped
// to 8 bits, with alpha 255. At (1, 2), 1 ^ 2 = 3 gives {3, 88, 173}.
TEST(ImageCopy, TestPatternByMode) {
  ScopedImage rgba8, rgba16, rgbaf;
  ASSERT_TRUE(CreateImage(rgba8.get(), 300, 300, PixelRgba8, 0));
  ASSERT_TRUE(CreateImage(rgba16.get(), 300, 300, PixelRgba16, 0));
  ASSERT_TRUE(CreateImage(rgbaf.get(), 300, 300, PixelRgbaFloat, 0));
  FillTestPattern(rgba8.get());
  FillTestPattern(rgba16.get());
  FillTestPattern(rgbaf.get());
  EXPECT_EQ(Read(rgba8.get(), 0, 0, 0), Rgba({0, 85, 170, 255}));
  EXPECT_EQ(Read(rgba8.get(), 0, 1, 2), Rgba({3, 88, 173, 255}));
  EXPECT_EQ(Read(rgba8.get(), 0, 299, 1), Rgba({(299 ^ 1) & 255, ((299 ^ 1) + 85) & 255, ((299 ^ 1) - 86) & 255, 255}));
  // 16 bits: the 8-bit values on the 0..32768 scale, to the nearest, and opaque.
  const auto wide = [](double v) { return uint32_t(std::lround(v * 32768.0 / 255.0)); };
  EXPECT_EQ(Read(rgba16.get(), 0, 1, 2), Rgba({wide(3), wide(88), wide(173), 32768}));
  EXPECT_EQ(Read(rgba16.get(), 0, 0, 0), Rgba({0, wide(85), wide(170), 32768}));
  // The float record's expected alpha equals its blue value, 173 / 255, rather than 1.
  EXPECT_EQ(Read(rgbaf.get(), 0, 1, 2),
            Rgba({FloatBits(3.0f / 255.0f), FloatBits(88.0f / 255.0f), FloatBits(173.0f / 255.0f),
                  FloatBits(173.0f / 255.0f)}));
  ScopedImage gray;
  ASSERT_TRUE(CreateImage(gray.get(), 4, 4, PixelGray8, 0));
  PutPixelGray8(0, 0, gray.get(), 0, 9);
  FillTestPattern(gray.get());  // not an RGBA record: untouched
  // The gray record is checked through the first byte of its first tile, which must still hold 9.
  EXPECT_EQ(*static_cast<uint8_t*>(gray->tiles[0].pixels), 9);
}

}  // namespace

#include "image/area_sampling.h"
#include "image/filter_tables.h"
#include "image/level_building.h"

namespace {

// The Lanczos table is built on the first call only and the same static is handed to every scaling
// test.
const FilterTables* CopyTables() {
  static FilterTables tables;
  static bool built = false;
  if (!built) BuildLanczosFilterTable(&tables), built = true;
  return &tables;
}

// Only level 0 is written; BuildAllLevels derives the other levels from it.
void FillSmooth(ImageRecord* image, uint32_t alpha) {
  for (int32_t y = 0; y < image->levelHeight[0]; ++y) {
    for (int32_t x = 0; x < image->levelWidth[0]; ++x) {
      PutPixelRgba(x, y, image, 0, uint32_t(x % 200), uint32_t(y % 150), uint32_t((x * y) % 256), alpha);
    }
  }
}

// 256 to 64 is a reduction by 4. Pixel i's centre is (2i + 1) / 128 = (i + 0.5) / 64 in normalised
// coordinates, sampled at level 1 with fraction 0.5.
TEST(ImageScaling, ReductionSamplesBetweenLevels) {
  ScopedImage source, destination;
  InitImageRecord(source.get(), nullptr, CopyTables());
  ASSERT_TRUE(CreateImage(source.get(), 256, 256, PixelRgba8, 0));
  ASSERT_TRUE(CreateImage(destination.get(), 64, 64, PixelRgba8, 0));
  FillSmooth(source.get(), 0);  // transparent source
  BuildAllLevels(source.get());
  CopyImageScaled(source.get(), destination.get());
  // A reduction by 4 samples level 1.5; every pixel is opaque.
  for (int32_t j = 0; j < 64; j += 9) {
    for (int32_t i = 0; i < 64; i += 7) {
      float c[4];
      SampleTrilinearScaled(source.get(), 1, 0.5f, float(2 * i + 1) / 128.0f, float(2 * j + 1) / 128.0f, c);
      // Rounds to the nearest byte and clamps to 0..255. The expected alpha is 255 even though the
      // source alpha is 0.
      const auto byte = [](float f) { return uint32_t(std::clamp(std::lround(f * 255.0), 0L, 255L)); };
      EXPECT_EQ(Read(destination.get(), 0, i, j), Rgba({byte(c[0]), byte(c[1]), byte(c[2]), 255})) << i << "," << j;
    }
  }
  EXPECT_EQ(destination->buildState, LevelsBuilt);
}

// A Rect is top, left, bottom, right, so the 100 x 100 source fills 300 columns by 200 rows, an
// enlargement of 3 across and 2 down. Destination (10, 20) samples level 0 at (10.5 / 300, 20.5 /
// 200) = (21 / 600, 41 / 400).
TEST(ImageScaling, EnlargementSamplesLevelZero) {
  ScopedImage source, destination;
  InitImageRecord(source.get(), nullptr, CopyTables());
  ASSERT_TRUE(CreateImage(source.get(), 100, 100, PixelRgba16, 0));
  ASSERT_TRUE(CreateImage(destination.get(), 300, 200, PixelRgba8, 0));
  FillSmooth(source.get(), 32768);
  BuildAllLevels(source.get());
  const Rect sourceRect{0, 0, 100, 100};
  const Rect destinationRect{0, 0, 200, 300};
  DownsampleImageTrilinear(source.get(), destination.get(), &sourceRect, &destinationRect, 0.5f);
  float c[4];
  SampleTrilinearScaled(source.get(), 0, 0.0f, 21.0f / 600.0f, 41.0f / 400.0f, c);
  // The expected byte truncates rather than rounds.
  EXPECT_EQ(Read(destination.get(), 0, 10, 20).r, uint32_t(std::clamp(int32_t(c[0] * 255.0f), 0, 255)));
}

TEST(ImageScaling, EmptyDestinationRectDoesNothing) {
  ScopedImage source, destination;
  InitImageRecord(source.get(), nullptr, CopyTables());
  ASSERT_TRUE(CreateImage(source.get(), 32, 32, PixelRgba8, 0));
  ASSERT_TRUE(CreateImage(destination.get(), 8, 8, PixelRgba8, 0));
  PutPixelRgba(0, 0, destination.get(), 0, 1, 2, 3, 4);
  const Rect sourceRect{0, 0, 32, 32};
  // The three rectangles have zero width, zero height, or an inverted bottom and right.
  for (const Rect& empty : {Rect{0, 0, 8, 0}, Rect{0, 0, 0, 8}, Rect{5, 5, 2, 2}}) {
    DownsampleImageTrilinear(source.get(), destination.get(), &sourceRect, &empty, 0.5f);
    EXPECT_EQ(Read(destination.get(), 0, 0, 0), Rgba({1, 2, 3, 4}));
    EXPECT_EQ(destination->buildState, LevelsNotBuilt);
  }
  // A null source must return without touching the destination.
  DownsampleImageTrilinear(nullptr, destination.get(), &sourceRect, &sourceRect, 0.5f);
}

TEST(ImageScaling, SameSizeCopiesExactlyAndRebuildsLevels) {
  for (int32_t mode : {PixelRgba8, PixelRgba16}) {
    ScopedImage source, destination, otherMode;
    ASSERT_TRUE(CreateImage(source.get(), 90, 60, mode, 0));
    ASSERT_TRUE(CreateImage(destination.get(), 90, 60, mode, 0));
    ASSERT_TRUE(CreateImage(otherMode.get(), 90, 60, mode == PixelRgba8 ? PixelRgba16 : PixelRgba8, 0));
    for (int32_t y = 0; y < 60; ++y) {
      for (int32_t x = 0; x < 90; ++x) {
        // The modulus keeps each value inside its mode's range: 0..255 for 8 bits and 0..32768 for
        // 16 bits.
        const uint32_t v = uint32_t(x * 60 + y) % (mode == PixelRgba8 ? 256u : 32769u);
        PutPixelRgba(x, y, source.get(), 0, v, v / 2, v / 3, v);
      }
    }
    CopyImageScaled(source.get(), destination.get());
    for (int32_t y = 0; y < 60; ++y) {
      for (int32_t x = 0; x < 90; ++x) ASSERT_EQ(Read(destination.get(), 0, x, y), Read(source.get(), 0, x, y));
    }
    EXPECT_EQ(destination->buildState, LevelsBuilt);
    // Even with mismatched modes the destination reports LevelsBuilt while its pixels stay zero.
    CopyImageScaled(source.get(), otherMode.get());  // different modes: nothing copied, levels rebuilt
    EXPECT_EQ(Read(otherMode.get(), 0, 5, 5), Rgba({0, 0, 0, 0}));
    EXPECT_EQ(otherMode->buildState, LevelsBuilt);
  }
}

}  // namespace
