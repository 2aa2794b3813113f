// Bulletins carried through the whole receive chain: CADUs into the public
// object, EMWIN files out of its EMWIN folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "CapturedConsole.h"
#include "Sarnavel/Sarnavel.h"
#include "TempFolder.h"
#include "simulator/CaduBuilder.h"
#include "simulator/EmwinCarrier.h"

namespace {

using sim::Bytes;

std::map<std::string, Bytes> FilesIn(const std::filesystem::path& folder) {
  std::map<std::string, Bytes> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().filename().string()] = Bytes(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

// Three bulletins in downlink order (2, 5 and 1 parts), with the zeros that
// let the last header be handled.
const std::vector<std::pair<std::string, Bytes>> kBulletins = {
    {"FORECAST.ZIS", sim::EmwinText(2048, 3)},
    {"RADUSAGE.GIF", sim::EmwinText(5000, 2)},
    {"ZFPOKCSA.TXT", sim::EmwinText(700, 1)},
};

std::vector<sim::TransferFrame> BulletinFrames() {
  Bytes stream;
  for (const auto& [name, content] : kBulletins) {
    Bytes b = sim::EmwinBulletin(name, content);
    stream.insert(stream.end(), b.begin(), b.end());
  }
  stream.resize(stream.size() + sim::kEmwinPieceBytes, 0);
  sim::Multiplexer mux;
  std::vector<sim::TransferFrame> frames = sim::EmwinCarrierFrames(stream, mux);
  for (int i = 0; i < 3; ++i) frames.push_back(mux.FillFrame());
  return frames;
}

struct Station {
  TempFolder lrit, emwin;
  CapturedConsole console;

  // Runs the CADUs through a receiver in blocks of a few kB.
  void Receive(Bytes cadus) {
    Sarnavel::Settings settings;
    settings.lritFolder = lrit.str();
    settings.emwinFolder = emwin.str();
    settings.console = console.stream();
    Sarnavel::Sarnavel receiver(false, false, 1000, settings);
    for (size_t at = 0; at < cadus.size(); at += 3000) {
      size_t n = std::min<size_t>(3000, cadus.size() - at);
      receiver.ProcessBuffer(cadus.data() + at, static_cast<int>(n));
    }
  }
};

TEST(EmwinDownlink, BulletinsArriveAsFilesInTheEmwinFolderOnly) {
  Station station;
  station.Receive(sim::BuildCaduStream(BulletinFrames()));
  auto written = FilesIn(station.emwin.path());
  EXPECT_EQ(written.size(), 3u);
  EXPECT_EQ(written["FORECAST.ZIP"], sim::EmwinBulletinFile(kBulletins[0].second));
  EXPECT_EQ(written["RADUSAGE.GIF"], sim::EmwinBulletinFile(kBulletins[1].second));
  EXPECT_EQ(written["ZFPOKCSA.TXT"], sim::EmwinBulletinFile(kBulletins[2].second));
  EXPECT_EQ(station.console.count("\nEMWIN FILE COMPLETED: FORECAST.ZIS\n\n"), 1u);
  EXPECT_TRUE(FilesIn(station.lrit.path()).empty());
}

// A frame lost in the middle of the five-part bulletin takes part of the
// stream with it: that bulletin is not written, the search finds the next
// packet, and the bulletins around it come out whole.
TEST(EmwinDownlink, LostFrameCostsOnlyTheBulletinItCarried) {
  std::vector<sim::TransferFrame> frames = BulletinFrames();
  frames.erase(frames.begin() + static_cast<std::ptrdiff_t>(frames.size() / 2));
  Station station;
  station.Receive(sim::BuildCaduStream(frames));
  auto written = FilesIn(station.emwin.path());
  EXPECT_EQ(written.size(), 2u);
  EXPECT_EQ(written["FORECAST.ZIP"], sim::EmwinBulletinFile(kBulletins[0].second));
  EXPECT_EQ(written["ZFPOKCSA.TXT"], sim::EmwinBulletinFile(kBulletins[2].second));
}

// Whichever frame is lost, the stream pieces on either side of it are never
// joined into one packet: every bulletin written is whole.
TEST(EmwinDownlink, NoLostFrameMakesAWrongBulletin) {
  const std::vector<sim::TransferFrame> all = BulletinFrames();
  const std::map<std::string, Bytes> expected = {
      {"FORECAST.ZIP", sim::EmwinBulletinFile(kBulletins[0].second)},
      {"RADUSAGE.GIF", sim::EmwinBulletinFile(kBulletins[1].second)},
      {"ZFPOKCSA.TXT", sim::EmwinBulletinFile(kBulletins[2].second)}};
  for (size_t lost = 0; lost + 3 < all.size(); ++lost) {
    SCOPED_TRACE(lost);
    std::vector<sim::TransferFrame> frames = all;
    frames.erase(frames.begin() + static_cast<std::ptrdiff_t>(lost));
    Station station;
    station.Receive(sim::BuildCaduStream(frames));
    for (const auto& [name, bytes] : FilesIn(station.emwin.path())) {
      ASSERT_EQ(expected.count(name), 1u) << name;
      EXPECT_TRUE(bytes == expected.at(name)) << name;
    }
  }
}

}  // namespace
