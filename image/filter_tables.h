// The run's filter kernel tables: five weights for each of 128 sub-pixel
// phases, in float and in 11-bit and 15-bit fixed point. Tap k of phase p is
// entry k * 128 + p of each table.
//
// The 8-bit vector kernels weigh pixel index - 2 + c by tap 4 - c, two 16-bit
// weights per 32-bit lane: the pairs (taps 4, 3), (2, 1) and (0, none) of a
// phase, each broadcast to four lanes, are kept ready in pairs11.
#pragma once

#include <cstdint>

constexpr int32_t kFilterPhases = 128;
constexpr int32_t kFilterTaps = 5;
constexpr int32_t kFilterTableSize = kFilterTaps * kFilterPhases;
constexpr int32_t kFilterPairs = 3;
constexpr int32_t kFilterPairLanes = 4;
constexpr int32_t kFilterPairsPerPhase = kFilterPairs * kFilterPairLanes;

struct FilterTables {
  float weights[kFilterTableSize];    // each phase sums to 1 (read by no sampler)
  int32_t fixed11[kFilterTableSize];  // each phase sums to exactly 2048 (8-bit samplers)
  int32_t fixed15[kFilterTableSize];  // each phase sums to exactly 32768 (16-bit sampler)
  float kernel[kFilterTableSize];     // the float weights again (float sampler)
  // Phase p's pairs start at entry p * kFilterPairsPerPhase; a pair is the
  // low weight's 16 bits below the high weight's.
  int32_t pairs11[kFilterPhases * kFilterPairsPerPhase];
};
static_assert(sizeof(FilterTables) == 2560 * 4 + 128 * 12 * 4);

constexpr int32_t FilterLanczos = 0;
constexpr int32_t FilterGaussian = 1;

void BuildLanczosFilterTable(FilterTables* tables);
void BuildGaussianFilterTable(FilterTables* tables);
void BuildFilterTables(FilterTables* tables, int32_t kind);
