// Reference blocks that are not plain: a second-extension block whose first
// pair gives only its second member, and zero-block runs that start in the
// reference block. Every decoder must expand each packet to the same bytes.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "RiceTestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Example {
  std::string name;
  RiceParams params;
  Bytes input;
  std::optional<Bytes> expected;  // nothing: the packet fails
};

// Reference sample 100 (0x64) throughout; option 32 is the predictor, so each
// coded value is a mapped prediction error (even 2m: +m, odd 2m-1: -m).
const Example kExamples[] = {
    // 000 1, reference 0x64, codes 5 → (0,2) giving only its 2, 3 → (2,0):
    // errors 2, 2, 0.
    {"SecondExtensionReferenceBlock", {32, 8, 4, 4, 1}, {0x16, 0x40, 0x44}, Bytes{0x64, 0x65, 0x66, 0x66}},
    // J = 8: codes 5 → (0,2) giving 2, then 4 → (1,1), 2 → (0,1), 0 → (0,0).
    {"SecondExtensionReferenceBlockOf8",
     {32, 8, 8, 8, 1},
     {0x16, 0x40, 0x42, 0x60},
     Bytes{0x64, 0x65, 0x64, 0x63, 0x63, 0x62, 0x62, 0x62}},
    // 12 bits, most significant byte first: 0000 1, reference 0x123, codes 5
    // and 3 as above. Two nominal lines leave room for all 8 bytes.
    {"SecondExtensionReferenceBlock12Bit",
     {48, 12, 4, 4, 2},
     {0x08, 0x91, 0x82, 0x20},
     Bytes{0x01, 0x23, 0x01, 0x24, 0x01, 0x25, 0x01, 0x25}},
    // 000 0, reference 0x64, zero-run codeword 01: two blocks, all errors 0.
    {"ZeroRunFromTheReferenceBlock", {32, 8, 4, 8, 1}, {0x06, 0x44}, Bytes(8, 0x64)},
    // Codeword 00001 (rest of segment) from the reference block: the line's two blocks.
    {"RestOfSegmentFromTheReferenceBlock", {32, 8, 4, 8, 1}, {0x06, 0x40, 0x80}, Bytes(8, 0x64)},
    // Codeword 1: the reference block alone; then 001 with errors 0, 1, 2, 0.
    {"ZeroReferenceBlockThenCodedBlock",
     {32, 8, 4, 8, 1},
     {0x06, 0x49, 0xA6},
     Bytes{0x64, 0x64, 0x64, 0x64, 0x64, 0x63, 0x64, 0x64}},
    // Codeword 001: three blocks on a line of two.
    {"ZeroRunFromTheReferenceBlockPastTheLineFails", {32, 8, 4, 8, 1}, {0x06, 0x42}, std::nullopt},
};

class RiceReferenceBlock : public ::testing::TestWithParam<Example> {};

TEST_P(RiceReferenceBlock, EveryDecoderExpandsAsExpected) {
  const Example& e = GetParam();
  const RiceParams& p = e.params;
  EXPECT_EQ(DecodeWith<CRiceDecompression>(p, e.input), e.expected) << "reference decoder";
  for (auto build : {CFastRiceDecompression::Build::Best, CFastRiceDecompression::Build::Portable}) {
    CFastRiceDecompression fast(p.options, p.bits, p.block, p.width, p.lines, build);
    std::optional<Bytes> got;
    if (fast.Decompress(e.input.data(), static_cast<int>(e.input.size())))
      got = Bytes(fast.GetOutputBuffer(), fast.GetOutputBuffer() + fast.GetOutputLength());
    EXPECT_EQ(got, e.expected) << (build == CFastRiceDecompression::Build::Best ? "fast decoder" : "portable fast decoder");
  }
}

INSTANTIATE_TEST_SUITE_P(Examples, RiceReferenceBlock, ::testing::ValuesIn(kExamples),
                         [](const auto& info) { return info.param.name; });

}  // namespace
