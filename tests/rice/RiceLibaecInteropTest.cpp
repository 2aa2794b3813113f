// Interoperability with libaec: its packets decode to the original pixels,
// and the test encoder's packets decode with libaec.
#include <gtest/gtest.h>

#include "LibaecPeer.h"
#include "RiceImages.h"
#include "RiceTestSupport.h"
#include "simulator/RiceEncoder.h"

namespace {

struct Case {
  int bits, width, lines;
  Content content;
};

std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (int bits : {8, 10, 12}) {
    for (int width : {16, 100, 1000, 2712}) {
      for (int lines : {1, 8}) {
        for (Content c : {Content::Smooth, Content::Noisy, Content::Constant, Content::Extremes}) {
          cases.push_back({bits, width, lines, c});
        }
      }
    }
  }
  return cases;
}

TEST(RiceLibaecInterop, LibaecPacketsDecodeToTheOriginalPixels) {
  uint32_t seed = 1;
  for (const Case& c : Cases()) {
    const auto image = MakeImage(c.content, c.bits, c.width, c.lines, ++seed);
    const auto packet = libaec_peer::Encode(image, c.bits, 16, c.width);
    const auto out = DecodeRice({49, c.bits, 16, c.width, c.lines}, packet);
    const sim::RiceImageParameters p{49, c.bits, 16, c.width};
    ASSERT_TRUE(out) << c.bits << " bits, width " << c.width << ", " << c.lines << " lines";
    ASSERT_EQ(*out, sim::RiceExpandedBytes(p, image))
        << c.bits << " bits, width " << c.width << ", " << c.lines << " lines, content "
        << static_cast<int>(c.content);
  }
}

TEST(RiceLibaecInterop, EncoderPacketsDecodeWithLibaec) {
  uint32_t seed = 100;
  for (const Case& c : Cases()) {
    const auto image = MakeImage(c.content, c.bits, c.width, c.lines, ++seed);
    const sim::RiceImageParameters p{49, c.bits, 16, c.width};
    const auto packet = sim::RiceEncodePacket(p, image);
    const auto padded = libaec_peer::PaddedInput(image, c.bits, 16, c.width);
    std::vector<uint8_t> out(padded.size());
    ASSERT_TRUE(libaec_peer::Decode(packet, c.bits, 16, c.width, out.data(), out.size()));
    ASSERT_EQ(out, padded) << c.bits << " bits, width " << c.width << ", " << c.lines << " lines";
  }
}

// Where libaec and this format part: with blocks of 64, libaec may code a
// pair summing to more than 7 with the second extension (here one mapped
// error of 8 among 63 zeros, code 36), and this format reads codes above 35
// as the pair (0, 0). The step in the line is lost; blocks of 16 or 32
// never meet this, since such a pair makes the fundamental sequence shorter.
TEST(RiceLibaecInterop, SecondExtensionCodesAbove35ReadAsZeros) {
  const int width = 128;
  std::vector<uint32_t> image(width, 100);
  for (int i = 74; i < width; ++i) image[i] = 104;
  const auto out = DecodeRice({49, 8, 64, width, 1}, libaec_peer::Encode(image, 8, 64, width));
  ASSERT_TRUE(out);
  EXPECT_EQ(*out, std::vector<uint8_t>(width, 100));
  for (int block : {16, 32}) {
    const auto same =
        DecodeRice({49, 8, block, width, 1}, libaec_peer::Encode(image, 8, block, width));
    ASSERT_TRUE(same);
    EXPECT_EQ(*same, std::vector<uint8_t>(image.begin(), image.end())) << block;
  }
}

}  // namespace
