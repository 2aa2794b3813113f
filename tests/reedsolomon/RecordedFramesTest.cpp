// Code blocks received from a satellite (Suomi-NPP, same link layer): every
// codeword is valid as recorded, and stays recoverable under symbol errors.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "CodeBlocks.h"
#include "Sarnavel/reedsolomon/ReedSolomon.h"
#include "TestData.h"

namespace {

// CCSDS pseudo-noise sequence, h(x) = x^8 + x^7 + x^5 + x^3 + 1, all ones at
// the start of each block.
std::vector<uint8_t> PseudoNoise(size_t bytes) {
  // The eight ones are the register's start value and also the first output byte. The next bit is
  // 1 ^ 1 ^ 1 ^ 1 = 0, the leading bit of 0x48.
  std::vector<int> bits(8, 1);
  while (bits.size() < bytes * 8) {
    const size_t n = bits.size() - 8;
    bits.push_back(bits[n + 7] ^ bits[n + 5] ^ bits[n + 3] ^ bits[n]);
  }
  std::vector<uint8_t> out(bytes);
  // Packs the first bit of each group of eight into the top bit of its byte.
  for (size_t i = 0; i < bits.size(); ++i) out[i / 8] |= static_cast<uint8_t>(bits[i] << (7 - i % 8));
  return out;
}

// Splits the recording into 1024-byte records, skips the first 4 bytes of each and XORs the other
// 1020 with the sequence, which restarts at every record. A partial record at the end is dropped.
// A file that cannot be opened gives no blocks, which the callers' size checks catch.
std::vector<rstest::Block> RecordedBlocks(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  const std::vector<uint8_t> pn = PseudoNoise(1020);
  std::vector<rstest::Block> blocks;
  for (size_t at = 0; at + 1024 <= bytes.size(); at += 1024) {
    rstest::Block block;
    for (size_t i = 0; i < 1020; ++i) block[i] = bytes[at + 4 + i] ^ pn[i];
    blocks.push_back(block);
  }
  return blocks;
}

}  // namespace

TEST(RecordedFrames, PseudoNoiseStartsAsPublished) {
  const std::vector<uint8_t> pn = PseudoNoise(4);
  EXPECT_EQ(pn, (std::vector<uint8_t>{0xFF, 0x48, 0x0E, 0xC0}));
}

TEST(RecordedFrames, AreValidAndCorrectable) {
  REQUIRE_TEST_DATA(path, "snpp-cadu/snpp_synchronized_cadus.dat");
  const std::vector<rstest::Block> blocks = RecordedBlocks(path);
  ASSERT_EQ(blocks.size(), 65u);
  CReedSolomon rs(8, 16, 112, 11, 0, 4, 0, 1);
  std::mt19937 rng(65);
  for (const rstest::Block& sent : blocks) {
    rstest::Block block = sent;
    // The recorded block must pass untouched first, since the corruption below is applied to this
    // same buffer and its result is compared with sent.
    ASSERT_TRUE(rs.Decode(block.data()));
    for (int cw = 0; cw < 4; ++cw) rstest::Corrupt(block, cw, rstest::RandomSymbols(rng, 16), rng);
    rs.Decode(block.data());
    // Four codewords with 16 errors each give 64, the full correcting capacity of the block.
    ASSERT_EQ(rs.CorrectableErrorsInFrame(), 64u);
    ASSERT_EQ(block, sent);
  }
}

TEST(RecordedFrames, EncoderReproducesTheirCheckSymbols) {
  REQUIRE_TEST_DATA(path, "snpp-cadu/snpp_7cadus_2vcids.dat");
  const std::vector<rstest::Block> blocks = RecordedBlocks(path);
  ASSERT_EQ(blocks.size(), 7u);
  for (const rstest::Block& sent : blocks) {
    rstest::Block encoded;
    // The encoder takes the 892 data bytes at the front of the recorded block, and the comparison
    // then covers the 128 check bytes it computes.
    sim::RsEncodeBlock(sent.data(), encoded.data());
    ASSERT_EQ(encoded, sent);
  }
}
