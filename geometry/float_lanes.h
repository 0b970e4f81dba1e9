// Four floats side by side, for runs of points: the compiler's vector type,
// whose operators work lane for lane in the same single precision as the
// scalar operators (so a formula written once for float and Float4 gives
// the same bits in every lane), with a scalar operand spread over the lanes.
// A comparison gives a lane mask (all ones where true) for Select.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

typedef float Float4 __attribute__((vector_size(16)));
typedef int32_t Lanes4 __attribute__((vector_size(16)));

inline Float4 LoadFloat4(const float* p) {
  Float4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void StoreFloat4(float* p, Float4 v) { std::memcpy(p, &v, sizeof v); }

// a where the mask is set, b elsewhere (scalar: the condition).
inline Float4 Select(Lanes4 mask, Float4 a, Float4 b) { return mask ? a : b; }
inline float Select(bool condition, float a, float b) { return condition ? a : b; }

#if defined(__SSE2__)
// a in the lanes where the mask (all ones or all zeros in each lane) is set,
// b elsewhere, without a branch: for choices that follow no pattern a branch
// predictor could learn, kept in the vector registers of the arithmetic.
inline __m128 SelectPs(__m128 mask, __m128 a, __m128 b) {
  return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}
#endif

// The correctly rounded square root of each lane, as std::sqrt rounds it.
inline Float4 SqrtLanes(Float4 v) {
#if defined(__SSE2__)
  return Float4(_mm_sqrt_ps(__m128(v)));
#else
  return Float4{std::sqrt(v[0]), std::sqrt(v[1]), std::sqrt(v[2]), std::sqrt(v[3])};
#endif
}
inline float SqrtLanes(float v) { return std::sqrt(v); }

// Where a lane is NaN.
inline Lanes4 NanLanes(Float4 v) { return v != v; }
inline bool NanLanes(float v) { return std::isnan(v); }
