// A panorama drawn into an output and read back through the input of the
// same name comes back: the Earth, drawn as a Mollweide map, a horizontal
// cross, a mirror ball ... and read as that projection into an
// equirectangular image, differs from the Earth by little more than it does
// after the equirectangular output read back as equirectangular. A picture
// drawn mirrored, turned or with its faces in the wrong cells reads back as
// another picture and fails by far.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "tests/render/render_fixture.h"

namespace {

constexpr int32_t kWidth = 256, kHeight = 128;  // the committed Earth

// The Earth softened by a binomial filter (1 4 6 4 1, twice across and
// down; wrapped across, clamped down): detail of a few pixels, which every
// output carries at the drawn sizes below, so that what is lost is the
// resampling's and not the projection's squeeze of its rim.
TestDocument SoftEarth() {
  TestDocument earth = LoadEarthDocument(3, 8, true);
  constexpr double kTaps[5] = {1 / 16.0, 4 / 16.0, 6 / 16.0, 4 / 16.0, 1 / 16.0};
  for (int32_t pass = 0; pass < 4; ++pass) {
    const bool across = pass % 2 == 0;
    TestDocument next = earth;
    for (int32_t y = 0; y < kHeight; ++y) {
      for (int32_t x = 0; x < kWidth; ++x) {
        for (int16_t c = 0; c < 3; ++c) {
          double v = 0;
          for (int32_t k = -2; k <= 2; ++k) {
            const int32_t sx = across ? (x + k + kWidth) % kWidth : x;
            const int32_t sy = across ? y : std::clamp(y + k, 0, kHeight - 1);
            v += kTaps[k + 2] * GetDocumentSample(earth, sx, sy, c);
          }
          SetDocumentSample(next, x, y, c, std::round(v));
        }
      }
    }
    earth = next;
  }
  return earth;
}

// The image bilinearly resampled to a larger size (pixel centres on pixel
// centres, edges clamped).
TestDocument Enlarged(const TestDocument& from, int32_t width, int32_t height) {
  TestDocument to = MakeTestDocument(width, height, 3, 8, true);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const double fx = (x + 0.5) * from.width / width - 0.5, fy = (y + 0.5) * from.height / height - 0.5;
      const int32_t x0 = std::clamp(int32_t(std::floor(fx)), 0, from.width - 1);
      const int32_t y0 = std::clamp(int32_t(std::floor(fy)), 0, from.height - 1);
      const int32_t x1 = std::min(x0 + 1, from.width - 1), y1 = std::min(y0 + 1, from.height - 1);
      const double ax = std::clamp(fx - x0, 0.0, 1.0), ay = std::clamp(fy - y0, 0.0, 1.0);
      for (int16_t c = 0; c < 4; ++c) {
        const double v =
            (1 - ay) * ((1 - ax) * GetDocumentSample(from, x0, y0, c) + ax * GetDocumentSample(from, x1, y0, c)) +
            ay * ((1 - ax) * GetDocumentSample(from, x0, y1, c) + ax * GetDocumentSample(from, x1, y1, c));
        SetDocumentSample(to, x, y, c, std::round(v));
      }
    }
  }
  return to;
}

// The mean of each Earth-sized cell of the region (x0, y0, w, h) of the
// image, each source pixel weighted by the part of it the cell covers;
// alpha is the cell's smallest.
void ShrinkRegion(const TestDocument& from, double x0, double y0, double w, double h,
                  std::vector<std::array<double, 4>>* rgba) {
  for (int32_t j = 0; j < kHeight; ++j) {
    for (int32_t i = 0; i < kWidth; ++i) {
      const double cx0 = x0 + i * w / kWidth, cx1 = x0 + (i + 1) * w / kWidth;
      const double cy0 = y0 + j * h / kHeight, cy1 = y0 + (j + 1) * h / kHeight;
      double sum[3] = {0, 0, 0}, weight = 0, alpha = 1e9;
      for (int32_t y = int32_t(std::floor(cy0)); y < int32_t(std::ceil(cy1)); ++y) {
        for (int32_t x = int32_t(std::floor(cx0)); x < int32_t(std::ceil(cx1)); ++x) {
          const double a = std::min(x + 1.0, cx1) - std::max(double(x), cx0);
          const double b = std::min(y + 1.0, cy1) - std::max(double(y), cy0);
          if (a <= 0 || b <= 0) continue;
          for (int16_t c = 0; c < 3; ++c) sum[c] += a * b * GetDocumentSample(from, x, y, c);
          weight += a * b;
          alpha = std::min(alpha, GetDocumentSample(from, x, y, 3));
        }
      }
      std::array<double, 4>& out = (*rgba)[size_t(j) * kWidth + i];
      for (int16_t c = 0; c < 3; ++c) out[c] = sum[c] / weight;
      out[3] = alpha;
    }
  }
}

struct RoundTrip {
  double psnr = 0;     // dB, over the pixels read back whole
  double covered = 0;  // part of the image read back whole
};

// The Earth drawn into `output` on a width x height image and read from
// that image as `input` into an equirectangular picture (which the image's
// frame holds letterboxed), shrunk to the Earth's size; gaps transparent.
RoundTrip DrawAndReadBack(int32_t output, int32_t input, int32_t width, int32_t height, float fov) {
  const TestDocument earth = SoftEarth();
  TestDocument doc = Enlarged(earth, width, height);
  auto settings = [&](ParameterBlock* b) {
    b->tabs = 0;
    b->tabsInteger = 0;
    b->transparentGaps = 1;
    b->keepTransparency = 1;
    if (fov > 0) {
      b->fov = fov;
      b->fovInteger = int32_t(fov);
    }
  };
  for (const int32_t pass : {0, 1}) {
    RenderRun run;
    EXPECT_EQ(run.Render(&doc, [&](ParameterBlock* b) {
      settings(b);
      b->inputProjection = pass == 0 ? 1 : input;
      b->outputProjection = pass == 0 ? output : 1;
    }), kNoErr);
  }
  const bool wide = width >= 2 * height;
  const double w = wide ? 2.0 * height : double(width), h = w / 2;
  std::vector<std::array<double, 4>> back(size_t(kWidth) * kHeight);
  ShrinkRegion(doc, (width - w) / 2, (height - h) / 2, w, h, &back);
  const double full = DocumentFullScale(doc);
  double sum = 0;
  int64_t n = 0, whole = 0;
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      const std::array<double, 4>& p = back[size_t(y) * kWidth + x];
      if (p[3] < full) continue;
      ++whole;
      for (int16_t c = 0; c < 3; ++c) {
        const double d = (p[c] - GetDocumentSample(earth, x, y, c)) / full;
        sum += d * d;
        ++n;
      }
    }
  }
  RoundTrip r;
  r.covered = double(whole) / (kWidth * kHeight);
  r.psnr = n > 0 && sum > 0 ? 10 * std::log10(double(n) / sum) : 0;
  return r;
}

struct Case {
  const char* name;
  int32_t output;
  int32_t input;
  int32_t width, height;  // the drawn image: the frame the input reads whole
  float fov;              // 0: the default
  double covered;         // the part of the equirectangular picture the input fills
};

const Case kCases[] = {
    {"mirror ball", 2, 2, 768, 768, 0, 0.95},
    {"polar", 3, 3, 768, 768, 0, 0.95},
    {"orthographic", 5, 4, 768, 768, 0, 0.4},
    {"cylindrical", 17, 5, 768, 384, 0, 0.65},
    {"Mollweide", 46, 7, 768, 384, 0, 0.9},
    {"gores: 12", 36, 12, 768, 384, 0, 0.8},
    {"stereographic", 16, 15, 768, 768, 90, 0.45},
    {"Robinson", 80, 17, 768, 384, 0, 0.95},
    {"Mercator", 62, 20, 768, 768, 0, 0.9},
    {"Lagrange", 69, 21, 768, 768, 0, 0.95},
    {"Winkel Tripel", 35, 22, 771, 471, 0, 0.95},
    {"Hammer", 11, 23, 768, 384, 0, 0.9},
    {"equal-area cylinder", 138, 24, 768, 1536, 0, 0.95},
    {"zenith & nadir", 171, 26, 768, 384, 0, 0.45},
    {"horizontal cross", 172, 27, 768, 576, 0, 0.95},
    {"vertical cross", 173, 28, 576, 768, 0, 0.95},
    {"soccer ball", 30, 29, 1024, 512, 0, 0.85},  // a net with gaps: a larger frame for the same detail
};

}  // namespace

TEST(ImageRoundTrip, OutputsReadBackThroughTheirInputs) {
  const RoundTrip identity = DrawAndReadBack(1, 1, 768, 384, 0);
  std::printf("%-20s %6.2f dB over %5.1f%%\n", "equirectangular", identity.psnr, 100 * identity.covered);
  EXPECT_GT(identity.covered, 0.99);
  for (const Case& c : kCases) {
    const RoundTrip r = DrawAndReadBack(c.output, c.input, c.width, c.height, c.fov);
    std::printf("%-20s %6.2f dB over %5.1f%%\n", c.name, r.psnr, 100 * r.covered);
    EXPECT_GT(r.covered, c.covered) << c.name;
    EXPECT_GT(r.psnr, identity.psnr - 4) << c.name;
  }
}
