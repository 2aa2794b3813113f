// Under noise the receiver loses files, and says so, but never writes one
// that differs from what was sent. Also the spacecraft filter and the disk
// of other products through the real program.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "CapturedConsole.h"
#include "ManifestCheck.h"
#include "RunProgram.h"
#include "TempFolder.h"
#include "lritrx/ChainReceiver.h"
#include "lritrx/FileBytes.h"
#include "lritrx/OutputFolders.h"
#include "lritrx/SimulatedPass.h"
#include "simulator/Manifest.h"
#include "simulator/Sha256.h"

namespace {

namespace fs = std::filesystem;

struct Reception {
  size_t expected = 0, exact = 0, missing = 0, wrong = 0, unexpected = 0;
  uint64_t reportedLost = 0;
};

// One simulated pass through the in-process chain.
Reception Receive(const lritrx::SimulationOptions& options) {
  lritrx::SimulatedPass pass = lritrx::Simulate(options);
  TempFolder tmp;
  Sarnavel::Settings settings;
  std::string error;
  EXPECT_TRUE(lritrx::PrepareOutput(tmp.str() + "out", settings, error)) << error;
  CapturedConsole console;
  settings.console = console.stream();
  std::set<std::string> written;
  settings.fileWritten = [&](const std::string& path) {
    written.insert(fs::path(path).lexically_normal().string());
  };
  Reception r;
  settings.fileNotWritten = [&](const Sarnavel::FileLoss&) { ++r.reportedLost; };
  {
    lritrx::ChainReceiver chain(lritrx::ChainOptions{}, settings);
    chain.Feed(pass.stream.data(), pass.stream.size());
    chain.Finish();
  }
  std::set<std::string> known;
  for (const sim::ExpectedFile& f : pass.pass.files) {
    ++r.expected;
    fs::path path = (tmp.path() / "out" / f.folder / f.name).lexically_normal();
    known.insert(path.string());
    if (!written.count(path.string())) {
      ++r.missing;
      continue;
    }
    auto bytes = lritrx::ReadFileBytes(path.string());
    bool same = bytes && *bytes == f.bytes;
    ++(same ? r.exact : r.wrong);
    EXPECT_TRUE(same) << f.folder << "/" << f.name << " differs";
  }
  for (const std::string& path : written)
    if (!known.count(path)) {
      ++r.unexpected;
      ADD_FAILURE() << "written but not sent: " << path;
    }
  return r;
}

// Seeds and levels at which frames are lost and with them packets, files
// and pieces of the EMWIN stream; among them the cases that wrote a file
// with a hole (a packet lost between two that pass their CRC) or a bulletin
// joined across a lost piece.
TEST(LossyReception, NoSeedOrLevelWritesAWrongFile) {
  Reception total;
  for (double ebn0 : {2.0, 2.5, 3.0})
    for (uint64_t seed : {3u, 8u, 13u, 15u}) {
      SCOPED_TRACE(testing::Message() << ebn0 << " dB, seed " << seed);
      lritrx::SimulationOptions options;
      options.content = sim::PassContent::Small;
      options.extras.jpegImage = options.extras.gifImage = options.extras.emwinZip = true;
      options.channel.ebN0dB = ebn0;
      options.channel.seed = seed;
      Reception r = Receive(options);
      EXPECT_EQ(r.wrong, 0u);
      EXPECT_EQ(r.unexpected, 0u);
      total.expected += r.expected;
      total.missing += r.missing;
      total.reportedLost += r.reportedLost;
    }
  // The table reaches losses, but not so many that nothing is left to check.
  EXPECT_GT(total.missing, 0u);
  EXPECT_LT(total.missing, total.expected / 2);
}

// The pass that once wrote 134 of the 234 bytes of its text file (a middle
// packet lost with its frame, the packets on either side passing their
// CRCs): with the marker-error setting (the demo's) and without it, every
// file written is the one sent.
TEST(LossyReception, DemoNoLongerWritesTheFileWithAHole) {
  TempFolder tmp;
  ProgramRun demo = RunLritrx({"demo", "--ebn0", "2.5", "--seed", "8", "--out", "demo"}, tmp.path());
  EXPECT_NE(demo.out.find(" 0 wrong"), std::string::npos) << demo.out;
  ASSERT_EQ(RunLritrx({"simulate", "--out", "pass.sym", "--ebn0", "2.5", "--seed", "8"}, tmp.path()).status, 0);
  ProgramRun strict = RunLritrx({"receive", "pass.sym", "--out", "out", "--quiet", "--strict-sync"}, tmp.path());
  ASSERT_EQ(strict.status, 0) << strict.err;
  auto manifest = sim::ParseManifest(ReadText(tmp.path() / "pass.sym.json"));
  ASSERT_TRUE(manifest);
  for (const char* root : {"demo", "out"})
    for (const auto& f : manifest->files) {
      fs::path path = tmp.path() / root / f.folder / f.name;
      if (!fs::exists(path)) continue;
      std::string bytes = ReadText(path);
      EXPECT_EQ(bytes.size(), f.bytes) << path;
      EXPECT_EQ(sim::Sha256Hex(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), f.sha256) << path;
    }
}

TEST(Program, SpacecraftFilter) {
  TempFolder tmp;
  ASSERT_EQ(RunLritrx({"simulate", "--out", "pass.cadu", "--content", "small", "--format", "cadu"},
                      tmp.path()).status, 0);
  auto manifest = sim::ParseManifest(ReadText(tmp.path() / "pass.cadu.json"));
  ASSERT_TRUE(manifest);
  // The simulator's frames come from spacecraft 42: all of the pass (and
  // the bulletin unpacked from its archive) or nothing.
  for (const auto& [scid, all] : {std::pair{"42", true}, std::pair{"7", false}}) {
    fs::remove_all(tmp.path() / "out");
    ProgramRun r = RunLritrx({"receive", "pass.cadu", "--format", "cadu", "--out", "out", "--quiet",
                              "--scid", scid}, tmp.path());
    ASSERT_EQ(r.status, 0) << r.err;
    std::set<std::string> names;
    for (const char* folder : {"lrit", "emwin"})
      for (const auto& e : fs::directory_iterator(tmp.path() / "out" / folder))
        if (e.is_regular_file()) names.insert(std::string(folder) + "/" + e.path().filename().string());
    std::set<std::string> expected;
    if (all)
      for (const sim::ManifestFile& f : ExpectedOutput(*manifest, tmp.path() / "out")) {
        expected.insert(f.folder + "/" + f.name);
        EXPECT_TRUE(SameAsManifest(tmp.path() / "out" / f.folder / f.name, f)) << f.name;
      }
    EXPECT_EQ(names, expected) << scid;
    if (all) {
      EXPECT_GT(expected.size(), manifest->files.size());
    }
  }
  EXPECT_EQ(RunLritrx({"receive", "pass.cadu", "--scid", "256"}, tmp.path()).status, 2);
}

// The disk of GOES-18 imagery: its segments are named apart like those of
// product 16.
TEST(Program, DiskOfAnotherProductLandsInSegments) {
  TempFolder tmp;
  ASSERT_EQ(RunLritrx({"simulate", "--out", "pass.cadu", "--content", "small", "--format", "cadu",
                       "--product", "18"}, tmp.path()).status, 0);
  ProgramRun r = RunLritrx({"receive", "pass.cadu", "--format", "cadu", "--out", "out", "--quiet"},
                           tmp.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(tmp.path() / "out/lrit/sim_fd_disk_01.lrit"));
  EXPECT_TRUE(fs::exists(tmp.path() / "out/lrit/sim_fd_disk_02.lrit"));
  auto manifest = sim::ParseManifest(ReadText(tmp.path() / "pass.cadu.json"));
  ASSERT_TRUE(manifest);
  for (const auto& f : manifest->files) {
    auto bytes = lritrx::ReadFileBytes((tmp.path() / "out" / f.folder / f.name).string());
    ASSERT_TRUE(bytes) << f.name;
    EXPECT_EQ(bytes->size(), f.bytes) << f.name;
  }
}

}  // namespace
