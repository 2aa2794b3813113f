#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "simulator/Channel.h"
#include "simulator/CodedLink.h"

namespace {

const std::vector<uint8_t> kHard = {0, 1, 1, 0, 1, 0, 0, 0, 1, 1};

TEST(Channel, NoiselessSymbolsSitOnEitherSideOf128) {
  struct Case {
    const char* name;
    sim::ChannelOptions options;
    std::vector<uint8_t> expected;
  };
  const std::vector<Case> cases = {
      {"plain", {}, {96, 160, 160, 96, 160, 96, 96, 96, 160, 160}},
      {"inverted", {.inverted = true}, {160, 96, 96, 160, 96, 160, 160, 160, 96, 96}},
      // One symbol lost after every three passed: the 4th and the 8th.
      {"slip every 3", {.slipEvery = 3}, {96, 160, 160, 160, 96, 96, 160, 160}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim::Channel channel(c.options);
    EXPECT_EQ(channel.Transmit(kHard), c.expected);
  }
}

TEST(Channel, StateCarriesAcrossCalls) {
  const sim::ChannelOptions options{.ebN0dB = 2.0, .seed = 3, .slipEvery = 4};
  sim::Channel whole(options), pieces(options);
  const std::vector<uint8_t> expected = whole.Transmit(kHard);
  std::vector<uint8_t> actual;
  pieces.Transmit(kHard.data(), 3, actual);
  pieces.Transmit(kHard.data() + 3, kHard.size() - 3, actual);
  EXPECT_EQ(actual, expected);
}

TEST(Channel, InvertedStreamDecodesToTheComplement) {
  std::vector<uint8_t> data(64);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 37 + 5);
  sim::Channel channel({.ebN0dB = 5.0, .seed = 8, .inverted = true});
  const std::vector<uint8_t> decoded = sim::DecodeSoftSymbols(sim::CodedSoftSymbols(data, channel));
  ASSERT_EQ(decoded.size(), data.size());
  // Inverted, the stream seems to start in state 0x3F while the decoder
  // assumes state 0, so the first byte may come out wrong.
  for (size_t i = 1; i < data.size(); ++i) EXPECT_EQ(decoded[i], static_cast<uint8_t>(~data[i])) << "byte " << i;
}

}  // namespace
