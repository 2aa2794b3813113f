// Small packets whose every bit is known, each with its expected expansion.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "RiceTestSupport.h"
#include "simulator/BitWriter.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Example {
  std::string name;
  RiceParams params;
  Bytes input;
  std::optional<Bytes> expected;  // nothing: the packet fails
};

Bytes Repeat(uint8_t v, size_t n) { return Bytes(n, v); }
Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Rest-of-segment zero runs on a 100-block line of 4-sample blocks: one at
// block 1 (covers the 64 blocks of the segment), five blocks of ones, one at
// block 70 (covers the 31 blocks left in the line).
Bytes RestOfSegmentRuns() {
  sim::BitWriter w;
  w.Put(0, 3), w.Put(0, 1), w.PutFundamental(4);
  for (int b = 0; b < 5; ++b) {
    w.Put(1, 3);
    for (int j = 0; j < 4; ++j) w.PutFundamental(1);
  }
  w.Put(0, 3), w.Put(0, 1), w.PutFundamental(4);
  return w.Bytes();
}

// Second-extension codes 35 and 36: the pair (0, 7), then (0, 0).
Bytes SecondExtensionEdgeCodes() {
  sim::BitWriter w;
  w.Put(0, 3), w.Put(1, 1), w.PutFundamental(35), w.PutFundamental(36);
  return w.Bytes();
}

// Predictor with a plain block: reference sample, then one mapped error.
Bytes ReferenceAndResidual(uint32_t reference, uint32_t delta) {
  sim::BitWriter w;
  w.Put(7, 3), w.Put(reference, 8), w.Put(delta, 8);
  return w.Bytes();
}

const Example kExamples[] = {
    {"FundamentalSequence", {0, 8, 4, 4, 1}, {0x34, 0xC0}, Bytes{0x00, 0x01, 0x02, 0x00}},
    {"PredictorWithReference", {48, 8, 4, 4, 1}, {0x2C, 0x94, 0x80}, Bytes{0x64, 0x64, 0x63, 0x64}},
    {"ZeroRunOfTwoBlocks", {0, 8, 4, 8, 1}, {0x04}, Repeat(0, 8)},
    {"ZeroRunPastTheLineFails", {0, 8, 4, 4, 1}, {0x04}, std::nullopt},
    {"SecondExtensionPairs", {0, 8, 4, 4, 1}, {0x12, 0x10}, Bytes{0x00, 0x01, 0x01, 0x01}},
    {"SplitSamplesK2", {0, 8, 4, 4, 1}, {0x6E, 0xB1, 0x80}, Bytes{0x05, 0x02, 0x00, 0x07}},
    // 12-bit samples keep all their bytes: the capacity counts 2 bytes a sample.
    {"TwelveBitMsbFirst", {16, 12, 4, 4, 1}, {0x1A, 0x60}, Bytes{0, 0, 0, 1, 0, 2, 0, 0}},
    {"TwelveBitLsbFirst", {0, 12, 4, 4, 1}, {0x1A, 0x60}, Bytes{0, 0, 1, 0, 2, 0, 0, 0}},
    {"EmptyPacket", {0, 8, 4, 4, 1}, {}, Bytes{}},
    {"OnlyZeroFill", {0, 8, 4, 4, 1}, {0, 0, 0}, Bytes{}},
    {"RestOfSegment",
     {0, 8, 4, 400, 1},
     RestOfSegmentRuns(),
     Concat({Repeat(0, 256), Repeat(1, 20), Repeat(0, 124)})},
    {"SecondExtensionCodes35And36", {0, 8, 4, 4, 1}, SecondExtensionEdgeCodes(), Bytes{0, 7, 0, 0}},
    {"PredictorAboveTwiceThePrediction",
     {32, 8, 2, 2, 1},
     ReferenceAndResidual(3, 10),
     Bytes{3, 10}},
    {"PredictorNearTheTop", {32, 8, 2, 2, 1}, ReferenceAndResidual(250, 12), Bytes{250, 243}},
};

class RiceWorkedExample : public ::testing::TestWithParam<Example> {};

TEST_P(RiceWorkedExample, ExpandsAsExpected) {
  const Example& e = GetParam();
  EXPECT_EQ(DecodeRice(e.params, e.input), e.expected);
}

INSTANTIATE_TEST_SUITE_P(Examples, RiceWorkedExample, ::testing::ValuesIn(kExamples),
                         [](const auto& info) { return info.param.name; });

}  // namespace
