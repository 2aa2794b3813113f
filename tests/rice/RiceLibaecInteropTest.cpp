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

}  // namespace
