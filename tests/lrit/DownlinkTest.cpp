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
  enum Fate { Sent, Lost, Repairable, Beyond };
  std::vector<Fate> fate(s.frames.size(), Sent);
  std::vector<bool> received(s.frames.size(), true);
  std::vector<sim::TransferFrame> kept;
  for (size_t i = 0; i < s.frames.size(); ++i) {
    int r = int(rng() % 40);
    fate[i] = r == 0 ? Lost : r == 1 ? Repairable : r == 2 ? Beyond : Sent;
    received[i] = fate[i] == Sent || fate[i] == Repairable;
    if (fate[i] != Lost) kept.push_back(s.frames[i]);
  }
  std::vector<uint8_t> stream = sim::BuildCaduStream(kept);
  size_t beyond = 0, cadu = 0;
  for (size_t i = 0; i < s.frames.size(); ++i) {
    if (fate[i] == Lost) continue;
    if (fate[i] != Sent) {
      beyond += fate[i] == Beyond;
      sim::CorruptCodeword(stream, cadu * sim::kCaduBytes, int(rng() % 4), fate[i] == Beyond ? 40 : 16, rng);
    }
    ++cadu;
  }
  ASSERT_GT(beyond, 0u);
  FileMap w = Receive(stream);
  EXPECT_GT(w.size(), 0u);
  EXPECT_LT(w.size(), s.files.size());
  ExpectOnlySentFilesAndEveryWholeOne(s, w, received);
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

// A sequence flag turned to "last" inside a transfer frame, after the
// packets were made and before the frame was encoded: Reed-Solomon passes,
// every packet passes its CRC, and the file closes early. It is reported,
// not written; the file after it is whole.
TEST_F(Downlink, SequenceFlagChangedInTheStreamDropsTheFile) {
  std::vector<uint8_t> data(6000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 11 + 3);
  std::vector<uint8_t> cut = sim::LritFileBuilder().Primary(2).Annotation("CUT.lrit").Data(data).Build();
  std::vector<uint8_t> next = sim::LritFileBuilder().Primary(2).Annotation("NEXT.lrit").Data(data).Build();
  sim::Multiplexer mux;
  mux.SetCounter(3, 1);
  sim::Packetiser pk(123);
  mux.Queue(3, pk.File(cut, 1500, 200));
  mux.Queue(3, pk.File(next, 1500, 200));
  std::vector<sim::TransferFrame> frames = {mux.FillFrame()};
  for (const auto& f : mux.Flush(3)) frames.push_back(f);
  // The third packet start of the stream: a continuation of CUT.lrit.
  int starts = 0;
  for (auto& f : frames) {
    int fhp = ((f[6] & 7) << 8) | f[7];
    if ((f[1] & 0x3F) != 3 || fhp >= int(sim::kZoneBytes) - 2) continue;
    if (++starts == 3) {
      uint8_t& flags = f[sim::kZoneOffset + size_t(fhp) + 2];
      ASSERT_EQ(flags >> 6, sim::kContinuationSegment);
      flags = uint8_t(flags | 0x80);
      break;
    }
  }
  ASSERT_EQ(starts, 3);
  for (int i = 0; i < 3; ++i) frames.push_back(mux.FillFrame());
  FileMap w = Receive(sim::BuildCaduStream(frames));
  EXPECT_EQ(w.count("CUT.lrit"), 0u);
  EXPECT_TRUE(w["NEXT.lrit"] == next);
  EXPECT_EQ(console.count("\nFILE NOT WRITTEN: CUT.lrit (length_mismatch: "), 1u) << console.text();
}
