// What happens to each frame once it is cut out: decoding, corrected bits,
// bad frames, the statistics line and its log, the missed-frame estimate and
// fill frames.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "ConsoleLines.h"
#include "ReceiverFixture.h"

namespace {

using rx::ReceiverTest;

using rx::StatisticsFrames;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Flips one bit in each of `bytes` distinct code-block bytes of a CADU,
// spread over its four codewords so that all stay correctable.
void FlipCodeBlockBits(std::vector<uint8_t>& stream, int cadu, int bytes) {
  std::vector<size_t> bits;
  for (int i = 0; i < bytes; ++i)
    bits.push_back(static_cast<size_t>(cadu) * rx::kCaduBits + 32 + static_cast<size_t>(i) * 8 * 61 + i % 8);
  sim::FlipBits(stream, bits);
}

TEST_F(ReceiverTest, CorrectedBitsAreCountedAndReported) {
  Start(1);
  auto stream = sim::BuildCaduStream(rx::Frames(1, 2));
  FlipCodeBlockBits(stream, 1, 3);
  FeedFrames(stream);
  EXPECT_EQ(proc->viterbiErrs, 3u);
  EXPECT_EQ(proc->rsFrameErrors, 0);
  EXPECT_EQ(text(),
            "\n\nGOES Processor Constructor Initialized \n\n"
            "  Vit.BER=0.000e+00   Viterbi Errs= 0   RS Frame Errors=0   Missed VCDU Frames= 0   Total VCDU Frames=1\n"
            "  Vit.BER=1.831e-04   Viterbi Errs= 3   RS Frame Errors=0   Missed VCDU Frames= 0   Total VCDU Frames=2\n");
}

TEST_F(ReceiverTest, UncorrectableFrameIsReportedAndDropped) {
  Start(1);
  auto stream = sim::BuildCaduStream(rx::Frames(1, 4));
  std::mt19937 rng(3);
  sim::CorruptCodeword(stream, 2 * sim::kCaduBytes, 1, 17, rng);
  // Two single-bit errors in codeword 0 of the same frame are still corrected.
  sim::FlipBits(stream, {2 * rx::kCaduBits + 32 + 8 * 100 + 1, 2 * rx::kCaduBits + 32 + 8 * 200 + 6});
  rx::FlipMarkerBits(stream, 2, rx::kMarkerFlips2);
  FeedFrames(stream);

  EXPECT_EQ(count(" \n Frame 3 has Reed Solomon Error. Est. VCDU=3 Syncsum2\n"), 1u);
  EXPECT_EQ(proc->rsFrameErrors, 1);
  EXPECT_EQ(proc->viterbiErrs, 2u);
  EXPECT_EQ(proc->totalVcduFrames, 4);
  // No statistics line for the bad frame, and its counter is not taken.
  EXPECT_EQ(StatisticsFrames(text(), "  Vit.BER="), (std::vector<int>{1, 2, 4}));
  EXPECT_EQ(proc->prevFrameCounter, 2);
  EXPECT_EQ(proc->lastFrameCounter, 4);
}

TEST_F(ReceiverTest, RateOverAThousandFramesAndTheLogAtFiveHundredAndAThousand) {
  Start(500);
  auto stream = sim::BuildCaduStream(rx::Frames(1, 1000));
  for (int cadu = 0; cadu < 512; ++cadu) FlipCodeBlockBits(stream, cadu, 16);  // 8192 bits
  FeedFrames(stream, {8192});

  EXPECT_EQ(proc->viterbiErrs, 8192u);
  EXPECT_EQ(count("  Vit.BER=1.953e-03   Viterbi Errs= 8000   RS Frame Errors=0   Missed VCDU Frames= 0   "
                  "Total VCDU Frames=500\n"),
            1u);
  EXPECT_EQ(count("  Vit.BER=1.000e-03   Viterbi Errs= 8192   RS Frame Errors=0   Missed VCDU Frames= 0   "
                  "Total VCDU Frames=1000\n"),
            1u);
  EXPECT_EQ(ReadFile(logPath()),
            "12/24/26 13:45:07 Vit.BER= 1.953e-03 \tViterbi Errs= 8000\tRS Frame Errors=0 Missed VCDU "
            "Frames= 0 Total VCDU Frames=500 \n"
            "12/24/26 13:45:07 Vit.BER= 1.000e-03 \tViterbi Errs= 8192\tRS Frame Errors=0 Missed VCDU "
            "Frames= 0 Total VCDU Frames=1000 \n");
}

TEST_F(ReceiverTest, StatisticsPeriodAndLogFrames) {
  struct Case {
    int berRate;
    bool lastFrameBad;
    std::vector<int> lines;
    std::vector<int> logLines;
  };
  const Case cases[] = {
      {500, false, {500, 1000}, {500, 1000}},
      {300, false, {300, 600, 900}, {}},       // the log needs a multiple of both
      {250, true, {250, 500, 750}, {500}},     // a bad frame writes neither
      {0, false, {}, {}},                      // no period: no line, no log
      {-5, false, {}, {}},
  };
  const auto clean = sim::BuildCaduStream(rx::Frames(1, 1000));
  for (const Case& c : cases) {
    Start(c.berRate);
    auto stream = clean;
    std::mt19937 rng(5);
    if (c.lastFrameBad) sim::CorruptCodeword(stream, 999 * sim::kCaduBytes, 3, 20, rng);
    FeedFrames(stream, {8192});
    EXPECT_EQ(proc->totalVcduFrames, 1000) << c.berRate;
    EXPECT_EQ(StatisticsFrames(text(), "  Vit.BER="), c.lines) << c.berRate;
    EXPECT_EQ(StatisticsFrames(ReadFile(logPath()), "12/24/26 13:45:07 Vit.BER="), c.logLines)
        << c.berRate;
  }
}

TEST_F(ReceiverTest, LogThatCannotBeOpenedIsSkippedSilently) {
  Start(500);
  proc->settings.logPath = folder.str() + "no-such-folder/testBER.log";
  FeedFrames(sim::BuildCaduStream(rx::Frames(1, 500)), {8192});
  EXPECT_EQ(text(),
            "\n\nGOES Processor Constructor Initialized \n\n"
            "  Vit.BER=0.000e+00   Viterbi Errs= 0   RS Frame Errors=0   Missed VCDU Frames= 0   Total VCDU Frames=500\n");
  EXPECT_FALSE(std::filesystem::exists(proc->settings.logPath));
}

TEST_F(ReceiverTest, MarkerWithEightWrongBitsPrintsItsLineWithoutAPeriod) {
  // Only a threshold of 8 or more lets such a marker through. Without a
  // period its line still comes, and at a multiple of 500 so does the log.
  struct Case {
    int berRate;
    std::vector<int> flippedFrames;
    std::vector<int> logLines;
  };
  const Case cases[] = {
      {0, {7, 500}, {500}},
      {-5, {499, 500}, {500}},
  };
  const auto clean = sim::BuildCaduStream(rx::Frames(1, 501));
  for (const Case& c : cases) {
    Start(c.berRate);
    auto stream = clean;
    for (int frame : c.flippedFrames) rx::FlipMarkerBits(stream, frame - 1, rx::kMarkerFlips8);
    FeedFrames(stream, {8192}, 8);
    EXPECT_EQ(proc->totalVcduFrames, 501) << c.berRate;
    EXPECT_EQ(StatisticsFrames(text(), "  Vit.BER="), c.flippedFrames) << c.berRate;
    EXPECT_EQ(StatisticsFrames(ReadFile(logPath()), "12/24/26 13:45:07 Vit.BER="), c.logLines)
        << c.berRate;
  }
}

TEST_F(ReceiverTest, MissedFrameEstimate) {
  struct Case {
    const char* what;
    std::vector<uint32_t> counters;
    std::vector<uint32_t> failing;  // counters of frames that fail decoding
    int32_t unsyncedBeforeLast;     // positions without sync just before the last frame
    int32_t missed;
  };
  const Case cases[] = {
      {"gap of 5", {1, 3, 4, 100, 105}, {}, 0, 4},
      {"gap of 5, two failed between", {1, 3, 4, 100, 101, 102, 105}, {101, 102}, 0, 2},
      {"large jump after unsynced input", {1, 3, 4, 100, 400}, {}, 3000, 2},
      {"large jump alone", {1, 3, 4, 100, 400}, {}, 0, 0},
      {"first gap is not counted", {5, 6, 10}, {}, 0, 3},
      {"repeat and going back", {1, 3, 4, 2, 2, 3}, {}, 0, 0},
      {"24-bit wrap", {1, 3, 0xFFFFFE, 0xFFFFFF, 0, 1}, {}, 0, 0},
  };
  for (const Case& c : cases) {
    Start();
    std::vector<sim::TransferFrame> frames;
    for (uint32_t counter : c.counters) frames.push_back(rx::Frames(counter, 1)[0]);
    auto stream = sim::BuildCaduStream(frames);
    std::mt19937 rng(9);
    for (size_t i = 0; i < c.counters.size(); ++i)
      if (std::find(c.failing.begin(), c.failing.end(), c.counters[i]) != c.failing.end())
        sim::CorruptCodeword(stream, i * sim::kCaduBytes, 0, 17, rng);
    // Without a tail the last frame waits for more input.
    Feed(stream);
    proc->unsyncedByteCount = c.unsyncedBeforeLast;
    Feed(std::vector<uint8_t>(rx::kTailBytes, 0));
    EXPECT_EQ(proc->totalVcduFrames, static_cast<int32_t>(c.counters.size())) << c.what;
    EXPECT_EQ(proc->missedVcduFrames, c.missed) << c.what;
  }
}

TEST_F(ReceiverTest, FillFramesAreCountedButNotHandedOn) {
  Start(1);
  std::vector<sim::TransferFrame> frames = rx::Frames(1, 3);
  frames.push_back(sim::MakeFillFrame(4));
  FeedFrames(sim::BuildCaduStream(frames));
  EXPECT_EQ(proc->totalVcduFrames, 4);
  EXPECT_EQ(StatisticsFrames(text(), "  Vit.BER="), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(proc->currentVcid, 63);
  EXPECT_EQ(proc->lastFrameCounter, 4);
  // The packet layer follows every channel it is given by its counter.
  EXPECT_EQ(proc->vcState[5].channelCounter, 3);
  EXPECT_EQ(proc->vcState[63].channelCounter, 0);
}

}  // namespace
