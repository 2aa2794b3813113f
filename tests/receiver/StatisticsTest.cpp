// The counters behind Sarnavel::GetStatistics, on streams whose losses are
// known: every code block, frame, correction, lock loss and channel gap is
// counted once, whatever the block sizes the stream comes in.
#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <fstream>

#include "ReceiverFixture.h"
#include "Sarnavel/Sarnavel.h"

namespace {

using rx::ReceiverTest;

// One CADU of a test stream.
struct Cadu {
  int vcid;
  uint32_t counter;
  int correctable = 0;    // symbols damaged in codeword 0 (RS repairs them)
  bool uncorrectable = false;  // codeword 1 damaged beyond repair
  std::vector<size_t> markerFlips = {};
};

struct Built {
  std::vector<uint8_t> stream;
  uint64_t bitsDamaged = 0;  // in codewords that RS repairs
};

Built Build(const std::vector<Cadu>& cadus) {
  std::vector<sim::TransferFrame> frames;
  for (const Cadu& c : cadus)
    frames.push_back(c.vcid == sim::kFillVcid
                         ? sim::MakeFillFrame(c.counter)
                         : sim::MakeTransferFrame(sim::VcduHeader{1, 0, c.vcid, c.counter}, sim::kNoPacketStarts,
                                                  static_cast<uint8_t>(c.counter * 7)));
  Built b{sim::BuildCaduStream(frames)};
  std::mt19937 rng(9);
  for (size_t i = 0; i < cadus.size(); ++i) {
    const size_t at = i * sim::kCaduBytes;
    if (cadus[i].correctable) {
      std::vector<uint8_t> before(b.stream.begin() + at, b.stream.begin() + at + sim::kCaduBytes);
      sim::CorruptCodeword(b.stream, at, 0, cadus[i].correctable, rng);
      for (size_t j = 0; j < before.size(); ++j) b.bitsDamaged += std::popcount<uint8_t>(before[j] ^ b.stream[at + j]);
    }
    if (cadus[i].uncorrectable) sim::CorruptCodeword(b.stream, at, 1, 20, rng);
    if (!cadus[i].markerFlips.empty()) rx::FlipMarkerBits(b.stream, int(i), cadus[i].markerFlips);
  }
  return b;
}

// Frames of one channel with consecutive counters.
std::vector<Cadu> ChannelRun(int vcid, uint32_t first, int count) {
  std::vector<Cadu> out;
  for (int i = 0; i < count; ++i) out.push_back({vcid, (first + uint32_t(i)) & 0xFFFFFF});
  return out;
}

struct Expected {
  uint64_t codeBlocks, markerRejected, syncLosses, framesGood, framesFill, droppedRs, correctedSymbols;
  std::map<int, std::pair<uint64_t, uint64_t>> channels;  // vcid -> frames, missing
};

struct StatisticsCase {
  const char* what;
  std::vector<Cadu> cadus;
  Expected expected;
};

std::vector<Cadu> Interleaved() {
  // Two channels in turn and a fill frame every third: the counters of
  // consecutive frames step by 3 or go back, and no frame is missing.
  std::vector<Cadu> c;
  for (uint32_t i = 0; i < 12; ++i) {
    c.push_back({5, 10 + i});
    c.push_back({7, 13 + i});
    if (i % 3 == 2) c.push_back({sim::kFillVcid, 900 + i / 3});
  }
  return c;
}

std::vector<Cadu> Gaps() {
  std::vector<Cadu> c = ChannelRun(5, 1, 6);
  // Channel 5 loses counters 7 and 8; channel 9 wraps past 0xFFFFFF, then
  // loses counter 2; channel 11 starts far from zero; channel 12 repeats.
  for (uint32_t n : {9u, 10u}) c.push_back({5, n});
  for (uint32_t n : {0xFFFFFEu, 0xFFFFFFu, 0u, 1u, 3u}) c.push_back({9, n});
  c.push_back({11, 700000});
  c.push_back({12, 44});
  c.push_back({12, 44});
  c.push_back({12, 45});
  return c;
}

std::vector<Cadu> Damaged() {
  std::vector<Cadu> c = ChannelRun(5, 100, 10);
  c[2].correctable = 5;
  c[4].uncorrectable = true;
  c[4].correctable = 3;  // repaired although the frame fails
  c[7].correctable = 16;
  return c;
}

std::vector<Cadu> MarkerRejected() {
  std::vector<Cadu> c = ChannelRun(5, 1, 12);
  // Locked by then: one wrong bit more than allowed. The search then steps
  // over the block, which costs the lock before the next marker.
  c[7].markerFlips = rx::kMarkerFlips6;
  return c;
}

std::vector<Cadu> LockLost() {
  std::vector<Cadu> c = ChannelRun(5, 1, 12);
  for (int i = 4; i < 8; ++i) c[size_t(i)].uncorrectable = true;
  return c;
}

const StatisticsCase kCases[] = {
    {"interleaved channels and fill", Interleaved(), {28, 0, 0, 28, 4, 0, 0, {{5, {12, 0}}, {7, {12, 0}}, {63, {4, 0}}}}},
    {"gaps, wrap, repeat", Gaps(), {17, 0, 0, 17, 0, 0, 0, {{5, {8, 2}}, {9, {5, 1}}, {11, {1, 0}}, {12, {3, 0}}}}},
    {"corrections and a failed frame", Damaged(), {10, 0, 0, 9, 0, 1, 24, {{5, {9, 1}}}}},
    {"marker beyond the threshold", MarkerRejected(), {11, 1, 1, 11, 0, 0, 0, {{5, {11, 1}}}}},
    {"four failed frames lose the lock", LockLost(), {12, 0, 1, 8, 0, 4, 0, {{5, {8, 4}}}}},
};

TEST_F(ReceiverTest, EveryCounterOnStreamsWithKnownLosses) {
  for (const StatisticsCase& c : kCases) {
    for (const auto& blocks : {rx::kOddBlocks, std::vector<size_t>{65536}}) {
      SCOPED_TRACE(std::string(c.what) + ", blocks of " + std::to_string(blocks[0]));
      Start();
      Built b = Build(c.cadus);
      const auto input = rx::WithTail(b.stream);
      Feed(input, blocks);
      const Sarnavel::Statistics& s = proc->stats;
      const Expected& e = c.expected;
      EXPECT_EQ(s.bytesSearched, input.size());
      EXPECT_EQ(s.codeBlocks, e.codeBlocks);
      EXPECT_EQ(s.markerRejected, e.markerRejected);
      EXPECT_EQ(s.markerOverrides, 0u);
      EXPECT_EQ(s.syncLosses, e.syncLosses);
      EXPECT_EQ(s.framesGood, e.framesGood);
      EXPECT_EQ(s.framesFill, e.framesFill);
      EXPECT_EQ(s.framesDropped[int(Sarnavel::FrameDrop::ReedSolomon)], e.droppedRs);
      EXPECT_EQ(s.correctedSymbols, e.correctedSymbols);
      EXPECT_EQ(s.correctedBits, b.bitsDamaged);
      EXPECT_EQ(s.correctedBits, proc->viterbiErrs);
      for (int vc = 0; vc < Sarnavel::kVirtualChannelCount; ++vc) {
        auto it = e.channels.find(vc);
        auto [frames, missing] = it == e.channels.end() ? std::pair<uint64_t, uint64_t>{0, 0} : it->second;
        EXPECT_EQ(s.virtualChannels[vc].frames, frames) << "VC " << vc;
        EXPECT_EQ(s.virtualChannels[vc].framesMissing, missing) << "VC " << vc;
      }
      EXPECT_EQ(int64_t(s.codeBlocks), proc->totalVcduFrames);
      EXPECT_EQ(s.FilesNotWritten(), 0u);
    }
  }
}

TEST_F(ReceiverTest, PrintedMissedFramesStayAsTheyWere) {
  // The cross-channel estimate of the printed lines counts the interleaving
  // as losses; the channels' own counts do not.
  Start();
  FeedFrames(Build(Interleaved()).stream);
  EXPECT_GT(proc->missedVcduFrames, 0);
  EXPECT_EQ(proc->stats.FramesMissing(), 0u);
}

TEST_F(ReceiverTest, PublicStatisticsAreTheRecordsWithTheLockState) {
  TempFolder out;
  Sarnavel::Settings settings;
  CapturedConsole quiet;
  settings.console = quiet.stream();
  settings.logPath = out.str() + "link.log";
  Sarnavel::Sarnavel processor(false, false, 100, settings);
  EXPECT_EQ(processor.GetStatistics().lockState, -1);
  auto stream = rx::WithTail(Build(ChannelRun(5, 1, 8)).stream);
  processor.ProcessBuffer(stream.data(), int(stream.size()));
  Sarnavel::Statistics s = processor.GetStatistics();
  EXPECT_EQ(s.lockState, 3);
  EXPECT_EQ(s.framesGood, 8u);
  EXPECT_EQ(s.bytesSearched, stream.size());
  EXPECT_EQ(s.virtualChannels[5].frames, 8u);
}

TEST_F(ReceiverTest, LinkLogPlantedAsALinkIsNotFollowed) {
  Start(500);
  const std::string outside = folder.str() + "outside.txt";
  std::ofstream(outside) << "keep";
  std::filesystem::create_symlink(outside, logPath());
  FeedFrames(sim::BuildCaduStream(rx::Frames(1, 500)), {8192});
  EXPECT_EQ(count("Total VCDU Frames=500\n"), 1u);
  std::ifstream in(outside);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text, "keep");
  EXPECT_TRUE(std::filesystem::is_symlink(logPath()));
}

}  // namespace
