/*
 * Computes per-pixel colours for the renderer. Pixels that show no picture get flat colours from
 * their status and the context. Pixels of the two globe outputs are lit by two lights: per-channel
 * falloff tables give the diffuse part, a sharp cosine peak gives highlights, and a Fresnel weight
 * mixes in a sky gradient. The falloff tables are built once, on first use, by smoothing a clamped
 * cosine. ShadeGlobe reads the normal and status from the mapping and the projections from the
 * context. It also scales alpha by the mapping's edge weight for the zenith-and-nadir input.
 */
#include "render/globe_shading.h"

#include <cmath>

#include "projection/mapping_context.h"
#include "projection/output_pixel.h"
#include "nets/brick_preview.h"
#include "projection/output_table.h"

namespace {

constexpr int32_t kZenithNadirInput = 26;
constexpr int32_t kBrickPreviewMode = 1;

constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kPeriod = 400;  // 0.9-degree steps of a full turn
constexpr int32_t kSmoothingPasses = 4;
constexpr int32_t kSmoothingWidth[3] = {21, 15, 7};  // red, green, blue

constexpr float kInverseIndexSquared = 0.40057683063611593f;  // 1 / 1.58^2
constexpr float kCoatIndex = 1.58f;
constexpr float kReflectanceAwayFromViewer = 0.3364f;
constexpr float kAmbient = 0.24f;
constexpr float kDiffuse = 0.76f;
constexpr float kBlueSecondLight = 1.7f;
constexpr float kSpecular = 0.7f;

constexpr uint8_t kSky[kSkyRows][3] = {
    {49, 107, 156},  {51, 113, 162},  {70, 133, 176},  {86, 144, 185},  {109, 159, 196}, {135, 178, 211},
    {162, 196, 225}, {189, 214, 238}, {208, 226, 243}, {220, 232, 245}, {218, 226, 240}, {200, 200, 202},
    {168, 166, 158}, {137, 132, 119}, {113, 107, 92},  {94, 88, 72},    {72, 67, 54},    {50, 46, 37},
    {30, 27, 22},    {13, 11, 10},    {13, 11, 10},
};

constexpr Vec3f kLights[2] = {{0.54f, 0.42f, 0.7293833f}, {-0.48f, 0.66f, -0.5779273f}};

// Clamped to -1..1; a NaN becomes 0 (the light grazes the surface) so that
// no arc cosine below can yield a NaN table index.
float ClampCosine(float d) {
  if (!(d == d)) return 0.0f;
  return d > 1.0f ? 1.0f : (d < -1.0f ? -1.0f : d);
}

struct FalloffTables {
  float table[3][kLightFalloffSize];
};

// The clamped cosine of the 0.9-degree steps, smoothed by four passes of a
// centred moving average, in doubles. The cosine is periodic, so the passes
// run over one full turn with wrap-around; steps at or past a right angle
// are exactly 0.
FalloffTables BuildFalloffTables() {
  FalloffTables out{};
  for (int32_t channel = 0; channel < 3; ++channel) {
    double values[kPeriod];
    for (int32_t i = 0; i < kPeriod; ++i) {
      // step is the signed step from index 0, so indices past half a turn stand for negative
      // angles. For example, i = 399 is step -1, which keeps the curve symmetric about index 0 for
      // the wrap-around smoothing.
      const int32_t step = i <= kPeriod / 2 ? i : i - kPeriod;
      values[i] = (step > -100 && step < 100) ? std::cos(step * 0.9 * kPi / 180.0) : 0.0;
    }
    const int32_t w = kSmoothingWidth[channel];
    // half is 10, 7 and 3 for the widths 21, 15 and 7, so each window holds exactly w entries
    // centred on i.
    const int32_t half = (w - 1) / 2;
    for (int32_t pass = 0; pass < kSmoothingPasses; ++pass) {
      double next[kPeriod];
      for (int32_t i = 0; i < kPeriod; ++i) {
        double sum = 0.0;
        // Adding kPeriod before the modulo keeps the index non-negative. For example, i = 0 and j
        // = -10 reads values[390].
        for (int32_t j = -half; j <= half; ++j) sum += values[(i + j + kPeriod) % kPeriod];
        next[i] = sum / w;
      }
      // Each pass reads only the previous pass's values, so the results are copied back after the
      // whole turn is done rather than updated in place.
      for (int32_t i = 0; i < kPeriod; ++i) values[i] = next[i];
    }
    // Only indices 0..200 (0 to 180 degrees) are kept; the wrapped half of the turn is needed only
    // while smoothing.
    for (int32_t i = 0; i < kLightFalloffSize; ++i) out.table[channel][i] = float(values[i]);
  }
  return out;
}

const FalloffTables& Tables() {
  // As a function-local static the tables are built on the first call and shared afterwards, and
  // C++ initialises them once even with concurrent first callers.
  static const FalloffTables tables = BuildFalloffTables();
  return tables;
}

float Dot(const Vec3f& a, const Vec3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

float SpecularTerm(float d) {
  // The term is non-zero only for cosines above 0.99, where x runs 0..1. It peaks at kSpecular
  // when the normal points at the light. For example, d = 0.995 gives x = 0.5 and 0.7 × 0.03125 ≈
  // 0.022. The negated test below also turns NaN into 0.
  const float x = (d - 0.99f) * 100.0f;
  if (!(x > 0.0f)) return 0.0f;
  return kSpecular * (x * x * x * x * x);
}

void SetRgba(float colour[4], float r, float g, float b, float a) {
  colour[0] = r;
  colour[1] = g;
  colour[2] = b;
  colour[3] = a;
}

}  // namespace

const float* LightFalloffTable(int32_t channel) {
  // Out-of-range channels clamp to red or blue instead of indexing past the three tables.
  if (channel < 0) channel = 0;
  if (channel > 2) channel = 2;
  return Tables().table[channel];
}

const uint8_t (&SkyTable())[kSkyRows][3] { return kSky; }

// Any index other than 0 gives the second light.
Vec3f GlobeLight(int32_t which) { return kLights[which == 0 ? 0 : 1]; }

FlatColourRule FlatColourRuleOf(const MappingContext* context) {
  return {context->contextMode == kBrickPreviewMode, context->faceColouring != 0};
}

bool IsFlatColourPixel(const PixelMapping* mapping, const MappingContext* context) {
  return IsFlatColourStatus(mapping->status, FlatColourRuleOf(context));
}

void FlatPixelColour(const PixelMapping* mapping, const MappingContext* context, float colour[4]) {
  const int32_t status = mapping->status;
  const bool brick = context->contextMode == kBrickPreviewMode;
  // Every road leaves a defined colour.
  SetRgba(colour, 0.0f, 0.0f, 0.0f, 0.0f);
  // The checks run in order and a later match overwrites an earlier one. Region and brick colours
  // apply only to statuses >= 0.
  if (status == kPixelOffMapTab) {
    SetRgba(colour, context->tabColourF[0], context->tabColourF[1], context->tabColourF[2], 1.0f);
  }
  if (status == kPixelNoSource) {
    if (context->transparentNoSource) {
      SetRgba(colour, 0.0f, 0.0f, 0.0f, 0.0f);
    } else {
      SetRgba(colour, context->midColourF[0], context->midColourF[1], context->midColourF[2], 1.0f);
    }
  }
  if (!brick && status >= 0 && context->faceColouring) {
    // The region index spreads over the colour wheel by three multipliers.
    const uint32_t v = uint32_t(status);
    SetRgba(colour, float(((5u * v + 10u) * 4u) % 256u) / 255.0f, float((37u * (v + 2u)) % 256u) / 255.0f,
            float((49u * (v + 2u)) % 256u) / 255.0f, 1.0f);
  }
  // In the brick preview every status >= 0 takes the brick colour and returns here, so the off-map
  // reset below never reaches it.
  if (brick && status >= 0) {
    BrickDisplayColour(status, colour);
    return;
  }
  if (status == kPixelOffMap) SetRgba(colour, 0.0f, 0.0f, 0.0f, 0.0f);
}

float LightFalloff(float cosine, const float* table) {
  const double d = ClampCosine(cosine);
  // a is 1 at cosine 1, 0 at cosine 0 and -1 at cosine -1. So t runs 0..200, the table index in
  // 0.9-degree steps. For example, cosine 0 gives a = 0 and t = 100.
  double a = 1.0 - std::acos(d) / (kPi / 2.0);
  if (a < -1.0) a = -1.0;
  if (a > 1.0) a = 1.0;
  const double t = (1.0 - a) * 100.0;
  int32_t i = int32_t(std::floor(t));
  if (i < 0) i = 0;
  if (i > kLightFalloffSize - 1) i = kLightFalloffSize - 1;
  // At t = 200, j stays at the last index and the fraction t - i is 0, so no entry past the table
  // is read.
  const int32_t j = i + 1 < kLightFalloffSize ? i + 1 : kLightFalloffSize - 1;
  return float(table[i] + (table[j] - table[i]) * (t - i));
}

float FresnelReflectance(const Vec3f& normal) {
  const float z = normal.z;
  // A normal facing away from the viewer (z <= 0, or NaN) takes a fixed reflectance.
  if (!(z > 0.0f)) return kReflectanceAwayFromViewer;
  // For a normal facing the viewer, z = 1 gives s² equal to kInverseIndexSquared, so g = 1. The
  // result is then about 0.05.
  const float s = (z > 1.0f ? 1.0f : z) / kCoatIndex;
  const float g = std::sqrt(s * s + 1.0f - kInverseIndexSquared);
  const float ratio = (g - s) / (g + s);
  const float q = ((g + s) * s - kInverseIndexSquared) / ((g - s) * s + kInverseIndexSquared);
  return 0.5f * ratio * ratio * (1.0f + q * q);
}

void SkyColour(float y, const uint8_t (&sky)[kSkyRows][3], float colour[3]) {
  // t runs 0..20 as y goes from 1 to -1: y = 1 reads row 0, y = 0 row 10, and y = -1 row 20.
  // Neighbouring rows are blended by the fraction.
  const float t = (1.0f - ClampCosine(y)) * 10.0f;
  int32_t i = int32_t(std::floor(t));
  if (i < 0) i = 0;
  if (i > kSkyRows - 1) i = kSkyRows - 1;
  const int32_t j = i + 1 < kSkyRows ? i + 1 : kSkyRows - 1;
  const float f = t - float(i);
  for (int32_t c = 0; c < 3; ++c) {
    const float lo = sky[i][c];
    const float hi = sky[j][c];
    colour[c] = (lo + (hi - lo) * f) / 255.0f;
  }
}

bool ShadesPixels(const MappingContext* context) {
  const int32_t output = context->outputProjection;
  return output == kOutputQuickGlobe || output == kOutputGilbertGlobe || context->inputProjection == kZenithNadirInput;
}

void ShadeGlobe(float colour[4], const MappingContext* context, const PixelMapping* mapping) {
  const int32_t output = context->outputProjection;
  // Only mapped pixels of the two globe outputs are lit; any other status keeps the colour it came
  // with.
  if ((output == kOutputQuickGlobe || output == kOutputGilbertGlobe) && mapping->status == kPixelMapped) {
    const Vec3f& n = mapping->viewNormal;
    const float d1 = ClampCosine(Dot(n, kLights[0]));
    const float d2 = ClampCosine(Dot(n, kLights[1]));
    float diffuse[3];
    for (int32_t c = 0; c < 3; ++c) {
      const float* table = LightFalloffTable(c);
      const float f1 = LightFalloff(d1, table);
      float f2 = LightFalloff(d2, table);
      if (c == 2) f2 *= kBlueSecondLight;
      // The second light fills in only where the first falls off. Because the smoothed tables lie
      // in 0..1, a channel fully lit by the first light gets 0.76 + 0.24 = 1. Blue's boosted
      // second light can push it past that.
      diffuse[c] = ((1.0f - f1) * f2 + f1) * kDiffuse + kAmbient;
    }
    const float s1 = SpecularTerm(d1);
    const float s2 = SpecularTerm(d2);
    float lit[3];
    lit[0] = diffuse[0] * colour[0] + s1 + s2;
    lit[1] = diffuse[1] * colour[1] + s1 + s2;
    // Highlights are added after the diffuse product, so they brighten regardless of the surface
    // colour. Blue takes the second highlight at 1.7 times.
    lit[2] = diffuse[2] * colour[2] + s1 + kBlueSecondLight * s2;
    const float f = FresnelReflectance(n);
    float sky[3];
    SkyColour(n.y, SkyTable(), sky);
    // With f about 0.05 for a normal facing the viewer, the lit colour keeps about 95 % of its
    // weight. Normals facing away mix toward half the sky by 0.3364.
    for (int32_t c = 0; c < 3; ++c) colour[c] = lit[c] + (sky[c] * 0.5f - lit[c]) * f;
  }
  // This runs independently of the globe branch, so the zenith-and-nadir input fades alpha by the
  // edge weight whatever the output projection.
  if (context->inputProjection == kZenithNadirInput && mapping->status == kPixelMapped) {
    colour[3] *= mapping->edgeWeight;
  }
}
