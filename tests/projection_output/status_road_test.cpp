// The pixel centre's road (statusOnly) against the full road: for every
// output and for inputs that keep the status and one that does not, each
// point gets the same status and sub-image both ways.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output_test_support.h"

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
