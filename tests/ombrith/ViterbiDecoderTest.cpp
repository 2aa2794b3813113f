/*
 * Feeds known streams to the decoder: random bytes are encoded, mapped to soft symbols on either
 * side of 128, and decoded 128 symbols, giving 8 bytes, per call. The first call writes nothing
 * and each later call returns the block before its own, so the last data block comes out only when
 * one more block follows it. The renormalisation test instead runs two decoders side by side on
 * the same symbols, with one decoder's path metrics moved close to the ends of int32_t.
 */
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "Ombrith/Ombrith.h"
#include "Ombrith/viterbi.h"
#include "simulator/Channel.h"
#include "simulator/CodedLink.h"

namespace {

constexpr uint8_t kUntouched = 0xA5;

std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(n);
  for (auto& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

// Encoder output for `data` with a zero tail, each hard symbol mapped through
// `map`, then filled up to whole blocks of 128 with `filler`.
std::vector<uint8_t> MappedStream(const std::vector<uint8_t>& data, const std::function<uint8_t(uint8_t)>& map,
                                  uint8_t filler) {
  std::vector<uint8_t> symbols(16 * data.size() + 12);
  Ombrith::Ombrith codec;
  codec.Encode27(symbols.data(), data.data(), static_cast<uint32_t>(data.size()), 0, 0);
  for (auto& s : symbols) s = map(s);
  // Rounds up to whole blocks: 320 data bytes give 5132 symbols, and (5132 + 127) / 128 * 128 =
  // 5248, or 41 blocks. The last one holds the 12 tail symbols and 116 fillers.
  symbols.resize((symbols.size() + 127) / 128 * 128, filler);
  return symbols;
}

// With `complemented` set the output must be the inverted data. A code behaves so when each of its
// output bits sums an odd number of input bits: inverting the input then inverts every symbol.
struct LoopBackCase {
  const char* name;
  std::function<uint8_t(uint8_t)> map;
  bool complemented;
};

TEST(ViterbiDecoder, LoopBackReturnsEachBlockOneCallLate) {
  const std::vector<LoopBackCase> cases = {
      {"0 -> 0, 1 -> 255", [](uint8_t s) { return static_cast<uint8_t>(s ? 255 : 0); }, false},
      {"weakest hard decisions 127 / 129", [](uint8_t s) { return static_cast<uint8_t>(s ? 129 : 127); }, false},
      {"every symbol complemented", [](uint8_t s) { return static_cast<uint8_t>(s ? 0 : 255); }, true},
  };
  constexpr size_t kBlocks = 40;
  const std::vector<uint8_t> data = RandomBytes(8 * kBlocks, 11);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> symbols = MappedStream(data, c.map, 0x3C);
    ASSERT_EQ(symbols.size(), 128 * (kBlocks + 1));
    Ombrith::Ombrith codec;
    std::vector<uint8_t> scratch(16 * 8 + 12);
    for (size_t n = 1; n <= kBlocks + 1; ++n) {
      // The ninth byte is a guard that shows a write past the 8 bytes of a block.
      std::array<uint8_t, 9> out;
      out.fill(kUntouched);
      codec.Decode27(symbols.data() + 128 * (n - 1), out.data());
      // Encoding on the same object between decoding calls must not disturb the stream.
      codec.Encode27(scratch.data(), data.data(), 8, 0x3F, 0x3F);
      EXPECT_EQ(out[8], kUntouched) << "call " << n << " wrote past 8 bytes";
      for (size_t i = 0; i < 8; ++i) {
        if (n == 1) {
          EXPECT_EQ(out[i], kUntouched) << "the first call wrote byte " << i;
        } else {
          // Call 2 returns bytes 0 to 7 and call 41 returns bytes 312 to 319.
          const uint8_t sent = data[8 * (n - 2) + i];
          EXPECT_EQ(out[i], c.complemented ? static_cast<uint8_t>(~sent) : sent) << "call " << n << " byte " << i;
        }
      }
    }
  }
}

TEST(ViterbiDecoder, RawEncoderSymbolsDoNotDecode) {
  // 0 and 1 both lie below 128: the decoder sees (nearly) all zeros.
  const std::vector<uint8_t> data = RandomBytes(8 * 20, 12);
  const std::vector<uint8_t> symbols = MappedStream(data, [](uint8_t s) { return s; }, 0);
  const std::vector<uint8_t> decoded = sim::DecodeSoftSymbols(symbols);
  ASSERT_EQ(decoded.size(), data.size());
  // About half of the 1280 random bits are ones, so all-zero output misses about 640; the bound of
  // 320 leaves room for the spread.
  EXPECT_GT(sim::CountBitErrors(decoded, data), data.size() * 8 / 4);
}

TEST(ViterbiDecoder, BlocksWithoutOnesDecodeToZeros) {
  // 128 itself must decode to zeros just as 0 does. From the second call on the zeros have to be
  // written, since the bytes start as 0xA5.
  for (const uint8_t value : {uint8_t{128}, uint8_t{0}}) {
    SCOPED_TRACE(static_cast<int>(value));
    Ombrith::Ombrith codec;
    const std::vector<uint8_t> block(128, value);
    for (int n = 1; n <= 5; ++n) {
      std::array<uint8_t, 8> out;
      out.fill(kUntouched);
      codec.Decode27(block.data(), out.data());
      const std::array<uint8_t, 8> expected = n == 1 ? std::array<uint8_t, 8>{kUntouched, kUntouched, kUntouched,
                                                                             kUntouched, kUntouched, kUntouched,
                                                                             kUntouched, kUntouched}
                                                     : std::array<uint8_t, 8>{};
      EXPECT_EQ(out, expected) << "call " << n;
    }
  }
}

struct RenormalisationCase {
  const char* name;
  int64_t stateZeroMetric;  // where the shifted decoder's state 0 is put
  int64_t expectedShift;    // what the renormalisation then adds to every metric
};

// Renormalisation moves every metric by the same amount, so it must be
// invisible in the output.
TEST(ViterbiDecoder, RenormalisationDoesNotChangeTheOutput) {
  const std::vector<RenormalisationCase> cases = {
      {"just above the upper limit", 2147473648LL, -2147483647LL},
      {"reaches the upper limit within the call", 2147473647LL - 4000, -2147483647LL},
      {"just below the lower limit", -2147473649LL, 2147483647LL},
  };
  const std::vector<uint8_t> data = RandomBytes(8 * 30, 13);
  sim::Channel channel({.ebN0dB = 3.0, .seed = 5});
  const std::vector<uint8_t> symbols = sim::CodedSoftSymbols(data, channel);
  const size_t blocks = symbols.size() / 128;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    viterbi plain, shifted;
    uint8_t a[8], b[8];
    // Both decoders need calls behind them before their outputs are compared: the first call
    // leaves a and b uninitialised.
    for (size_t n = 0; n < 4; ++n) {
      plain.decode(symbols.data() + 128 * n, a);
      shifted.decode(symbols.data() + 128 * n, b);
    }
    // Taken in 64 bits, as the distance may not fit int32_t. One offset for all states keeps their
    // differences. With state 0 at 2147473648 the others may lie at most 9999 above it before the
    // cast would wrap.
    const int64_t offset = c.stateZeroMetric - shifted.PathMetrics()[0];
    for (int s = 0; s < 64; ++s) shifted.PathMetrics()[s] = static_cast<int32_t>(shifted.PathMetrics()[s] + offset);
    for (size_t n = 4; n < blocks; ++n) {
      plain.decode(symbols.data() + 128 * n, a);
      shifted.decode(symbols.data() + 128 * n, b);
      EXPECT_EQ(0, std::memcmp(a, b, 8)) << "call " << n + 1;
    }
    // Growth common to both decoders cancels in the difference, so a missing or second
    // renormalisation would show here. In the first case state 0 is moved by -2147483647, which
    // takes 2147473648 to -9999.
    for (int s = 0; s < 64; ++s)
      EXPECT_EQ(int64_t{shifted.PathMetrics()[s]} - plain.PathMetrics()[s], offset + c.expectedShift) << "state " << s;
  }
}

}  // namespace
