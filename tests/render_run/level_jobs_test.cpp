// The pyramid's level jobs in a run: one job covers its rectangle, whether
// it runs at once or in parts on worker threads.
#include <gtest/gtest.h>

#include <memory>

#include "image/image_record.h"
#include "image/level_building.h"
#include "image/pixel_access.h"
#include "plugin/globals_record.h"
#include "render/level_jobs.h"
#include "render/worker_pool.h"

namespace {

constexpr uint32_t kMark = 0x5A5A5A5Au;  // level 0 is opaque: no reduction gives this

// An image whose level 0 varies from pixel to pixel.
struct PatternImage {
  ImageRecord image;
  PatternImage(const ImageOwner* owner, int32_t width, int32_t height) {
    InitImageRecord(&image, owner, nullptr);
    EXPECT_TRUE(CreateImageRecord(&image, width, height, PixelRgba8, FetchWrapX, 0));
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        const uint32_t v = uint32_t(x * 7 + y * 13);
        PutPixelRgba8(x, y, &image, 0, v & 255, (v >> 3) & 255, (v >> 5) & 255, 255);
      }
    }
  }
  ~PatternImage() { FreeImageRecord(&image); }
  void MarkLevel(int32_t level) {
    for (int32_t y = 0; y < image.levelHeight[level]; ++y) {
      for (int32_t x = 0; x < image.levelWidth[level]; ++x) PutPixelRgba8(x, y, &image, level, 0x5A, 0x5A, 0x5A, 0x5A);
    }
  }
};

int32_t DifferingPixels(const ImageRecord& a, const ImageRecord& b, int32_t level) {
  int32_t differing = 0;
  for (int32_t y = 0; y < a.levelHeight[level]; ++y) {
    for (int32_t x = 0; x < a.levelWidth[level]; ++x) {
      differing += GetPixelPacked32Clamped(x, y, &a, level) != GetPixelPacked32Clamped(x, y, &b, level);
    }
  }
  return differing;
}

int32_t MarkedPixels(const ImageRecord& image, int32_t level) {
  int32_t marked = 0;
  for (int32_t y = 0; y < image.levelHeight[level]; ++y) {
    for (int32_t x = 0; x < image.levelWidth[level]; ++x) marked += GetPixelPacked32Clamped(x, y, &image, level) == kMark;
  }
  return marked;
}

// A level job writes its rectangle (clamped to the level) and nothing else,
// as the pyramid's own reduction of that rectangle does; a rectangle large
// enough is reduced in parts on the worker threads.
TEST(LevelJobs, AJobCoversItsRectangleAndNothingElse) {
  struct Case {
    const char* what;
    int32_t threads;
    int32_t width, height;  // of level 0
    Rect rect;              // top, left, bottom, right
    int32_t written;
  };
  // Level 1 of a 1024 x 520 image is 512 x 260: large enough for parts.
  const Case cases[] = {
      {"one row, 300 wide", 1, 1024, 520, {3, 10, 4, 310}, 300},
      {"two columns", 1, 1024, 520, {0, 0, 200, 2}, 400},
      {"empty", 4, 1024, 520, {0, 0, 0, 0}, 0},
      {"inside out", 4, 1024, 520, {5, 9, 2, 3}, 0},
      {"away from the origin", 1, 1024, 520, {-4, -9, 20, 30}, 20 * 30},
      {"the whole level, one thread", 1, 1024, 520, {0, 0, 260, 512}, 260 * 512},
      {"the whole level in columns, three threads", 3, 1024, 520, {0, 0, 260, 512}, 260 * 512},
      {"a wide part, four threads", 4, 1024, 520, {0, 100, 260, 400}, 260 * 300},
      {"a tall level in rows, three threads", 3, 520, 1024, {0, 0, 512, 260}, 260 * 512},
  };
  for (const Case& c : cases) {
    ImageOwner direct;
    PatternImage viaJob(&direct, c.width, c.height), viaReduction(&direct, c.width, c.height);
    const int32_t levelPixels = viaJob.image.levelWidth[1] * viaJob.image.levelHeight[1];
    ASSERT_EQ(levelPixels, 512 * 260) << c.what;
    viaJob.MarkLevel(1);
    viaReduction.MarkLevel(1);
    ASSERT_EQ(MarkedPixels(viaJob.image, 1), levelPixels) << c.what;
    SetRenderThreadCount(c.threads);
    LevelBuildArgs args{&viaJob.image, 0};
    RunLevelJob(nullptr, &c.rect, JobBuildLevel, &args);
    SetRenderThreadCount(0);
    Rect rect = c.rect;
    ReduceLevelRect(&viaReduction.image, 0, &rect);
    EXPECT_EQ(DifferingPixels(viaJob.image, viaReduction.image, 1), 0) << c.what;
    EXPECT_EQ(levelPixels - MarkedPixels(viaJob.image, 1), c.written) << c.what;
  }
}

// Levels of a run's image built on the workers equal levels built by the
// pyramid's own loop, and the image owner is let go after the build.
TEST(LevelJobs, LevelsBuiltOnWorkersEqualThePyramidsOwn) {
  for (int32_t threads : {1, 3}) {
    auto globals = std::make_unique<GlobalsRecord>();
    ImageOwner direct;
    // Level 1 is 550 x 300: large enough for parts.
    PatternImage viaJobs(&globals->renderer.imageOwner, 1100, 600), viaLoop(&direct, 1100, 600);
    SetRenderThreadCount(threads);
    BuildLevelsOnWorkers(&globals->renderer, &viaJobs.image);
    SetRenderThreadCount(0);
    BuildAllLevels(&viaLoop.image);
    EXPECT_EQ(globals->renderer.imageOwner.runLevelBands, nullptr);
    ASSERT_GE(viaJobs.image.lastLevel, 3);
    for (int32_t level = 1; level <= viaJobs.image.lastLevel; ++level) {
      EXPECT_EQ(DifferingPixels(viaJobs.image, viaLoop.image, level), 0) << threads << " threads, level " << level;
    }
  }
}

}  // namespace
