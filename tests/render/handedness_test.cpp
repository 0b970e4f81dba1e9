// Every output keeps the sphere's handedness: drawn into it, a panorama reads
// as it reads in the equirectangular output (text the right way round, the
// Earth's west on the left), not as its mirror image. Measured on the road
// that draws each pixel: the direction mapped at pixel (x, y) and at its
// neighbours to the right and below, and the sign of the triple product
// d . (d_right - d) x (d_below - d), which is positive for the
// equirectangular output and for the catalogue's nets of solids.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "plugin/globals_record.h"
#include "plugin/host_render.h"
#include "projection/names.h"
#include "projection/output_pixel.h"
#include "render/render_band.h"
#include "render/render_run.h"
#include "render/row_pipeline.h"
#include "render/row_renderer.h"
#include "render/worker_pool.h"
#include "tests/render/render_fixture.h"

namespace {

constexpr int32_t kWidth = 160, kHeight = 80;

// Neighbouring pixels whose directions lie further apart than this (in
// units of the sphere's radius) straddle a cut of the output, where the
// sign means nothing.
constexpr double kLongestStep = 0.2;

struct Handedness {
  int32_t mapped = 0;    // pixels that show the panorama
  int32_t measured = 0;  // of those, pixels with both neighbours on the same piece
  int32_t mirrored = 0;  // of those, pixels where the map turns the other way
  // The farthest kept and the nearest mirrored pixel from the middle of
  // the output, in pixels.
  double farthestKept = 0, nearestMirrored = 1e9;
};

// The run set up for one output the way a render sets it up, one thread,
// the whole output as the band's target; the directions of its pixels.
Handedness Measure(int32_t output, float fov) {
  SetRenderThreadCount(1);
  TestDocument doc = MakeTestDocument(kWidth, kHeight, 3, 8, false);
  PreviewRun preview;
  preview.Open(&doc, 1, 3);
  GlobalsRecord* g = preview.Globals();
  ParameterBlock* block = GetParameterBlock(g);
  block->outputProjection = output;
  if (fov > 0) {
    block->fov = fov;
    block->fovInteger = int32_t(fov);
  }
  TakeHostJobSettings(g, &g->job);
  PrepareRender(&g->renderer, &g->job);
  g->job.run.currentRow = 0;
  RenderOutputRow(&g->renderer, &g->job);
  RenderBand* band = SequentialPipelineBand(&g->renderer);
  std::vector<Vec3f> d(size_t(kWidth) * kHeight);
  std::vector<uint8_t> shown(size_t(kWidth) * kHeight, 0);
  for (int32_t y = 0; y < kHeight; ++y) {
    PrepareRowFaceListsForBands(&band->context, y, 1, 0, 0, &band->band, 1);
    WarmLookupGridsFor(&band->context, &band->band.outputFaces);
    for (int32_t x = 0; x < kWidth; ++x) {
      PixelMapping m{};
      MapOutputPixel(float(x), float(y), 1, 0, 0, &band->share->target, &band->context, &m, &band->band);
      if (m.status != kPixelMapped && m.status < 0) continue;
      shown[size_t(y) * kWidth + x] = 1;
      d[size_t(y) * kWidth + x] = m.direction;
    }
  }
  StopRowPipeline(&g->renderer);
  SetRenderThreadCount(0);

  Handedness h;
  for (int32_t y = 0; y + 1 < kHeight; ++y) {
    for (int32_t x = 0; x + 1 < kWidth; ++x) {
      const size_t i = size_t(y) * kWidth + x;
      if (!shown[i]) continue;
      ++h.mapped;
      if (!shown[i + 1] || !shown[i + kWidth]) continue;
      const Vec3f& a = d[i];
      const double u[3] = {d[i + 1].x - a.x, d[i + 1].y - a.y, d[i + 1].z - a.z};
      const double v[3] = {d[i + kWidth].x - a.x, d[i + kWidth].y - a.y, d[i + kWidth].z - a.z};
      const double lu = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
      const double lv = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
      if (lu == 0 || lv == 0 || lu > kLongestStep || lv > kLongestStep) continue;
      const double triple = (a.x * (u[1] * v[2] - u[2] * v[1]) + a.y * (u[2] * v[0] - u[0] * v[2]) +
                             a.z * (u[0] * v[1] - u[1] * v[0])) / (lu * lv);
      if (std::fabs(triple) < 1e-3) continue;  // the two steps (nearly) in line
      ++h.measured;
      const double r = std::hypot(x + 0.5 - kWidth / 2.0, y + 0.5 - kHeight / 2.0);
      if (triple < 0) {
        ++h.mirrored;
        h.nearestMirrored = std::min(h.nearestMirrored, r);
      } else {
        h.farthestKept = std::max(h.farthestKept, r);
      }
    }
  }
  return h;
}

// The outputs the program lists (the named ones).
std::vector<int32_t> NamedOutputs() {
  std::vector<int32_t> outputs;
  for (int32_t n = 1; n <= 262; ++n) {
    if (OutputProjectionName(n)[0] != 0) outputs.push_back(n);
  }
  for (int32_t n : {1037, 1038, 1039, 1040, 10053}) {
    if (OutputProjectionName(n)[0] != 0) outputs.push_back(n);
  }
  return outputs;
}

}  // namespace

// Every output keeps the handedness on all but a few per cent of its pixels
// (where a swirl or a sheet's seams fold the map), with these exceptions:
// - 24 "quasar" draws the whole sphere in a disc and goes on past its rim,
//   where the latitude runs on beyond the south pole: the ring outside is the
//   sphere folded back through the pole, a reflection by construction. Its
//   mirrored pixels all lie outside the pixels that keep the handedness.
// - 45 "brick preview" shows bricks of one colour: a brick's pixels share
//   one direction, so there is nothing to measure here (its views are checked
//   by the brick preview's own tests).
// - 64 "tetra tile" repeats its tile 2^(5 fov / 180) times across: it is
//   measured with a field of view of 30 degrees, less than two tiles, as at
//   the default the tiles are a few pixels wide.
TEST(Handedness, EveryOutputKeepsTheSpheresHandedness) {
  for (int32_t output : NamedOutputs()) {
    SCOPED_TRACE(::testing::Message() << "output " << output << " \"" << OutputProjectionName(output) << "\"");
    if (output == 45) continue;
    const Handedness h = Measure(output, output == 64 ? 30.0f : 0.0f);
    ASSERT_GT(h.mapped, 0);
    EXPECT_GT(h.measured, h.mapped / 4) << "too few pixels to measure";
    if (output == 24) {
      EXPECT_GT(h.mirrored, 0);
      EXPECT_LT(h.farthestKept, h.nearestMirrored + 4);  // the pixels about the fold, all near the pole
      continue;
    }
    EXPECT_LE(h.mirrored, h.measured / 50) << h.mirrored << " of " << h.measured << " pixels mirrored";
  }
}
