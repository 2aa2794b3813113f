/*
 * Checks a decoder that overwrites each buffer in place, where an output bit is the XOR of an
 * input bit and the one before it, most significant bit first. The last input bit is carried from
 * call to call, so results depend on the order of calls on one object. Some tests drive `nrzm`
 * directly to read that bit through `PrevBit`; the others go through `Veltrane::Veltrane` and
 * compare whole streams.
 */
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "Veltrane/Veltrane.h"
#include "Veltrane/nrzm.h"
#include "simulator/NrzmEncoder.h"

namespace {

std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(n);
  for (auto& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

// Takes its argument by value because decoding overwrites the buffer; the caller's stream stays
// usable for comparison.
std::vector<uint8_t> DecodeInOneCall(std::vector<uint8_t> bytes) {
  Veltrane::Veltrane decoder;
  decoder.Decode(bytes.data(), static_cast<int>(bytes.size()));
  return bytes;
}

TEST(NrzmDecoder, BuffersInTurnOnOneObject) {
  struct Row {
    std::vector<uint8_t> input, output;
    uint8_t prevBitAfter;
  };
  // Row order matters, as each row starts from the bit the row above left. Row 1 is all zeros, yet
  // gives 0x80: its first 0 follows the final 1 of row 0. In row 3, 0x55 ends in 1, so the leading
  // 1 of 0x80 decodes to 0 and the next bit to 1, giving 0x40.
  const std::vector<Row> rows = {
      {{0xFF}, {0x80}, 1},
      {{0x00}, {0x80}, 0},
      {{0xAA}, {0xFF}, 0},
      {{0x55, 0x80}, {0x7F, 0x40}, 0},
      {{0xFF, 0xFF}, {0x80, 0x00}, 1},
  };
  nrzm decoder;
  for (size_t r = 0; r < rows.size(); ++r) {
    std::vector<uint8_t> bytes = rows[r].input;
    decoder.nrzmDecode(bytes.data(), static_cast<int>(bytes.size()));
    EXPECT_EQ(bytes, rows[r].output) << "row " << r;
    EXPECT_EQ(decoder.PrevBit(), rows[r].prevBitAfter) << "row " << r;
  }
}

TEST(NrzmDecoder, SplittingTheStreamChangesNothing) {
  const std::vector<uint8_t> stream = RandomBytes(64, 3);
  const std::vector<uint8_t> whole = DecodeInOneCall(stream);
  // Splits at 0 and at the full size make one of the two calls empty, which must not disturb the
  // carried bit.
  for (size_t split = 0; split <= stream.size(); ++split) {
    std::vector<uint8_t> bytes = stream;
    Veltrane::Veltrane decoder;
    decoder.Decode(bytes.data(), static_cast<int>(split));
    decoder.Decode(bytes.data() + split, static_cast<int>(bytes.size() - split));
    EXPECT_EQ(bytes, whole) << "split at " << split;
  }
  // Many pieces of random sizes, single bytes included.
  std::mt19937 random(4);
  std::vector<uint8_t> bytes = stream;
  Veltrane::Veltrane decoder;
  for (size_t at = 0; at < bytes.size();) {
    // At least 1, so the loop advances, and capped so the last piece ends with the buffer.
    const size_t n = std::min<size_t>(1 + random() % 7, bytes.size() - at);
    decoder.Decode(bytes.data() + at, static_cast<int>(n));
    at += n;
  }
  EXPECT_EQ(bytes, whole);
}

TEST(NrzmDecoder, ComplementedInputChangesOnlyTheFirstBit) {
  const std::vector<uint8_t> stream = RandomBytes(256, 5);
  std::vector<uint8_t> complement = stream;
  for (auto& b : complement) b = static_cast<uint8_t>(~b);
  std::vector<uint8_t> expected = DecodeInOneCall(stream);
  // Inverting both bits of a pair leaves their XOR alone; only the very first bit is paired with
  // the decoder's starting state, which is not inverted.
  expected[0] ^= 0x80;
  EXPECT_EQ(DecodeInOneCall(complement), expected);
}

TEST(NrzmDecoder, ZeroOrNegativeLengthChangesNothing) {
  for (const int length : {0, -1, -1000}) {
    nrzm decoder;
    uint8_t last = 0x01;  // leaves prevBit at 1, so a reset would show
    decoder.nrzmDecode(&last, 1);
    std::vector<uint8_t> bytes = {0x12, 0x34};
    decoder.nrzmDecode(bytes.data(), length);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x12, 0x34})) << "length " << length;
    EXPECT_EQ(decoder.PrevBit(), 1) << "length " << length;
  }
}

TEST(NrzmDecoder, UndoesTheEncoderAtAnySplit) {
  const std::vector<uint8_t> data = RandomBytes(300, 6);
  std::mt19937 random(8);
  // Both objects carry state, so each trial builds a new pair.
  for (int trial = 0; trial < 20; ++trial) {
    std::vector<uint8_t> bytes = data;
    sim::NrzmEncoder encoder;
    Veltrane::Veltrane decoder;
    // Encoder and decoder split the stream differently.
    for (size_t at = 0; at < bytes.size();) {
      const size_t n = std::min<size_t>(1 + random() % 40, bytes.size() - at);
      encoder.Encode(bytes.data() + at, n);
      at += n;
    }
    // Without this, an encoder and decoder that both did nothing would pass.
    EXPECT_NE(bytes, data);
    for (size_t at = 0; at < bytes.size();) {
      const size_t n = std::min<size_t>(1 + random() % 40, bytes.size() - at);
      decoder.Decode(bytes.data() + at, static_cast<int>(n));
      at += n;
    }
    EXPECT_EQ(bytes, data) << "trial " << trial;
  }
}

}  // namespace
