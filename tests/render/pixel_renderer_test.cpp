// The pixel renderer on the corners a real row leaves in the column
// records: which pixels are sampled once and which are supersampled across
// a boundary, in which corner mode, and where the regions end.
#include "plugin/host_render.h"
#include "render/pixel_renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "plugin/globals_record.h"
#include "render/band_record.h"
#include "render/column_record.h"
#include "render/overlay_strokes.h"
#include "render/render_band.h"
#include "render/render_run.h"
#include "render/row_pipeline.h"
#include "render/row_renderer.h"
#include "render/source_acquisition.h"
#include "render/worker_pool.h"
#include "tests/render/render_fixture.h"

namespace {

// A uniform document of the given size, rendered as equirectangular to
// equirectangular up to row 0 (corner rows -1 and 0 mapped) by the one band
// of a one-thread render.
struct FirstRow {
  TestDocument doc;
  PreviewRun preview;
  GlobalsRecord* g = nullptr;
  RenderBand* band = nullptr;

  // With `seeThrough` the document has a transparency plane whose values
  // run through 0..255 from pixel to pixel, over colours that vary too.
  FirstRow(int32_t width, int32_t height, bool seeThrough = false) {
    SetRenderThreadCount(1);
    doc = MakeTestDocument(width, height, 3, 8, seeThrough);
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        for (int16_t p = 0; p < 3; ++p) SetDocumentSample(doc, x, y, p, seeThrough ? (x * (7 + p) + y) % 256 : 90);
        if (seeThrough) SetDocumentSample(doc, x, y, 3, (x * 37 + y * 11) % 256);
      }
    }
    preview.Open(&doc, 1, 3);
    g = preview.Globals();
    TakeHostJobSettings(g, &g->job);
    PrepareRender(&g->renderer, &g->job);
    g->job.run.currentRow = 0;
    RenderOutputRow(&g->renderer, &g->job);
    band = SequentialPipelineBand(&g->renderer);
  }
  ~FirstRow() {
    StopRowPipeline(&g->renderer);
    SetRenderThreadCount(0);
  }
  CornerSet Pixel(int32_t c, int32_t quality, float pixel[4]) {
    CornerSet corners{};
    EXPECT_NE(band, nullptr);
    if (band == nullptr) return corners;
    RenderPixelFromCorners(pixel, 0.0f, &band->share->target, band->columns.data(), c, 0, 0, &band->context, quality,
                           1, &corners, band);
    return corners;
  }
};

TEST(PixelRenderer, BoundaryPixelsAreSupersampledAcrossTheBoundaryOnly) {
  struct Case {
    const char* what;
    int32_t width, height, column, quality;
    int32_t split, passes, cornerMode;
    float alpha;
    float top, bottom, left, right;
  };
  const float cover = 21.0f / 41.0f;
  const Case cases[] = {
      // 257 columns: the map's left edge halves column 0, its right edge column 256.
      {"inside", 257, 128, 128, 3, 0, 1, CornerModeQuality, 1, 0, 0, 0, 0},
      {"left edge", 257, 128, 0, 3, 1, 41, CornerModeFresh, cover, 0.475f, 0.475f, 0.5f, 0.5f},
      {"right edge", 257, 128, 256, 3, 1, 41, CornerModeFresh, cover, 0.5f, 0.5f, 0.5f, 0.5f},
      // 129 rows: the map's top edge halves row 0.
      {"top edge", 256, 129, 100, 3, 2, 41, CornerModeFresh, cover, 0.5f, 0.5f, 0.475f, 0.475f},
      // The previews take the corners as they are.
      {"left edge, better", 257, 128, 0, 2, 1, 1, CornerModeQuality, 1, 0, 0, 0, 0},
      {"left edge, good", 257, 128, 0, 1, 1, 1, CornerModeFast, 1, 0, 0, 0, 0},
      {"right edge, better", 257, 128, 256, 2, 1, 1, CornerModeQuality, 0, 0, 0, 0, 0},
      {"top edge, good", 256, 129, 100, 1, 2, 1, CornerModeFast, 1, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    FirstRow row(c.width, c.height);
    float pixel[4];
    const CornerSet corners = row.Pixel(c.column, c.quality, pixel);
    EXPECT_EQ(corners.splitFlags, c.split) << c.what;
    EXPECT_EQ(corners.passCount, c.passes) << c.what;
    EXPECT_EQ(corners.cornerMode, c.cornerMode) << c.what;
    EXPECT_NEAR(pixel[3], c.alpha, 1e-5f) << c.what;
    if (c.alpha > 0) {
      EXPECT_NEAR(pixel[1], 90.0f / 255.0f, 0.01f) << c.what;
    }
    EXPECT_NEAR(corners.edgeTop, c.top, 1e-6f) << c.what;
    EXPECT_NEAR(corners.edgeBottom, c.bottom, 1e-6f) << c.what;
    EXPECT_NEAR(corners.edgeLeft, c.left, 1e-6f) << c.what;
    EXPECT_NEAR(corners.edgeRight, c.right, 1e-6f) << c.what;
  }
}

// The row road without strokes must give every pixel the bytes the pixel
// road gives it, across the map's edges, flattened or not.
TEST(PixelRenderer, PlainRowsMatchThePixelRoad) {
  struct Case {
    const char* what;
    int32_t width, height, quality;
    bool flatten, seeThrough;
  };
  const Case cases[] = {
      {"left and right edges, best", 257, 128, QualityBest, true, false},
      {"left and right edges, better", 257, 128, QualityBetter, true, false},
      {"left and right edges, good", 257, 128, QualityGood, false, false},
      {"top edge, best", 256, 129, QualityBest, false, false},
      {"top edge, better", 256, 129, QualityBetter, false, false},
      {"see-through source, best", 257, 128, QualityBest, false, true},
      {"see-through source flattened, best", 257, 128, QualityBest, true, true},
      {"see-through source flattened, good", 256, 129, QualityGood, true, true},
  };
  const float backdrop[3] = {0.25f, 0.5f, 0.75f};
  for (const Case& c : cases) {
    FirstRow row(c.width, c.height, c.seeThrough);
    ASSERT_NE(row.band, nullptr) << c.what;
    MappingContext* context = &row.band->context;
    const MappingContext before = *context;
    std::vector<float> expected(size_t(c.width) * 4);
    int32_t partial = 0;  // pixels neither clear nor opaque
    for (int32_t x = 0; x < c.width; ++x) {
      float* pixel = &expected[size_t(x) * 4];
      row.Pixel(x, c.quality, pixel);
      partial += pixel[3] > 0.0f && pixel[3] < 1.0f;
      if (c.flatten) FlattenPixel(pixel, backdrop);
    }
    if (c.seeThrough) {
      EXPECT_GT(partial, c.width / 2) << c.what;
    }
    const uint8_t cornersDiffer = context->cornersDiffer;
    *context = before;
    std::vector<float> plain(expected.size());
    const PlainPixelRow road{0,         0,       c.width - 1, 0.0f, c.quality, &row.band->share->target,
                             context,   row.band, c.flatten ? backdrop : nullptr};
    RenderPlainPixelRow(road, plain.data());
    EXPECT_EQ(std::memcmp(plain.data(), expected.data(), expected.size() * sizeof(float)), 0) << c.what;
    EXPECT_EQ(context->cornersDiffer, cornersDiffer) << c.what;
  }
}

// The record of a render band: a corner row spans one column more on the
// left than a pixel row (the left corners of its first pixels), the target
// is the run's and the face lists the row's geometry fills are the band's
// own, set for the run's output when the band begins; the dot cursor is the
// one the rows before left.
TEST(RenderBand, ItsRecordSpansEachRowWithTheRunsTargetAndItsOwnLists) {
  FirstRow first(40, 20);
  ASSERT_NE(first.band, nullptr);
  RenderBand* band = first.band;
  BandRecord& jobs = band->band;
  jobs.outputFaces.outputNumber = 99;
  jobs.outputFaces.tileScale = 0;
  BandEntryState entry;
  entry.dotCursor = 5;
  BeginBandRows(band, 7, 0, &entry);
  EXPECT_EQ(jobs.outputFaces.outputNumber, band->context.outputProjection);
  EXPECT_FLOAT_EQ(jobs.outputFaces.tileScale, std::pow(2.0f, 5 * band->context.fov / 180));
  EXPECT_EQ(jobs.nearestDot, 5);
  EXPECT_EQ(jobs.firstColumn, -1);
  EXPECT_EQ(jobs.lastColumn, 39);
  EXPECT_EQ(jobs.row, 6);
  std::vector<float> out(40 * 4);
  RenderBandRow(band, 7, out.data());
  EXPECT_EQ(jobs.firstColumn, 0);
  EXPECT_EQ(jobs.lastColumn, 39);
  EXPECT_EQ(jobs.row, 7);
  EXPECT_EQ(jobs.target, &band->share->target);
  EXPECT_EQ(jobs.outputFaceList, &jobs.outputFaces);
  EXPECT_EQ(jobs.inputFaceList, &jobs.inputFaces);
}

}  // namespace
