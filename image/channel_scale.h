// Channel values between the scales the system meets: 8-bit 0..255, the
// host's 16-bit 0..32768 (not 65535), 16-bit files 0..65535 and unit floats.
// Each conversion rounds to the nearest value of the other scale, so that a
// value taken to a finer scale and back comes back unchanged, full scale
// stays full scale and no scale loses a level on the way.
#pragma once

#include <cstdint>

constexpr int32_t kChannelFull8 = 255;
constexpr int32_t kChannelFull16 = 32768;
constexpr int32_t kChannelFullFile16 = 65535;

// An 8-bit value (0..255) on the host's 16-bit scale.
constexpr int32_t ByteToHost16(int32_t v) { return (v * kChannelFull16 + 127) / kChannelFull8; }

// A host 16-bit value on the 8-bit scale; values past 0..32768 are limited.
constexpr int32_t Host16ToByte(int32_t v) {
  if (v <= 0) return 0;
  if (v >= kChannelFull16) return kChannelFull8;
  return (v * kChannelFull8 + kChannelFull16 / 2) >> 15;
}

// A 16-bit file sample (0..65535) on the host's scale and back.
constexpr uint16_t File16ToHost16(uint16_t v) {
  return uint16_t((uint32_t(v) * uint32_t(kChannelFull16) + 32767u) / uint32_t(kChannelFullFile16));
}
constexpr uint16_t Host16ToFile16(uint32_t v) {
  if (v >= uint32_t(kChannelFull16)) return uint16_t(kChannelFullFile16);
  return uint16_t((v * uint32_t(kChannelFullFile16) + uint32_t(kChannelFull16 / 2)) >> 15);
}

// The grey of an integer RGB pixel (0..255 or 0..32768 a channel, or more
// before a limit): the weights 77, 150 and 28 divided by their own sum, so
// that a grey pixel keeps its value and full white stays full white.
constexpr int32_t GreyOfRgb(int32_t r, int32_t g, int32_t b) { return (77 * r + 150 * g + 28 * b + 127) / 255; }

// A channel scaled to an integer scale (value x full), to the nearest
// integer: NaN and values at or below zero give 0, values above `limit` are
// limited first.
inline int32_t RoundScaledChannel(float scaled, float limit) {
  if (!(scaled > 0.0f)) return 0;
  if (scaled > limit) scaled = limit;
  return int32_t(scaled + 0.5f);
}
