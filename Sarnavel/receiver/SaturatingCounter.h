#pragma once
// Counters that only a good frame resets grow without bound on a noisy
// link; they stop at a ceiling instead of wrapping, so that the lock logic
// that compares them keeps working after any length of noise.
#include <cstdint>

constexpr int32_t COUNTER_CEILING = 1000000000;

inline int32_t SaturatingAdd(int32_t counter, int32_t amount) {
  int64_t sum = static_cast<int64_t>(counter) + amount;
  return sum > COUNTER_CEILING ? COUNTER_CEILING : static_cast<int32_t>(sum);
}

// Running totals that are printed as signed numbers but count modulo 2^32.
inline int32_t WrappingAdd(int32_t counter, uint32_t amount) {
  return static_cast<int32_t>(static_cast<uint32_t>(counter) + amount);
}
