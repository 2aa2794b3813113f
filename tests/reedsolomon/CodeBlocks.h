#pragma once
// Encoded 1020-byte blocks and the symbol errors the decoder tests inject.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include "simulator/RsEncoder.h"

namespace rstest {

using Block = std::array<uint8_t, 1020>;
constexpr int kSymbols = 255;

inline Block EncodedBlock(std::mt19937& rng, bool dualBasis = true) {
  std::array<uint8_t, 892> data;
  for (auto& b : data) b = static_cast<uint8_t>(rng());
  Block block;
  sim::RsEncodeBlock(data.data(), block.data(), dualBasis);
  return block;
}

// `count` distinct symbol indices of a codeword (0 = first, 254 = last).
inline std::vector<int> RandomSymbols(std::mt19937& rng, int count) {
  std::vector<int> all(kSymbols);
  std::iota(all.begin(), all.end(), 0);
  std::shuffle(all.begin(), all.end(), rng);
  all.resize(count);
  return all;
}

// XORs a random non-zero pattern into the given symbols of one codeword.
inline void Corrupt(Block& block, int codeword, const std::vector<int>& symbols, std::mt19937& rng) {
  for (int j : symbols) block[4 * j + codeword] ^= static_cast<uint8_t>(1 + rng() % 255);
}

inline int DifferingBits(const Block& a, const Block& b) {
  int bits = 0;
  for (size_t i = 0; i < a.size(); ++i) bits += std::popcount(static_cast<unsigned>(a[i] ^ b[i]));
  return bits;
}

inline bool CodewordEqual(const Block& a, const Block& b, int codeword) {
  for (int j = 0; j < kSymbols; ++j)
    if (a[4 * j + codeword] != b[4 * j + codeword]) return false;
  return true;
}

}  // namespace rstest
