#pragma once
// For butterfly i (old states i and i + 32 into new states 2i and 2i + 1):
// +1 where the branch from i into 2i expects a one, -1 where it expects a
// zero, for the first and the second symbol. With x = s0 - 128 and
// y = s1 - 128 that branch scores first[i] * x + second[i] * y, and the
// complementary branches score its negation.
//
// The kernels form that score with one multiply-add of the raw symbol bytes
// by the sign bytes, first[i] * s0 + second[i] * s1, less the constant
// 128 * (first[i] + second[i]).
#include <array>
#include <cstdint>

#include "Ombrith/Partab.h"

namespace ombrith_simd {

struct BranchSigns {
  alignas(32) int16_t first[32];
  alignas(32) int16_t second[32];
};

constexpr BranchSigns MakeBranchSigns() {
  BranchSigns signs{};
  for (int i = 0; i < 32; ++i) {
    const int r = i << 1;
    signs.first[i] = Ombrith::Partab[r & 0x6D] ? 1 : -1;
    signs.second[i] = Ombrith::Partab[r & 0x4F] ? 1 : -1;
  }
  return signs;
}

inline constexpr BranchSigns kBranchSigns = MakeBranchSigns();

}  // namespace ombrith_simd
