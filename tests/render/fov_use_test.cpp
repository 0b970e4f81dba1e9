// What the field of view does on each output, found by rendering, against
// the output table's column that --help and README.md list the outputs by:
// the outputs whose picture it changes are those whose rows say they use
// it, the views span it as their class says, and the scaled outputs draw
// the sphere smaller as it grows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>

#include "projection/output_pixel.h"
#include "projection/output_table.h"
#include "render/worker_pool.h"
#include "tests/render/render_fixture.h"

namespace {

// Past the highest output number.
constexpr int32_t kOutputNumbersEnd = 10100;
// Two fields of view far apart, neither the default (120).
constexpr float kNarrowFov = 60.0f;
constexpr float kWideFov = 150.0f;

// The outputs drawn on nets that the first test renders: one of each kind
// of net (a solid, a flat layout, the soccer ball, a sphericon, a curved
// net) and the tetra tile, whose tile the field of view repeats. The net
// step maps the points of every net alike; all of them, most slower to
// build, would take seconds.
constexpr int32_t kOutputCube = 7, kOutputSquare = 21, kOutputRindZero = 10053;
constexpr int32_t kSampledNets[] = {kOutputCube,           kOutputSquare,   kOutputSoccerBall,
                                    kOutputFirstSphericon, kOutputRindZero, kOutputTetraTile};

bool Sampled(int32_t output) {
  if (!OutputDrawnOnNet(output)) return true;
  for (const int32_t net : kSampledNets) {
    if (net == output) return true;
  }
  return false;
}

// The output drawn at `fov` over the document `doc` (which is also the
// panorama it draws).
void RenderAt(int32_t output, float fov, TestDocument* doc) {
  RenderRun run;
  EXPECT_EQ(run.Render(doc,
                       [&](ParameterBlock* b) {
                         b->outputProjection = output;
                         b->fov = fov;
                         b->fovInteger = int32_t(fov);
                       }),
            kNoErr)
      << "output " << output << " at fov " << fov;
}

// A 32 x 16 document whose every pixel and plane differs, so that any
// change of where a pixel looks changes it, drawn at `fov`.
TestDocument PatternAt(int32_t output, float fov) {
  TestDocument doc = MakeTestDocument(32, 16, 3, 16, false);
  FillDocumentPattern(doc, 7);
  RenderAt(output, fov, &doc);
  return doc;
}

// The renders are tiny: on the calling thread they take less time than
// starting the workers would.
class FieldOfViewUse : public ::testing::Test {
 protected:
  void SetUp() override { SetRenderThreadCount(1); }
  void TearDown() override { SetRenderThreadCount(0); }
};

TEST_F(FieldOfViewUse, ChangesThePictureExactlyWhereTheTableSaysSo) {
  std::string changedUnused, unchangedUsed;
  int32_t outputs = 0;
  for (int32_t output = 1; output < kOutputNumbersEnd; ++output) {
    if (OutputEntryFor(output).number != output || !Sampled(output)) continue;
    ++outputs;
    const bool changed = PatternAt(output, kNarrowFov).pixels != PatternAt(output, kWideFov).pixels;
    const bool used = OutputFovUseFor(output) != kFovUnused;
    if (changed && !used) changedUnused += " " + std::to_string(output);
    if (!changed && used) unchangedUsed += " " + std::to_string(output);
  }
  EXPECT_GT(outputs, 100);
  EXPECT_EQ(changedUnused, "") << "the field of view changes these outputs, whose rows say they ignore it";
  EXPECT_EQ(unchangedUsed, "") << "the field of view leaves these outputs as they were, whose rows say they use it";
}

// A float panorama, also the document drawn over, whose red codes longitude
// (-180 at its left edge to 180 at its right) and green latitude (90 at its
// top to -90 at its bottom).
TestDocument CodedDocument(int32_t width, int32_t height) {
  TestDocument doc = MakeTestDocument(width, height, 3, 32, false);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      SetDocumentSample(doc, x, y, 0, (x + 0.5) / width);
      SetDocumentSample(doc, x, y, 1, 1 - (y + 0.5) / height);
      SetDocumentSample(doc, x, y, 2, 0.5);
    }
  }
  return doc;
}

struct Direction {
  double x, y, z;
};

// The direction that pixel (x, y) of a coded document shows.
Direction DirectionAt(const TestDocument& doc, int32_t x, int32_t y) {
  constexpr double kRadians = std::numbers::pi / 180;
  const double longitude = (GetDocumentSample(doc, x, y, 0) * 360 - 180) * kRadians;
  const double latitude = (GetDocumentSample(doc, x, y, 1) * 180 - 90) * kRadians;
  return Direction{std::cos(latitude) * std::sin(longitude), std::sin(latitude),
                   std::cos(latitude) * std::cos(longitude)};
}

// The angle between the directions of two pixels, in degrees.
double DegreesApart(const TestDocument& doc, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  const Direction a = DirectionAt(doc, x0, y0);
  const Direction b = DirectionAt(doc, x1, y1);
  const double dot = a.x * b.x + a.y * b.y + a.z * b.z;
  return std::acos(std::fmin(1.0, std::fmax(-1.0, dot))) * 180 / std::numbers::pi;
}

// The angle from the centre of a view of `side` pixels (odd) to the centre
// of its last pixel, when the whole side spans `fov`.
double EdgePixelDegrees(double fov, int32_t side) {
  const double half = std::tan(fov / 2 * std::numbers::pi / 180);
  return std::atan(half * (side - 1) / side) * 180 / std::numbers::pi;
}

// kFovViewAngle: OUT spans the field of view across its shorter side, wide
// or tall. kFovCentreLine: from top to bottom through the centre of OUT it
// is the rectilinear view of the same field of view. (On the sheets of
// views each view spans it across its side: ViewsGrid.CellSpansTheFieldOfView.)
TEST_F(FieldOfViewUse, ViewsSpanItAsTheirClassSays) {
  constexpr int32_t kLong = 121, kShort = 61;
  int32_t views = 0;
  for (int32_t output = 1; output < kOutputNumbersEnd; ++output) {
    const OutputFovUse use = OutputFovUseFor(output);
    if (OutputEntryFor(output).number != output || IsMultiViewOutput(output)) continue;
    if (use != kFovViewAngle && use != kFovCentreLine) continue;
    ++views;
    for (const float fov : {kNarrowFov, 100.0f}) {
      const double edge = EdgePixelDegrees(fov, kShort);
      TestDocument wide = CodedDocument(kLong, kShort);
      RenderAt(output, fov, &wide);
      EXPECT_NEAR(DegreesApart(wide, kLong / 2, kShort / 2, kLong / 2, 0), edge, 0.5)
          << "output " << output << " at fov " << fov << ": the top of a wide OUT";
      TestDocument tall = CodedDocument(kShort, kLong);
      RenderAt(output, fov, &tall);
      if (use == kFovViewAngle) {
        EXPECT_NEAR(DegreesApart(tall, kShort / 2, kLong / 2, 0, kLong / 2), edge, 0.5)
            << "output " << output << " at fov " << fov << ": the side of a tall OUT";
      } else {
        TestDocument view = CodedDocument(kShort, kLong);
        RenderAt(kOutputRectilinear, fov, &view);
        EXPECT_NEAR(DegreesApart(tall, kShort / 2, kLong / 2, kShort / 2, 0),
                    DegreesApart(view, kShort / 2, kLong / 2, kShort / 2, 0), 0.5)
            << "output " << output << " at fov " << fov << ": the top of a tall OUT";
      }
    }
  }
  EXPECT_GE(views, 4);
}

// Every output that the field of view scales, and every view, draws the
// sphere smaller about the centre of OUT at a wider field of view: two
// pixels near the centre show directions further apart.
TEST_F(FieldOfViewUse, ScaledOutputsDrawTheSphereSmallerAsItGrows) {
  constexpr int32_t kWidth = 121, kHeight = 61, kStep = 2;
  int32_t scaled = 0;
  for (int32_t output = 1; output < kOutputNumbersEnd; ++output) {
    const OutputFovUse use = OutputFovUseFor(output);
    if (OutputEntryFor(output).number != output || IsMultiViewOutput(output)) continue;
    if (use != kFovScale && use != kFovViewAngle && use != kFovCentreLine) continue;
    ++scaled;
    double apart[2];
    for (const int32_t k : {0, 1}) {
      TestDocument doc = CodedDocument(kWidth, kHeight);
      RenderAt(output, k == 0 ? kNarrowFov : kWideFov, &doc);
      apart[k] = DegreesApart(doc, kWidth / 2, kHeight / 2, kWidth / 2, kHeight / 2 - kStep);
    }
    EXPECT_GT(apart[1], apart[0] * 1.5) << "output " << output;
  }
  EXPECT_GE(scaled, 15);
}

}  // namespace
