// Code blocks that pass Reed-Solomon but are no version-1 transfer frame
// (or, with a spacecraft chosen, come from another) are dropped before the
// counters and the packet layer, and counted.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "ReceiverFixture.h"
#include "simulator/LritFileBuilder.h"
#include "simulator/Multiplexer.h"

namespace {

using rx::ReceiverTest;

constexpr int kNotVersion1 = int(Sarnavel::FrameDrop::NotVersion1);
constexpr int kOtherSpacecraft = int(Sarnavel::FrameDrop::OtherSpacecraft);

sim::TransferFrame Foreign(int version, int spacecraft, int vcid, uint32_t counter) {
  return sim::MakeTransferFrame(sim::VcduHeader{version, spacecraft, vcid, counter},
                                sim::kNoPacketStarts, 0x5A);
}

// The frames of one file on channel 2, from spacecraft `spacecraft`.
std::vector<sim::TransferFrame> FileFrames(const std::vector<uint8_t>& file, int spacecraft) {
  sim::Multiplexer mux(spacecraft);
  mux.SetCounter(2, 10);
  sim::Packetiser pk(77);
  mux.Queue(2, pk.File(file, 1000, 200));
  return mux.Flush(2);
}

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<uint8_t> SmallFile() {
  std::vector<uint8_t> data(3000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7);
  return sim::LritFileBuilder().Primary(2).Annotation("KEPT.lrit").Data(data).Build();
}

TEST_F(ReceiverTest, FramesOfOtherVersionsAreDroppedAndCounted) {
  Start(1);
  std::vector<sim::TransferFrame> frames = rx::Frames(1, 3);
  frames.push_back(Foreign(0, 0, 5, 900));
  frames.push_back(Foreign(2, 0, 5, 901));
  frames.push_back(Foreign(3, 0, 63, 902));
  for (const auto& f : rx::Frames(4, 2)) frames.push_back(f);
  FeedFrames(sim::BuildCaduStream(frames));
  EXPECT_EQ(proc->stats.framesDropped[kNotVersion1], 3u);
  EXPECT_EQ(proc->totalVcduFrames, 8);
  // Their counters neither look like a gap nor reach the channel.
  EXPECT_EQ(proc->lastFrameCounter, 5);
  EXPECT_EQ(proc->missedVcduFrames, 0);
  EXPECT_EQ(proc->vcState[5].channelCounter, 5);
  EXPECT_EQ(proc->rsFrameErrors, 0);
}

// A foreign frame inside a file's frames would break the channel's
// continuity and lose the file; dropped, it changes nothing.
TEST_F(ReceiverTest, FileAcrossForeignFramesIsWhole) {
  Start(100);
  TempFolder out;
  proc->settings.lritFolder = out.str();
  std::vector<uint8_t> file = SmallFile();
  std::vector<sim::TransferFrame> frames = FileFrames(file, 0);
  ASSERT_GE(frames.size(), 3u);
  frames.insert(frames.begin() + 2, Foreign(0, 0, 2, 500));
  FeedFrames(sim::BuildCaduStream(frames));
  EXPECT_EQ(proc->stats.framesDropped[kNotVersion1], 1u);
  EXPECT_EQ(ReadBytes(out.path() / "KEPT.lrit"), file);
}

TEST_F(ReceiverTest, SpacecraftFilter) {
  std::vector<uint8_t> file = SmallFile();
  for (int chosen : {-1, 42, 7}) {
    SCOPED_TRACE(chosen);
    Start(100);
    TempFolder out;
    proc->settings.lritFolder = out.str();
    proc->settings.spacecraftId = chosen;
    std::vector<sim::TransferFrame> frames = FileFrames(file, 42);
    // Another spacecraft's frames on the same channel, between them.
    frames.insert(frames.begin() + 1, Foreign(1, 7, 2, 300));
    frames.insert(frames.begin() + 3, Foreign(1, 7, 2, 301));
    FeedFrames(sim::BuildCaduStream(frames));
    const bool kept = chosen == 42;
    EXPECT_EQ(proc->stats.framesDropped[kOtherSpacecraft], chosen == -1 ? 0u : chosen == 42 ? 2u : frames.size() - 2);
    EXPECT_EQ(std::filesystem::exists(out.path() / "KEPT.lrit"), kept);
  }
}

}  // namespace
