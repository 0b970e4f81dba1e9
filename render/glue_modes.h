// Glue modes: how a rendered pixel n is blended with the pixel o already in
// the document, for the 8-bit kind (0..255) and the 16-bit kind (0..32768).
// The compositor calls GlueBlend8 or GlueBlend16 with the `GlueMode` number;
// the per-mode formulas below them are exposed for tests and reuse.
#pragma once

#include <cstdint>

// The glue modes by number (the number is what the settings store).
constexpr int32_t kGlueNormal = 1;
constexpr int32_t kGlueProceduralPlus = 2;
constexpr int32_t kGlueProceduralMinus = 3;
constexpr int32_t kGlueDifference = 4;
constexpr int32_t kGlueLighten = 5;
constexpr int32_t kGlueDarken = 6;
constexpr int32_t kGlueAdd = 7;
constexpr int32_t kGlueSubtract = 8;
constexpr int32_t kGlueMultiply = 9;
constexpr int32_t kGlueScreen = 10;
constexpr int32_t kGlueHardLight = 11;
constexpr int32_t kGlueOverlay = 12;
constexpr int32_t kGlueSuperlay = 13;
constexpr int32_t kGlueExclusion = 14;
constexpr int32_t kGlueColor = 15;
constexpr int32_t kGlueLuminance = 16;
constexpr int32_t kGlueLinearLight = 17;
constexpr int32_t kGluePinLight = 18;
constexpr int32_t kGlueSpinLight = 19;
constexpr int32_t kGlueVividA = 20;
constexpr int32_t kGlueVividB = 21;
constexpr int32_t kGlueSaturation = 22;
constexpr int32_t kGlueHue = 23;
constexpr int32_t kGlueSimilarity = 24;
constexpr int32_t kGlueCross = 25;
constexpr int32_t kGlueHardDiff = 26;
constexpr int32_t kGlueSoftLight = 27;
constexpr int32_t kGlueBright = 28;
constexpr int32_t kGlueDim = 29;
constexpr int32_t kGlueDodge = 30;
constexpr int32_t kGlueBurn = 31;
constexpr int32_t kGlueAce = 32;
constexpr int32_t kGlueKing = 33;
constexpr int32_t kGlueQueen = 34;
constexpr int32_t kGlueJack = 35;
constexpr int32_t kGlueAnd = 36;
constexpr int32_t kGlueOr = 37;
constexpr int32_t kGlueXor = 38;
constexpr int32_t kGlueMultibright = 39;
constexpr int32_t kGlueHot = 40;
constexpr int32_t kGlueCold = 41;
constexpr int32_t kGlueWet = 42;
constexpr int32_t kGlueDry = 43;
constexpr int32_t kGlueUp = 44;
constexpr int32_t kGlueDown = 45;
constexpr int32_t kGlueWax = 46;
constexpr int32_t kGlueWane = 47;
constexpr int32_t kGlueNorth = 48;
constexpr int32_t kGlueSouth = 49;
constexpr int32_t kGlueEast = 50;
constexpr int32_t kGlueWest = 51;
constexpr int32_t kGlueHardMix = 52;
constexpr int32_t kGlueFrontal = 53;
constexpr int32_t kGlueParietal = 54;
constexpr int32_t kGlueTemporal = 55;
constexpr int32_t kGlueOccipital = 56;
constexpr int32_t kGlueLimbic = 57;
constexpr int32_t kGlueDextrous = 58;
constexpr int32_t kGlueSinister = 59;
constexpr int32_t kGlueAnterior = 60;
constexpr int32_t kGluePosterior = 61;
constexpr int32_t kGlueScreendim = 62;
constexpr int32_t kGlueModeCount = 62;

// The modes that blend: every mode but "normal".
inline bool GlueBlends(int32_t glue) { return glue > kGlueNormal && glue <= kGlueModeCount; }

constexpr int32_t kGlueFull8 = 255;
constexpr int32_t kGlueFull16 = 32768;

// The compositor's entry points. Glue 1 and any value outside 2..62 leave n as
// it is. Both pixels are first held in the kind's range (a document sample
// above full scale would overflow the 32-bit products of some formulas), and
// the result is clamped into 0..full before it is stored: a few 16-bit
// formulas (or, xor, the upper half of soft light) reach past full scale.
// tent is the run's tent table (256 entries), read by glue 2 only.
void GlueBlend8(int32_t glue, int32_t n[3], const int32_t o[3], const int32_t* tent);
void GlueBlend16(int32_t glue, int32_t n[3], const int32_t o[3]);

// The mode formulas as they stand, without holding the inputs or clamping the
// result; n and o must be in the kind's range. Glue 1 and values outside 2..62
// leave n unchanged.
void ApplyGlueMode8(int32_t glue, int32_t n[3], const int32_t o[3], const int32_t* tent);
void ApplyGlueMode16(int32_t glue, int32_t n[3], const int32_t o[3]);

// True for the modes that work on each channel by itself (the others look at
// the whole pixel).
bool IsPerChannelGlue(int32_t glue);

// One channel of a per-channel mode; other modes return n.
int32_t GlueChannel8(int32_t glue, int32_t n, int32_t o, const int32_t* tent);
int32_t GlueChannel16(int32_t glue, int32_t n, int32_t o);

// Hard light of a over b, and pin light of a over b, at each kind's scale.
int32_t HardLight8(int32_t a, int32_t b);
int32_t HardLight16(int32_t a, int32_t b);
int32_t PinLight8(int32_t a, int32_t b);
int32_t PinLight16(int32_t a, int32_t b);

// 77 red + 150 green + 28 blue.
int32_t GlueLum(const int32_t p[3]);
