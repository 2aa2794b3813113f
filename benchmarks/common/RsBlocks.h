#pragma once
// RS(255,223) interleave-4 code blocks for the Reed-Solomon benchmarks, and
// libfec's decoder applied to a whole block as a receiver built on it would.
#include <array>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include "simulator/RsEncoder.h"

#ifdef HAVE_LIBFEC
extern "C" {
#include <fec.h>
}
#endif

namespace bench {

using RsBlock = std::array<uint8_t, 1020>;

// A rotation of distinct blocks, so neither decoder sees one block only,
// with `errorsPerCodeword` symbols wrong in each of the four codewords.
inline std::vector<RsBlock> NoisyRsBlocks(int errorsPerCodeword) {
  std::mt19937 rng(static_cast<unsigned>(1000 + errorsPerCodeword));
  std::vector<RsBlock> blocks(64);
  for (RsBlock& block : blocks) {
    std::array<uint8_t, 892> data;
    for (auto& b : data) b = static_cast<uint8_t>(rng());
    sim::RsEncodeBlock(data.data(), block.data());
    for (int cw = 0; cw < 4; ++cw) {
      std::vector<int> symbols(255);
      std::iota(symbols.begin(), symbols.end(), 0);
      std::shuffle(symbols.begin(), symbols.end(), rng);
      for (int e = 0; e < errorsPerCodeword; ++e)
        block[4 * symbols[e] + cw] ^= static_cast<uint8_t>(1 + rng() % 255);
    }
  }
  return blocks;
}

#ifdef HAVE_LIBFEC
// The peer works on one contiguous codeword, so it pays for de-interleaving
// and re-interleaving. Returns the symbols corrected.
inline int LibfecDecodeBlock(RsBlock& block) {
  int corrected = 0;
  for (int cw = 0; cw < 4; ++cw) {
    uint8_t codeword[255];
    for (int j = 0; j < 255; ++j) codeword[j] = block[4 * j + cw];
    const int result = decode_rs_ccsds(codeword, nullptr, 0, 0);
    if (result > 0) {
      corrected += result;
      for (int j = 0; j < 255; ++j) block[4 * j + cw] = codeword[j];
    }
  }
  return corrected;
}
#endif

}  // namespace bench
