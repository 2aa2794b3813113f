#include <cstdint>
#include <cstring>
#include <random>

#include <gtest/gtest.h>

#include "Ombrith/OverlappedTraceback.h"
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

}  // namespace
