// Counting changed bits eight bytes at a time equals counting them byte by
// byte, at every length around the word size and at the code block's.
#include <bit>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "Sarnavel/receiver/BitsChanged.h"

namespace {

TEST(BitsChanged, EqualsCountingByteByByte) {
  std::mt19937 random(3);
  for (int length : {0, 1, 7, 8, 9, 15, 16, 17, 63, 64, 65, 1019, 1020, 1021}) {
    for (int trial = 0; trial < 20; ++trial) {
      std::vector<uint8_t> before(length), after(length);
      for (int i = 0; i < length; ++i) {
        before[i] = static_cast<uint8_t>(random());
        // Mostly equal bytes, as after a correction; sometimes all bits flipped.
        after[i] = random() % 4 == 0 ? static_cast<uint8_t>(random()) : before[i];
        if (trial == 19) after[i] = static_cast<uint8_t>(~before[i]);
      }
      int expected = 0;
      for (int i = 0; i < length; ++i) expected += std::popcount(static_cast<unsigned>(before[i] ^ after[i]));
      EXPECT_EQ(BitsChanged(before.data(), after.data(), length), expected) << "length " << length;
    }
  }
}

}  // namespace
