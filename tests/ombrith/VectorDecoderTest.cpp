// The vector paths of the decoder against the scalar steps they stand in
// for: the same bytes from every call and the same state after it, on clean,
// noisy, random and hostile streams, and from metrics parked where the
// vector path must hand over to the scalar one.
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Ombrith/viterbi.h"
#include "simulator/Channel.h"
#include "simulator/CodedLink.h"

namespace {

using Path = viterbi::DecodePath;

std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(n);
  for (auto& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

std::vector<uint8_t> Coded(size_t blocks, sim::ChannelOptions options) {
  sim::Channel channel(options);
  return sim::CodedSoftSymbols(RandomBytes(8 * blocks, static_cast<uint32_t>(options.seed)), channel);
}

std::vector<uint8_t> Pattern(size_t blocks, const std::function<uint8_t(size_t)>& symbol) {
  std::vector<uint8_t> symbols(128 * blocks);
  for (size_t i = 0; i < symbols.size(); ++i) symbols[i] = symbol(i);
  return symbols;
}

struct Stream {
  std::string name;
  std::vector<uint8_t> symbols;
};

std::vector<Stream> Streams() {
  std::mt19937 random(77);
  std::vector<uint8_t> extremes = Pattern(300, [&](size_t) { return static_cast<uint8_t>(random() & 1 ? 255 : 0); });
  return {
      {"clean", Coded(300, {})},
      {"6 dB", Coded(300, {.ebN0dB = 6.0, .seed = 1})},
      {"3 dB", Coded(300, {.ebN0dB = 3.0, .seed = 2})},
      {"0 dB", Coded(300, {.ebN0dB = 0.0, .seed = 3})},
      {"-5 dB", Coded(300, {.ebN0dB = -5.0, .seed = 4})},
      {"3 dB inverted with slips", Coded(300, {.ebN0dB = 3.0, .seed = 5, .inverted = true, .slipEvery = 997})},
      {"uniform random bytes", RandomBytes(128 * 300, 6)},
      {"random 0/255", extremes},
      {"all 0", Pattern(40, [](size_t) { return uint8_t{0}; })},
      {"all 255", Pattern(40, [](size_t) { return uint8_t{255}; })},
      {"all 128", Pattern(40, [](size_t) { return uint8_t{128}; })},
      {"alternating 0 255", Pattern(40, [](size_t i) { return static_cast<uint8_t>(i & 1 ? 255 : 0); })},
      {"pairs 255 0 then 0 255", Pattern(40, [](size_t i) { return static_cast<uint8_t>((i ^ (i >> 1)) & 1 ? 255 : 0); })},
      {"runs of 7", Pattern(40, [](size_t i) { return static_cast<uint8_t>((i / 7) & 1 ? 255 : 0); })},
  };
}

class VectorDecoder : public ::testing::TestWithParam<Path> {
 protected:
  void SetUp() override {
    viterbi probe;
    if (!probe.UsePath(GetParam())) GTEST_SKIP() << "this CPU lacks the instructions of this path";
  }

  // Runs both decoders over `symbols`, comparing every call's output and the
  // state after it; returns how many blocks the vector decoder vectorised.
  static size_t CompareOn(viterbi& reference, viterbi& vectorised, const std::vector<uint8_t>& symbols) {
    size_t vectorBlocks = 0;
    for (size_t n = 0; n < symbols.size() / 128; ++n) {
      uint8_t expected[8], actual[8];
      std::memset(expected, 0xA5, 8);
      std::memset(actual, 0xA5, 8);
      vectorBlocks += vectorised.NextBlockIsVectorised() ? 1 : 0;
      reference.decode(symbols.data() + 128 * n, expected);
      vectorised.decode(symbols.data() + 128 * n, actual);
      EXPECT_EQ(0, std::memcmp(expected, actual, 8)) << "call " << n + 1;
      EXPECT_TRUE(reference.SameStateAs(vectorised)) << "after call " << n + 1;
      if (::testing::Test::HasFailure()) break;
    }
    return vectorBlocks;
  }
};

TEST_P(VectorDecoder, MatchesTheScalarStepsOnEveryStream) {
  for (const Stream& stream : Streams()) {
    SCOPED_TRACE(stream.name);
    viterbi reference, vectorised;
    ASSERT_TRUE(reference.UsePath(Path::Scalar));
    ASSERT_TRUE(vectorised.UsePath(GetParam()));
    const size_t blocks = stream.symbols.size() / 128;
    // Every block but the first (whose start metrics are 99999 apart) runs vectorised.
    EXPECT_EQ(CompareOn(reference, vectorised, stream.symbols), blocks - 1);
  }
}

struct Preset {
  const char* name;
  std::function<int32_t(int state, std::mt19937& random)> metric;
  bool vectorised;  // whether the next block may run on the vector path
};

// Metrics put where the vector path must hand over to the scalar steps, or
// may only just take the block.
TEST_P(VectorDecoder, HandsOverAtTheLimitsItCannotHold) {
  const std::vector<Preset> presets = {
      {"4096 below to 4095 above state 0", [](int s, std::mt19937& r) { return s == 0 ? 0 : (s == 1 ? 4095 : (s == 2 ? -4096 : int32_t(r() % 8192) - 4096)); }, true},
      {"one state 4096 above state 0", [](int s, std::mt19937& r) { return s == 0 ? 0 : (s == 1 ? 4096 : int32_t(r() % 4096)); }, false},
      {"one state 4097 below state 0", [](int s, std::mt19937& r) { return s == 0 ? 0 : (s == 1 ? -4097 : -int32_t(r() % 4097)); }, false},
      {"spread of 2^30", [](int, std::mt19937& r) { return int32_t(r() % (1u << 30)) - (1 << 29); }, false},
      {"near the upper limit", [](int s, std::mt19937& r) { return 2147473647 - 20000 + (s == 0 ? 0 : int32_t(r() % 3000)); }, false},
      {"clear of the upper limit", [](int s, std::mt19937& r) { return 2147473647 - 30000 - (s == 0 ? 0 : int32_t(r() % 4000)); }, true},
      {"near the lower limit", [](int s, std::mt19937& r) { return -2147473648 + 20000 + (s == 0 ? 0 : int32_t(r() % 3000)); }, false},
  };
  const std::vector<uint8_t> symbols = Coded(120, {.ebN0dB = 2.0, .seed = 9});
  for (const Preset& preset : presets) {
    SCOPED_TRACE(preset.name);
    viterbi reference, vectorised;
    ASSERT_TRUE(reference.UsePath(Path::Scalar));
    ASSERT_TRUE(vectorised.UsePath(GetParam()));
    // One block first, so that neither is in its first call any more.
    uint8_t out[8];
    reference.decode(symbols.data(), out);
    vectorised.decode(symbols.data(), out);
    std::mt19937 random(10);
    for (int s = 0; s < 64; ++s) {
      const int32_t m = preset.metric(s, random);
      reference.PathMetrics()[s] = m;
      vectorised.PathMetrics()[s] = m;
    }
    EXPECT_EQ(vectorised.NextBlockIsVectorised(), preset.vectorised);
    CompareOn(reference, vectorised, std::vector<uint8_t>(symbols.begin() + 128, symbols.end()));
  }
}

// Paths changed between blocks on one decoder, so that a block's traceback
// reaches back into decisions another path stored (the vector paths keep
// their own copies in other layouts): every call still equals the reference.
TEST_P(VectorDecoder, MatchesTheScalarStepsWhenThePathChangesBetweenBlocks) {
  const std::vector<uint8_t> symbols = Coded(200, {.ebN0dB = 2.0, .seed = 11});
  const std::vector<std::vector<Path>> sequences = {
      {GetParam(), Path::Scalar},
      {GetParam(), GetParam(), Path::Scalar},
      {GetParam(), Path::Sse41, Path::Avx2},
      {GetParam(), Path::Avx512, Path::Avx2, Path::Avx512},
  };
  for (const auto& sequence : sequences) {
    viterbi reference, mixed;
    ASSERT_TRUE(reference.UsePath(Path::Scalar));
    for (size_t n = 0; n < symbols.size() / 128; ++n) {
      const Path path = sequence[n % sequence.size()];
      if (!mixed.UsePath(path)) {
        ASSERT_TRUE(mixed.UsePath(Path::Scalar));
      }
      uint8_t expected[8], actual[8];
      std::memset(expected, 0xA5, 8);
      std::memset(actual, 0xA5, 8);
      reference.decode(symbols.data() + 128 * n, expected);
      mixed.decode(symbols.data() + 128 * n, actual);
      ASSERT_EQ(0, std::memcmp(expected, actual, 8)) << "call " << n + 1 << " on " << viterbi::PathName(path);
      ASSERT_TRUE(reference.SameStateAs(mixed)) << "after call " << n + 1;
    }
  }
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

INSTANTIATE_TEST_SUITE_P(Paths, VectorDecoder, ::testing::Values(Path::Sse41, Path::Avx2, Path::Avx512, Path::Neon), PathName);

}  // namespace

namespace {

// Every AArch64 CPU has Advanced SIMD, so there the equivalence tests above
// must have run the NEON kernel rather than skipped it.
TEST(DecodePathChoice, AArch64DecodesOnItsVectorPath) {
#if defined(__aarch64__)
  EXPECT_EQ(viterbi().ActivePath(), viterbi::DecodePath::Neon);
#else
  GTEST_SKIP() << "not an AArch64 build";
#endif
}

}  // namespace
