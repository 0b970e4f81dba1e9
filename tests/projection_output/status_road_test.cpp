// The pixel centre's road (statusOnly) against the full road: for every
// output and for inputs that keep the status and one that does not, each
// point gets the same status and sub-image both ways. And the outputs on
// which the render leaves the centre's test out when the four corners are
// mapped: there no such centre is off the map.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "output_test_support.h"
#include "projection/input_projections.h"

namespace {

struct RoadDifference {
  int32_t count = 0;
  std::string first;
};

void CompareRoads(int32_t output, int32_t input, float width, float height, RoadDifference* difference) {
  OutputRig rig(output, input, width, height);
  constexpr int32_t kSteps = 40;
  for (int32_t j = 0; j <= kSteps; ++j) {
    for (int32_t i = 0; i <= kSteps; ++i) {
      // A margin beyond the image: the renderer maps points there too.
      const float nx = -0.05f + 1.1f * float(i) / kSteps;
      const float ny = -0.05f + 1.1f * float(j) / kSteps;
      PixelMapping full{};
      MapOutputPointWithLists(nx, ny, rig.context.get(), &full, rig.outputFaces.get(), rig.inputFaces.get(),
                              &rig.dotCursor);
      PixelMapping centre{};
      MapOutputPointWithLists(nx, ny, rig.context.get(), &centre, rig.outputFaces.get(), rig.inputFaces.get(),
                              &rig.dotCursor, true);
      if (full.status == centre.status && full.subImage == centre.subImage) continue;
      if (difference->count++ == 0) {
        difference->first = "output " + std::to_string(output) + " input " + std::to_string(input) + " at (" +
                            std::to_string(nx) + ", " + std::to_string(ny) + "): status " +
                            std::to_string(full.status) + " / " + std::to_string(centre.status) + ", sub-image " +
                            std::to_string(full.subImage) + " / " + std::to_string(centre.subImage);
      }
    }
  }
}

TEST(StatusRoad, SameStatusAndSubImageAsTheFullRoad) {
  std::vector<int32_t> outputs;
  for (int32_t n = 1; n <= 255; ++n) outputs.push_back(n);
  outputs.push_back(1054);
  outputs.push_back(10054);
  // Equirectangular and mirror ball keep the status; a cube cross does not.
  constexpr int32_t kInputs[] = {1, 2, 10};
  constexpr float kSizes[2][2] = {{240, 120}, {100, 200}};
  for (int32_t output : outputs) {
    for (int32_t input : kInputs) {
      for (const auto& size : kSizes) {
        RoadDifference difference;
        CompareRoads(output, input, size[0], size[1], &difference);
        EXPECT_EQ(difference.count, 0) << difference.first;
      }
    }
  }
}

}  // namespace

namespace {

// Pixels of a W x H output (and a margin of pixels beyond it) whose four
// corners are mapped into the whole source, and how many of those have a
// centre that the centre's road does not map.
struct CornerVouch {
  int32_t vouched = 0;
  int32_t centreOff = 0;
  std::string first;
};

CornerVouch CheckCentresOfMappedCorners(int32_t output, int32_t width, int32_t height) {
  OutputRig rig(output, 1, float(width), float(height));
  MappingContext* context = rig.context.get();
  constexpr int32_t kMargin = 3;
  const int32_t columns = width + 2 * kMargin + 1;
  // The corners of one row of pixels, then of the next.
  std::vector<uint8_t> above(static_cast<size_t>(columns)), below(static_cast<size_t>(columns));
  auto mapRow = [&](int32_t y, std::vector<uint8_t>* row) {
    for (int32_t i = 0; i < columns; ++i) {
      const PixelMapping m = rig.Road(float(i - kMargin) / float(width), float(y) / float(height));
      (*row)[size_t(i)] = m.status == kPixelMapped && m.subImage == kWholeSourceSubImage;
    }
  };
  CornerVouch result;
  mapRow(-kMargin, &above);
  for (int32_t y = -kMargin; y < height + kMargin; ++y) {
    mapRow(y + 1, &below);
    for (int32_t i = 0; i + 1 < columns; ++i) {
      if (!(above[size_t(i)] && above[size_t(i) + 1] && below[size_t(i)] && below[size_t(i) + 1])) continue;
      ++result.vouched;
      const float nx = (float(i - kMargin) + 0.5f) / float(width);
      const float ny = (float(y) + 0.5f) / float(height);
      PixelMapping centre{};
      MapOutputPointWithLists(nx, ny, context, &centre, rig.outputFaces.get(), rig.inputFaces.get(), &rig.dotCursor,
                              true);
      if (centre.status == kPixelMapped && centre.subImage == kWholeSourceSubImage) continue;
      if (result.centreOff++ == 0) {
        result.first = "output " + std::to_string(output) + " " + std::to_string(width) + " x " +
                       std::to_string(height) + ", pixel (" + std::to_string(i - kMargin) + ", " +
                       std::to_string(y) + "): centre status " + std::to_string(centre.status);
      }
    }
    std::swap(above, below);
  }
  return result;
}

// The render leaves out the centre's test of a pixel whose four corners are
// mapped where CentreStatusFollowsCorners holds: on those outputs no such
// centre may come out unmapped, at any size (a few pixels make the outline's
// curves sharp).
TEST(CentreFollowsCorners, NoCentreOfMappedCornersIsOffTheMap) {
  constexpr int32_t kSizes[][2] = {{7, 6}, {20, 16}, {33, 25}, {240, 120}, {100, 200}};
  std::vector<int32_t> outputs;
  for (int32_t n = 1; n <= 255; ++n) outputs.push_back(n);
  outputs.push_back(1054);
  outputs.push_back(10054);
  int32_t checked = 0;
  for (int32_t output : outputs) {
    OutputRig rig(output, 1, 240, 120);
    if (!CentreStatusFollowsCorners(rig.context.get())) continue;
    ++checked;
    for (const auto& size : kSizes) {
      const CornerVouch v = CheckCentresOfMappedCorners(output, size[0], size[1]);
      EXPECT_GT(v.vouched, 0) << "output " << output;
      EXPECT_EQ(v.centreOff, 0) << v.first;
    }
  }
  // Among them the outputs whose rows the benchmarks follow.
  EXPECT_GE(checked, 5);
  for (int32_t output : {1, 13, 14, 46, 94}) {
    OutputRig rig(output, 1, 240, 120);
    EXPECT_TRUE(CentreStatusFollowsCorners(rig.context.get())) << "output " << output;
  }
}

// The check above finds the centres that a concave outline leaves off the
// map (the gores, the two circles), and the rule leaves those outputs out,
// as it does inputs that may have no source and overlays that need the
// centre's own road.
TEST(CentreFollowsCorners, ConcaveOutlinesInputsAndOverlaysKeepTheCentresTest) {
  for (int32_t output : {37, 40}) {
    OutputRig rig(output, 1, 240, 120);
    EXPECT_FALSE(CentreStatusFollowsCorners(rig.context.get())) << "output " << output;
    EXPECT_GT(CheckCentresOfMappedCorners(output, 7, 6).centreOff, 0) << "output " << output;
  }
  OutputRig cross(13, 10, 240, 120);
  EXPECT_FALSE(CentreStatusFollowsCorners(cross.context.get()));
  OutputRig dots(13, 1, 240, 120);
  dots.context->dotOverlay = 1;
  EXPECT_FALSE(CentreStatusFollowsCorners(dots.context.get()));
  OutputRig net(7, 1, 240, 120);
  EXPECT_FALSE(CentreStatusFollowsCorners(net.context.get()));
}

}  // namespace
