// What the packet parameters make of the decoder: sizes, option bits,
// rejected parameters, and packets holding more lines than announced.
#include <gtest/gtest.h>

#include "RiceTestSupport.h"
#include "Sarnavel/rice/RiceDecodeFailure.h"
#include "simulator/RiceEncoder.h"

namespace {

struct Shape {
  RiceParams params;
  int capacity, blocksPerLine, bytesPerSample, noCompressionId;
  uint32_t maxSample;
  bool msbFirst, predictor;
};

TEST(RiceParameters, DeriveSizesAndOptions) {
  const Shape shapes[] = {
      {{49, 8, 16, 1000, 1}, 1000, 63, 1, 7, 255, true, true},
      {{0, 8, 16, 1000, 1}, 1000, 63, 1, 7, 255, false, false},
      {{49, 12, 16, 100, 1}, 200, 7, 2, 15, 4095, true, true},
      {{49, 20, 16, 100, 2}, 800, 7, 4, 31, 0xFFFFF, true, true},
      {{49, 32, 32, 5424, 1}, 4 * 5424, 170, 4, 31, 0xFFFFFFFF, true, true},
      {{49, 1, 8, 9, 3}, 27, 2, 1, 7, 1, true, true},
  };
  for (const Shape& s : shapes) {
    const RiceParams& p = s.params;
    CRiceDecompression d(p.options, p.bits, p.block, p.width, p.lines);
    SCOPED_TRACE(testing::Message() << "bits " << p.bits << " width " << p.width);
    EXPECT_EQ(d.GetOutputCapacity(), s.capacity);
    EXPECT_EQ(d.BlocksPerScanline, s.blocksPerLine);
    EXPECT_EQ(d.BytesPerSample, s.bytesPerSample);
    EXPECT_EQ(d.NoCompressionId, s.noCompressionId);
    EXPECT_EQ(d.MaxSampleValue, s.maxSample);
    EXPECT_EQ(d.MsbFirst, s.msbFirst);
    EXPECT_EQ(d.NearestNeighbour, s.predictor ? 1 : 0);
    EXPECT_EQ(d.GetOutputLength(), 0);
  }
}

TEST(RiceParameters, TablesHoldTheCodeMappings) {
  CRiceDecompression d(49, 8, 16, 16, 1);
  const int pairs[][2] = {{0, 0}, {1, 0}, {0, 1}, {2, 0}, {1, 1}, {0, 2}};
  for (int code = 0; code < 6; ++code) {
    EXPECT_EQ(d.SecondExtFirst[code], pairs[code][0]) << code;
    EXPECT_EQ(d.SecondExtSecond[code], pairs[code][1]) << code;
  }
  EXPECT_EQ(d.SecondExtFirst[35], 0);
  EXPECT_EQ(d.SecondExtSecond[35], 7);
  EXPECT_EQ(d.LeadingZeros[0], 8);
  EXPECT_EQ(d.LeadingZeros[1], 7);
  EXPECT_EQ(d.LeadingZeros[0x7F], 1);
  EXPECT_EQ(d.LeadingZeros[0x80], 0);
}

TEST(RiceParameters, UndecodableParametersFailEveryPacket) {
  const RiceParams rejected[] = {
      {49, 0, 16, 100, 1},      {49, 33, 16, 100, 1},     {49, -1, 16, 100, 1}, {49, 8, 0, 100, 1},
      {49, 8, 15, 100, 1},      {49, 8, -16, 100, 1},     {49, 8, 16, 0, 1},    {49, 8, 16, 100, 0},
      {49, 8, 16, -5, 1},       {49, 32, 16, 65535, 255},  // 267 MB: the product overflows 32 bits
      {49, 8, 16, 65535, 255},                             // more than a file can hold
      {49, 8, 1 << 20, 100, 1},
  };
  const std::vector<uint8_t> packet = {0x34, 0xC0};
  for (const RiceParams& p : rejected) {
    CRiceDecompression d(p.options, p.bits, p.block, p.width, p.lines);
    EXPECT_FALSE(d.Decompress(packet.data(), 2))
        << p.bits << " " << p.block << " " << p.width << " " << p.lines;
    EXPECT_EQ(d.GetOutputLength(), 0);
    EXPECT_EQ(d.GetTotalInput(), 0);
    // Called directly, the line decoder refuses too (a line of no blocks
    // would take no bits and never end).
    d.InputPtr = packet.data();
    d.InputLength = 2;
    EXPECT_THROW(d.DecodeScanlines(), RiceDecodeFailure);
  }
}

TEST(RiceParameters, FailedPacketLeavesZeroedCapacityAndTotalsUntouched) {
  const sim::RiceImageParameters p{49, 8, 16, 40};
  std::vector<uint32_t> line(40);
  for (int i = 0; i < 40; ++i) line[i] = static_cast<uint32_t>(7 * i);
  const std::vector<uint8_t> good = sim::RiceEncodePacket(p, line);
  // Identifier, reference sample 0, then a zero run of 5 blocks; the line has 3.
  const std::vector<uint8_t> runPastLine = {0x00, 0x00, 0x40};

  CRiceDecompression d(49, 8, 16, 40, 1);
  ASSERT_TRUE(d.Decompress(good.data(), static_cast<int>(good.size())));
  EXPECT_EQ(d.GetTotalInput(), static_cast<int>(good.size()));
  EXPECT_EQ(d.GetTotalOutput(), 40);
  EXPECT_FALSE(d.Decompress(runPastLine.data(), 3));
  EXPECT_EQ(d.GetOutputLength(), 40);
  for (int i = 0; i < 40; ++i) ASSERT_EQ(d.GetOutputBuffer()[i], 0) << i;
  EXPECT_EQ(d.GetTotalInput(), static_cast<int>(good.size()));
  EXPECT_EQ(d.GetTotalOutput(), 40);
}

TEST(RiceParameters, SetOutputLengthClampsToCapacity) {
  CRiceDecompression d(49, 8, 16, 100, 1);
  d.SetOutputLength(-3);
  EXPECT_EQ(d.GetOutputLength(), 0);
  d.SetOutputLength(101);
  EXPECT_EQ(d.GetOutputLength(), 100);
}

// A packet may hold more lines than its header announces (the default of
// one line per packet when the record is absent): lines that do not fit the
// output area are not decoded, and the result is cut to the capacity.
TEST(RiceParameters, ExtraLinesAreCutToCapacity) {
  const sim::RiceImageParameters p{49, 8, 16, 100};
  std::vector<uint32_t> image(8 * 100);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint32_t>((i * 13) % 251);
  const std::vector<uint8_t> packet = sim::RiceEncodePacket(p, image);
  const auto out = DecodeRice({49, 8, 16, 100, 1}, packet);
  ASSERT_TRUE(out);
  const std::vector<uint8_t> expected = sim::RiceExpandedBytes(p, image);
  EXPECT_EQ(*out, std::vector<uint8_t>(expected.begin(), expected.begin() + 100));
}

}  // namespace
