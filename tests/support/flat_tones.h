// Flat pictures for the tests of tones: the document kinds (grey and RGB at
// 8, 16 and 32 bits, with and without transparency), the tones and alphas a
// flat picture is tried with, the picture itself, and the first sample of a
// render that is not what it should be.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/testhost/test_document.h"

namespace flat_tones {

struct Kind {
  int16_t planes;  // colour planes: 1 grey, 3 RGB
  int32_t depth;
  bool transparency;
};

inline const Kind kKinds[] = {
    {1, 8, false}, {3, 8, false}, {1, 16, false}, {3, 16, false}, {1, 32, false}, {3, 32, false},
    {1, 8, true},  {3, 8, true},  {1, 16, true},  {3, 16, true},  {1, 32, true},  {3, 32, true},
};

inline std::string KindName(const Kind& k) {
  return std::string(k.planes == 1 ? "grey " : "RGB ") + std::to_string(k.depth) + "-bit" +
         (k.transparency ? " with transparency" : "");
}

// The tones of the table, in the document's own units (16 bits: 0..32768).
inline std::vector<double> Tones(int32_t depth) {
  if (depth == 8) return {0, 1, 50, 100, 128, 200, 254, 255};
  if (depth == 16) return {0, 1, 655, 16384, 32767, 32768};
  return {0, 0.25, 1, 4};
}

// The alphas a layer is tried with: opaque, and partly transparent at a
// value that no integer scale maps onto a round number (floats: a power of
// two, like the float tones, which every kernel weight multiplies exactly).
inline std::vector<double> Alphas(const Kind& k) {
  const double full = k.depth == 8 ? 255 : (k.depth == 16 ? 32768 : 1.0);
  if (!k.transparency) return {full};
  return {full, k.depth == 8 ? 77 : (k.depth == 16 ? 9999 : 0.5)};
}

// A 2:1 document, so that the equirectangular map fills it.
inline TestDocument FlatDocument(const Kind& k, double tone, double alpha, int32_t width = 96) {
  TestDocument doc = MakeTestDocument(width, width / 2, k.planes, k.depth, k.transparency);
  for (int32_t y = 0; y < doc.height; ++y) {
    for (int32_t x = 0; x < doc.width; ++x) {
      for (int16_t p = 0; p < k.planes; ++p) SetDocumentSample(doc, x, y, p, tone);
      if (k.transparency) SetDocumentSample(doc, x, y, k.planes, alpha);
    }
  }
  return doc;
}

// The first sample of `doc` that differs from `want` (colour planes) or
// from `alpha` (the transparency plane), as text; empty when none does.
inline std::string FirstDifference(const TestDocument& doc, const Kind& k, double want, double alpha,
                            const std::function<double(int32_t, int32_t, int16_t)>& sample) {
  for (int32_t y = 0; y < doc.height; ++y) {
    for (int32_t x = 0; x < doc.width; ++x) {
      for (int16_t p = 0; p < k.planes + (k.transparency ? 1 : 0); ++p) {
        const double expected = p < k.planes ? want : alpha;
        const double got = sample(x, y, p);
        if (got != expected) {
          char text[160];
          std::snprintf(text, sizeof text, "plane %d at %d,%d: %.9g for %.9g", int(p), int(x), int(y), got, expected);
          return text;
        }
      }
    }
  }
  return "";
}

}  // namespace flat_tones
