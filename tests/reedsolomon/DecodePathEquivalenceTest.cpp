// Every decode path must give the step-by-step decoder's bytes and counts on
// any input: clean, noisy up to and far beyond correction, and random bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "CodeBlocks.h"
#include "Sarnavel/reedsolomon/ReedSolomon.h"

namespace {

using Path = CReedSolomon::DecodePath;

struct Config {
  std::string name;
  int mo, poa, fill, sync, mode;
};

const Config kConfigs[] = {
    {"Downlink", 112, 11, 0, 0, 1},
    {"Conventional", 112, 11, 0, 0, 0},
    {"ShortenedWithSyncBytes", 112, 11, 40, 4, 1},
    {"FirstRootZeroPoaOne", 0, 1, 0, 2, 1},
    {"HighRoots", 254, 254, 100, 0, 0},
};

// Inputs of every kind the link can deliver, for a block of `length` bytes
// with 255 - fill symbols per codeword behind `sync` bytes.
std::vector<std::vector<uint8_t>> Inputs(const Config& c, std::mt19937& rng) {
  const int symbols = 255 - c.fill;
  const size_t length = static_cast<size_t>(c.sync + 4 * symbols);
  std::vector<std::vector<uint8_t>> inputs;
  auto randomBytes = [&] {
    std::vector<uint8_t> b(length);
    for (auto& x : b) x = static_cast<uint8_t>(rng());
    return b;
  };
  for (int k = 0; k < 40; ++k) inputs.push_back(randomBytes());
  for (int value : {0x00, 0xFF, 0x7B, 0x01}) inputs.emplace_back(length, static_cast<uint8_t>(value));
  // Noisy blocks of the downlink layout: 0..40 errors in each codeword.
  if (c.fill == 0 && c.sync == 0 && c.mo == 112 && c.poa == 11) {
    for (int trial = 0; trial < 400; ++trial) {
      rstest::Block block = rstest::EncodedBlock(rng, c.mode == 1);
      for (int cw = 0; cw < 4; ++cw) {
        const int count = trial < 100 ? static_cast<int>(rng() % 17) : static_cast<int>(rng() % 41);
        rstest::Corrupt(block, cw, rstest::RandomSymbols(rng, count), rng);
      }
      inputs.emplace_back(block.begin(), block.end());
    }
    // A burst through all four codewords, and one codeword wiped out.
    rstest::Block burst = rstest::EncodedBlock(rng, c.mode == 1);
    for (int i = 400; i < 460; ++i) burst[i] = static_cast<uint8_t>(~burst[i]);
    inputs.emplace_back(burst.begin(), burst.end());
    rstest::Block wiped = rstest::EncodedBlock(rng, c.mode == 1);
    for (int j = 0; j < 255; ++j) wiped[4 * j + 2] = 0;
    inputs.emplace_back(wiped.begin(), wiped.end());
  } else {
    // Sparse changes to an all-zero block (a valid one for every layout).
    for (int trial = 0; trial < 200; ++trial) {
      std::vector<uint8_t> b(length, 0);
      const int changes = static_cast<int>(rng() % 100);
      for (int k = 0; k < changes; ++k) b[c.sync + rng() % (length - c.sync)] ^= static_cast<uint8_t>(1 + rng() % 255);
      inputs.push_back(b);
    }
  }
  return inputs;
}

}  // namespace

TEST(DecodePathEquivalence, FastPathsMatchTheStepByStepDecoder) {
  std::mt19937 rng(2024);
  for (const Config& c : kConfigs) {
    CReedSolomon reference(8, 16, c.mo, c.poa, c.fill, 4, c.sync, c.mode);
    ASSERT_TRUE(reference.SelectDecodePath(Path::Reference));
    CReedSolomon fast(8, 16, c.mo, c.poa, c.fill, 4, c.sync, c.mode);
    const auto inputs = Inputs(c, rng);
    uint32_t corrected = 0, uncorrectable = 0;
    for (Path path : {Path::Portable, Path::Sse41, Path::Avx2, Path::Neon}) {
      if (!fast.SelectDecodePath(path)) continue;  // not on this CPU
      for (size_t n = 0; n < inputs.size(); ++n) {
        std::vector<uint8_t> expected = inputs[n], actual = inputs[n];
        const bool expectedClean = reference.Decode(expected.data());
        ASSERT_EQ(fast.Decode(actual.data()), expectedClean) << c.name << " input " << n;
        ASSERT_EQ(fast.CorrectableErrorsInFrame(), reference.CorrectableErrorsInFrame()) << c.name << " input " << n;
        ASSERT_EQ(fast.UncorrectableErrorsInFrame(), reference.UncorrectableErrorsInFrame()) << c.name << " input " << n;
        ASSERT_EQ(actual, expected) << c.name << " input " << n;
        corrected += reference.CorrectableErrorsInFrame();
        uncorrectable += reference.UncorrectableErrorsInFrame();
      }
    }
    // The inputs reached both outcomes, so both were compared.
    EXPECT_GT(corrected, 0u) << c.name;
    EXPECT_GT(uncorrectable, 0u) << c.name;
  }
}

TEST(DecodePathEquivalence, NewDecoderTakesAFastPathWhereItServes) {
  CReedSolomon downlink(8, 16, 112, 11, 0, 4, 0, 1);
  EXPECT_NE(downlink.ActiveDecodePath(), Path::Reference);
  EXPECT_TRUE(downlink.SelectDecodePath(Path::Portable));

  // Other error capacities, and a root power sharing a factor with 255,
  // have only the step-by-step decoder.
  CReedSolomon eightErrors(8, 8, 112, 11, 0, 4, 0, 1);
  CReedSolomon twoCodewords(8, 16, 112, 11, 0, 2, 0, 1);
  CReedSolomon poaFive(8, 16, 112, 5, 0, 4, 0, 1);
  for (CReedSolomon* rs : {&eightErrors, &twoCodewords, &poaFive}) {
    EXPECT_EQ(rs->ActiveDecodePath(), Path::Reference);
    EXPECT_FALSE(rs->SelectDecodePath(Path::Portable));
    EXPECT_EQ(rs->ActiveDecodePath(), Path::Reference);
  }
}

// Every AArch64 CPU has Advanced SIMD: the equivalence above ran its kernel.
TEST(DecodePathEquivalence, AArch64DecodesOnItsVectorPath) {
#if defined(__aarch64__)
  CReedSolomon downlink(8, 16, 112, 11, 0, 4, 0, 1);
  EXPECT_EQ(downlink.ActiveDecodePath(), Path::Neon);
#else
  GTEST_SKIP() << "not an AArch64 build";
#endif
}
