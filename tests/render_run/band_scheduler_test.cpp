// Splitting rectangles into bands and running their jobs.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "host/globals_record.h"
#include "image/image_record.h"
#include "image/level_building.h"
#include "image/pixel_access.h"
#include "render/band_scheduler.h"

namespace {

struct Scheduler {
  std::unique_ptr<GlobalsRecord> globals = std::make_unique<GlobalsRecord>();
  std::unique_ptr<BandRecord> pool = std::make_unique<BandRecord>();
  Scheduler() {
    // Zeroing the single band record means any field the scheduler leaves unset reads as zero
    // rather than heap garbage.
    std::memset(static_cast<void*>(pool.get()), 0, sizeof(BandRecord));
    globals->bandPool = pool.get();
    globals->bandCount = 0;
  }
};

TEST(SplitRectIntoBands, ARectangleIsOneBandCoveringAllOfIt) {
  struct Case {
    Rect rect;
    int32_t count;
  };
  // Fields are top, left, bottom, right, so {3, 10, 4, 310} spans one row and 300 columns; an
  // empty or inside-out rectangle yields no band at all.
  const Case cases[] = {
      {{3, 10, 4, 310}, 1},     // one pixel high, 300 wide
      {{0, 0, 500, 2}, 1},      // split along the rows
      {{0, 0, 0, 0}, 0},        // empty
      {{5, 9, 2, 3}, 0},        // inside out
      {{-4, -9, 20, 30}, 1},    // away from the origin
  };
  for (const Case& c : cases) {
    Scheduler s;
    int args = 0;
    SplitRectIntoBands(&c.rect, JobBuildLevel, s.globals.get(), &args, nullptr);
    ASSERT_EQ(s.globals->bandCount, c.count);
    // With no band recorded, the pool record holds only the zeros set above and is not checked.
    if (c.count == 0) continue;
    const Rect& sub = s.pool->subRect;
    EXPECT_TRUE(sub.top == c.rect.top && sub.left == c.rect.left && sub.bottom == c.rect.bottom &&
                sub.right == c.rect.right);
    EXPECT_EQ(s.pool->jobCode, JobBuildLevel);
    // The band carries the caller's argument pointer itself, so the job later sees this same int.
    EXPECT_EQ(s.pool->jobArgs, &args);
  }
}

// Levels built through the scheduler's bands equal levels built by the
// pyramid's own loop, and every band was run.
TEST(RunBands, LevelJobsGoToThePyramid) {
  Scheduler s;
  // Only the globals' image owner gets the bands attached; viaLoop uses a plain owner and so
  // builds through the pyramid's own loop.
  AttachLevelBands(s.globals.get());
  ImageOwner direct;
  ImageRecord viaBands, viaLoop;
  InitImageRecord(&viaBands, &s.globals->imageOwner, nullptr);
  InitImageRecord(&viaLoop, &direct, nullptr);
  ASSERT_TRUE(CreateImageRecord(&viaBands, 700, 90, PixelRgba8, FetchWrapX, 0));
  ASSERT_TRUE(CreateImageRecord(&viaLoop, 700, 90, PixelRgba8, FetchWrapX, 0));
  for (int32_t y = 0; y < 90; ++y) {
    for (int32_t x = 0; x < 700; ++x) {
      // For example x = 1, y = 1 gives v = 20, written as red 20, green 2, blue 0.
      const uint32_t v = uint32_t(x * 7 + y * 13);
      PutPixelRgba8(x, y, &viaBands, 0, v & 255, (v >> 3) & 255, (v >> 5) & 255, 255);
      PutPixelRgba8(x, y, &viaLoop, 0, v & 255, (v >> 3) & 255, (v >> 5) & 255, 255);
    }
  }
  // Reset so that the -1 expected after the build can only come from this build's bands.
  s.pool->status = 0;
  BuildAllLevels(&viaBands);
  BuildAllLevels(&viaLoop);
  EXPECT_EQ(s.pool->status, -1);
  EXPECT_EQ(s.pool->jobCode, JobBuildLevel);
  // At least three levels, so the comparison covers reductions of already reduced levels.
  ASSERT_GE(viaBands.lastLevel, 3);
  for (int32_t level = 1; level <= viaBands.lastLevel; ++level) {
    int32_t differing = 0;
    for (int32_t y = 0; y < viaBands.levelHeight[level]; ++y) {
      for (int32_t x = 0; x < viaBands.levelWidth[level]; ++x) {
        differing += GetPixelPacked32Clamped(x, y, &viaBands, level) != GetPixelPacked32Clamped(x, y, &viaLoop, level);
      }
    }
    EXPECT_EQ(differing, 0) << "level " << level;
  }
  FreeImageRecord(&viaBands);
  FreeImageRecord(&viaLoop);
}

}  // namespace
