// The wrap operations of the pixel renderer by the source's fetch edge mode.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "image/image_record.h"
#include "render/pixel_renderer.h"

namespace {

TEST(PixelWrap, AveragesAndDeltasTable) {
  struct Case {
    const char* what;
    float a, b;
    int32_t mode;
    float averageU, averageV;
  };
  const Case cases[] = {
      {"across the seam of u", 0.98f, 0.02f, FetchWrapX, 0.0f, 0.5f},
      {"across the seam, other order", 0.02f, 0.98f, FetchWrapX, 0.0f, 0.5f},
      {"off-centre across the seam", 0.9f, 0.02f, FetchWrapX, 0.96f, 0.46f},
      {"near each other", 0.3f, 0.5f, FetchWrapX, 0.4f, 0.4f},
      {"clamped source", 0.98f, 0.02f, FetchClamp, 0.5f, 0.5f},
      {"both wrap", 0.98f, 0.02f, FetchWrapXY, 0.0f, 1.0f},
      {"first missing", -1.0f, 0.7f, FetchWrapXY, 0.7f, 0.7f},
      {"second missing", 0.25f, -1.0f, FetchClamp, 0.25f, 0.25f},
      // Half a turn apart is still the plain middle; a step more is the
      // middle of the short way round, across the seam.
      {"half a turn apart", 0.25f, 0.75f, FetchWrapX, 0.5f, 0.5f},
      {"past half a turn", 0.75f, 0.2499f, FetchWrapX, 0.99995f, 0.49995f},
      {"past half a turn, v wraps", 0.75f, 0.2499f, FetchWrapXY, 0.99995f, 0.99995f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(WrapAverageU(c.a, c.b, c.mode), c.averageU, 1e-6f) << c.what;
    EXPECT_NEAR(WrapAverageV(c.a, c.b, c.mode), c.averageV, 1e-6f) << c.what;
  }
  struct Delta {
    float d;
    int32_t mode;
    float u, v;
  };
  const Delta deltas[] = {
      {0.75f, FetchWrapX, -0.25f, 0.75f}, {-0.75f, FetchWrapX, 0.25f, -0.75f}, {0.75f, FetchWrapXY, -0.25f, -0.25f},
      {0.5f, FetchWrapXY, 0.5f, 0.5f},    {0.75f, FetchClamp, 0.75f, 0.75f},   {-0.2f, FetchWrapXY, -0.2f, -0.2f},
  };
  for (const Delta& d : deltas) {
    EXPECT_FLOAT_EQ(WrapDeltaU(d.d, d.mode), d.u) << d.d << " " << d.mode;
    EXPECT_FLOAT_EQ(WrapDeltaV(d.d, d.mode), d.v) << d.d << " " << d.mode;
  }
}

// The bits of a float, any NaN as one: which NaN a sum of two passes on is
// the compiler's choice of operand order.
uint32_t BitsOf(float f) {
  if (std::isnan(f)) return 0x7FC00000u;
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

// The average of a pixel's four stored corners, whose common case is
// formed side by side, against the scalar rules, bit for bit: corners drawn
// from values that take every branch (missing, either side of the seam,
// exactly half a turn apart, signed zeros, far outside, infinities, NaN) and
// from near neighbours, under every edge mode.
TEST(PixelWrap, StoredCornerAverageMatchesTheScalarRules) {
  const float inf = std::numeric_limits<float>::infinity();
  const float values[] = {-1.0f, 0.0f, -0.0f, 1.0f, 0.5f, 0.25f, 0.75f, 0.2499f, 0.2501f, 0.98f, 0.02f,
                          0.999999f, 1e-7f, -0.3f, 1.7f, -2.0f, -3.0f, 1e9f, inf, -inf,
                          std::numeric_limits<float>::quiet_NaN(), 0.49999997f, 0.50000006f, -1.0000001f};
  const int32_t valueCount = int32_t(sizeof values / sizeof values[0]);
  uint32_t seed = 2024;
  auto next = [&]() {
    seed = seed * 1664525u + 1013904223u;
    return int32_t(seed >> 8);
  };
  int32_t plain = 0, other = 0;
  for (int32_t round = 0; round < 200000; ++round) {
    PixelMapping m[4];
    std::memset(m, 0, sizeof m);
    // Mostly near neighbours, as a real pixel's corners are; sometimes a
    // value from the table; some pixels straddle the seam.
    const float base = float(next() % 4096) / 4095.0f;
    for (PixelMapping& mapping : m) {
      for (float* value : {&mapping.srcX, &mapping.srcY}) {
        const int32_t pick = next() % 16;
        *value = pick == 0 ? values[next() % valueCount]
                 : pick == 1 ? float(next() % 4096) / 4095.0f
                             : base + float(next() % 64 - 32) * 0.0078125f;
      }
    }
    for (int32_t mode : {FetchClamp, FetchWrapX, FetchWrapXY}) {
      const PixelMapping &a = m[0], &b = m[1], &cc = m[2], &d = m[3];
      float u, v;
      StoredCornerAverage(a, b, cc, d, mode, &u, &v);
      const float su = WrapAverageU(WrapAverageU(cc.srcX, a.srcX, mode), WrapAverageU(b.srcX, d.srcX, mode), mode);
      const float sv = WrapAverageV(WrapAverageV(cc.srcY, a.srcY, mode), WrapAverageV(b.srcY, d.srcY, mode), mode);
      ASSERT_EQ(BitsOf(u), BitsOf(su)) << "mode " << mode << ": " << cc.srcX << " " << a.srcX << " " << b.srcX
                                       << " " << d.srcX;
      ASSERT_EQ(BitsOf(v), BitsOf(sv)) << "mode " << mode << ": " << cc.srcY << " " << a.srcY << " " << b.srcY
                                       << " " << d.srcY;
      float pu, pv;
      (PlainCornerAverage(a, b, cc, d, mode, &pu, &pv) ? plain : other) += 1;
    }
  }
  // Both roads were taken often.
  EXPECT_GT(plain, 100000);
  EXPECT_GT(other, 100000);
}

}  // namespace
