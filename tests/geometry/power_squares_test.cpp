// The exponent-2 power map worked out as a square, against the plain
// MapSpherePower: the same wedge flags and the same floats, bit for bit, and
// directions far within the bound that promise rests on.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <vector>

#include "geometry/power_squares.h"
#include "geometry/rotation.h"
#include "geometry/vector.h"

namespace {

constexpr double kPi = std::numbers::pi;

Vec3 FromAngles(double lat, double lon) {
  return Vec3{std::sin(lon) * std::cos(lat), std::sin(lat), std::cos(lon) * std::cos(lat)};
}

// A fine grid of directions (the first kGridDirections), and directions
// within 1e-15 to 1e-5 of the planes where the power folds (y = 0) and where
// its wedge ends (z = 0), and of the axes, where parts of the result pass
// through 0.
constexpr size_t kGridDirections = 361 * 721;

std::vector<Vec3> PowerDirections() {
  std::vector<Vec3> out;
  for (int32_t i = 0; i <= 360; ++i) {
    for (int32_t j = 0; j <= 720; ++j) out.push_back(FromAngles(-kPi / 2 + kPi * i / 360, -kPi + kPi * j / 360));
  }
  for (int32_t j = 0; j <= 20000; ++j) {
    const double a = -kPi + 2 * kPi * j / 20000;
    for (const double o : {0.0, 1e-15, -1e-13, 1e-11, -1e-9, 1e-7, -1e-5}) {
      out.push_back(FromAngles(o, a));                        // the fold
      out.push_back(Vec3{std::cos(a), std::sin(a), o});        // the wedge's edge
      out.push_back(Vec3{o, std::cos(a), std::sin(a)});        // x = 0
      out.push_back(FromAngles(kPi / 2 - std::fabs(o), a));    // near the poles
    }
  }
  return out;
}

struct PlainPower {
  uint8_t outside;
  Vec3 v;
};

PlainPower Plain(const Vec3& v) {
  PlainPower p{0, v};
  MapSpherePower(&p.v, 0.5, &p.outside, 0.0);
  return p;
}

bool SameFloats(const Vec3f& a, const Vec3f& b) {
  return std::bit_cast<uint32_t>(a.x) == std::bit_cast<uint32_t>(b.x) &&
         std::bit_cast<uint32_t>(a.y) == std::bit_cast<uint32_t>(b.y) &&
         std::bit_cast<uint32_t>(a.z) == std::bit_cast<uint32_t>(b.z);
}

Vec3f ToF(const Vec3& v) { return Vec3f{float(v.x), float(v.y), float(v.z)}; }

// Where the squares answer, with and without the wedge test, they give the
// plain flag and floats; they answer for nearly every direction.
TEST(PowerSquares, KeepThePlainFlagAndFloatsBitForBit) {
  const std::vector<Vec3> directions = PowerDirections();
  int32_t answered = 0, outside = 0;
  for (size_t i = 0; i < directions.size(); ++i) {
    const Vec3& v = directions[i];
    const PlainPower plain = Plain(v);
    for (const bool wedge : {true, false}) {
      uint8_t flag = 0;
      Vec3f d{9.0f, 9.0f, 9.0f};
      if (!SpherePowerSquaredToFloat(v, wedge ? &flag : nullptr, &d)) {
        EXPECT_EQ(flag, 0);
        EXPECT_TRUE(SameFloats(d, Vec3f{9.0f, 9.0f, 9.0f}));
        continue;
      }
      answered += i < kGridDirections ? 1 : 0;
      if (wedge) {
        EXPECT_EQ(flag, plain.outside) << v.x << "," << v.y << "," << v.z;
        outside += flag;
      }
      EXPECT_TRUE(SameFloats(d, ToF(plain.v))) << v.x << "," << v.y << "," << v.z;
    }
    if (HasFailure()) return;
  }
  // The grid crowds the poles, where the squares leave many to the plain
  // steps (the power's plane point is within the bound of 0 there).
  EXPECT_GT(answered, 2 * kGridDirections * 0.9);
  EXPECT_GT(outside, 1000);
}

// The directions in float, kept in memory: converted and widened again in
// one expression, GCC 12's vectorizer may drop the rounding to float.
std::vector<Vec3f> FloatDirections() {
  std::vector<Vec3f> out;
  for (const Vec3& v : PowerDirections()) out.push_back(ToF(v));
  return out;
}

// MapSpherePowerF, which takes the squares for k = 0.5, still gives the
// plain power's flag and floats for float directions.
TEST(PowerSquares, FloatPowerMapKeepsThePlainResult) {
  for (const Vec3f& f0 : FloatDirections()) {
    Vec3f f = f0;
    uint8_t flag = 0;
    MapSpherePowerF(&f, 0.5, &flag);
    Vec3 d;
    Vec3fToVec3d(&d, &f0);
    const PlainPower plain = Plain(d);
    ASSERT_EQ(flag, plain.outside) << d.x << "," << d.y << "," << d.z;
    ASSERT_TRUE(SameFloats(f, ToF(plain.v))) << d.x << "," << d.y << "," << d.z;
  }
}

// The squares' direction lies far within kPowerSquaresBound of the plain
// one everywhere on the sphere.
TEST(PowerSquares, StayFarWithinTheirBound) {
  double worst = 0.0;
  for (const Vec3& v : PowerDirections()) {
    const PlainPower plain = Plain(v);
    const PowerSquare s = SquareOfPlanePoint(v.z, -v.x, 1.0 + std::fabs(v.y), v.y > 0.0 ? -1.0 : 1.0, false);
    const Vec3 d = PowerSquareDirection(s);
    worst = std::fmax(worst, std::fabs(d.x - plain.v.x));
    worst = std::fmax(worst, std::fabs(d.y - plain.v.y));
    worst = std::fmax(worst, std::fabs(d.z - plain.v.z));
  }
  EXPECT_LT(worst, kPowerSquaresBound / 100.0);
}

// The wedge test: inside where the plane point's real part is clearly
// positive, outside where clearly negative, undecided on and near the edge.
TEST(PowerSquares, WedgeTestLeavesTheEdgeToThePlainSteps) {
  struct Case {
    double a, b, e;
    int32_t expected;
  };
  const Case cases[] = {
      {0.5, 0.1, 1.0, 0},     {-0.5, 0.1, 1.0, 1},   {0.0, 0.7, 1.0, -1},  {1e-13, 0.0, 1.0, -1},
      {3e-5, 1.0, 1.0, -1},   {-3e-5, 1.0, 1.0, -1}, {5e-5, 1.0, 1.0, 0},  {-5e-5, 1.0, 1.0, 1},
      {2e-12, 0.0, 1.0, 0},   {2e-12, 0.0, 4.0, -1}, {NAN, 0.5, 1.0, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(SquareWedgeOutside(c.a, c.b, c.e), c.expected) << c.a << "," << c.b;
}

}  // namespace
