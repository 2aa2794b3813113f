// Packets no compressor writes: cut short, random, or with runs and
// codewords that reach past their line. Each is a failure or a clean stop.
#include <gtest/gtest.h>

#include "RiceImages.h"
#include "RiceTestSupport.h"
#include "simulator/BitWriter.h"
#include "simulator/RiceEncoder.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(RiceHostileInput, TruncatedPacketsFailOrGiveWholeLines) {
  for (int bits : {8, 12}) {
    const int width = 300, lines = 4;
    const sim::RiceImageParameters p{49, bits, 16, width};
    const auto image = MakeImage(Content::Smooth, bits, width, lines, 77);
    const Bytes packet = sim::RiceEncodePacket(p, image, sim::RiceOptionChoice::Random, 3);
    const Bytes expected = sim::RiceExpandedBytes(p, image);
    const size_t lineBytes = expected.size() / lines;
    int failures = 0;
    for (size_t cut = 0; cut < packet.size(); ++cut) {
      const auto out =
          DecodeRice({49, bits, 16, width, lines}, Bytes(packet.begin(), packet.begin() + cut));
      if (!out) {
        ++failures;
        continue;
      }
      ASSERT_EQ(out->size() % lineBytes, 0u) << cut;
      ASSERT_EQ(*out, Bytes(expected.begin(), expected.begin() + out->size())) << cut;
    }
    // Almost every cut lands inside a line.
    EXPECT_GT(failures, static_cast<int>(packet.size()) / 2);
  }
}

TEST(RiceHostileInput, RandomBytesNeverOverrunTheOutput) {
  std::mt19937 rng(99);
  const RiceParams shapes[] = {{49, 8, 16, 64, 1},  {0, 8, 8, 37, 2},    {48, 12, 16, 100, 1},
                               {32, 32, 32, 50, 1}, {49, 1, 16, 200, 8}, {0, 16, 64, 1, 1}};
  for (int trial = 0; trial < 3000; ++trial) {
    const RiceParams& p = shapes[trial % std::size(shapes)];
    Bytes packet(std::uniform_int_distribution<int>(0, 300)(rng));
    // Bias towards zero bits so that zero runs and long codewords occur.
    const int density = trial % 3;
    for (auto& b : packet)
      b = static_cast<uint8_t>(density == 0 ? rng()
                                            : rng() & rng() & (density == 1 ? 0xFF : rng()));
    const auto out = DecodeRice(p, packet);
    if (!out) continue;
    const size_t bytesPerSample = p.bits > 16 ? 4 : p.bits > 8 ? 2 : 1;
    const size_t line = bytesPerSample * p.width, capacity = line * p.lines;
    ASSERT_LE(out->size(), capacity);
    ASSERT_TRUE(out->size() % line == 0 || out->size() == capacity) << trial;
  }
}

Bytes ZeroRun(uint64_t z) {
  sim::BitWriter w;
  w.Put(0, 3), w.Put(0, 1), w.PutFundamental(z);
  return w.Bytes();
}

TEST(RiceHostileInput, ZeroRunsMustEndInsideTheLine) {
  EXPECT_FALSE(DecodeRice({0, 8, 16, 100, 1}, ZeroRun(60000)));
  EXPECT_FALSE(DecodeRice({0, 8, 16, 96, 1}, ZeroRun(7)));
  EXPECT_EQ(DecodeRice({0, 8, 16, 112, 1}, ZeroRun(7)), Bytes(112, 0));
  // Rest of segment ends at the line's end.
  EXPECT_EQ(DecodeRice({0, 8, 16, 100, 1}, ZeroRun(4)), Bytes(100, 0));
}

// A line must end inside the packet: bits past its end are not made up.
TEST(RiceHostileInput, CodewordsPastTheEnd) {
  // A plain block of 4 samples needs 3 + 32 bits.
  EXPECT_EQ(DecodeRice({0, 8, 4, 4, 1}, {0xE0, 0, 0, 0, 0}), Bytes(4, 0));
  EXPECT_FALSE(DecodeRice({0, 8, 4, 4, 1}, {0xE0, 0, 0, 0}));
  // A fundamental-sequence codeword that never ends.
  EXPECT_FALSE(DecodeRice({0, 8, 4, 4, 1}, {0x20, 0x00, 0x00}));
  // A second-extension codeword that never ends.
  EXPECT_FALSE(DecodeRice({0, 8, 4, 4, 1}, {0x10, 0x00}));
}

}  // namespace
