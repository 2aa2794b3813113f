// Decoding many blocks in one call (two segments side by side where the CPU
// has the kernel) against the reference steps one call at a time: the same
// bytes and the same state after every bulk call, on clean, noisy, random
// and hostile streams, in runs of many lengths, mixed with single calls and
// from metrics parked where renormalisation is near.
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Ombrith/Ombrith.h"
#include "Ombrith/viterbi.h"
#include "simulator/Channel.h"
#include "simulator/CodedLink.h"

namespace {

using Path = viterbi::DecodePath;
using Bytes = std::vector<uint8_t>;

Bytes RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes bytes(n);
  for (auto& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

Bytes Coded(size_t blocks, sim::ChannelOptions options) {
  sim::Channel channel(options);
  Bytes symbols = sim::CodedSoftSymbols(RandomBytes(8 * blocks, static_cast<uint32_t>(options.seed)), channel);
  symbols.resize(128 * blocks, 128);
  return symbols;
}

struct Stream {
  std::string name;
  Bytes symbols;
};

std::vector<Stream> Streams() {
  return {
      {"clean", Coded(400, {})},
      {"3 dB", Coded(400, {.ebN0dB = 3.0, .seed = 2})},
      {"0 dB", Coded(400, {.ebN0dB = 0.0, .seed = 3})},
      {"-5 dB", Coded(400, {.ebN0dB = -5.0, .seed = 4})},
      {"3 dB inverted with slips", Coded(400, {.ebN0dB = 3.0, .seed = 5, .inverted = true, .slipEvery = 997})},
      {"uniform random bytes", RandomBytes(128 * 400, 6)},
      {"all 128", Bytes(128 * 200, 128)},
  };
}

// Runs of these lengths, in turn, over the stream (1 = a plain decode call).
const std::vector<size_t> kRuns = {1, 64, 23, 24, 25, 100, 1, 1, 63, 65, 200, 2, 130};

class BlockDecode : public ::testing::TestWithParam<Path> {
 protected:
  void SetUp() override {
    viterbi probe;
    if (!probe.UsePath(GetParam())) GTEST_SKIP() << "this CPU lacks the instructions of this path";
  }

  // Returns false (with a failure) at the first difference.
  static bool Compare(viterbi& reference, viterbi& bulk, const Bytes& symbols, size_t from = 0) {
    size_t at = from, run = 0;
    const size_t blocks = symbols.size() / 128;
    while (at < blocks) {
      const size_t n = std::min(kRuns[run++ % kRuns.size()], blocks - at);
      Bytes expected(8 * n, 0xA5), actual(8 * n + 8, 0xA5);
      size_t expectedBytes = 0;
      for (size_t b = 0; b < n; ++b) {
        uint8_t out[8];
        std::memset(out, 0xA5, 8);
        const bool writes = b > 0 || at > 0 || from > 0;
        reference.decode(symbols.data() + 128 * (at + b), out);
        if (writes) std::memcpy(expected.data() + 8 * expectedBytes++, out, 8);
      }
      expected.resize(8 * expectedBytes);
      const size_t written = bulk.DecodeBlocks(symbols.data() + 128 * at, n, actual.data());
      EXPECT_EQ(written, expected.size()) << "run of " << n << " at block " << at;
      actual.resize(written);
      EXPECT_EQ(actual, expected) << "run of " << n << " at block " << at;
      EXPECT_TRUE(reference.SameStateAs(bulk)) << "after the run of " << n << " at block " << at;
      if (::testing::Test::HasFailure()) return false;
      at += n;
    }
    return true;
  }
};

TEST_P(BlockDecode, MatchesOneCallAtATimeOnEveryStream) {
  size_t takenOver = 0;
  for (const Stream& stream : Streams()) {
    SCOPED_TRACE(stream.name);
    viterbi reference, bulk;
    ASSERT_TRUE(reference.UsePath(Path::Scalar));
    ASSERT_TRUE(bulk.UsePath(GetParam()));
    ASSERT_TRUE(Compare(reference, bulk, stream.symbols));
    takenOver += bulk.SegmentsTakenOver();
  }
  if (GetParam() == Path::Avx512 || GetParam() == Path::Avx2) {
    EXPECT_GT(takenOver, 0u) << "the segments were never used";
  }
}

// A stream whose second half is unrelated noise right where a second
// segment starts warming up: its metrics cannot be trusted to have met the
// decoder's, and where they have not, the blocks are decoded again.
TEST_P(BlockDecode, SegmentsThatDoNotMeetAreDecodedAgain) {
  viterbi reference, bulk;
  ASSERT_TRUE(reference.UsePath(Path::Scalar));
  ASSERT_TRUE(bulk.UsePath(GetParam()));
  Bytes symbols;
  for (uint32_t seed = 0; seed < 40; ++seed) {
    const Bytes piece = seed % 2 ? Coded(64, {.ebN0dB = -8.0, .seed = seed})
                                 : RandomBytes(128 * 64, seed);
    symbols.insert(symbols.end(), piece.begin(), piece.end());
  }
  ASSERT_TRUE(Compare(reference, bulk, symbols));
  if (GetParam() == Path::Avx512 || GetParam() == Path::Avx2) {
    EXPECT_GT(bulk.SegmentsRedone(), 0u) << "every segment met the decoder's metrics";
  }
}

// Metrics parked near the upper renormalisation limit: runs that would cross
// it must give the reference's renormalised metrics.
TEST_P(BlockDecode, RenormalisationInsideARun) {
  const Bytes symbols = Coded(600, {});
  for (int32_t below : {20000, 200000, 600000, 1200000}) {
    SCOPED_TRACE(below);
    viterbi reference, bulk;
    ASSERT_TRUE(reference.UsePath(Path::Scalar));
    ASSERT_TRUE(bulk.UsePath(GetParam()));
    uint8_t out[8];
    reference.decode(symbols.data(), out);
    bulk.decode(symbols.data(), out);
    reference.decode(symbols.data() + 128, out);
    bulk.decode(symbols.data() + 128, out);
    const int32_t shift = 2147473647 - below - reference.PathMetrics()[0];
    for (int s = 0; s < 64; ++s) {
      reference.PathMetrics()[s] += shift;
      bulk.PathMetrics()[s] += shift;
    }
    ASSERT_TRUE(Compare(reference, bulk, symbols, 2));
  }
}

TEST(BlockDecodePublic, Decode27BlockEqualsDecode27Calls) {
  const Bytes symbols = Coded(300, {.ebN0dB = 2.0, .seed = 8});
  Ombrith::Ombrith single, bulk;
  Bytes expected;
  for (size_t n = 0; n < 300; ++n) {
    uint8_t out[8];
    single.Decode27(symbols.data() + 128 * n, out);
    if (n > 0) expected.insert(expected.end(), out, out + 8);
  }
  Bytes actual(8 * 300);
  size_t written = bulk.Decode27Block(symbols.data(), 100, actual.data());
  written += bulk.Decode27Block(symbols.data() + 128 * 100, 200, actual.data() + written);
  actual.resize(written);
  EXPECT_EQ(actual, expected);
}

std::string PathName(const ::testing::TestParamInfo<Path>& info) {
  switch (info.param) {
    case Path::Scalar: return "Scalar";
    case Path::Sse41: return "Sse41";
    case Path::Avx2: return "Avx2";
    case Path::Avx512: return "Avx512";
    case Path::Neon: return "Neon";
  }
  return "Unknown";
}

INSTANTIATE_TEST_SUITE_P(Paths, BlockDecode,
                         ::testing::Values(Path::Scalar, Path::Sse41, Path::Avx2, Path::Avx512, Path::Neon), PathName);

}  // namespace
