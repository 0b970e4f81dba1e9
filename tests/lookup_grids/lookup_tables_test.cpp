// The constant tables as they land in the grid: the cells whose values are
// known in closed form, the mirrored storage of tables 1 and 2, and the
// properties each table was generated from, checked against independent
// formulas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "grid_fixture.h"
#include "projection/formula_helpers.h"
#include "projection/lookup_grid.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kHalfRoot2 = 0.70710678118654752;
constexpr double kInvRoot3 = 0.57735026918962576;

struct TellingCell {
  int32_t table;
  int32_t x, y;
  float r, g, b;
};

const TellingCell kTellingCells[] = {
    {1, 0, 0, 0, 0, 0},
    {1, 49, 0, 1, 0, 0},
    {1, 0, 49, 0, 1, 0},
    {1, 49, 49, kHalfRoot2, kHalfRoot2, 0},
    {2, 0, 0, 0, 0, 0},
    {2, 49, 0, -kHalfRoot2, 0, 0},
    {2, 0, 49, 0, -kHalfRoot2, 0},
    {2, 49, 49, -kInvRoot3, -kInvRoot3, 0},
    {10, 0, 0, 0, 0, 0},
    {10, 49, 0, kPi, 0, 0},
    {10, 0, 49, 0, kPi / 2, 0},
    {12, 0, 0, 0, 0, 1},
    {12, 49, 0, -1, 0, 0},
    {12, 0, 49, 0, -1, 0},
    {12, 49, 49, 0, 0, -1},
};

TEST_F(GridTest, TellingCellsHoldTheirClosedFormValues) {
  for (const TellingCell& c : kTellingCells) {
    SCOPED_TRACE(testing::Message() << "table " << c.table << " cell " << c.x << "," << c.y);
    FillLookupGrid(&grid, c.table);
    ASSERT_EQ(grid.gridId, c.table);
    float cell[4];
    Cell(&grid, c.x, c.y, cell);
    EXPECT_NEAR(cell[0], c.r, 2e-6);
    EXPECT_NEAR(cell[1], c.g, 2e-6);
    EXPECT_NEAR(cell[2], c.b, 2e-6);
    EXPECT_EQ(cell[3], 0.0f);
  }
}

TEST_F(GridTest, WinkelCornerLiesBeyondTheOutline) {
  FillLookupGrid(&grid, 10);
  float cell[4];
  Cell(&grid, 49, 49, cell);
  EXPECT_GT(cell[0], 6.28f);
  EXPECT_LE(cell[0], static_cast<float>(2 * kPi));
  EXPECT_FLOAT_EQ(cell[1], static_cast<float>(kPi / 2));
}

TEST_F(GridTest, MirroredTablesHoldSwappedPairsAcrossTheDiagonal) {
  for (int32_t table : {1, 2}) {
    FillLookupGrid(&grid, table);
    for (int32_t y = 0; y < 50; y += 3) {
      for (int32_t x = 0; x < 50; x += 2) {
        float a[4], b[4];
        Cell(&grid, x, y, a);
        Cell(&grid, y, x, b);
        EXPECT_EQ(a[0], b[1]) << "table " << table << " cell " << x << "," << y;
        EXPECT_EQ(a[1], b[0]) << "table " << table << " cell " << x << "," << y;
        EXPECT_EQ(a[2], 0.0f);
      }
    }
  }
}

// F(w) = integral from 0 to w of dt / sqrt(1 + t^4) along the straight path:
// the table must invert z = F(w)/F(1). The integrand grows without bound at
// the four points w^4 = -1 on the unit circle (the images of the square's
// corners), so the path is cut into pieces that halve towards its end, each
// summed by 12-point Gauss-Legendre: cells right next to a corner are
// integrated as closely as the others.
std::complex<double> SquareFromDisc(std::complex<double> w) {
  static const double kNodes[6] = {0.1252334085114689, 0.3678314989981802, 0.5873179542866175,
                                   0.7699026741943047, 0.9041172563704749, 0.9815606342467192};
  static const double kWeights[6] = {0.2491470458134028, 0.2334925365383548, 0.2031674267230659,
                                     0.1600783285433462, 0.1069393259953184, 0.0471753363865118};
  const auto f = [](std::complex<double> t) { return 1.0 / std::sqrt(1.0 + t * t * t * t); };
  std::complex<double> sum = 0;
  double from = 0, to = 0.5;
  for (int piece = 0; piece < 48; ++piece) {
    const double middle = (from + to) / 2, half = (to - from) / 2;
    for (int k = 0; k < 6; ++k) {
      sum += kWeights[k] * half * (f(w * (middle + half * kNodes[k])) + f(w * (middle - half * kNodes[k])));
    }
    from = to;
    to = 1 - (1 - to) / 2;
  }
  const double fOne = 0.92703733865068595;  // F(1) = K(1/sqrt 2)/2
  return sum * w / fOne;
}

// Every cell, both halves of the mirrored storage. Next to the corners dz/dw
// grows without bound (the corner's right angle opens to a straight one): a
// cell may miss by what rounding w to single precision moves z there. The
// corner cell itself is a telling cell.
TEST_F(GridTest, Table1InvertsTheSquareToDiscIntegral) {
  FillLookupGrid(&grid, 1);
  double worst = 0;
  for (int32_t y = 0; y < 50; ++y) {
    for (int32_t x = 0; x < 50; ++x) {
      if (x == 49 && y == 49) continue;
      float cell[4];
      Cell(&grid, x, y, cell);
      const std::complex<double> w{cell[0], cell[1]};
      const std::complex<double> z = SquareFromDisc(w);
      const double slope = 1.0 / (0.92703733865068595 * std::abs(std::sqrt(1.0 + w * w * w * w)));
      const double allowed = 2e-6 + slope * std::abs(w) * 2.4e-7;
      const double miss = std::abs(z - std::complex<double>(x / 49.0, y / 49.0));
      worst = std::max(worst, miss / allowed);
      EXPECT_LE(miss, allowed) << "cell " << x << "," << y << " holds " << cell[0] << ", " << cell[1];
    }
  }
  std::printf("table 1: worst miss %.3f of the allowance\n", worst);
}

// Every cell. On the top row (the pole) the term's x grows as lambda times
// 1/pi: cells it cannot reach before lambda = 2 pi hold lambda just below.
TEST_F(GridTest, Table10InvertsTheWinkelTerm) {
  FillLookupGrid(&grid, 10);
  for (int32_t y = 0; y < 50; ++y) {
    for (int32_t x = 0; x < 50; ++x) {
      float cell[4];
      Cell(&grid, x, y, cell);
      const double in[2] = {cell[0], cell[1]};
      Complex out;
      AitoffTerm(&out, in);
      const double wantX = 2.570796326312263 * x / 49, wantY = 1.5707963267948966 * y / 49;
      if (y == 49 && wantX * kPi > 2 * kPi - 1e-3) {
        EXPECT_GT(cell[0], 6.28f) << x << "," << y;
        EXPECT_LE(cell[0], static_cast<float>(2 * kPi)) << x << "," << y;
        EXPECT_FLOAT_EQ(cell[1], static_cast<float>(kPi / 2)) << x << "," << y;
        continue;
      }
      EXPECT_NEAR(out.re, wantX, 2e-6) << x << "," << y;
      EXPECT_NEAR(out.im, wantY, 2e-6) << x << "," << y;
    }
  }
}

TEST_F(GridTest, Table10ContinuesSmoothlyAcrossTheOutline) {
  // Along a row the longitude grows through pi without a jump, so the
  // triangle interpolation places the outline where the map has it.
  FillLookupGrid(&grid, 10);
  for (int32_t y = 0; y < 48; y += 4) {
    float previous[4];
    Cell(&grid, 0, y, previous);
    bool crossed = false;
    for (int32_t x = 1; x < 50; ++x) {
      float cell[4];
      Cell(&grid, x, y, cell);
      EXPECT_GT(cell[0], previous[0]) << x << "," << y;
      EXPECT_LT(cell[0] - previous[0], 0.35f) << x << "," << y;
      crossed = crossed || cell[0] > kPi;
      std::memcpy(previous, cell, sizeof cell);
    }
    EXPECT_TRUE(crossed || y == 0) << "row " << y;
  }
}

TEST_F(GridTest, Table12HoldsUnitVectorsOfTheFirstQuadrant) {
  FillLookupGrid(&grid, 12);
  for (int32_t y = 0; y < 50; ++y) {
    for (int32_t x = 0; x < 50; ++x) {
      float c[4];
      Cell(&grid, x, y, c);
      EXPECT_NEAR(c[0] * c[0] + c[1] * c[1] + c[2] * c[2], 1.0f, 1e-6f);
      EXPECT_LE(c[0], 0.0f);
      EXPECT_LE(c[1], 0.0f);
      // the inner triangle x + y <= 49 is the upper hemisphere
      if (x + y < 49) {
        EXPECT_GT(c[2], 0.0f);
      }
      if (x + y > 49) {
        EXPECT_LT(c[2], 0.0f);
      }
    }
  }
}

// The inverse of the octahedral equal-area map takes every cell's vector back
// to the cell: r = sqrt(1 - |z|) is the distance 1 - |1 - (u + v)| from the
// square's rim diagonal, and the vector's longitude in the quadrant sets
// v - u = r (4 phi / pi - 1). Near the poles rounding z to single precision
// moves r by up to 6e-8 / r.
TEST_F(GridTest, Table12IsUndoneByTheInverseMap) {
  FillLookupGrid(&grid, 12);
  for (int32_t y = 0; y < 50; ++y) {
    for (int32_t x = 0; x < 50; ++x) {
      float c[4];
      Cell(&grid, x, y, c);
      const double X = -double(c[0]), Y = -double(c[1]), Z = c[2];
      const double r = std::sqrt(std::max(0.0, 1.0 - std::fabs(Z)));
      const double d = Z < 0 ? -(1 - r) : 1 - r;
      const double spread = r * (4 * std::atan2(Y, X) / kPi - 1);
      const double u = ((1 - d) - spread) / 2, v = ((1 - d) + spread) / 2;
      const double allowed = 2e-6 + 2.4e-7 / std::max(r, 1e-3);
      EXPECT_NEAR(u, x / 49.0, allowed) << "cell " << x << "," << y;
      EXPECT_NEAR(v, y / 49.0, allowed) << "cell " << x << "," << y;
    }
  }
}

// Tables 13 and 14 map a regular triangle (the icosahedron's and the
// octahedron's faces) onto its spherical face, so the map turns with the
// triangle and mirrors with it: the cell of (c, a) holds (c', a'); turning
// the corners, (a, b, c) -> (b, c, a), the cell of (a, b) holds (a', b'), and
// mirroring a and c, the cell of (a, c) holds (a', c'). No cell is its own
// turn (3 does not divide 49), so every cell is compared with another.
TEST_F(GridTest, RegularFaceTablesTurnAndMirrorWithTheirFace) {
  for (int32_t table : {13, 14}) {
    FillLookupGrid(&grid, table);
    ASSERT_EQ(grid.gridId, table);
    for (int32_t y = 0; y < 50; ++y) {
      for (int32_t x = 0; x + y < 50; ++x) {
        float cell[4], turned[4], mirrored[4];
        Cell(&grid, x, y, cell);
        Cell(&grid, y, 49 - x - y, turned);
        Cell(&grid, y, x, mirrored);
        const double b = 1.0 - cell[0] - cell[1];
        EXPECT_NEAR(turned[0], cell[1], 2e-6) << "table " << table << " cell " << x << "," << y;
        EXPECT_NEAR(turned[1], b, 2e-6) << "table " << table << " cell " << x << "," << y;
        EXPECT_NEAR(mirrored[0], cell[1], 2e-6) << "table " << table << " cell " << x << "," << y;
        EXPECT_NEAR(mirrored[1], cell[0], 2e-6) << "table " << table << " cell " << x << "," << y;
      }
    }
  }
}

}  // namespace
