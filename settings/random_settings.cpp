/*
 * Draws random view angles from a process-wide linear congruential generator. Seeding sets its
 * state, and each draw advances the state and yields 15 bits. RandomInt narrows draws to a range
 * by masking and rejecting out-of-range values, and the two randomise calls write each angle
 * together with its integer twin. All calls share the one state, so the same seed followed by the
 * same calls repeats the sequence.
 */
#include "settings/random_settings.h"

#include <cstdio>
#include <ctime>

#include "host/parameter_block.h"

namespace {

// The linear congruential generator whose 15-bit outputs the draws were
// designed around; the same on every platform.
uint32_t gRandomState = 1;

void SetAngle(int32_t value, float* angle, int32_t* integer) {
  *angle = float(value);
  *integer = value;
}

}  // namespace

void SeedRandomGenerator(uint32_t seed) { gRandomState = seed; }

void SeedRandomFromTime() { SeedRandomGenerator(uint32_t(std::time(nullptr))); }

int32_t NextRandomValue() {
  gRandomState = gRandomState * 214013u + 2531011u;
  // The state wraps modulo 2^32. From seed 1 the state becomes 214013 + 2531011 = 2745024, and
  // bits 16 to 30 of that give 41.
  return int32_t((gRandomState >> 16) & 0x7fffu);
}

int32_t RandomInt(int32_t a, int32_t b) {
  const int64_t lo = a < b ? a : b;
  const int64_t hi = a < b ? b : a;
  const int64_t span = hi - lo;
  int64_t mask = 1;
  if (span >= 2) {
    mask = 3;
    while (mask < span && mask < 2147483647) mask = mask * 2 + 1;
  }
  for (;;) {
    // A 15-bit value fits in int16_t, so the shift gives 0..2047. Masked with 255 and added to 0,
    // anything above 180 is redrawn. When a equals b, the mask stays 1 and lo+1 is redrawn.
    const int64_t r = ((int64_t(int16_t(NextRandomValue())) >> 4) & mask) + lo;
    if (r <= hi) return int32_t(r);
  }
}

void RandomiseViewAngles(ParameterBlock* block) {
  if (block == nullptr) return;
  SetAngle(RandomInt(0, 180) - 90, &block->latitude, &block->latitudeInteger);
  int32_t first = RandomInt(0, 180);
  int32_t second = RandomInt(0, 180);
  // Draws of 10 and 20 give -150. Because each angle is the sum of two draws, 0 is the likeliest
  // result.
  SetAngle(first + second - 180, &block->longitude, &block->longitudeInteger);
  first = RandomInt(0, 180);
  second = RandomInt(0, 180);
  SetAngle(first + second - 180, &block->spin, &block->spinInteger);
}

void RandomiseViewAnglesSquare(ParameterBlock* block) {
  if (block == nullptr) return;
  SetAngle(90 * RandomInt(0, 2) - 90, &block->latitude, &block->latitudeInteger);
  // RandomInt(0, 3) gives 0 to 3, so the result is -180, -90, 0 or 90.
  SetAngle(90 * (RandomInt(0, 3) - 2), &block->longitude, &block->longitudeInteger);
  SetAngle(90 * (RandomInt(0, 3) - 2), &block->spin, &block->spinInteger);
}

void SetRandomSettingsName(ParameterBlock* block) {
  if (block == nullptr) return;
  std::snprintf(block->settingsName, sizeof block->settingsName, "%s", kRandomSettingsName);
}
