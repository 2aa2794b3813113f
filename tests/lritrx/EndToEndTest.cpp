// The whole chain through the real program: simulate a pass, receive it,
// and hold every written file against the manifest.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "ManifestCheck.h"
#include "RunProgram.h"
#include "TempFolder.h"
#include "simulator/Manifest.h"
#include "simulator/Sha256.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
  size_t expected = 0, exact = 0, missing = 0, wrong = 0;
};

Outcome Compare(const fs::path& manifestPath, const fs::path& outDir) {
  auto manifest = sim::ParseManifest(ReadText(manifestPath));
  EXPECT_TRUE(manifest.has_value());
  Outcome o;
  if (!manifest) return o;
  for (const auto& f : manifest->files) {
    ++o.expected;
    fs::path p = outDir / f.folder / f.name;
    if (!fs::exists(p)) {
      ++o.missing;
      continue;
    }
    std::string bytes = ReadText(p);
    bool same = bytes.size() == f.bytes &&
                sim::Sha256Hex(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) == f.sha256;
    ++(same ? o.exact : o.wrong);
    if (!same) ADD_FAILURE() << "wrong content: " << p;
  }
  return o;
}

long JsonNumber(const std::string& json, const std::string& key) {
  size_t at = json.find("\"" + key + "\": ");
  if (at == std::string::npos) return -1;
  return std::stol(json.substr(at + key.size() + 4));
}

struct Case {
  const char* name;
  std::vector<std::string> simulate, receive;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class CleanPass : public ::testing::TestWithParam<Case> {};

// At 6 dB every file of the pass comes through bit-exact, whatever the
// symbol form and carrier phase.
TEST_P(CleanPass, EveryManifestFileBitExact) {
  TempFolder tmp;
  std::vector<std::string> simulate = {"simulate", "--out", "pass.sym"};
  simulate.insert(simulate.end(), GetParam().simulate.begin(), GetParam().simulate.end());
  ProgramRun s = RunLritrx(simulate, tmp.path());
  ASSERT_EQ(s.status, 0) << s.err;

  std::vector<std::string> receive = {"receive", "pass.sym", "--out", "out", "--quiet"};
  receive.insert(receive.end(), GetParam().receive.begin(), GetParam().receive.end());
  ProgramRun r = RunLritrx(receive, tmp.path());
  ASSERT_EQ(r.status, 0) << r.err;

  Outcome o = Compare(tmp.path() / "pass.sym.json", tmp.path() / "out");
  EXPECT_GE(o.expected, 7u);  // images, text and EMWIN bulletins
  EXPECT_EQ(o.exact, o.expected) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Forms, CleanPass,
    ::testing::Values(
        Case{"full", {}, {}},
        Case{"inverted", {"--content", "small", "--invert", "--seed", "3"}, {}},
        Case{"signed", {"--content", "small", "--format", "soft-i8"}, {"--format", "soft-i8"}},
        Case{"cadu", {"--content", "small", "--format", "cadu"}, {"--format", "cadu"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A recording that stops right after the frame that completes its last
// file: that frame is still handled when the input ends.
TEST(Program, LastFrameOfTheInputIsHandled) {
  TempFolder tmp;
  ASSERT_EQ(RunLritrx({"simulate", "--out", "pass.cadu", "--content", "small", "--format", "cadu"},
                      tmp.path()).status, 0);
  // Cut the trailing fill frames (VCID 63; byte 1 of the frame is randomised
  // with 0x48) so that the input ends with a data frame.
  std::string cadus = ReadText(tmp.path() / "pass.cadu");
  ASSERT_EQ(cadus.size() % 1024, 0u);
  auto isFill = [&](size_t end) { return ((uint8_t(cadus[end - 1024 + 5]) ^ 0x48) & 0x3F) == 63; };
  size_t end = cadus.size();
  while (end >= 1024 && isFill(end)) end -= 1024;
  ASSERT_LT(end, cadus.size());
  std::ofstream(tmp.path() / "cut.cadu", std::ios::binary).write(cadus.data(), long(end));

  ProgramRun r = RunLritrx({"receive", "cut.cadu", "--format", "cadu", "--out", "out", "--quiet"},
                           tmp.path());
  ASSERT_EQ(r.status, 0) << r.err;
  Outcome o = Compare(tmp.path() / "pass.cadu.json", tmp.path() / "out");
  EXPECT_EQ(o.exact, o.expected);
}

// Standard input, the processor's own lines on standard output with
// --console, and the demo's report and pictures.
TEST(Program, StandardInputAndProcessorLines) {
  TempFolder tmp;
  ASSERT_EQ(RunLritrx({"simulate", "--out", "pass.sym", "--content", "small"}, tmp.path()).status, 0);
  ProgramRun r = RunLritrx({"receive", "-", "--out", "out", "--show-completed", "--show-incoming",
                            "--ber-rate", "10", "--console"}, tmp.path(), "pass.sym");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("INCOMING NEW LRIT FILE: sim_fd_disk.lrit"), std::string::npos);
  EXPECT_NE(r.out.find("LRIT FILE COMPLETED: sim_fd_disk.lrit"), std::string::npos);
  EXPECT_NE(r.out.find("EMWIN FILE COMPLETED: RADUS1SV.ZIS"), std::string::npos);
  EXPECT_NE(r.out.find("Total VCDU Frames=40"), std::string::npos);
  EXPECT_NE(r.err.find("files     7 written (4 LRIT, 3 EMWIN)"), std::string::npos) << r.err;
  Outcome o = Compare(tmp.path() / "pass.sym.json", tmp.path() / "out");
  EXPECT_EQ(o.exact, o.expected);
}

// By default the processor's lines go to the console log only, verbatim;
// the terminal shows the program's own lines. With --console, blank lines
// and the processor's start-up and shut-down lines stay in the log.
TEST(Program, ConsoleLogAndTerminalLines) {
  TempFolder tmp;
  ASSERT_EQ(RunLritrx({"simulate", "--out", "pass.sym", "--content", "small"}, tmp.path()).status, 0);
  ProgramRun r = RunLritrx({"receive", "pass.sym", "-o", "out", "--show-completed", "--ber-rate",
                            "10"}, tmp.path());
  ASSERT_EQ(r.status, 0) << r.err;
  std::string log = ReadText(tmp.path() / "out/console.log");
  EXPECT_NE(log.find("\nLRIT FILE COMPLETED: sim_fd_disk.lrit\n\n"), std::string::npos) << log;
  EXPECT_NE(log.find("GOES Processor Constructor Initialized"), std::string::npos);
  EXPECT_NE(log.find("GOES Processor Destructor"), std::string::npos);
  EXPECT_EQ(r.out.find("LRIT FILE COMPLETED"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Vit.BER"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("written out/lrit/sim_plain_image.lrit\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("written out/emwin/AFDBOXMA.TXT\n"), std::string::npos) << r.out;

  ProgramRun c = RunLritrx({"receive", "pass.sym", "-o", "out2", "--show-completed", "--console"},
                           tmp.path());
  ASSERT_EQ(c.status, 0) << c.err;
  EXPECT_NE(c.out.find("LRIT FILE COMPLETED: sim_fd_disk.lrit\n"), std::string::npos) << c.out;
  EXPECT_EQ(c.out.find("GOES Processor"), std::string::npos) << c.out;
  EXPECT_EQ(c.out.find("\n\n"), std::string::npos) << c.out;
  EXPECT_EQ(c.out.find("written out2/"), std::string::npos) << c.out;
  EXPECT_NE(ReadText(tmp.path() / "out2/console.log").find("GOES Processor Destructor"),
            std::string::npos);
}

TEST(Program, DemoReportsAndRenders) {
  TempFolder tmp;
  ProgramRun r = RunLritrx({"demo", "--content", "small", "--out", "demo"}, tmp.path());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("files expected   7: 7 bit-exact, 0 missing, 0 wrong"), std::string::npos)
      << r.out;
  EXPECT_EQ(PngSize(tmp.path() / "demo/png/sim_fd_disk.png"), std::make_pair(200, 200));
  EXPECT_EQ(PngSize(tmp.path() / "demo/png/sim_plain_image.png"), std::make_pair(64, 48));
}

// Passes through the real program, the default one as an operator's first
// run shows it: no product problem is printed, and lrit/ and emwin/ hold
// exactly the files of the pass and the bulletins unpacked from its ZIP
// archives, each whole.
TEST(Program, PassesShowNoProductProblem) {
  struct Run {
    const char* name;
    std::vector<std::vector<std::string>> commands;  // the last one's output is checked
    const char* manifest;
    const char* out;
    std::set<std::string> bulletins;  // unpacked from the archives
  };
  const std::vector<std::string> simulateAll = {"simulate", "--out", "pass.cadu", "--format", "cadu",
                                                "--content", "small,all"};
  const std::vector<Run> runs = {
      {"demo", {{"demo", "--out", "demo"}}, "demo/manifest.json", "demo", {"emwin/RADUS1SV.TXT"}},
      {"receive", {{"simulate", "--out", "pass.sym"}, {"receive", "pass.sym", "-o", "out"}},
       "pass.sym.json", "out", {"emwin/RADUS1SV.TXT"}},
      {"receive, every other form",
       {simulateAll, {"receive", "pass.cadu", "--format", "cadu", "-o", "out"}}, "pass.cadu.json",
       "out", {"emwin/RADUS1SV.TXT", "emwin/ZFPOKXNY.TXT", "emwin/AFDOKXNY.TXT"}},
  };
  for (const Run& run : runs) {
    SCOPED_TRACE(run.name);
    TempFolder tmp;
    ProgramRun r;
    for (const auto& command : run.commands) {
      r = RunLritrx(command, tmp.path());
      ASSERT_EQ(r.status, 0) << r.out << r.err;
    }
    EXPECT_EQ(r.out.find("PRODUCT PROBLEM"), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find("PRODUCT PROBLEM"), std::string::npos) << r.err;
    auto manifest = sim::ParseManifest(ReadText(tmp.path() / run.manifest));
    ASSERT_TRUE(manifest);
    const fs::path out = tmp.path() / run.out;
    std::set<std::string> expected, bulletins, names;
    for (const sim::ManifestFile& f : ExpectedOutput(*manifest, out)) {
      expected.insert(f.folder + "/" + f.name);
      EXPECT_TRUE(SameAsManifest(out / f.folder / f.name, f)) << f.folder << "/" << f.name;
    }
    for (const sim::ManifestFile& f : ExtractedBulletins(*manifest, out))
      bulletins.insert(f.folder + "/" + f.name);
    EXPECT_EQ(bulletins, run.bulletins);
    for (const char* folder : {"lrit", "emwin"})
      for (const auto& e : fs::directory_iterator(out / folder))
        names.insert(std::string(folder) + "/" + e.path().filename().string());
    EXPECT_EQ(names, expected);
  }
}

// A symbol lost upstream shifts the pairing; the receiver regains it and
// loses only the frames around each slip.
TEST(Slips, PairingRegainedAtEachSlip) {
  // At 2 dB the shifted pairing reads only a little worse than the right
  // one; the check must still see every slip.
  for (const char* ebn0 : {"6", "2"}) {
    TempFolder tmp;
    // About 800,000 symbols: slips after 250,000, 500,000 and 750,000.
    ASSERT_EQ(RunLritrx({"simulate", "--out", "pass.sym", "--content", "small", "--slip", "250000",
                         "--ebn0", ebn0}, tmp.path()).status, 0);
    ProgramRun r = RunLritrx({"receive", "pass.sym", "--out", "out", "--quiet", "--ber-rate", "1",
                              "--stats-json", "stats.json"}, tmp.path());
    ASSERT_EQ(r.status, 0) << r.err;
    std::string stats = ReadText(tmp.path() / "stats.json");
    EXPECT_EQ(JsonNumber(stats, "pairing_resyncs"), 3) << ebn0;
    // Each slip costs a frame or two, not the rest of the pass.
    EXPECT_LE(JsonNumber(stats, "bad_frames"), 6) << ebn0;
    auto manifest = sim::ParseManifest(ReadText(tmp.path() / "pass.sym.json"));
    ASSERT_TRUE(manifest);
    EXPECT_GE(JsonNumber(stats, "frames"), long(manifest->frames) - 8) << ebn0;
    Outcome o = Compare(tmp.path() / "pass.sym.json", tmp.path() / "out");
    EXPECT_EQ(o.wrong, 0u) << ebn0;
    EXPECT_GT(o.exact, 0u) << ebn0;
  }
}

// A stream that starts between the two symbols of a pair: the pairing is
// regained within the lead-in, and nothing of the pass is lost.
TEST(Slips, StreamStartingMidPair) {
  TempFolder tmp;
  ASSERT_EQ(RunLritrx({"simulate", "--out", "pass.sym", "--content", "small"}, tmp.path()).status, 0);
  std::string symbols = ReadText(tmp.path() / "pass.sym");
  std::ofstream(tmp.path() / "odd.sym", std::ios::binary) << symbols.substr(1);
  ProgramRun r = RunLritrx({"receive", "odd.sym", "--out", "out", "--quiet", "--stats-json",
                            "stats.json"}, tmp.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(JsonNumber(ReadText(tmp.path() / "stats.json"), "pairing_resyncs"), 1);
  Outcome o = Compare(tmp.path() / "pass.sym.json", tmp.path() / "out");
  EXPECT_EQ(o.exact, o.expected);
}

// Where the channel loses frames, files go missing but none is written
// with wrong content. The two channels lose some files and keep others.
TEST(LowEbN0, WrittenFilesMatchOrAreAbsent) {
  TempFolder tmp;
  for (const auto& [ebn0, seed] : {std::pair{"1.5", "3"}, std::pair{"1.6", "5"}}) {
    ASSERT_EQ(RunLritrx({"simulate", "--out", "pass.sym", "--content", "small", "--ebn0", ebn0,
                         "--seed", seed}, tmp.path()).status, 0);
    fs::remove_all(tmp.path() / "out");
    ProgramRun r = RunLritrx({"receive", "pass.sym", "--out", "out", "--quiet", "--ber-rate", "1",
                              "--stats-json", "stats.json"}, tmp.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_GT(JsonNumber(ReadText(tmp.path() / "stats.json"), "bad_frames"), 0) << ebn0;
    Outcome o = Compare(tmp.path() / "pass.sym.json", tmp.path() / "out");
    EXPECT_EQ(o.wrong, 0u) << ebn0;
    EXPECT_GT(o.missing, 0u) << ebn0;
    EXPECT_GT(o.exact, 0u) << ebn0;
  }
}

}  // namespace
