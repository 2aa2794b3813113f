// CADUs received from a satellite with the same link layer (sync marker,
// pseudo-noise, dual-basis RS(255,223) interleave 4), through the receiver
// the way the channel may deliver them.
#include <gtest/gtest.h>

#include <bit>
#include <fstream>
#include <iterator>

#include "ReceiverFixture.h"
#include "TestData.h"

namespace {

using rx::ReceiverTest;

// A file that cannot be opened gives an empty vector, so the size assertions in the tests are what
// catch it.
std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

// XORs byte by byte and counts the ones. The loop runs to the size of `a`, so `b` must be at least
// as long. The cast is needed because the XOR yields an int and std::popcount takes only unsigned
// types.
size_t BitsDiffering(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  size_t bits = 0;
  for (size_t i = 0; i < a.size(); ++i) bits += std::popcount(static_cast<unsigned>(a[i] ^ b[i]));
  return bits;
}

struct Delivery {
  const char* what;
  int shift;
  bool inverted;
  int symbolErrors;  // per codeword of every frame; 16 is what the code corrects
  std::vector<size_t> blocks;
};

const Delivery kDeliveries[] = {
    {"as recorded", 0, false, 0, {1024}},
    {"shifted 1", 1, false, 0, rx::kOddBlocks},
    {"shifted 2", 2, false, 0, rx::kOddBlocks},
    {"shifted 3", 3, false, 0, rx::kOddBlocks},
    {"shifted 4", 4, false, 0, rx::kOddBlocks},
    {"shifted 5", 5, false, 0, rx::kOddBlocks},
    {"shifted 6", 6, false, 0, rx::kOddBlocks},
    {"shifted 7", 7, false, 0, rx::kOddBlocks},
    {"inverted", 0, true, 0, rx::kOddBlocks},
    {"inverted, shifted 6", 6, true, 0, {8192}},
    {"16 symbol errors per codeword", 0, false, 16, rx::kOddBlocks},
    {"16 symbol errors, shifted 3, inverted", 3, true, 16, {3, 5000, 1}},
};

TEST_F(ReceiverTest, RecordedFramesAreAllFoundAndDecoded) {
  REQUIRE_TEST_DATA(path, "snpp-cadu/snpp_synchronized_cadus.dat");
  const std::vector<uint8_t> recorded = ReadBytes(path);
  const int frames = static_cast<int>(recorded.size() / sim::kCaduBytes);
  ASSERT_EQ(frames, 65);

  for (const Delivery& d : kDeliveries) {
    // A period of 1 prints a statistics line for each good frame, which the line count below
    // relies on. The fresh processor starts the totals at zero again.
    Start(1);
    std::vector<uint8_t> stream = recorded;
    // The seed depends only on the case, 3 * 31 + 16 = 109 for the last one, so a failure repeats
    // with the same damage.
    std::mt19937 rng(static_cast<unsigned>(d.shift * 31 + d.symbolErrors));
    for (int f = 0; f < frames && d.symbolErrors > 0; ++f)
      for (int cw = 0; cw < 4; ++cw) sim::CorruptCodeword(stream, f * sim::kCaduBytes, cw, d.symbolErrors, rng);
    // Counted before the shift and the inversion, which would change bits all over the stream.
    // What remains is the damage that decoding repairs, and the corrected-bit total must match it
    // exactly.
    const size_t flipped = BitsDiffering(stream, recorded);
    stream = sim::ShiftBits(stream, d.shift);
    if (d.inverted) stream = sim::Invert(stream);
    FeedFrames(stream, d.blocks);

    EXPECT_EQ(proc->totalVcduFrames, frames) << d.what;
    EXPECT_EQ(proc->rsFrameErrors, 0) << d.what;
    EXPECT_EQ(proc->viterbiErrs, flipped) << d.what;
    EXPECT_EQ(count("  Vit.BER="), static_cast<size_t>(frames)) << d.what;
    EXPECT_EQ(count("Total VCDU Frames=65\n"), 1u) << d.what;
    // Version 1, spacecraft 157, VCID 16, as the recording's notes say.
    const uint8_t* h = proc->rsDataFrame;
    EXPECT_EQ(h[0] >> 6, 1) << d.what;
    // The spacecraft number straddles two bytes: 157 is binary 10011101, so the low six bits of
    // h[0] hold 39 and the top two of h[1] hold 1, and 39 * 4 + 1 = 157.
    EXPECT_EQ(((h[0] & 0x3F) << 2) | (h[1] >> 6), 157) << d.what;
    EXPECT_EQ(proc->currentVcid, 16) << d.what;
  }
}

TEST_F(ReceiverTest, RecordedFramesOfTwoChannelsAfterNoise) {
  REQUIRE_TEST_DATA(path, "snpp-cadu/snpp_7cadus_2vcids.dat");
  std::vector<uint8_t> stream = ReadBytes(path);
  ASSERT_EQ(stream.size(), 7u * sim::kCaduBytes);
  std::mt19937 rng(77);
  auto noise = sim::RandomBytes(5000, rng);
  // With 5000 bytes in front, the first CADU starts off any 1024-byte boundary, and the shift
  // below moves it off the byte boundary too.
  stream.insert(stream.begin(), noise.begin(), noise.end());
  Start(1);
  FeedFrames(sim::ShiftBits(stream, 5), rx::kOddBlocks);
  // Exactly 7 frames with no failure also shows that no stretch of noise was taken for a frame.
  EXPECT_EQ(proc->totalVcduFrames, 7);
  EXPECT_EQ(proc->rsFrameErrors, 0);
  EXPECT_EQ(proc->viterbiErrs, 0u);
}

}  // namespace
