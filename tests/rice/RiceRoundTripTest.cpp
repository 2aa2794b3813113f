// Images compressed by the test encoder come back exactly, over the range
// of widths, block sizes, options and line counts a packet can have.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "RiceImages.h"
#include "RiceTestSupport.h"
#include "TestData.h"
#include "simulator/RiceEncoder.h"

namespace {

TEST(RiceRoundTrip, EncodedImagesDecodeExactly) {
  std::mt19937 rng(2024);
  int cases = 0;
  for (int bits : {1, 2, 4, 7, 8, 10, 12, 16, 20, 24, 31, 32}) {
    for (int block : {8, 16, 32, 64}) {
      for (int options : {0, 16, 32, 48, 49}) {
        for (auto choice : {sim::RiceOptionChoice::Shortest, sim::RiceOptionChoice::Random}) {
          const int width = std::uniform_int_distribution<int>(1, 3000)(rng);
          const int lines = std::uniform_int_distribution<int>(1, 4)(rng);
          const auto content = static_cast<Content>(cases % 4);
          const auto image = MakeImage(content, bits, width, lines, rng());
          const sim::RiceImageParameters p{options, bits, block, width};
          const auto packet = sim::RiceEncodePacket(p, image, choice, rng());
          const auto out = DecodeRice({options, bits, block, width, lines}, packet);
          ASSERT_TRUE(out) << "bits " << bits << " block " << block << " options " << options
                           << " width " << width << " lines " << lines;
          ASSERT_EQ(*out, sim::RiceExpandedBytes(p, image))
              << "bits " << bits << " block " << block << " options " << options << " width "
              << width << " lines " << lines << " content " << static_cast<int>(content);
          ++cases;
        }
      }
    }
  }
}

// Wide lines and many lines per packet: nothing limits a line to 2048
// samples, and GOES-R images use 32-sample blocks on 5424-sample lines.
TEST(RiceRoundTrip, WideLinesAndFullPackets) {
  const struct {
    int bits, block, width, lines;
  } shapes[] = {
      {8, 32, 5424, 1}, {8, 16, 2712, 8}, {10, 16, 10000, 2}, {12, 32, 5424, 3}, {8, 16, 9999, 8}};
  uint32_t seed = 5;
  for (const auto& s : shapes) {
    for (Content c : {Content::Smooth, Content::Noisy}) {
      const auto image = MakeImage(c, s.bits, s.width, s.lines, ++seed);
      const sim::RiceImageParameters p{49, s.bits, s.block, s.width};
      const auto out =
          DecodeRice({49, s.bits, s.block, s.width, s.lines}, sim::RiceEncodePacket(p, image));
      ASSERT_TRUE(out) << s.width;
      EXPECT_EQ(*out, sim::RiceExpandedBytes(p, image)) << s.width;
    }
  }
}

// Lines of a recorded GOES-16 segment (5424 columns, stored expanded), as
// the satellite packs them: 32 samples a block, one line a packet.
TEST(RiceRoundTrip, RecordedGoesLines) {
  REQUIRE_TEST_DATA(
      path,
      "goes16-hrit-lrit/"
      "OR_ABI-L2-CMIPF-M3C02_G16_s20190601900310_e20190601911077_c20190601911151.lritseg000");
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  const size_t width = 5424, height = 339;
  ASSERT_GE(file.size(), width * height);
  const uint8_t* pixels = file.data() + file.size() - width * height;
  const sim::RiceImageParameters p{0xB1, 8, 32, static_cast<int>(width)};
  for (size_t y = 0; y < height; y += 17) {
    const std::vector<uint32_t> line(pixels + y * width, pixels + (y + 1) * width);
    const auto out =
        DecodeRice({0xB1, 8, 32, static_cast<int>(width), 1}, sim::RiceEncodePacket(p, line));
    ASSERT_TRUE(out) << y;
    ASSERT_EQ(*out, std::vector<uint8_t>(pixels + y * width, pixels + (y + 1) * width)) << y;
  }
}

}  // namespace
