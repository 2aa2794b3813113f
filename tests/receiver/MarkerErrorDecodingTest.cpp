// Settings::decodeDespiteMarkerErrors: while locked, the code block where
// the next marker is expected goes to Reed-Solomon however many bits of its
// marker are wrong (after a failed frame: if it still looks like a marker);
// the lock goes only when frames also fail decoding.
#include <gtest/gtest.h>

#include "ReceiverFixture.h"

namespace {

using rx::ReceiverTest;

constexpr int kFrames = 40;
// Locked from the fifth frame on; three damaged markers in a row among
// them. With the standard lock logic, each rejected marker costs the lock, and the search
// then needs an exact marker: 12, 13 and 14 are lost together.
const std::vector<int> kDamagedMarkers = {8, 12, 13, 14, 20, 25, 33};

// Frames 1..40 of channel 5 whose listed markers carry 6 to 12 wrong bits.
std::vector<uint8_t> DamagedMarkerStream() {
  auto stream = sim::BuildCaduStream(rx::Frames(1, kFrames));
  std::mt19937 rng(21);
  for (size_t i = 0; i < kDamagedMarkers.size(); ++i) {
    size_t first = size_t(kDamagedMarkers[i]) * rx::kCaduBits;
    sim::FlipRandomBits(stream, 6 + i, first, first + 32, rng);
  }
  return stream;
}

TEST_F(ReceiverTest, LockedFramesWithDamagedMarkersAreKeptOnlyWithTheSetting) {
  struct Case {
    bool setting;
    uint64_t framesGood, markerRejected, markerOverrides, missing;
  };
  for (const Case& c : {Case{false, kFrames - 7, 5, 0, 7}, Case{true, kFrames, 0, 7, 0}}) {
    SCOPED_TRACE(c.setting ? "decoded despite marker errors" : "standard lock logic");
    for (const auto& blocks : {rx::kOddBlocks, std::vector<size_t>{65536}}) {
      Start();
      proc->settings.decodeDespiteMarkerErrors = c.setting;
      FeedFrames(DamagedMarkerStream(), blocks);
      const Sarnavel::Statistics& s = proc->stats;
      EXPECT_EQ(s.framesGood, c.framesGood);
      EXPECT_EQ(s.markerRejected, c.markerRejected);
      EXPECT_EQ(s.markerOverrides, c.markerOverrides);
      EXPECT_EQ(s.virtualChannels[5].framesMissing, c.missing);
      EXPECT_EQ(s.framesDropped[int(Sarnavel::FrameDrop::ReedSolomon)], 0u);
      EXPECT_EQ(count("Header Errors Exceeded Threshold"), c.markerRejected);
      if (c.setting) {
        EXPECT_EQ(s.syncLosses, 0u);
        EXPECT_EQ(proc->lockState, 3);
        EXPECT_EQ(proc->lastFrameCounter, kFrames);
      }
    }
  }
}

TEST_F(ReceiverTest, WithTheSettingTheLockStillGoesAfterFourFailedFrames) {
  // Frames 11..14 of a locked stream fail decoding and their markers carry
  // 8 wrong bits: with the setting all four are decoded, the lock goes as
  // the lock table counts the failures, and frame 15 is found by its exact
  // marker. Without it the first damaged marker is refused and the search
  // needs an exact one. The same frames are lost either way.
  auto clean = sim::BuildCaduStream(rx::Frames(1, 24));
  auto stream = clean;
  std::mt19937 rng(4);
  for (int cadu = 10; cadu < 14; ++cadu) {
    sim::CorruptCodeword(stream, size_t(cadu) * sim::kCaduBytes, 2, 20, rng);
    rx::FlipMarkerBits(stream, cadu, rx::kMarkerFlips8);
  }
  struct Case {
    bool setting;
    uint64_t overrides, droppedRs, rejected;
  };
  for (const Case& c : {Case{true, 4, 4, 0}, Case{false, 0, 0, 1}}) {
    SCOPED_TRACE(c.setting ? "with the setting" : "standard lock logic");
    Start();
    proc->settings.decodeDespiteMarkerErrors = c.setting;
    FeedFrames(stream);
    const Sarnavel::Statistics& s = proc->stats;
    EXPECT_EQ(s.markerOverrides, c.overrides);
    EXPECT_EQ(s.framesDropped[int(Sarnavel::FrameDrop::ReedSolomon)], c.droppedRs);
    EXPECT_EQ(s.markerRejected, c.rejected);
    EXPECT_EQ(s.syncLosses, 1u);
    EXPECT_EQ(s.framesGood, 20u);
    EXPECT_EQ(s.virtualChannels[5].framesMissing, 4u);
    EXPECT_EQ(proc->lastFrameCounter, 24);
  }
  Start();
  proc->settings.decodeDespiteMarkerErrors = true;
  FeedFrames(stream);
  EXPECT_EQ(count("Lock Status Changed From 2 to -1\n"), 1u);
}

TEST_F(ReceiverTest, WithTheSettingNoiseAfterAFailedFrameIsNotDecoded) {
  // Six CADUs of noise in place of frames 11..16 of a locked stream, as
  // after a slip: the first block is decoded and fails; after that failure
  // a marker must look like one (at most 12 wrong bits) for its block to
  // be decoded, and noise does not, so the search begins at once.
  auto stream = sim::BuildCaduStream(rx::Frames(1, 24));
  std::mt19937 rng(4);
  auto noise = sim::RandomBytes(6 * sim::kCaduBytes, rng);
  std::copy(noise.begin(), noise.end(), stream.begin() + 10 * sim::kCaduBytes);
  Start();
  proc->settings.decodeDespiteMarkerErrors = true;
  FeedFrames(stream);
  const Sarnavel::Statistics& s = proc->stats;
  EXPECT_EQ(s.markerOverrides, 1u);
  EXPECT_EQ(s.framesDropped[int(Sarnavel::FrameDrop::ReedSolomon)], 1u);
  EXPECT_EQ(s.framesGood, 18u);
  EXPECT_EQ(s.virtualChannels[5].framesMissing, 6u);
  EXPECT_EQ(proc->lastFrameCounter, 24);
}

TEST_F(ReceiverTest, TheSettingChangesNothingOnACleanOrUnlockedStream) {
  // A marker with too many errors before the lock is made (the third
  // frame: acquired, not locked) is refused either way.
  auto stream = sim::BuildCaduStream(rx::Frames(1, 30));
  rx::FlipMarkerBits(stream, 2, rx::kMarkerFlips6);
  std::string printed[2];
  for (bool setting : {false, true}) {
    Start();
    proc->settings.decodeDespiteMarkerErrors = setting;
    FeedFrames(stream);
    printed[setting] = text();
    EXPECT_EQ(proc->stats.markerOverrides, 0u);
    EXPECT_EQ(proc->stats.markerRejected, 1u);
    EXPECT_EQ(proc->stats.framesGood, 29u);
  }
  EXPECT_EQ(printed[0], printed[1]);
}

}  // namespace
