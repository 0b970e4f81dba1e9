// Every closed-form output against reference directions written out once
// more from each output's formula, in double precision and in code of its
// own (tools/closed_form_fixtures.py), at the centre, on both sides of the
// domain's edges and seams, and at points between. The layout scale that
// makes the plane box fill the image is checked too, since the reference
// computes its plane point from it.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "output_test_support.h"

namespace {

struct OracleRow {
  int32_t output;
  float width;
  float height;
  float fov;
  float nx;
  float ny;
  double scale;
  bool outside;
  Vec3 d;
  int32_t region;
};

std::vector<OracleRow> ReadOracle() {
  std::ifstream in(std::string(ORBALIX_SOURCE_DIR) + "/tests/projection_output/data/closed_forms.txt");
  EXPECT_TRUE(in.good());
  std::vector<OracleRow> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream ls(line);
    OracleRow r{};
    double nx = 0;
    double ny = 0;
    int32_t outside = 0;
    ls >> r.output >> r.width >> r.height >> r.fov >> nx >> ny >> r.scale >> outside >> r.d.x >> r.d.y >> r.d.z >>
        r.region;
    r.nx = float(nx);
    r.ny = float(ny);
    r.outside = outside != 0;
    rows.push_back(r);
  }
  return rows;
}

// The greatest angle between the program's direction and the reference, in
// radians. The program works in single precision; the largest differences
// (up to 8e-6) come where a formula magnifies the rounding of its plane
// point: Hammer's and the loop's rims and the gores' Newton steps.
double ToleranceFor(int32_t output) {
  switch (output) {
    case 11: case 39:
    case 36: case 37: case 38: case 53: case 61: case 63: case 73: case 74: case 1054:
      return 2e-5;
    default:
      return 5e-6;
  }
}

TEST(ClosedFormOracle, EveryOutputAgreesWithItsFormula) {
  const std::vector<OracleRow> rows = ReadOracle();
  ASSERT_GT(rows.size(), 2000u);
  using Key = std::tuple<int32_t, float, float, float>;
  std::map<Key, std::vector<const OracleRow*>> cases;
  for (const OracleRow& r : rows) cases[Key{r.output, r.width, r.height, r.fov}].push_back(&r);
  std::map<int32_t, int32_t> insideByOutput;
  for (const auto& [key, points] : cases) {
    const auto [output, width, height, fov] = key;
    OutputRig rig(output, 1, width, height, fov, 0);
    const std::string name = "output " + std::to_string(output) + " " + std::to_string(int(width)) + "x" +
                             std::to_string(int(height)) + " fov " + std::to_string(fov);
    EXPECT_NEAR(rig.mesh->layoutScale, points.front()->scale, 1e-6 * points.front()->scale) << name;
    double worst = 0;
    for (const OracleRow* r : points) {
      const OutputHit hit = rig.At(r->nx, r->ny);
      const std::string where = name + " at (" + std::to_string(r->nx) + ", " + std::to_string(r->ny) + ")";
      ASSERT_EQ(hit.outside, r->outside) << where;
      if (r->outside) continue;
      ++insideByOutput[output];
      const double error = AngleBetween(hit.d, r->d);
      worst = std::fmax(worst, error);
      EXPECT_LT(error, ToleranceFor(output)) << where << " gives (" << hit.d.x << ", " << hit.d.y << ", "
                                             << hit.d.z << "), reference (" << r->d.x << ", " << r->d.y << ", "
                                             << r->d.z << ")";
      if (r->region >= 0) {
        EXPECT_EQ(hit.region, r->region) << where;
      }
    }
    ::testing::Test::RecordProperty("worst_" + std::to_string(output) + "_" + std::to_string(int(width)) + "x" +
                                        std::to_string(int(height)) + "_" + std::to_string(int(fov)),
                                    std::to_string(worst * 1e6) + "e-6");
  }
  // Each output's points are checked by value, not only for being finite.
  // Robinson and Winkel Tripel read tables and are checked against PROJ; the
  // multi-view sheets turn each cell by the sheet's own view directions.
  const int32_t closedForms[] = {1,  2,  3,  4,  5,  11, 12, 13, 14, 15, 16, 17,  18,  19,  20,  22,   23,   24,
                                 36, 37, 38, 39, 40, 43, 46, 48, 49, 50, 52, 53,  56,  57,  58,  59,   60,   61,
                                 62, 63, 65, 66, 67, 68, 69, 73, 74, 81, 82, 84,  85,  88,  89,  120,  134,  135,
                                 136, 138, 139, 143, 159, 160, 171, 255, 1054, 10054};
  for (const int32_t output : closedForms) EXPECT_GE(insideByOutput[output], 10) << "output " << output;
  EXPECT_EQ(insideByOutput.size(), std::size(closedForms));
}

}  // namespace
