// An independent decoder must correct the same noisy blocks to the same
// bytes, codeword by codeword.
#include <gtest/gtest.h>

#ifdef HAVE_LIBFEC
#include <cstdint>
#include <random>

#include "CodeBlocks.h"
#include "Sarnavel/reedsolomon/ReedSolomon.h"

extern "C" {
#include <fec.h>
}

TEST(LibfecAgreement, SameCorrectionsOnNoisyBlocks) {
  std::mt19937 rng(223);
  CReedSolomon rs(8, 16, 112, 11, 0, 4, 0, 1);
  for (int trial = 0; trial < 400; ++trial) {
    rstest::Block block = rstest::EncodedBlock(rng);
    // Sixteen errors is the most a codeword can have and still be surely corrected. The last 100
    // trials go up to 24, so failed codewords are compared as well.
    const int maxErrors = trial < 300 ? 16 : 24;
    for (int cw = 0; cw < 4; ++cw)
      rstest::Corrupt(block, cw, rstest::RandomSymbols(rng, static_cast<int>(rng() % (maxErrors + 1))), rng);
    rstest::Block peer = block;
    uint32_t peerCorrected = 0, peerUncorrectable = 0;
    for (int cw = 0; cw < 4; ++cw) {
      uint8_t codeword[255];
      // The block interleaves four codewords: symbol j of codeword cw is at byte 4 * j + cw, so
      // codeword 2 starts at bytes 2, 6 and 10.
      for (int j = 0; j < 255; ++j) codeword[j] = peer[4 * j + cw];
      const int result = decode_rs_ccsds(codeword, nullptr, 0, 0);
      // A negative result skips the copy back, so peer keeps the received bytes of that codeword,
      // and the final comparison requires the same of rs.
      if (result < 0) {
        ++peerUncorrectable;
        continue;
      }
      peerCorrected += static_cast<uint32_t>(result);
      for (int j = 0; j < 255; ++j) peer[4 * j + cw] = codeword[j];
    }
    rs.Decode(block.data());
    ASSERT_EQ(rs.CorrectableErrorsInFrame(), peerCorrected) << "trial " << trial;
    ASSERT_EQ(rs.UncorrectableErrorsInFrame(), peerUncorrectable) << "trial " << trial;
    ASSERT_EQ(block, peer) << "trial " << trial;
  }
}
#endif
