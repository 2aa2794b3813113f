/*
 * Pins Encode27's output, one symbol of value 0 or 1 per byte, by short known sequences and by two
 * properties that follow from each symbol being the parity of an odd number of register bits. The
 * tests go through Encode, which uses a fresh codec per call.
 */
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "Ombrith/Ombrith.h"

namespace {

// Each data bit gives two symbols and the six-bit end state is shifted in as a tail, hence 16 * n
// + 12; empty data leaves just the 12 tail symbols.
std::vector<uint8_t> Encode(const std::vector<uint8_t>& data, uint32_t startstate, uint32_t endstate) {
  // One spare byte past the end shows that nothing beyond 16 * n + 12 is written.
  std::vector<uint8_t> symbols(16 * data.size() + 12 + 1, 0xEE);
  Ombrith::Ombrith codec;
  codec.Encode27(symbols.data(), data.data(), static_cast<uint32_t>(data.size()), startstate, endstate);
  // 0xEE is neither 0 nor 1, so a stray symbol here would show.
  EXPECT_EQ(symbols.back(), 0xEE);
  symbols.pop_back();
  return symbols;
}

// `symbols` is the expected start of the output; the whole output is always
// 16 * data.size() + 12 symbols long.
struct EncoderCase {
  const char* name;
  std::vector<uint8_t> data;
  uint32_t startstate, endstate;
  std::vector<uint8_t> symbols;
};

TEST(ConvolutionalEncoder, KnownSymbolSequences) {
  // Bits enter highest first: the tail 0x2A goes in as 1, 0, 1, 0, 1, 0.
  const std::vector<EncoderCase> cases = {
      {"tail 0x2A from state 0", {}, 0, 0x2A, {1, 1, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0}},
      {"zero tail from state 0x3F", {}, 0x3F, 0, {0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 1, 1}},
      {"bits above the six low ones have no effect", {}, 0xFFFFFFC0, 0xFFFFFFC0, std::vector<uint8_t>(12, 0)},
      {"0xFF from state 0", {0xFF}, 0, 0, {1, 1, 1, 0, 0, 1, 1, 0, 1, 0, 0, 0, 1, 1, 1, 1}},
      {"zeros give zeros", std::vector<uint8_t>(5, 0), 0, 0, std::vector<uint8_t>(92, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> symbols = Encode(c.data, c.startstate, c.endstate);
    ASSERT_EQ(symbols.size(), 16 * c.data.size() + 12);
    EXPECT_EQ(std::vector<uint8_t>(symbols.begin(), symbols.begin() + static_cast<long>(c.symbols.size())),
              c.symbols);
  }
}

TEST(ConvolutionalEncoder, EveryFurtherOneBitGivesOneOne) {
  const std::vector<uint8_t> symbols = Encode({0xFF, 0xFF, 0xFF}, 0, 0);
  // Seven ones fill the register, so from the eighth bit (symbol 14) on both parities are 1; the
  // zero tail starts at 48.
  for (size_t i = 14; i < 48; ++i) EXPECT_EQ(symbols[i], 1) << "symbol " << i;
}

TEST(ConvolutionalEncoder, ComplementedInputComplementsEverySymbol) {
  std::mt19937 random(7);
  std::vector<uint8_t> data(64), complement(64);
  for (size_t i = 0; i < data.size(); ++i) {
    data[i] = static_cast<uint8_t>(random());
    complement[i] = static_cast<uint8_t>(~data[i]);
  }
  const std::vector<uint8_t> plain = Encode(data, 0x15, 0x2C);
  // The states must be complemented too, within their six bits (0x15 becomes 0x2A), or the first
  // symbols and the tail would not all flip.
  const std::vector<uint8_t> flipped = Encode(complement, 0x15 ^ 0x3F, 0x2C ^ 0x3F);
  ASSERT_EQ(plain.size(), flipped.size());
  for (size_t i = 0; i < plain.size(); ++i) EXPECT_EQ(plain[i] ^ flipped[i], 1) << "symbol " << i;
}

}  // namespace
