// Finding frames in the bit stream: bit offsets, polarity, the lock levels
// and their thresholds, and the lost-sync reset.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

#include "ReceiverFixture.h"
#include "Sarnavel/Sarnavel.h"

namespace {

using rx::ReceiverTest;

struct StreamCase {
  int shift;
  bool inverted;
};

class SyncAtAnyOffset : public ReceiverTest, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(SyncAtAnyOffset, EveryFrameIsFoundRealignedAndDerandomised) {
  const auto [shift, inverted] = GetParam();
  Start();
  auto frames = rx::Frames(1, 12);
  auto stream = sim::ShiftBits(sim::BuildCaduStream(frames), shift);
  if (inverted) stream = sim::Invert(stream);
  FeedFrames(stream);

  EXPECT_EQ(proc->totalVcduFrames, 12);
  EXPECT_EQ(proc->rsFrameErrors, 0);
  EXPECT_EQ(proc->viterbiErrs, 0u);
  EXPECT_EQ(proc->lockState, 3);
  EXPECT_EQ(proc->lockedBitOffset, shift);
  EXPECT_EQ(proc->polarityMask, inverted ? 0xFF : 0x00);
  EXPECT_EQ(proc->lastFrameCounter, 12);
  EXPECT_EQ(std::memcmp(proc->rsDataFrame, frames.back().data(), sim::kFrameBytes), 0);
  EXPECT_EQ(proc->unsyncedByteCount, 0);
}

INSTANTIATE_TEST_SUITE_P(Streams, SyncAtAnyOffset,
                         ::testing::Values(StreamCase{0, false}, StreamCase{1, false},
                                           StreamCase{2, false}, StreamCase{3, false},
                                           StreamCase{4, false}, StreamCase{5, false},
                                           StreamCase{6, false}, StreamCase{7, false},
                                           StreamCase{0, true}, StreamCase{5, true}),
                         [](const auto& info) {
                           return std::string(info.param.inverted ? "Inverted" : "Upright") + "Shift" +
                                  std::to_string(info.param.shift);
                         });

TEST_F(ReceiverTest, InvertedStreamIsFoundAfterTheGoBack) {
  Start();
  FeedFrames(sim::Invert(sim::BuildCaduStream(rx::Frames(1, 3))));
  // 1025 positions are searched with the wrong polarity before the search
  // goes back to the start of the buffered data.
  EXPECT_EQ(count("LRIT_Main::Detecting Unsynched Data=0 \r"), 1u);
  EXPECT_EQ(count("LRIT_Main::Detecting Unsynched Data=1 \r"), 1u);
  EXPECT_EQ(proc->totalVcduFrames, 3);
  EXPECT_EQ(proc->polarityMask, 0xFF);
}

// Normal and inverted stretches of CADUs in turn, normal first, with
// consecutive counters from 3 (the first counter uses up the uncounted
// first gap), delayed by `shift` bits.
std::vector<uint8_t> StretchesOfPolarity(const std::vector<int>& stretches, int shift) {
  std::vector<uint8_t> stream;
  uint32_t counter = 3;
  for (size_t i = 0; i < stretches.size(); ++i) {
    auto cadus = sim::BuildCaduStream(rx::Frames(counter, stretches[i]));
    if (i % 2 == 1) cadus = sim::Invert(cadus);
    stream.insert(stream.end(), cadus.begin(), cadus.end());
    counter += static_cast<uint32_t>(stretches[i]);
  }
  return rx::WithTail(sim::ShiftBits(stream, shift));
}

TEST_F(ReceiverTest, LockLostToAPolarityFlipGoesBackThenFlipsBackAtOnce) {
  struct Case {
    const char* what;
    int shift;
    std::vector<int> stretches;
    int32_t framesFound;
    int32_t missed;
    uint8_t polarity;
    int32_t inversionTried;
  };
  const Case cases[] = {
      {"flip after 6 frames", 0, {6, 4}, 10, 0, 0xFF, 1},
      {"flip after 6 frames at offset 3", 3, {6, 4}, 10, 0, 0xFF, 1},
      // The go-back's polarity is still marked as tried when the stream
      // turns back, so it is undone at the 1025th position without a
      // go-back: the two markers passed meanwhile are lost and counted.
      {"flip and flip back", 0, {6, 4, 4}, 12, 2, 0x00, 0},
  };
  for (const Case& c : cases) {
    Start();
    Load(StretchesOfPolarity(c.stretches, c.shift));
    const ptrdiff_t frame6Data = 5 * sim::kCaduBytes + 4;
    ASSERT_TRUE(StepToFrame(6)) << c.what;
    EXPECT_EQ(LastSync(), frame6Data) << c.what;

    // Three positions past 1024 with the lock lost, then back to where the
    // last frame's data began, with the other polarity.
    Steps(1026);
    EXPECT_EQ(proc->polarityMask, 0x00) << c.what;
    EXPECT_EQ(proc->overrunCount, 2) << c.what;
    Step();
    EXPECT_EQ(Position(), frame6Data) << c.what;
    EXPECT_EQ(proc->polarityMask, 0xFF) << c.what;
    EXPECT_EQ(proc->inversionTried, 1) << c.what;
    EXPECT_EQ(proc->syncSeen, 0) << c.what;
    EXPECT_EQ(proc->overrunCount, 0) << c.what;

    // No marker there: the count is still past 1024, so the polarity
    // returns at once and the search restarts one position on.
    Step();
    EXPECT_EQ(proc->polarityMask, 0x00) << c.what;
    EXPECT_EQ(proc->inversionTried, 0) << c.what;
    EXPECT_EQ(Position(), frame6Data + 1) << c.what;
    EXPECT_EQ(LastSync(), frame6Data + 1) << c.what;
    EXPECT_EQ(proc->bytesSinceSync, 0) << c.what;

    // 1025 positions with that polarity, then the same stretch again with
    // the other one, which finds the first inverted frame.
    Steps(1024);
    EXPECT_EQ(proc->polarityMask, 0x00) << c.what;
    Step();
    EXPECT_EQ(Position(), frame6Data + 1) << c.what;
    EXPECT_EQ(proc->polarityMask, 0xFF) << c.what;
    EXPECT_EQ(proc->inversionTried, 1) << c.what;
    ASSERT_TRUE(StepToFrame(7)) << c.what;
    EXPECT_EQ(LastSync(), 6 * sim::kCaduBytes + 4) << c.what;
    EXPECT_EQ(proc->lastFrameCounter, 9) << c.what;

    if (c.stretches.size() == 3) {
      ASSERT_TRUE(StepToFrame(10)) << c.what;
      Steps(1024);
      EXPECT_EQ(proc->polarityMask, 0xFF) << c.what;
      Step();
      EXPECT_EQ(proc->polarityMask, 0x00) << c.what;
      EXPECT_EQ(proc->inversionTried, 0) << c.what;
      EXPECT_EQ(LastSync(), Position()) << c.what;
    }
    StepToEnd();
    EXPECT_EQ(proc->totalVcduFrames, c.framesFound) << c.what;
    EXPECT_EQ(proc->rsFrameErrors, 0) << c.what;
    EXPECT_EQ(proc->missedVcduFrames, c.missed) << c.what;
    EXPECT_EQ(proc->lastFrameCounter, 2 + std::accumulate(c.stretches.begin(), c.stretches.end(), 0))
        << c.what;
    EXPECT_EQ(proc->polarityMask, c.polarity) << c.what;
    EXPECT_EQ(proc->inversionTried, c.inversionTried) << c.what;
  }
}

TEST_F(ReceiverTest, SearchingAcceptsTwoWrongBitsUntilTheExpectedDistance) {
  // After frame 6, marker 7 is destroyed and frame 7 shortened so that
  // marker 8 comes `distance` bytes after where marker 7 was expected. In
  // the search (lock 1) a marker may have 2 wrong bits; from 1019 positions
  // on the lock is raised to 2, which takes 5, as long as fewer than two
  // frames are estimated lost: after 1021 positions that ends the window.
  struct Case {
    int distance;
    const std::vector<size_t>* flips;
    int lockWhenTested;
    bool found;
  };
  const Case cases[] = {
      {920, &rx::kMarkerFlips2, 1, true},  {920, &rx::kMarkerFlips3, 1, false},
      {1018, &rx::kMarkerFlips3, 1, false}, {1019, &rx::kMarkerFlips3, 2, true},
      {1021, &rx::kMarkerFlips5, 2, true},  {1022, &rx::kMarkerFlips3, 1, false},
  };
  for (const Case& c : cases) {
    Start();
    auto stream = sim::BuildCaduStream(rx::Frames(3, 10));
    rx::FlipMarkerBits(stream, 6, rx::kMarkerDestroyed);
    rx::FlipMarkerBits(stream, 7, *c.flips);
    sim::DropBytes(stream, 6 * sim::kCaduBytes + 500, static_cast<size_t>(sim::kCaduBytes - c.distance));
    Load(rx::WithTail(stream));
    const ptrdiff_t marker7 = 6 * sim::kCaduBytes;
    ASSERT_TRUE(StepToFrame(6)) << c.distance;

    // The step that tests the window holding marker 8.
    ASSERT_TRUE(StepTo(marker7 + c.distance + 4)) << c.distance;
    EXPECT_EQ(proc->lockState, c.lockWhenTested) << c.distance;
    Step();
    EXPECT_EQ(proc->totalVcduFrames, c.found ? 7 : 6) << c.distance << ", " << c.flips->size() << " wrong bits";
    if (c.found) {
      EXPECT_EQ(proc->lastFrameCounter, 10) << c.distance;
      EXPECT_EQ(proc->rsFrameErrors, 0) << c.distance;
    }
  }
}

TEST_F(ReceiverTest, FirstMarkerMustBeExact) {
  for (const auto& [flips, framesFound] :
       std::vector<std::pair<std::vector<size_t>, int>>{{{}, 6}, {{27}, 5}}) {
    Start();
    auto stream = sim::BuildCaduStream(rx::Frames(1, 6));
    rx::FlipMarkerBits(stream, 0, flips);
    FeedFrames(stream);
    EXPECT_EQ(proc->totalVcduFrames, framesFound) << flips.size() << " wrong bits";
    EXPECT_EQ(proc->rsFrameErrors, 0);
  }
}

TEST_F(ReceiverTest, LockedMarkerMayHaveFiveWrongBitsButNotSix) {
  struct Case {
    const std::vector<size_t>* flips;
    int framesFound;
    size_t lockMessages;
  };
  for (const Case& c : {Case{&rx::kMarkerFlips5, 8, 0}, Case{&rx::kMarkerFlips6, 7, 1}}) {
    Start();
    const int shift = 3;
    auto stream = sim::ShiftBits(sim::BuildCaduStream(rx::Frames(1, 8)), shift);
    rx::FlipMarkerBits(stream, 5, *c.flips, shift);  // frame 6, after lock
    FeedFrames(stream);
    EXPECT_EQ(proc->totalVcduFrames, c.framesFound) << c.flips->size() << " wrong bits";
    EXPECT_EQ(proc->rsFrameErrors, 0);
    // A missed marker: about 1024 positions without sync force the lock to
    // -1 before the next marker.
    EXPECT_EQ(count("Lock Status Changed From 1 to -1\n"), c.lockMessages);
    EXPECT_EQ(proc->lockedBitOffset, shift);
  }
}

TEST_F(ReceiverTest, OneMissingMarkerDropsTheLockToSearching) {
  Start();
  auto stream = sim::BuildCaduStream(rx::Frames(1, 8));
  rx::FlipMarkerBits(stream, 5, rx::kMarkerDestroyed);
  // Frame 5 leaves the search at marker 6; this many more bytes allow
  // exactly one step.
  const size_t oneStep = 5 * sim::kCaduBytes + 2048 + 4;
  Feed(std::vector<uint8_t>(stream.begin(), stream.begin() + oneStep));
  EXPECT_EQ(proc->totalVcduFrames, 5);
  EXPECT_EQ(proc->lockState, 1);
  EXPECT_EQ(proc->unsyncedByteCount, 1);

  Feed(rx::WithTail(std::vector<uint8_t>(stream.begin() + oneStep, stream.end())));
  EXPECT_EQ(proc->totalVcduFrames, 7);
  EXPECT_EQ(proc->lastFrameCounter, 8);
  EXPECT_EQ(proc->lockState, 2);
}

TEST_F(ReceiverTest, FourFailedFramesForceTheLockToMinusOne) {
  Start();
  auto stream = sim::BuildCaduStream(rx::Frames(1, 10));
  std::mt19937 rng(4);
  for (int cadu = 5; cadu < 9; ++cadu) sim::CorruptCodeword(stream, cadu * sim::kCaduBytes, 1, 17, rng);
  FeedFrames(stream);
  EXPECT_EQ(proc->totalVcduFrames, 10);
  EXPECT_EQ(proc->rsFrameErrors, 4);
  EXPECT_EQ(count("Reed Solomon Error"), 4u);
  // The first failure already lowered the lock to 2.
  EXPECT_EQ(count("Lock Status Changed From 2 to -1\n"), 1u);
  EXPECT_EQ(count("Lock Status Changed"), 1u);
  EXPECT_EQ(proc->lockState, 2);  // frame 10 passed again
  EXPECT_EQ(proc->rsFailRun, 0);
}

TEST_F(ReceiverTest, HeaderErrorReportIsPrintedOncePerSync) {
  struct Case {
    const char* what;
    int shift;
    size_t noiseBytes;
    bool breakMarker6;
    size_t reports;
    const char* firstReport;
  };
  const Case cases[] = {
      {"clean at offset 0", 0, 0, false, 0, nullptr},
      {"zeros before the first marker", 0, 100, false, 1,
       "Header Errors Exceeded Threshold\tSync Sum = (19 / 0 ) \tBit Offset=0  \n"},
      // Offset 0 is tested first and fails until the lock fixes offset 3 at
      // the fourth frame.
      {"frames at offset 3", 3, 0, false, 4,
       "Header Errors Exceeded Threshold\tSync Sum = (14 / 0 ) \tBit Offset=0  \n"},
      {"a marker with 9 wrong bits after lock", 0, 0, true, 1,
       "Header Errors Exceeded Threshold\tSync Sum = (9 / 5 ) \tBit Offset=0  \n"},
  };
  for (const Case& c : cases) {
    Start();
    auto stream = sim::BuildCaduStream(rx::Frames(1, 8));
    if (c.breakMarker6) rx::FlipMarkerBits(stream, 5, rx::kMarkerDestroyed);
    stream = sim::ShiftBits(stream, c.shift);
    stream.insert(stream.begin(), c.noiseBytes, 0);
    FeedFrames(stream);
    EXPECT_EQ(count("Header Errors Exceeded Threshold"), c.reports) << c.what ;
    if (c.firstReport) {
      EXPECT_EQ(count(c.firstReport), 1u) << c.what;
    }
  }
}

TEST_F(ReceiverTest, LowestMatchingOffsetWins) {
  // Frames at bit offset 1. Marker 2 gets 5 wrong bits at offset 1 that
  // leave only 6 wrong bits at offset 0; with threshold 8 (6 away from the
  // locked offset) both offsets are within reach and offset 0 is taken,
  // which cuts the frame one bit early.
  Start();
  const int shift = 1;
  auto stream = sim::ShiftBits(sim::BuildCaduStream(rx::Frames(1, 3)), shift);
  const size_t marker = rx::kCaduBits + shift;
  std::vector<size_t> flips;
  for (size_t j = 0; j + 1 < 32 && flips.size() < 5; ++j) {
    bool bitJ = (sim::kSyncMarker >> (31 - j)) & 1;
    bool bitJ1 = (sim::kSyncMarker >> (30 - j)) & 1;
    if (bitJ != bitJ1) flips.push_back(marker + j);  // each flip brings offset 0 one bit closer
  }
  // The bit before the marker is the last of frame 1; offset 0 has 6 wrong
  // bits only if it is 0 (a 1 costs frame 1 one corrected bit).
  const size_t before = marker - 1;
  if ((stream[before / 8] >> (7 - before % 8)) & 1) flips.push_back(before);
  sim::FlipBits(stream, flips);
  FeedFrames(stream, rx::kOddBlocks, 8);

  EXPECT_EQ(proc->totalVcduFrames, 3);
  EXPECT_EQ(count(" \n Frame 2 has Reed Solomon Error."), 1u);
  EXPECT_EQ(count("Syncsum6\n"), 1u);
  EXPECT_EQ(proc->lastFrameCounter, 3);
}

TEST_F(ReceiverTest, SlipsCostOnlyTheFramesTheyHit) {
  struct Case {
    const char* what;
    bool drop;
    int framesFound;
    bool frameFails;
    int32_t missed;
  };
  // The first counter, 3, uses up the uncounted first gap.
  const Case cases[] = {
      // Frame 5 takes in the start of frame 6 and fails; frame 6's marker is
      // gone with it; the search finds frame 7.
      {"100 bytes lost inside frame 5", true, 9, true, 1},
      {"100 bytes of noise between frames 5 and 6", false, 10, false, 0},
  };
  for (const Case& c : cases) {
    Start();
    auto stream = sim::BuildCaduStream(rx::Frames(3, 10));
    std::mt19937 rng(13);
    if (c.drop)
      sim::DropBytes(stream, 4 * sim::kCaduBytes + 500, 100);
    else
      sim::InsertBytes(stream, 5 * sim::kCaduBytes, sim::RandomBytes(100, rng));
    FeedFrames(stream);
    EXPECT_EQ(proc->totalVcduFrames, c.framesFound) << c.what;
    EXPECT_EQ(proc->rsFrameErrors > 0, c.frameFails) << c.what;
    EXPECT_EQ(proc->missedVcduFrames, c.missed) << c.what;
    EXPECT_EQ(proc->lastFrameCounter, 12) << c.what;
  }
}

TEST_F(ReceiverTest, LostSyncResetAtThe102402ndPositionWithoutSync) {
  Start();
  std::mt19937 rng(7);
  Load(sim::RandomBytes(200000, rng));

  auto badFrames = [&] { return proc->unsyncedByteCount / 1024; };  // GetBadFrameCount
  std::vector<std::pair<int, int>> seen;  // (step, count) at the steps that matter
  int step = 0;
  while (Step() == 0) {
    ++step;
    if (step == 1023 || step == 1024 || step == 102400 || step == 102401)
      seen.emplace_back(step, badFrames());
    ASSERT_LT(step, 102402);
  }
  ++step;
  EXPECT_EQ(step, 102402);
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1023, 0}, {1024, 1}, {102400, 100}, {102401, 100}}));
  EXPECT_EQ(badFrames(), 0);
  EXPECT_EQ(count(" GoesProcessor: Lost Synch \n"), 1u);
  EXPECT_EQ(count("LRIT_Main::Detecting Unsynched Data=100 \r"), 1u);
}

TEST(PublicReceiver, BadFrameCountAndLostSyncEndingTheCall) {
  CapturedConsole console;
  TempFolder folder;
  Sarnavel::Settings settings;
  settings.console = console.stream();
  settings.logPath = folder.str() + "testBER.log";
  Sarnavel::Sarnavel receiver(false, false, 100, settings);
  std::mt19937 rng(7);
  auto noise = sim::RandomBytes(200000, rng);

  // Up to the first go-back each step is one byte: 2051 + n bytes allow n steps.
  receiver.ProcessBuffer(noise.data(), 2051 + 1023);
  EXPECT_EQ(receiver.GetBadFrameCount(), 0);
  receiver.ProcessBuffer(noise.data() + 3074, 1);
  EXPECT_EQ(receiver.GetBadFrameCount(), 1);

  // The rest at once: the call ends at the reset with input left over.
  receiver.ProcessBuffer(noise.data() + 3075, static_cast<int>(noise.size()) - 3075);
  EXPECT_EQ(console.count(" GoesProcessor: Lost Synch \n"), 1u);
  EXPECT_EQ(receiver.GetBadFrameCount(), 0);
  // The next call goes on through the input left over, to the next reset.
  receiver.ProcessBuffer(noise.data(), 1);
  EXPECT_EQ(console.count(" GoesProcessor: Lost Synch \n"), 2u);
}

}  // namespace
