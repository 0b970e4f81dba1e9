#include "render/glue_modes.h"

#include "render/glue_colour.h"
#include "render/glue_colour_modes.h"

namespace {

int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }
int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }
int32_t Abs(int32_t a) { return a < 0 ? -a : a; }
int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The scale of a depth. The formulas divide by the power of two `unit`
// (a shift): at 8 bit one above full scale, at 16 bit full scale itself.
// Half is half the unit, the threshold of the two-sided modes. The float
// modes divide by the square of full scale; the 8-bit constant is about
// 1/(255 * 255) in single precision, as those modes have always used it.
struct Depth8 {
  static constexpr int32_t full = kGlueFull8;
  static constexpr int32_t unit = 256;
  static constexpr int32_t shift = 8;
  static constexpr float inverseSquare = 1.53787e-05f;
};
struct Depth16 {
  static constexpr int32_t full = kGlueFull16;
  static constexpr int32_t unit = 32768;
  static constexpr int32_t shift = 15;
  static constexpr float inverseSquare = 1.0f / 1073741824.0f;  // 2^-30
};

template <typename D>
int32_t HardLightAt(int32_t a, int32_t b) {
  constexpr int32_t f = D::full;
  return a < D::unit / 2 ? (a * b) >> (D::shift - 1) : f - (((f - a) * (f - b)) >> (D::shift - 1));
}

template <typename D>
int32_t PinLightAt(int32_t a, int32_t b) {
  return a < D::unit / 2 ? Min(2 * a, b) : Max(2 * a - D::full, b);
}

template <typename D>
int32_t SuperlayAt(int32_t n, int32_t o) {
  constexpr int32_t f = D::full;
  const int32_t a = f - ((n * o) >> D::shift);
  const int32_t a2 = (a * a) >> D::shift;
  const int32_t s = f - a2;
  const int32_t b = f - (((f - n) * o) >> D::shift) - n;
  const int32_t b2 = (b * b) >> D::shift;
  return s < D::unit / 2 ? ((f - b2) * s) >> (D::shift - 1) : f - ((b2 * a2) >> (D::shift - 1));
}

// Glue 20, 8-bit formula before its clamp.
int32_t VividA8Raw(int32_t n, int32_t o) {
  if (n < 128) return ((o - 255) * 256) / (2 * n + 1) + 255;
  return (256 * o) / (511 - 2 * n);
}

// The upper half of soft light at 8-bit precision; m may reach 256 and c -1
// when the 16-bit form reduces its inputs.
int32_t SoftLightUpper8(int32_t m, int32_t c) {
  return 255 - ((((c * c) >> 8) * (m - 130) + (258 - m) * c) >> 7);
}

int32_t ReduceTo8(int32_t v) { return Min((v + 1) >> 7, 255); }

// One channel of the per-channel modes whose formula is the same at both
// depths, each with its depth's scale; n for the others (GlueChannel8 and
// GlueChannel16 keep the modes whose depths differ).
template <typename D>
int32_t SharedGlueChannel(int32_t glue, int32_t n, int32_t o) {
  constexpr int32_t f = D::full;
  constexpr int32_t u = D::unit;
  constexpr int32_t s = D::shift;
  switch (glue) {
    case kGlueProceduralMinus: return Min(n + ((n * o) >> s), f);
    case kGlueDifference: return ((f - n) * o + (f - o) * n) >> s;
    case kGlueLighten: return Max(n, o);
    case kGlueDarken: return Min(n, o);
    case kGlueAdd: return Min(n + o, f);
    case kGlueSubtract: return Max(n - o, 0);
    case kGlueMultiply: return (n * o) >> s;
    case kGlueScreen: return n + (((f - n) * o) >> s);
    case kGlueHardLight: return HardLightAt<D>(n, o);
    case kGlueOverlay: return HardLightAt<D>(o, n);
    case kGlueSuperlay: return SuperlayAt<D>(n, o);
    // At 16 bit the unit is full scale, and exclusion is difference.
    case kGlueExclusion: return ((f - o) * n + (u - n) * o) >> s;
    case kGlueLinearLight: return n < u / 2 ? Max(o + 2 * n - u, 0) : Min(o + 2 * n - f, f);
    case kGluePinLight: return PinLightAt<D>(n, o);
    case kGlueSpinLight: return PinLightAt<D>(o, n);
    case kGlueVividB: return Clamp(2 * n - o, 0, f);
    case kGlueSimilarity: return f - Abs(n + o - f);
    case kGlueCross: {
      const int32_t dn = n - u / 2, dOld = o - u / 2;
      return Clamp(f - Abs((dn * dn) / (u / 4) - (dOld * dOld) / (u / 4)), 0, f);
    }
    case kGlueHardDiff: return Abs(n - o);
    case kGlueDodge:
      if (n == u) return f;  // only a 16-bit value reaches the unit
      return Clamp((u * o) / (u - n), 0, f);
    case kGlueBurn: return Clamp(((o - f) * u) / (n + 1) + f, 0, f);
    case kGlueAce: return (n * n + (u - n) * o) >> s;
    case kGlueKing: return ((n - o + u) * o) >> s;
    case kGlueAnd: return n & o;
    case kGlueOr: return n | o;
    case kGlueXor: return n ^ o;
    case kGlueMultibright: {
      const float t = static_cast<float>(n * o) * D::inverseSquare;
      return static_cast<int32_t>((2.0f - t) * static_cast<float>(f) * t);
    }
    case kGlueHot: return PinLightAt<D>(PinLightAt<D>(o, n), PinLightAt<D>(o, f - n));
    case kGlueCold: return PinLightAt<D>(PinLightAt<D>(n, o), PinLightAt<D>(n, f - o));
    case kGlueWet: return PinLightAt<D>(HardLightAt<D>(o, n), f - HardLightAt<D>(n, f - o));
    case kGlueDry: {
      const int32_t c = f - n;
      return PinLightAt<D>(HardLightAt<D>(o, c), f - HardLightAt<D>(c, f - o));
    }
    case kGlueUp: return PinLightAt<D>(HardLightAt<D>(n, o), HardLightAt<D>(o, n));
    case kGlueDown: return PinLightAt<D>(HardLightAt<D>(o, n), HardLightAt<D>(n, o));
    case kGlueHardMix: return n + o > f ? f : 0;
    case kGlueDextrous: {
      const float inv = 1.0f / static_cast<float>(f);
      return static_cast<int32_t>(QuotientBlend(static_cast<float>(o) * inv, static_cast<float>(n) * inv) *
                                  static_cast<float>(f));
    }
    case kGlueScreendim: {
      const float t = 1.0f - static_cast<float>((f - n) * (f - o)) * D::inverseSquare;
      return static_cast<int32_t>(t * t * static_cast<float>(f));
    }
    default: return n;
  }
}

// The lower half of soft light, the same at both depths.
template <typename D>
int32_t SoftLightLower(int32_t n, int32_t o) {
  return (n * o + ((o * o) >> D::shift) * (D::unit / 2 - n)) >> (D::shift - 1);
}

}  // namespace

int32_t HardLight8(int32_t a, int32_t b) { return HardLightAt<Depth8>(a, b); }
int32_t HardLight16(int32_t a, int32_t b) { return HardLightAt<Depth16>(a, b); }
int32_t PinLight8(int32_t a, int32_t b) { return PinLightAt<Depth8>(a, b); }
int32_t PinLight16(int32_t a, int32_t b) { return PinLightAt<Depth16>(a, b); }

int32_t GlueLum(const int32_t p[3]) { return 77 * p[0] + 150 * p[1] + 28 * p[2]; }

bool IsPerChannelGlue(int32_t glue) {
  switch (glue) {
    case kGlueColor:
    case kGlueLuminance:
    case kGlueSaturation:
    case kGlueHue:
    case kGlueBright:
    case kGlueDim:
    case kGlueWax:
    case kGlueWane:
    case kGlueNorth:
    case kGlueSouth:
    case kGlueEast:
    case kGlueWest:
    case kGlueFrontal:
    case kGlueParietal:
    case kGlueTemporal:
    case kGlueOccipital:
    case kGlueLimbic:
    case kGlueSinister:
    case kGlueAnterior:
    case kGluePosterior: return false;
    default: return GlueBlends(glue);
  }
}

// The modes below differ between the depths beyond their scale: "procedural
// +" reads the run's tent at 8 bit and moves at most halfway at 16 bit;
// vivid A and the upper half of soft light work at 8-bit precision at 16 bit;
// queen and jack add a term of o at 8 bit that the 16-bit forms leave out.

int32_t GlueChannel8(int32_t glue, int32_t n, int32_t o, const int32_t* tent) {
  switch (glue) {
    case kGlueProceduralPlus: {
      const int32_t w = tent[Clamp(o, 0, 255)];
      return (w * n + (255 - w) * o) >> 8;
    }
    case kGlueVividA: return Clamp(VividA8Raw(n, o), 0, 255);
    case kGlueSoftLight:
      if (n < 128) return SoftLightLower<Depth8>(n, o);
      return SoftLightUpper8(n, 255 - o);
    case kGlueQueen: return ((255 - n) * n + (n + 1) * o) >> 8;
    case kGlueJack: return ((255 - o) * n + (o + 1) * o) >> 8;
    default: return SharedGlueChannel<Depth8>(glue, n, o);
  }
}

int32_t GlueChannel16(int32_t glue, int32_t n, int32_t o) {
  switch (glue) {
    case kGlueProceduralPlus: {  // moves at most halfway toward n
      const int32_t h = o / 2;
      const int32_t w = o < 16384 ? h : 16384 - h;
      return (w * n + (16384 - w) * o) >> 14;
    }
    case kGlueVividA: {  // at 8-bit precision, scaled back
      const int32_t r = VividA8Raw(ReduceTo8(n), ReduceTo8(o));
      if (r < 0) return 0;
      if (r >= 255) return 32768;
      return (r << 7) | (r >> 1);
    }
    case kGlueSoftLight:
      if (n < 16384) return SoftLightLower<Depth16>(n, o);
      return SoftLightUpper8(n >> 7, 255 - (o >> 7)) * 128;
    case kGlueQueen: return ((o - n + 32768) * n) >> 15;
    case kGlueJack: return (o * o + (32768 - o) * n) >> 15;
    default: return SharedGlueChannel<Depth16>(glue, n, o);
  }
}

namespace {

// Glue 28 ("bright") and 29 ("dim"): the whole pixel is replaced by o when
// the luminance of the one lies in a higher step of 256 than that of the other.
void BrightOrDim(int32_t glue, int32_t n[3], const int32_t o[3]) {
  const int32_t stepNew = GlueLum(n) & ~255;
  const int32_t stepOld = GlueLum(o) & ~255;
  const bool take = glue == kGlueBright ? stepNew < stepOld : stepOld < stepNew;
  if (!take) return;
  n[0] = o[0];
  n[1] = o[1];
  n[2] = o[2];
}

void ApplyWholePixelMode(int32_t glue, int32_t n[3], const int32_t o[3], int32_t full) {
  switch (glue) {
    case kGlueBright:
    case kGlueDim: BrightOrDim(glue, n, o); break;
    case kGlueColor:
    case kGlueLuminance:
    case kGlueSaturation:
    case kGlueHue:
    case kGlueSinister:
    case kGlueAnterior:
    case kGluePosterior: ApplyColourModelGlue(glue, n, o, full); break;
    case kGlueWax:
    case kGlueWane:
    case kGlueFrontal: ApplyPlainHslGlue(glue, n, o, full); break;
    case kGlueNorth:
    case kGlueSouth:
    case kGlueEast:
    case kGlueWest: ApplyChannelMixGlue(glue, n, o, full); break;
    case kGlueParietal:
    case kGlueTemporal:
    case kGlueOccipital:
    case kGlueLimbic: ApplyOpponentGlue(glue, n, o, full); break;
    default: break;
  }
}

void HoldInRange(int32_t p[3], int32_t full) {
  for (int32_t c = 0; c < 3; ++c) p[c] = Clamp(p[c], 0, full);
}

}  // namespace

void ApplyGlueMode8(int32_t glue, int32_t n[3], const int32_t o[3], const int32_t* tent) {
  if (!GlueBlends(glue)) return;
  if (!IsPerChannelGlue(glue)) {
    ApplyWholePixelMode(glue, n, o, kGlueFull8);
    return;
  }
  for (int32_t c = 0; c < 3; ++c) n[c] = GlueChannel8(glue, n[c], o[c], tent);
}

void ApplyGlueMode16(int32_t glue, int32_t n[3], const int32_t o[3]) {
  if (!GlueBlends(glue)) return;
  if (!IsPerChannelGlue(glue)) {
    ApplyWholePixelMode(glue, n, o, kGlueFull16);
    return;
  }
  for (int32_t c = 0; c < 3; ++c) n[c] = GlueChannel16(glue, n[c], o[c]);
}

void GlueBlend8(int32_t glue, int32_t n[3], const int32_t o[3], const int32_t* tent) {
  int32_t under[3] = {o[0], o[1], o[2]};
  HoldInRange(n, kGlueFull8);
  HoldInRange(under, kGlueFull8);
  ApplyGlueMode8(glue, n, under, tent);
  HoldInRange(n, kGlueFull8);
}

void GlueBlend16(int32_t glue, int32_t n[3], const int32_t o[3]) {
  int32_t under[3] = {o[0], o[1], o[2]};
  HoldInRange(n, kGlueFull16);
  HoldInRange(under, kGlueFull16);
  ApplyGlueMode16(glue, n, under);
  HoldInRange(n, kGlueFull16);
}
