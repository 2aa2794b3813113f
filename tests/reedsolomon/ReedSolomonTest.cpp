// Decoder behaviour on encoded blocks with known injected symbol errors.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "CodeBlocks.h"
#include "Sarnavel/reedsolomon/ReedSolomon.h"

using rstest::Block;

TEST(ReedSolomon, ValidBlocksStayUnchanged) {
  std::mt19937 rng(1);
  CReedSolomon rs(8, 16, 112, 11, 0, 4, 0, 1);
  // The code is linear, so the all-zero block is a valid one and needs no encoder.
  Block zeros{};
  for (const Block& sent : {zeros, rstest::EncodedBlock(rng), rstest::EncodedBlock(rng)}) {
    Block block = sent;
    EXPECT_TRUE(rs.Decode(block.data()));
    EXPECT_EQ(rs.CorrectableErrorsInFrame(), 0u);
    EXPECT_EQ(rs.UncorrectableErrorsInFrame(), 0u);
    EXPECT_EQ(block, sent);
  }
}

// Symbol positions in each codeword, by case; an empty list means
// `randomCount` random positions.
struct ErrorCase {
  std::string name;
  std::vector<int> symbols;
  // Read only when symbols is empty; the fixed-position cases set it to 0.
  int randomCount;
};

// GoogleTest finds this overload by its name and argument type and prints the case name in failure
// messages.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class CorrectableErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(CorrectableErrors, AreAllCorrectedAndCounted) {
  const ErrorCase& c = GetParam();
  // Seeding from the name gives each case its own data. The value of std::hash depends on the
  // standard library, so a failing trial may not repeat on another platform.
  std::mt19937 rng(std::hash<std::string>{}(c.name));
  CReedSolomon rs(8, 16, 112, 11, 0, 4, 0, 1);
  for (int trial = 0; trial < 20; ++trial) {
    const Block sent = rstest::EncodedBlock(rng);
    Block block = sent;
    uint32_t injected = 0;
    for (int cw = 0; cw < 4; ++cw) {
      // A fixed list puts its errors at the same positions in all four codewords, while random
      // positions are drawn anew for each.
      const auto symbols = c.symbols.empty() ? rstest::RandomSymbols(rng, c.randomCount) : c.symbols;
      rstest::Corrupt(block, cw, symbols, rng);
      injected += static_cast<uint32_t>(symbols.size());
    }
    const Block received = block;
    // The result tells whether the block was valid as received, so it is false here even though
    // every error is corrected. Callers need the two counts to tell a repaired block from a lost
    // one.
    EXPECT_FALSE(rs.Decode(block.data()));
    ASSERT_EQ(rs.CorrectableErrorsInFrame(), injected) << "trial " << trial;
    ASSERT_EQ(rs.UncorrectableErrorsInFrame(), 0u);
    ASSERT_EQ(block, sent) << "trial " << trial;
    ASSERT_EQ(rstest::DifferingBits(received, block), rstest::DifferingBits(received, sent));
  }
}

std::vector<ErrorCase> CorrectableCases() {
  // Symbols 0 to 222 carry data and 223 to 254 are the 32 check symbols, so the lists cover both
  // ends of the codeword and the border at 222 and 223.
  std::vector<ErrorCase> cases = {
      {"FirstSymbol", {0}, 0},
      {"LastSymbol", {254}, 0},
      {"CheckSymbolsOnly", {223, 224, 230, 240, 250, 251, 252, 253, 254}, 0},
      {"FirstLastAndFourteenBetween", {0, 254, 1, 2, 50, 100, 150, 200, 222, 223, 224, 225, 240, 253}, 0},
      {"SixteenCheckSymbols", {239, 240, 241, 242, 243, 244, 245, 246, 247, 248, 249, 250, 251, 252, 253, 254}, 0},
  };
  // The empty list selects random positions. The number in the name keeps the names unique, which
  // GoogleTest requires of the instances.
  for (int e = 1; e <= 16; ++e) cases.push_back({"Random" + std::to_string(e), {}, e});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(ReedSolomon, CorrectableErrors, ::testing::ValuesIn(CorrectableCases()),
                         [](const auto& info) { return info.param.name; });

// One codeword per block gets 17 to 40 errors and the other three at most 16. A failure in one
// must not disturb its neighbours, whose bytes are interleaved with it.
TEST(ReedSolomon, CodewordBeyondSixteenErrorsIsKeptWhileOthersAreCorrected) {
  std::mt19937 rng(17);
  CReedSolomon rs(8, 16, 112, 11, 0, 4, 0, 1);
  int flagged = 0, trials = 0;
  for (int errors = 17; errors <= 40; ++errors) {
    for (int trial = 0; trial < 10; ++trial, ++trials) {
      const Block sent = rstest::EncodedBlock(rng);
      Block block = sent;
      const int bad = static_cast<int>(rng() % 4);
      // Counts only the errors in the three correctable codewords, because a failed codeword must
      // add nothing to the correctable count.
      uint32_t othersInjected = 0;
      for (int cw = 0; cw < 4; ++cw) {
        const int count = cw == bad ? errors : static_cast<int>(rng() % 17);
        rstest::Corrupt(block, cw, rstest::RandomSymbols(rng, count), rng);
        if (cw != bad) othersInjected += static_cast<uint32_t>(count);
      }
      const Block received = block;
      EXPECT_FALSE(rs.Decode(block.data()));
      for (int cw = 0; cw < 4; ++cw)
        if (cw != bad) {
          ASSERT_TRUE(rstest::CodewordEqual(block, sent, cw)) << errors << " errors";
        }
      // With more than 16 errors the received word can lie within 16 symbols of a different valid
      // codeword. The decoder cannot notice this and reports a correction, so the checks for a
      // flagged codeword do not apply.
      if (rs.UncorrectableErrorsInFrame() == 0) continue;  // decoded to another codeword
      ++flagged;
      ASSERT_EQ(rs.UncorrectableErrorsInFrame(), 1u);
      ASSERT_EQ(rs.CorrectableErrorsInFrame(), othersInjected);
      ASSERT_TRUE(rstest::CodewordEqual(block, received, bad)) << errors << " errors";
    }
  }
  // There are 24 error counts with 10 trials each, 240 in all, so at least 238 must be flagged and
  // at most two may be miscorrected.
  EXPECT_GE(flagged * 100, trials * 99);
}

TEST(ReedSolomon, AllFourCodewordsUncorrectableLeaveTheBlockAsReceived) {
  std::mt19937 rng(4);
  CReedSolomon rs(8, 16, 112, 11, 0, 4, 0, 1);
  Block block = rstest::EncodedBlock(rng);
  for (int cw = 0; cw < 4; ++cw) rstest::Corrupt(block, cw, rstest::RandomSymbols(rng, 30), rng);
  const Block received = block;
  EXPECT_FALSE(rs.Decode(block.data()));
  EXPECT_EQ(rs.UncorrectableErrorsInFrame(), 4u);
  EXPECT_EQ(rs.CorrectableErrorsInFrame(), 0u);
  EXPECT_EQ(block, received);
}

// The same decoder takes a damaged block and then a clean one. Counts that added up over calls
// would still show 5 and 1 after the second.
TEST(ReedSolomon, CountsDescribeTheLastCallOnly) {
  std::mt19937 rng(5);
  CReedSolomon rs(8, 16, 112, 11, 0, 4, 0, 1);
  Block bad = rstest::EncodedBlock(rng);
  rstest::Corrupt(bad, 0, rstest::RandomSymbols(rng, 40), rng);
  rstest::Corrupt(bad, 1, rstest::RandomSymbols(rng, 5), rng);
  rs.Decode(bad.data());
  ASSERT_EQ(rs.UncorrectableErrorsInFrame(), 1u);
  ASSERT_EQ(rs.CorrectableErrorsInFrame(), 5u);
  Block clean = rstest::EncodedBlock(rng);
  EXPECT_TRUE(rs.Decode(clean.data()));
  EXPECT_EQ(rs.CorrectableErrorsInFrame(), 0u);
  EXPECT_EQ(rs.UncorrectableErrorsInFrame(), 0u);
}

// The dual basis is a linear map of the field, so a conventional-basis block
// and its symbol-by-symbol image decode alike, miscorrections included.
TEST(ReedSolomon, ConventionalModeMatchesDualMode) {
  std::array<uint8_t, 256> toDual{};
  // Entry i of both tables is the same field element, alpha^i, written in each basis, so pairing
  // them by i gives the conversion. Zero is no power of alpha and keeps the 0 it was initialised
  // with.
  for (int i = 0; i < 255; ++i) toDual[CReedSolomon::GF256[i]] = CReedSolomon::GF256d[i];
  // The block is taken by value, so converting it leaves the caller's copy in the conventional
  // basis for the later comparison.
  auto image = [&](Block b) {
    for (auto& x : b) x = toDual[x];
    return b;
  };
  std::mt19937 rng(6);
  CReedSolomon dual(8, 16, 112, 11, 0, 4, 0, 1);
  CReedSolomon conventional(8, 16, 112, 11, 0, 4, 0, 0);
  for (int trial = 0; trial < 40; ++trial) {
    const Block sent = rstest::EncodedBlock(rng, false);
    std::array<uint8_t, 892> dualData;
    for (int i = 0; i < 892; ++i) dualData[i] = toDual[sent[i]];
    Block sentDual;
    sim::RsEncodeBlock(dualData.data(), sentDual.data(), true);
    // Encoding the converted data must equal converting the encoded block. Without this the two
    // decoders would not be given matching codewords.
    ASSERT_EQ(image(sent), sentDual);
    Block b = sent;
    for (int cw = 0; cw < 4; ++cw)
      rstest::Corrupt(b, cw, rstest::RandomSymbols(rng, static_cast<int>(rng() % 24)), rng);
    // Converted after the corruption, so both decoders see the same errors in their own basis. Up
    // to 23 per codeword reach failed codewords too.
    Block a = image(b);
    dual.Decode(a.data());
    conventional.Decode(b.data());
    ASSERT_EQ(dual.CorrectableErrorsInFrame(), conventional.CorrectableErrorsInFrame());
    ASSERT_EQ(dual.UncorrectableErrorsInFrame(), conventional.UncorrectableErrorsInFrame());
    // Converting the conventional result must give the dual result, for corrected and for failed
    // codewords alike.
    ASSERT_EQ(a, image(b));
  }
  // A decoder of the wrong basis does not take a conventional block as valid.
  Block conventionalBlock = rstest::EncodedBlock(rng, false);
  EXPECT_FALSE(dual.Decode(conventionalBlock.data()));
}

TEST(ReedSolomon, ParametersWithoutTablesAreRejected) {
  struct Params {
    int bits, errors, mo, poa, fill, interleave, sync, mode;
  };
  // Each row differs in one value from the accepted set 8, 16, 112, 11, 0, 4, 0, 1, so a missing
  // exception points at that parameter. Fill 223 would leave no data symbol beside 32 check
  // symbols, and 128 errors would need 256 check symbols in a codeword of 255.
  const Params rejected[] = {
      {4, 16, 112, 11, 0, 4, 0, 1},  {16, 16, 112, 11, 0, 4, 0, 1}, {8, 16, 112, 11, 0, 4, 0, 2},
      {8, 16, 112, 11, 0, 4, 0, -1}, {8, 0, 112, 11, 0, 4, 0, 1},   {8, 128, 112, 11, 0, 4, 0, 1},
      {8, 16, -1, 11, 0, 4, 0, 1},   {8, 16, 255, 11, 0, 4, 0, 1},  {8, 16, 112, 0, 0, 4, 0, 1},
      {8, 16, 112, 255, 0, 4, 0, 1}, {8, 16, 112, 11, -1, 4, 0, 1}, {8, 16, 112, 11, 223, 4, 0, 1},
      {8, 16, 112, 11, 0, 0, 0, 1},  {8, 16, 112, 11, 0, 4, -1, 1}, {8, 16, 112, 11, 0, 1 << 24, 0, 1},
  };
  for (const Params& p : rejected)
    EXPECT_THROW(CReedSolomon(p.bits, p.errors, p.mo, p.poa, p.fill, p.interleave, p.sync, p.mode),
                 std::invalid_argument)
        << p.bits << " " << p.errors << " " << p.mo << " " << p.poa << " " << p.fill << " "
        << p.interleave << " " << p.sync << " " << p.mode;
}

// Random bytes under every accepted extreme: nothing is read or written out
// of bounds (the sanitizer build watches), bytes in front of the codewords
// are never touched, and a second pass finds every corrected codeword valid.
TEST(ReedSolomon, HostileBlocksUnderAcceptedParameters) {
  struct Params {
    int errors, mo, poa, fill, interleave, sync, mode;
  };
  // The rows reach the ends of the ranges: 1 and 127 errors, first root 0 and 254, root power 1
  // and 254. With fill 222 a codeword has 33 symbols, one of data and 32 of check.
  const Params accepted[] = {
      {16, 112, 11, 0, 4, 0, 1}, {1, 0, 1, 0, 1, 0, 0},     {1, 254, 254, 200, 2, 3, 1},
      {2, 1, 7, 100, 3, 1, 1},   {127, 0, 1, 0, 1, 0, 0},  {127, 254, 254, 0, 1, 2, 1},
      {8, 0, 11, 30, 5, 4, 1},   {16, 112, 11, 222, 4, 4, 1},
  };
  std::mt19937 rng(9);
  for (const Params& p : accepted) {
    CReedSolomon rs(8, p.errors, p.mo, p.poa, p.fill, p.interleave, p.sync, p.mode);
    // Fill symbols are not stored, so the buffer holds just the sync bytes and the shortened
    // codewords. Its exact size lets the sanitizer see an access one byte past the end. The last
    // row gives 4 + 33 * 4 = 136.
    const size_t length = static_cast<size_t>(p.sync + (255 - p.fill) * p.interleave);
    uint32_t corrected = 0;
    for (int trial = 0; trial < 30; ++trial) {
      std::vector<uint8_t> block(length);
      for (auto& b : block) b = static_cast<uint8_t>(rng());
      const std::vector<uint8_t> received = block;
      rs.Decode(block.data());
      const uint32_t uncorrectable = rs.UncorrectableErrorsInFrame();
      ASSERT_LE(uncorrectable, static_cast<uint32_t>(p.interleave));
      ASSERT_LE(rs.CorrectableErrorsInFrame(), static_cast<uint32_t>(p.errors * p.interleave));
      corrected += rs.CorrectableErrorsInFrame();
      ASSERT_TRUE(std::equal(block.begin(), block.begin() + p.sync, received.begin()));
      rs.Decode(block.data());
      // Corrected codewords are now valid and add nothing, while failed ones were left as received
      // and must fail again, so the uncorrectable count stays the same.
      ASSERT_EQ(rs.CorrectableErrorsInFrame(), 0u) << "errors " << p.errors << " fill " << p.fill;
      ASSERT_EQ(rs.UncorrectableErrorsInFrame(), uncorrectable);
    }
    // Random bytes often lie within one symbol of a codeword: for 255 symbols, 255 * 255 + 1 =
    // 65026 of the 65536 check values are correctable. With larger capacities the chance soon gets
    // too small to demand a correction.
    if (p.errors == 1) {
      EXPECT_GT(corrected, 0u) << "fill " << p.fill;
    }
  }
}
