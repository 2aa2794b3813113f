// Each decode path chosen explicitly, the scalar reference included: the
// loop-back through the encoder, and encoding on the same object between
// blocks, which must leave the decoder's whole state as it was.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Ombrith/viterbi.h"

namespace {

using Path = viterbi::DecodePath;
using Bytes = std::vector<uint8_t>;

Bytes RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes bytes(n);
  for (auto& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

// Hard symbols of `data` with a zero tail as 0 / 255, filled with `filler`
// to whole blocks of 128.
Bytes LoopBackSymbols(viterbi& encoder, const Bytes& data, uint8_t filler) {
  Bytes symbols(16 * data.size() + 12);
  encoder.encode27(symbols.data(), data.data(), static_cast<uint32_t>(data.size()), 0, 0);
  for (auto& s : symbols) s = s ? 255 : 0;
  symbols.resize((symbols.size() + 127) / 128 * 128, filler);
  return symbols;
}

class ExplicitDecodePath : public ::testing::TestWithParam<Path> {
 protected:
  void SetUp() override {
    viterbi probe;
    if (!probe.UsePath(GetParam())) GTEST_SKIP() << "this CPU lacks the instructions of this path";
  }
};

TEST_P(ExplicitDecodePath, LoopBackReturnsEachBlockOneCallLate) {
  constexpr size_t kBlocks = 24;
  const Bytes data = RandomBytes(8 * kBlocks, 31);
  viterbi decoder;
  ASSERT_TRUE(decoder.UsePath(GetParam()));
  const Bytes symbols = LoopBackSymbols(decoder, data, 0x5A);
  ASSERT_EQ(symbols.size(), 128 * (kBlocks + 1));
  for (size_t n = 1; n <= kBlocks + 1; ++n) {
    Bytes out(8, 0xA5);
    decoder.decode(symbols.data() + 128 * (n - 1), out.data());
    const Bytes expected = n == 1 ? Bytes(8, 0xA5) : Bytes(data.begin() + 8 * (n - 2), data.begin() + 8 * (n - 1));
    EXPECT_EQ(out, expected) << "call " << n;
  }
}

// Two decoders on one stream; one of them encodes between its blocks, from
// start and end states that are not 0. Their states must stay identical.
TEST_P(ExplicitDecodePath, EncodingBetweenBlocksLeavesTheDecoderStateAlone) {
  const Bytes data = RandomBytes(8 * 12, 32);
  viterbi plain, encoding;
  ASSERT_TRUE(plain.UsePath(GetParam()));
  ASSERT_TRUE(encoding.UsePath(GetParam()));
  const Bytes symbols = LoopBackSymbols(plain, data, 0x80);
  Bytes scratch(16 * data.size() + 12);
  for (size_t n = 0; n < symbols.size() / 128; ++n) {
    Bytes a(8, 0xA5), b(8, 0xA5);
    plain.decode(symbols.data() + 128 * n, a.data());
    encoding.encode27(scratch.data(), data.data(), static_cast<uint32_t>(data.size()), 0x2A, 0x15);
    encoding.decode(symbols.data() + 128 * n, b.data());
    encoding.encode27(scratch.data(), data.data(), 1, 0x3F, 0x3F);
    EXPECT_EQ(a, b) << "call " << n + 1;
    EXPECT_TRUE(plain.SameStateAs(encoding)) << "after call " << n + 1;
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

INSTANTIATE_TEST_SUITE_P(Paths, ExplicitDecodePath, ::testing::Values(Path::Scalar, Path::Sse41, Path::Avx2, Path::Avx512, Path::Neon), PathName);

}  // namespace
