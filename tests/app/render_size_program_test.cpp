// The orbalix program's --size: OUT is rendered at its own size from the
// whole source. A fine pattern of a large source stays at least as sharp as
// it does when the program renders at the full size and ImageMagick (an
// independent resampler) then reduces the picture; and it is the same
// picture, seen coarsely.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/image_files.h"
#include "tests/app/program_runner.h"
#include "tests/export_readers/program_support.h"

namespace {

using program_runner::ProgramRun;
using program_runner::ProgramTest;

// One-pixel black lines every `period` pixels across and down, on a ground
// that darkens to the right and downwards (so that a mirrored or flipped
// picture is another picture).
ImageFile LineChart(int32_t width, int32_t height, int32_t period) {
  ImageFile image = ShapedImage(width, height, 1, 8);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const bool line = x % period == period / 2 || y % period == period / 2;
      const double ground = 1.0 - 0.3 * x / width - 0.2 * y / height;
      image.pixels[size_t(y) * size_t(width) + size_t(x)] = line ? 0 : uint8_t(std::lround(255 * ground));
    }
  }
  return image;
}

double Grey(const ImageFile& image, int32_t x, int32_t y) {
  return image.pixels[(size_t(y) * size_t(image.width) + size_t(x)) * size_t(image.channels)] / 255.0;
}

// How strongly the lines stand out: the standard deviation of the middle
// quarter of the picture (blurred lines sink into their ground).
double LineContrast(const ImageFile& image) {
  double sum = 0, squares = 0;
  int64_t n = 0;
  for (int32_t y = image.height / 4; y < 3 * image.height / 4; ++y) {
    for (int32_t x = image.width / 4; x < 3 * image.width / 4; ++x, ++n) {
      const double v = Grey(image, x, y);
      sum += v;
      squares += v * v;
    }
  }
  const double mean = sum / double(n);
  return std::sqrt(std::max(0.0, squares / double(n) - mean * mean));
}

// The mean difference of the two pictures averaged over blocks of 16 x 16
// pixels: what they show, without their detail.
double CoarseDifference(const ImageFile& a, const ImageFile& b) {
  constexpr int32_t kBlock = 16;
  double total = 0;
  int32_t blocks = 0;
  for (int32_t by = 0; by + kBlock <= a.height; by += kBlock) {
    for (int32_t bx = 0; bx + kBlock <= a.width; bx += kBlock, ++blocks) {
      double sa = 0, sb = 0;
      for (int32_t y = by; y < by + kBlock; ++y)
        for (int32_t x = bx; x < bx + kBlock; ++x) {
          sa += Grey(a, x, y);
          sb += Grey(b, x, y);
        }
      total += std::fabs(sa - sb) / (kBlock * kBlock);
    }
  }
  return total / blocks;
}

TEST_F(ProgramTest, SizeRendersFinePatternsFromTheWholeSource) {
  if (std::system("command -v convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ImageMagick";
  constexpr int32_t kWidth = 4096, kHeight = 2048;
  struct Case {
    const char* label;
    int32_t period;  // of the lines in the chart
    int32_t scale;   // OUT is this many times smaller than the chart
    std::vector<std::string> settings;
  } cases[] = {
      // A view of part of the panorama: OUT's pixels are about the chart's.
      {"rectilinear view", 4, 4, {"--output", "rectilinear", "--fov", "90", "--latitude", "20", "--longitude", "30"}},
      // The whole sphere at half the size: lines every 4 pixels of OUT.
      {"Mollweide", 8, 2, {"--output", "Mollweide"}},
  };
  for (const Case& c : cases) {
    std::string error;
    ASSERT_TRUE(WriteImageFile(Path("chart.png"), LineChart(kWidth, kHeight, c.period), &error)) << error;
    const std::string small = std::to_string(kWidth / c.scale) + "x" + std::to_string(kHeight / c.scale);
    std::vector<std::string> direct = {"render", Path("chart.png"), Path("direct.png"), "-y", "--size", small};
    std::vector<std::string> full = {"render", Path("chart.png"), Path("full.png"), "-y"};
    direct.insert(direct.end(), c.settings.begin(), c.settings.end());
    full.insert(full.end(), c.settings.begin(), c.settings.end());
    ProgramRun run = Run(direct);
    ASSERT_EQ(run.exitCode, 0) << c.label << ": " << run.err;
    run = Run(full);
    ASSERT_EQ(run.exitCode, 0) << c.label << ": " << run.err;
    const std::string reduce =
        "convert " + ShellQuote(Path("full.png")) + " -resize " + small + "! " + ShellQuote(Path("reduced.png"));
    ASSERT_EQ(std::system(reduce.c_str()), 0) << c.label;
    ImageFile sized, reduced;
    ASSERT_TRUE(ReadImageFile(Path("direct.png"), &sized, &error)) << error;
    ASSERT_TRUE(ReadImageFile(Path("reduced.png"), &reduced, &error)) << error;
    ASSERT_EQ(sized.width, reduced.width);
    ASSERT_EQ(sized.height, reduced.height);
    EXPECT_LT(CoarseDifference(sized, reduced), 0.02) << c.label;
    const double contrast = LineContrast(sized), reference = LineContrast(reduced);
    EXPECT_GE(contrast, reference) << c.label;
    RecordProperty(std::string(c.label) + " contrast", std::to_string(contrast) + " (full size then reduced: " +
                                                            std::to_string(reference) + ")");
  }
}

}  // namespace
