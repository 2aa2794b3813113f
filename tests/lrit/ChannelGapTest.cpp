// A frame lost on a channel that carries two APIDs in turn: both files in
// progress there have lost packets, so neither may be written, whatever the
// first counter of the channel (0 included).
#include "PacketLayerHarness.h"

namespace {

struct GapCase {
  uint32_t firstCounter;
  size_t lostFrame;
};

class ChannelGap : public PacketLayer, public ::testing::WithParamInterface<GapCase> {};

TEST_P(ChannelGap, LosesEveryFileInProgressOnTheChannel) {
  const GapCase& c = GetParam();
  const auto image = NamedFile("IMAGE.lrit", 6000, 1);
  const auto text = NamedFile("TEXT.lrit", 1200, 2);
  const auto after = NamedFile("AFTER.lrit", 300, 3);
  sim::Packetiser a(100), b(200);
  auto pa = a.File(image, 700, 100);
  auto pb = b.File(text, 100, 100);
  sim::Multiplexer mux;
  mux.SetCounter(3, c.firstCounter);
  for (size_t i = 0; i < std::max(pa.size(), pb.size()); ++i) {
    if (i < pa.size()) mux.Queue(3, pa[i]);
    if (i < pb.size()) mux.Queue(3, pb[i]);
  }
  sim::Packetiser later(300);
  mux.Queue(3, later.File(after, 8190, 100));
  auto frames = mux.Flush(3);
  ASSERT_GT(frames.size(), c.lostFrame + 3);
  frames.erase(frames.begin() + long(c.lostFrame));
  Feed(frames);

  FileMap w = Written();
  EXPECT_EQ(w.count("IMAGE.lrit"), 0u);
  EXPECT_EQ(w.count("TEXT.lrit"), 0u);
  EXPECT_EQ(w["AFTER.lrit"], after);
}

INSTANTIATE_TEST_SUITE_P(Counters, ChannelGap,
                         ::testing::Values(GapCase{0, 1}, GapCase{0, 3}, GapCase{500, 1}, GapCase{500, 4}),
                         [](const auto& info) {
                           return "first" + std::to_string(info.param.firstCounter) + "_lost" +
                                  std::to_string(info.param.lostFrame);
                         });

}  // namespace
