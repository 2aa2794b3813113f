// The whole receiver from CADUs to files: streams built with the project's
// own encoders, fed through the public ProcessBuffer in odd-sized blocks.
#include <random>

#include "ModelStream.h"
#include "PacketLayerHarness.h"
#include "RecordedPackets.h"
#include "Sarnavel/Sarnavel.h"
#include "TestData.h"
#include "simulator/CaduBuilder.h"

namespace {

// Bytes after the last CADU so that it is processed too.
constexpr size_t kTailBytes = 1024;
const std::vector<size_t> kOddBlocks = {1, 700, 4096, 3, 1500, 8192, 17, 1021, 65537};

class Downlink : public ::testing::Test {
 protected:
  // Runs `stream` through a fresh public receiver; returns what it wrote.
  FileMap Receive(std::vector<uint8_t> stream) {
    stream.resize(stream.size() + kTailBytes, 0);
    Sarnavel::Settings settings;
    settings.console = console.stream();
    settings.lritFolder = lrit.str();
    settings.emwinFolder = emwin.str();
    settings.logPath = log.str() + "ber.log";
    {
      Sarnavel::Sarnavel rx(false, true, 1000, settings);
      for (auto& block : sim::CutBlocks(stream, kOddBlocks)) rx.ProcessBuffer(block.data(), int(block.size()));
    }
    return FilesIn(lrit.path());
  }

  CapturedConsole console;
  TempFolder lrit, emwin, log;
};

}  // namespace

TEST_F(Downlink, ModelStreamGivesExactlyTheFilesSent) {
  ModelStream s = BuildModelStream(21, 6, 200000);
  FileMap w = Receive(sim::BuildCaduStream(s.frames));
  EXPECT_EQ(w.size(), s.files.size());
  for (const auto& [name, bytes] : s.files) EXPECT_TRUE(w[name] == bytes) << name;
}

TEST_F(Downlink, WithCadusLostOrDamagedWritesOnlyFilesSent) {
  ModelStream s = BuildModelStream(22, 6, 200000);
  std::mt19937 rng(22);
  std::vector<sim::TransferFrame> kept;
  std::vector<bool> damaged;
  for (const auto& f : s.frames) {
    switch (rng() % 40) {
      case 0:  // lost
        break;
      case 1:
      case 2:  // damaged beyond repair, or (case 2) within what RS corrects
        kept.push_back(f);
        damaged.push_back(true);
        break;
      default:
        kept.push_back(f);
        damaged.push_back(false);
    }
  }
  std::vector<uint8_t> stream = sim::BuildCaduStream(kept);
  size_t beyond = 0;
  for (size_t i = 0; i < kept.size(); ++i) {
    if (!damaged[i]) continue;
    bool repairable = rng() % 2;
    beyond += !repairable;
    sim::CorruptCodeword(stream, i * sim::kCaduBytes, int(rng() % 4), repairable ? 16 : 40, rng);
  }
  ASSERT_GT(beyond, 0u);
  FileMap w = Receive(stream);
  EXPECT_GT(w.size(), 0u);
  EXPECT_LT(w.size(), s.files.size());
  for (const auto& [name, bytes] : w) {
    auto it = s.files.find(name);
    ASSERT_NE(it, s.files.end()) << name;
    EXPECT_TRUE(it->second == bytes) << name;
  }
  EXPECT_GE(console.count("Reed Solomon Error"), beyond);
}

TEST_F(Downlink, RecordedFramesEncodedAgainGiveTheirTenFiles) {
  REQUIRE_TEST_DATA(path, kRecordedFrames);
  std::vector<sim::TransferFrame> frames = ReadFrames(ReadFile(path));
  auto carried = CarriedFiles(frames);
  ASSERT_EQ(carried.size(), 10u);
  FileMap w = Receive(sim::BuildCaduStream(frames));
  EXPECT_EQ(w.size(), 10u);
  for (const auto& [name, bytes] : carried) EXPECT_TRUE(w[name] == bytes) << name;
  EXPECT_EQ(console.count("Reed Solomon Error"), 0u);
}
