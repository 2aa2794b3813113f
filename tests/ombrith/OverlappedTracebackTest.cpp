#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "Ombrith/OverlappedTraceback.h"
#include "Ombrith/ReversedTraceback.h"
#include "Ombrith/viterbi.h"

namespace {

// Random decisions are the worst case for the guessed walks (paths rarely
// merge), so both the guesses and the walk-again branches get exercised;
// uniform memories merge at once.
TEST(OverlappedTraceback, GivesTheSingleWalksBytes) {
  std::mt19937 random(31);
  viterbi decoder;
  uint32_t paths[128][2];
  for (int trial = 0; trial < 3000; ++trial) {
    const int kind = trial % 3;
    for (auto& slot : paths)
      for (auto& word : slot) word = kind == 0 ? static_cast<uint32_t>(random()) : (kind == 1 ? 0u : ~0u);
    const uint32_t pi = static_cast<uint32_t>(random() % 128);
    uint8_t expected[8], actual[8];
    decoder.traceback(paths, pi, expected);
    OverlappedTraceback(paths, pi, actual);
    ASSERT_EQ(0, std::memcmp(expected, actual, 8)) << "trial " << trial << " pi " << pi;
  }
}

// The decisions of one step in the reversed order: bit rev6(n) holds state n's.
uint64_t Reversed(uint64_t standard) {
  uint64_t word = 0;
  for (int n = 0; n < 64; ++n) {
    int r = 0;
    for (int b = 0; b < 6; ++b) r |= ((n >> b) & 1) << (5 - b);
    word |= ((standard >> n) & 1) << r;
  }
  return word;
}

// Runs of blocks traced back together give each block's single walk, also
// where the walks rarely meet (random decisions) and where a run of meeting
// walks is broken by blocks whose walks do not.
TEST(ReversedTracebacksBefore, GivesEachBlocksSingleWalk) {
  std::mt19937_64 random(57);
  viterbi decoder;
  for (int trial = 0; trial < 400; ++trial) {
    const size_t blocks = 1 + trial % 9;
    const int kind = trial % 4;
    // Words 0..127 lie before block 0's; block j's newest is word 64 j + 127.
    std::vector<uint64_t> standard(64 * blocks + 128);
    for (size_t t = 0; t < standard.size(); ++t) {
      const bool noisy = kind == 0 || (kind == 3 && (t / 64) % 3 == 1);
      standard[t] = noisy ? random() : (kind == 1 ? 0 : ~uint64_t{0});
    }
    std::vector<uint64_t> reversed(standard.size());
    for (size_t t = 0; t < standard.size(); ++t) reversed[t] = Reversed(standard[t]);
    std::vector<uint8_t> actual(8 * blocks, 0xA5);
    ReversedTracebacksBefore(reversed.data() + 128, blocks, actual.data());
    for (size_t j = 0; j < blocks; ++j) {
      uint32_t paths[128][2];
      for (int slot = 0; slot < 128; ++slot) {
        paths[slot][0] = static_cast<uint32_t>(standard[64 * j + slot]);
        paths[slot][1] = static_cast<uint32_t>(standard[64 * j + slot] >> 32);
      }
      uint8_t expected[8];
      decoder.traceback(paths, 0, expected);
      ASSERT_EQ(0, std::memcmp(expected, actual.data() + 8 * j, 8)) << "trial " << trial << " block " << j;
    }
  }
}

}  // namespace
