// The encoder is the fixture every decoder test rests on, so it is tied to an
// independent implementation here.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>

#include "simulator/RsEncoder.h"

#ifdef HAVE_LIBFEC
extern "C" {
#include <fec.h>
}

TEST(RsEncoder, CheckSymbolsMatchLibfecOnRandomData) {
  std::mt19937 rng(1234);
  std::array<uint8_t, 892> data{};
  std::array<uint8_t, 1020> block{};
  for (int trial = 0; trial < 50; ++trial) {
    for (auto& b : data) b = static_cast<uint8_t>(rng());
    sim::RsEncodeBlock(data.data(), block.data());
    ASSERT_TRUE(std::equal(data.begin(), data.end(), block.begin()));
    for (int cw = 0; cw < 4; ++cw) {
      uint8_t codeword[255];
      for (int j = 0; j < 223; ++j) codeword[j] = data[4 * j + cw];
      uint8_t parity[32];
      encode_rs_ccsds(codeword, parity, 0);
      for (int j = 0; j < 32; ++j)
        ASSERT_EQ(block[892 + 4 * j + cw], parity[j]) << "trial " << trial << " codeword " << cw;
    }
  }
}
#endif
