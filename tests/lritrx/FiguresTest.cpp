// The figures `receive` reports come from the processor's counters: exact
// at the end of a short recording, missing frames by each channel's own
// counter, the same in the summary, the JSON and the interval lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "RunProgram.h"
#include "TempFolder.h"
#include "simulator/Manifest.h"

namespace {

namespace fs = std::filesystem;

long JsonNumber(const std::string& json, const std::string& key) {
  size_t at = json.find("\"" + key + "\": ");
  if (at == std::string::npos) return -1;
  return std::stol(json.substr(at + key.size() + 4));
}

struct CaduPass {
  sim::Manifest manifest;
  std::string cadus;
};

CaduPass SmallCadus(const fs::path& dir) {
  EXPECT_EQ(RunLritrx({"simulate", "--out", "pass.cadu", "--content", "small", "--format", "cadu"},
                      dir).status, 0);
  auto manifest = sim::ParseManifest(ReadText(dir / "pass.cadu.json"));
  EXPECT_TRUE(manifest);
  return {manifest.value_or(sim::Manifest{}), ReadText(dir / "pass.cadu")};
}

// The virtual channel of the CADU at `index` (byte 1 of the frame, under
// the pseudo-noise byte 0x48).
int Vcid(const std::string& cadus, size_t index) {
  return ((uint8_t(cadus[index * 1024 + 5]) ^ 0x48) & 0x3F);
}

void Write(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

TEST(Figures, ExactForAShortCleanRecording) {
  TempFolder tmp;
  CaduPass pass = SmallCadus(tmp.path());
  ProgramRun r = RunLritrx({"receive", "pass.cadu", "-f", "cadu", "-o", "out", "-q", "--stats-json",
                            "stats.json"}, tmp.path());
  ASSERT_EQ(r.status, 0) << r.err;
  std::string json = ReadText(tmp.path() / "stats.json");
  EXPECT_EQ(JsonNumber(json, "schema_version"), 2);
  EXPECT_EQ(JsonNumber(json, "frames"), long(pass.manifest.frames)) << json;
  EXPECT_EQ(JsonNumber(json, "frames_good"), long(pass.manifest.frames));
  EXPECT_EQ(JsonNumber(json, "frames_fill"), long(pass.manifest.fillFrames));
  EXPECT_EQ(JsonNumber(json, "bad_frames"), 0);
  EXPECT_EQ(JsonNumber(json, "missed_frames"), 0);
  EXPECT_EQ(JsonNumber(json, "files_written"), long(pass.manifest.files.size()));
  EXPECT_EQ(JsonNumber(json, "files_not_written"), 0);
  char line[160];
  std::snprintf(line, sizeof line, "frames    %zu found: %zu good (%zu fill), 0 failed Reed-Solomon",
                pass.manifest.frames, pass.manifest.frames, pass.manifest.fillFrames);
  EXPECT_NE(r.err.find(line), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("0 missing\n"), std::string::npos) << r.err;
  // The link log holds lines only from frame 500 on: not there, not listed.
  EXPECT_FALSE(fs::exists(tmp.path() / "out/link.log"));
  // The product stage adds the disk's picture and the admin message.
  EXPECT_NE(r.err.find("  output    out: lrit/, emwin/, images/, admin/, console.log\n"),
            std::string::npos) << r.err;

  // JSON on standard output: nothing else there; the program's own lines
  // move to standard error.
  ProgramRun toStdout = RunLritrx({"receive", "pass.cadu", "-f", "cadu", "-o", "out2",
                                   "--stats-json", "-"}, tmp.path());
  ASSERT_EQ(toStdout.status, 0) << toStdout.err;
  EXPECT_EQ(toStdout.out.substr(0, 2), "{\n");
  EXPECT_EQ(toStdout.out.substr(toStdout.out.size() - 2), "}\n");
  EXPECT_EQ(JsonNumber(toStdout.out, "files_written"), long(pass.manifest.files.size()));
  EXPECT_NE(toStdout.err.find("written out2/lrit/sim_plain_image.lrit\n"), std::string::npos);
}

// Several channels interleaved are no loss; one frame cut out of a
// channel's run is one missing frame.
TEST(Figures, MissingFramesByEachChannelsCounter) {
  TempFolder tmp;
  CaduPass pass = SmallCadus(tmp.path());
  const size_t count = pass.cadus.size() / 1024;
  std::set<int> channels;
  for (size_t i = 0; i < count; ++i)
    if (Vcid(pass.cadus, i) != 63) channels.insert(Vcid(pass.cadus, i));
  ASSERT_GE(channels.size(), 2u);
  // A data frame with another of its channel later on.
  size_t cut = count;
  for (size_t i = count / 2; i < count && cut == count; ++i)
    for (size_t j = i + 1; j < count; ++j)
      if (Vcid(pass.cadus, i) != 63 && Vcid(pass.cadus, j) == Vcid(pass.cadus, i)) {
        cut = i;
        break;
      }
  ASSERT_LT(cut, count);
  Write(tmp.path() / "gap.cadu", pass.cadus.substr(0, cut * 1024) + pass.cadus.substr((cut + 1) * 1024));
  for (const auto& [input, missing] : {std::pair{"pass.cadu", 0L}, std::pair{"gap.cadu", 1L}}) {
    ProgramRun r = RunLritrx({"receive", input, "-f", "cadu", "-o", "out", "-q", "--stats-json", "-"},
                             tmp.path());
    EXPECT_EQ(JsonNumber(r.out, "missed_frames"), missing) << input << r.out;
    EXPECT_NE(r.err.find(std::to_string(missing) + " missing\n"), std::string::npos) << r.err;
  }
}

// Noise in the middle of a pass: the lock is lost in it and gained again
// after it, and the terminal says so in that order; the frames around the
// noise are no loss to their channels.
TEST(Figures, LockLostAndGained) {
  TempFolder tmp;
  CaduPass pass = SmallCadus(tmp.path());
  std::string noise(60000, '\0');
  uint32_t x = 12345;
  for (char& c : noise) {
    x = x * 1664525u + 1013904223u;
    c = char(x >> 24);
  }
  Write(tmp.path() / "noisy.cadu", pass.cadus.substr(0, 20 * 1024) + noise + pass.cadus.substr(20 * 1024));
  ProgramRun r = RunLritrx({"receive", "noisy.cadu", "-f", "cadu", "-o", "out", "--stats-json",
                            "stats.json"}, tmp.path());
  ASSERT_EQ(r.status, 0) << r.err;
  size_t gained = r.out.find("lock gained"), lost = r.out.find("lock lost"),
         again = r.out.find("lock gained", gained + 1);
  ASSERT_NE(gained, std::string::npos) << r.out;
  ASSERT_NE(lost, std::string::npos) << r.out;
  ASSERT_NE(again, std::string::npos) << r.out;
  EXPECT_LT(gained, lost);
  EXPECT_LT(lost, again);
  std::string json = ReadText(tmp.path() / "stats.json");
  EXPECT_EQ(JsonNumber(json, "sync_losses"), 1);
  EXPECT_EQ(JsonNumber(json, "missed_frames"), 0);
  EXPECT_EQ(JsonNumber(json, "files_written"), long(pass.manifest.files.size()));
}

// One JSON line per interval, with UTC time stamps, while the input stalls
// too; and a last one at the end.
TEST(Figures, IntervalLines) {
  TempFolder tmp;
  CaduPass pass = SmallCadus(tmp.path());
  RunningProgram run({"receive", "-", "-f", "cadu", "-o", "out", "-q", "--stats-interval", "0.1",
                      "--stats-log", "-"}, tmp.path());
  ASSERT_TRUE(run.Write(pass.cadus));
  // Once every file is in, the input stalls for several intervals, however
  // slowly the program got there.
  auto allWritten = [&] {
    for (const auto& f : pass.manifest.files)
      if (!std::filesystem::exists(tmp.path() / "out" / f.folder / f.name)) return false;
    return true;
  };
  for (int i = 0; i < 1500 && !allWritten(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ProgramRun r = run.Wait();
  ASSERT_EQ(r.status, 0) << r.err;
  size_t lines = 0;
  std::string last;
  for (size_t at = 0, end; (end = r.out.find('\n', at)) != std::string::npos; at = end + 1) {
    last = r.out.substr(at, end - at);
    ++lines;
    EXPECT_EQ(last.front(), '{');
    EXPECT_EQ(last.back(), '}');
    EXPECT_EQ(JsonNumber(last, "schema_version"), 2);
    size_t t = last.find("\"time\": \"");
    ASSERT_NE(t, std::string::npos);
    std::string stamp = last.substr(t + 9, 24);
    EXPECT_EQ(stamp.size(), 24u);
    EXPECT_EQ(stamp[10], 'T');
    EXPECT_EQ(stamp.back(), 'Z') << stamp;
  }
  EXPECT_GE(lines, 3u) << r.out;
  EXPECT_EQ(JsonNumber(last, "files_written"), long(pass.manifest.files.size())) << last;
  EXPECT_EQ(last.find("\"files\":"), std::string::npos);

  // To a file by default, appended run after run.
  ProgramRun again = RunLritrx({"receive", "pass.cadu", "-f", "cadu", "-o", "out", "-q",
                                "--stats-interval", "60"}, tmp.path());
  ASSERT_EQ(again.status, 0) << again.err;
  RunLritrx({"receive", "pass.cadu", "-f", "cadu", "-o", "out", "-q", "--stats-interval", "60"},
            tmp.path());
  std::string log = ReadText(tmp.path() / "out/stats.jsonl");
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
}

// Input with no frame in it: said plainly, with what to check.
TEST(Figures, NoFrameFound) {
  TempFolder tmp;
  std::string noise(200000, '\0');
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = char((i * 2654435761u) >> 13);
  Write(tmp.path() / "noise.sym", noise);
  ProgramRun r = RunLritrx({"receive", "noise.sym", "-o", "out"}, tmp.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("lritrx receive: no frame found in noise.sym; check the input form "
                       "(--format: soft, soft-i8, soft-f32, bits, cadu, cadu-plain, vcdu) and whether the stream is NRZ-M "
                       "coded (--no-nrzm)"),
            std::string::npos) << r.err;
}

}  // namespace
