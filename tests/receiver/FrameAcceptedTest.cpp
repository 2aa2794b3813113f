// The host's view of the frames the processor accepts: every frame that
// passes Reed-Solomon and goes on to the packet layer, corrected, once;
// never a fill frame or one that failed decoding.
#include <random>

#include "ReceiverFixture.h"

namespace {

using rx::ReceiverTest;

TEST_F(ReceiverTest, FrameAcceptedSeesEachGoodDataFrameCorrected) {
  Start();
  std::vector<sim::TransferFrame> seen;
  proc->settings.frameAccepted = [&](const uint8_t* frame, size_t length) {
    ASSERT_EQ(length, size_t(sim::kFrameBytes));
    sim::TransferFrame f;
    std::copy(frame, frame + length, f.begin());
    seen.push_back(f);
  };
  auto frames = rx::Frames(10, 6);
  frames.insert(frames.begin() + 2, sim::MakeFillFrame(12));
  std::vector<uint8_t> stream = sim::BuildCaduStream(frames);
  std::mt19937 rng(3);
  // Frame 1 is corrected (8 symbols in one codeword), frame 4 fails (17).
  sim::CorruptCodeword(stream, 1 * sim::kCaduBytes, 2, 8, rng);
  sim::CorruptCodeword(stream, 4 * sim::kCaduBytes, 0, 17, rng);
  FeedFrames(stream);

  std::vector<sim::TransferFrame> expected = {frames[0], frames[1], frames[3], frames[5], frames[6]};
  EXPECT_EQ(seen, expected);
}

}  // namespace
