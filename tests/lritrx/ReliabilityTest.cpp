// What a station relies on, through the real program: files whole or not at
// all whatever moment it is killed, every file that could not be written
// named and the run failed, a clean stop on SIGINT and SIGTERM, links
// planted in the output folder not followed, and a closed console pipe that
// does not end reception.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "ManifestCheck.h"
#include "RunProgram.h"
#include "TempFolder.h"
#include "lritrx/monitor/TemporaryNames.h"
#include "simulator/Manifest.h"
#include "simulator/Sha256.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

sim::Manifest LoadManifest(const fs::path& path) {
  auto manifest = sim::ParseManifest(ReadText(path));
  EXPECT_TRUE(manifest.has_value()) << path;
  return manifest.value_or(sim::Manifest{});
}

struct FolderState {
  size_t exact = 0;
  std::vector<std::string> wrong;       // final names whose content is not the manifest's
  std::vector<std::string> unexpected;  // final names not expected there
  size_t temporaries = 0;
};

// Every final name under the output folders, held against what the run
// must leave there (the manifest's files and the bulletins unpacked from
// its archives).
FolderState Inspect(const std::vector<sim::ManifestFile>& expectedFiles, const fs::path& out) {
  FolderState state;
  for (const char* folder : {"lrit", "emwin"}) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(out / folder, ec)) {
      std::string name = entry.path().filename().string();
      if (lritrx::IsTemporaryName(name)) {
        ++state.temporaries;
        continue;
      }
      const sim::ManifestFile* expected = nullptr;
      for (const auto& f : expectedFiles)
        if (f.folder == folder && f.name == name) expected = &f;
      if (!expected) state.unexpected.push_back(std::string(folder) + "/" + name);
      else if (SameAsManifest(entry.path(), *expected)) ++state.exact;
      else state.wrong.push_back(std::string(folder) + "/" + name);
    }
  }
  return state;
}

// The product stage's files (pictures, text) by path below `out`, and the
// temporaries among them.
struct Products {
  std::map<std::string, std::string> files;
  size_t temporaries = 0;
};

Products ReadProducts(const fs::path& out) {
  Products p;
  for (const char* tree : {"images", "text", "admin", "dcs"}) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(out / tree, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
      if (!it->is_regular_file()) continue;
      if (lritrx::IsTemporaryName(it->path().filename().string())) ++p.temporaries;
      else p.files[fs::relative(it->path(), out).string()] = ReadText(it->path());
    }
  }
  return p;
}

std::string Repeat(const std::string& s, int times) {
  std::string out;
  out.reserve(s.size() * size_t(times));
  for (int i = 0; i < times; ++i) out += s;
  return out;
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
  return n;
}

// A small file system of its own where the test may mount one (as root);
// unmounted at the end.
class SmallMount {
 public:
  SmallMount(const fs::path& at, const std::string& options, unsigned long flags) : at_(at) {
    fs::create_directories(at);
    mounted_ = geteuid() == 0 && mount("tmpfs", at.c_str(), "tmpfs", flags, options.c_str()) == 0;
  }
  ~SmallMount() {
    if (mounted_) umount2(at_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

 private:
  fs::path at_;
  bool mounted_ = false;
};

// The small pass as CADUs (fast to receive) and its manifest.
struct Pass {
  sim::Manifest manifest;
  std::string cadus;
};

Pass SmallPass(const fs::path& dir) {
  ProgramRun s = RunLritrx({"simulate", "--out", "pass.cadu", "--content", "small", "--format",
                            "cadu"}, dir);
  EXPECT_EQ(s.status, 0) << s.err;
  return {LoadManifest(dir / "pass.cadu.json"), ReadText(dir / "pass.cadu")};
}

size_t LritFiles(const sim::Manifest& m) {
  size_t n = 0;
  for (const auto& f : m.files) n += f.folder == "lrit";
  return n;
}

// SIGKILL at random moments of a long reception that writes the same names
// again and again: whatever stands under a final name is a whole file of the
// pass, never an emptied or cut one, and the next start clears what the
// killed runs left half-written.
TEST(Kill, FilesWholeAtAnyMoment) {
  TempFolder tmp;
  Pass pass = SmallPass(tmp.path());
  WriteBytes(tmp.path() / "long.cadu", Repeat(pass.cadus, 15));

  const std::vector<std::string> receive = {"receive", "long.cadu", "-f", "cadu", "-o", "out", "-q"};
  auto begin = std::chrono::steady_clock::now();
  ProgramRun whole = RunLritrx(receive, tmp.path());
  auto length = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - begin);
  ASSERT_EQ(whole.status, 0) << whole.err;
  // The files of the pass and the bulletin unpacked from its ZIS archive.
  const std::vector<sim::ManifestFile> expected = ExpectedOutput(pass.manifest, tmp.path() / "out");
  ASSERT_GT(expected.size(), pass.manifest.files.size());
  ASSERT_EQ(Inspect(expected, tmp.path() / "out").exact, expected.size());
  // The products of the pass are the same each time it comes round.
  const Products reference = ReadProducts(tmp.path() / "out");
  ASSERT_FALSE(reference.files.empty());

  std::mt19937 random(20261224);
  std::uniform_int_distribution<long> moment(0, std::max<long>(length.count(), 20));
  int killedMidRun = 0;
  for (int trial = 0; trial < 24; ++trial) {
    RunningProgram run(receive, tmp.path(), "long.cadu");
    std::this_thread::sleep_for(milliseconds(moment(random)));
    run.Signal(SIGKILL);
    ProgramRun r = run.Wait();
    if (r.signal == SIGKILL) ++killedMidRun;
    FolderState state = Inspect(expected, tmp.path() / "out");
    EXPECT_TRUE(state.wrong.empty()) << "trial " << trial << ": " << state.wrong.front();
    EXPECT_TRUE(state.unexpected.empty()) << "trial " << trial << ": " << state.unexpected.front();
    for (const auto& [path, bytes] : ReadProducts(tmp.path() / "out").files) {
      auto product = reference.files.find(path);
      EXPECT_TRUE(product != reference.files.end() && product->second == bytes)
          << "trial " << trial << ": " << path;
    }
  }
  EXPECT_GE(killedMidRun, 8);
  ProgramRun next = RunLritrx({"receive", "-o", "out", "-q"}, tmp.path());
  EXPECT_EQ(Inspect(expected, tmp.path() / "out").temporaries, 0u) << next.err;
  EXPECT_EQ(ReadProducts(tmp.path() / "out").temporaries, 0u);
}

// SIGINT and SIGTERM while the input is still open: the frames read so far
// are handled to their end, the summary and the JSON are written, and the
// status tells the signal.
TEST(Stop, SignalEndsRunCleanly) {
  for (int signal : {SIGINT, SIGTERM}) {
    TempFolder tmp;
    ASSERT_EQ(RunLritrx({"simulate", "--out", "pass.sym", "--content", "small"}, tmp.path()).status, 0);
    sim::Manifest manifest = LoadManifest(tmp.path() / "pass.sym.json");
    RunningProgram run({"receive", "-", "-o", "out", "--stats-json", "stats.json"}, tmp.path());
    ASSERT_TRUE(run.Write(ReadText(tmp.path() / "pass.sym")));
    // The program waits for more input once it has read what came.
    for (int i = 0; i < 250 && run.InputQueued() > 0; ++i) std::this_thread::sleep_for(milliseconds(20));
    ASSERT_EQ(run.InputQueued(), 0);
    std::this_thread::sleep_for(milliseconds(300));
    run.Signal(signal);
    ProgramRun r = run.Wait();
    EXPECT_EQ(r.status, 128 + signal) << r.err;
    EXPECT_NE(r.err.find(signal == SIGINT ? "stopped by SIGINT" : "stopped by SIGTERM"),
              std::string::npos) << r.err;
    EXPECT_NE(r.err.find("files     " + std::to_string(manifest.files.size()) + " written"),
              std::string::npos) << r.err;
    std::string json = ReadText(tmp.path() / "stats.json");
    EXPECT_NE(json.find(signal == SIGINT ? "\"stopped_by\": \"SIGINT\"" : "\"stopped_by\": \"SIGTERM\""),
              std::string::npos) << json;
    EXPECT_NE(json.find("\"files_written\": " + std::to_string(manifest.files.size())),
              std::string::npos) << json;
    auto expected = ExpectedOutput(manifest, tmp.path() / "out");
    EXPECT_EQ(Inspect(expected, tmp.path() / "out").exact, expected.size());
    // The processor's last lines reached the log.
    EXPECT_NE(ReadText(tmp.path() / "out/console.log").find("GOES Processor Destructor"),
              std::string::npos);
  }
}

// A second signal ends the program at once, even while the clean stop
// waits on a standard output that nobody reads.
TEST(Stop, SecondSignalEndsAtOnce) {
  TempFolder tmp;
  Pass pass = SmallPass(tmp.path());
  WriteBytes(tmp.path() / "long.cadu", Repeat(pass.cadus, 40));
  RunningProgram run({"receive", "long.cadu", "-f", "cadu", "-o", "out", "--console", "--ber-rate",
                      "1"}, tmp.path(), "long.cadu", true);
  // Enough lines to fill the pipe: the program blocks on its next line.
  for (int i = 0; i < 500 && !run.StdoutFull(); ++i) std::this_thread::sleep_for(milliseconds(10));
  ASSERT_TRUE(run.StdoutFull());
  // The last lines that still fit go in; then it waits.
  std::this_thread::sleep_for(milliseconds(300));
  ASSERT_TRUE(run.Running());
  run.Signal(SIGINT);
  std::this_thread::sleep_for(milliseconds(200));
  if (!run.Running()) {
    ProgramRun early = run.Wait();
    FAIL() << "ended on the first signal: status " << early.status << "\n" << early.err;
  }
  run.Signal(SIGINT);
  for (int i = 0; i < 100 && run.Running(); ++i) std::this_thread::sleep_for(milliseconds(20));
  if (run.Running()) {
    ADD_FAILURE() << "still running after the second signal";
    run.Signal(SIGKILL);
  }
  ProgramRun r = run.Wait();
  EXPECT_EQ(r.status, 130);
  EXPECT_EQ(r.signal, 0);
}

// Each LRIT file that cannot reach its folder is named on standard error
// with the system's reason and in the summary; the EMWIN files still come
// through; the run fails.
void ExpectLritFilesLost(const ProgramRun& r, const sim::Manifest& manifest, const char* reason) {
  EXPECT_EQ(r.status, 1) << r.err;
  for (const auto& f : manifest.files) {
    if (f.folder != "lrit") continue;
    EXPECT_NE(r.err.find("lritrx receive: not written: " + f.name + " (write_error: " + reason),
              std::string::npos) << f.name << "\n" << r.err;
  }
  EXPECT_NE(r.err.find("  not written:\n"), std::string::npos) << r.err;
}

TEST(Unwritable, ReadOnlyFolder) {
  TempFolder tmp;
  Pass pass = SmallPass(tmp.path());
  fs::create_directories(tmp.path() / "out/emwin");
  SmallMount readOnly(tmp.path() / "out/lrit", "size=1m", MS_RDONLY);
  if (!readOnly.mounted()) {
    if (geteuid() == 0) GTEST_SKIP() << "root, and no read-only file system to mount";
    fs::permissions(tmp.path() / "out/lrit", fs::perms::owner_read | fs::perms::owner_exec);
  }
  ProgramRun r = RunLritrx({"receive", "pass.cadu", "-f", "cadu", "-o", "out"}, tmp.path());
  ExpectLritFilesLost(r, pass.manifest,
                      readOnly.mounted() ? "Read-only file system" : "Permission denied");
  auto expected = ExpectedOutput(pass.manifest, tmp.path() / "out");
  FolderState state = Inspect(expected, tmp.path() / "out");
  EXPECT_EQ(state.exact, expected.size() - LritFiles(pass.manifest));
  EXPECT_EQ(Count(r.out, "written out/lrit/"), 0u) << r.out;
  if (!readOnly.mounted()) fs::permissions(tmp.path() / "out/lrit", fs::perms::owner_all);
}

// A full file system: the files that fit are whole, the others are named,
// nothing half-written is left behind.
TEST(Unwritable, FullFolder) {
  TempFolder tmp;
  ASSERT_EQ(RunLritrx({"simulate", "--out", "pass.sym"}, tmp.path()).status, 0);
  sim::Manifest manifest = LoadManifest(tmp.path() / "pass.sym.json");
  fs::create_directories(tmp.path() / "out/emwin");
  SmallMount full(tmp.path() / "out/lrit", "size=200k", 0);
  ProgramRun r;
  if (full.mounted()) {
    r = RunLritrx({"receive", "pass.sym", "-o", "out", "-q"}, tmp.path());
  } else {
    // No file system of its own: a file-size limit (in blocks of 1024
    // bytes) stands in for the full disk.
    r = RunShell("ulimit -f 200 && LRITRX receive pass.sym -o out -q", tmp.path());
  }
  EXPECT_EQ(r.status, 1) << r.err;
  auto expected = ExpectedOutput(manifest, tmp.path() / "out");
  FolderState state = Inspect(expected, tmp.path() / "out");
  EXPECT_TRUE(state.wrong.empty()) << state.wrong.front();
  EXPECT_EQ(state.temporaries, 0u);
  size_t lost = Count(r.err, "lritrx receive: not written: ");
  EXPECT_GT(lost, 0u) << r.err;
  EXPECT_EQ(state.exact + lost, expected.size()) << r.err;
  EXPECT_NE(r.err.find(full.mounted() ? "No space left on device" : "File too large"),
            std::string::npos) << r.err;
}

// The LRIT folder removed while the pass comes in: every LRIT file not
// written before is named.
TEST(Unwritable, FolderRemovedMidRun) {
  TempFolder tmp;
  Pass pass = SmallPass(tmp.path());
  RunningProgram run({"receive", "-", "-f", "cadu", "-o", "out"}, tmp.path());
  // The first frames, then the folder goes, then the rest.
  const size_t firstPart = 4 * 1024;
  ASSERT_TRUE(run.Write(pass.cadus.substr(0, firstPart)));
  for (int i = 0; i < 100 && !fs::exists(tmp.path() / "out/lrit"); ++i)
    std::this_thread::sleep_for(milliseconds(10));
  std::this_thread::sleep_for(milliseconds(100));
  fs::remove_all(tmp.path() / "out/lrit");
  ASSERT_TRUE(run.Write(pass.cadus.substr(firstPart)));
  ProgramRun r = run.Wait();
  EXPECT_EQ(r.status, 1) << r.err;
  size_t writtenBefore = Count(r.out, "written out/lrit/");
  size_t lost = 0;
  for (const auto& f : pass.manifest.files)
    lost += Count(r.err, "lritrx receive: not written: " + f.name +
                             " (write_error: No such file or directory) in out/lrit/\n");
  EXPECT_GT(lost, 0u) << r.err;
  EXPECT_EQ(writtenBefore + lost, LritFiles(pass.manifest)) << r.out << r.err;
}

// Links planted under the names the program writes point outside the
// output folder: the files outside stay as they were.
TEST(Links, PlantedLinksNotFollowed) {
  TempFolder tmp;
  Pass pass = SmallPass(tmp.path());
  fs::create_directories(tmp.path() / "out/lrit");
  fs::create_directories(tmp.path() / "out/emwin");
  WriteBytes(tmp.path() / "victim", "keep me");
  for (const char* planted : {"out/lrit/sim_admin_message.lrit", "out/emwin/AFDBOXMA.TXT",
                              "out/stats.json"})
    fs::create_symlink(tmp.path() / "victim", tmp.path() / planted);
  ProgramRun r = RunLritrx({"receive", "pass.cadu", "-f", "cadu", "-o", "out", "--stats-json",
                            "out/stats.json"}, tmp.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(ReadText(tmp.path() / "victim") == "keep me") << "the file outside was changed";
  auto expected = ExpectedOutput(pass.manifest, tmp.path() / "out");
  EXPECT_EQ(Inspect(expected, tmp.path() / "out").exact, expected.size());
  EXPECT_FALSE(fs::is_symlink(tmp.path() / "out/stats.json"));

  // The console log is appended to, so a link there is refused outright.
  fs::create_symlink(tmp.path() / "victim", tmp.path() / "out2-console.log");
  fs::create_directories(tmp.path() / "out2");
  fs::rename(tmp.path() / "out2-console.log", tmp.path() / "out2/console.log");
  ProgramRun refused = RunLritrx({"receive", "pass.cadu", "-f", "cadu", "-o", "out2"}, tmp.path());
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("cannot write out2/console.log: Too many levels of symbolic links"),
            std::string::npos) << refused.err;
  EXPECT_TRUE(ReadText(tmp.path() / "victim") == "keep me") << "the file outside was changed";
}

// The console piped into `head -1`: once head has gone, the lines are
// dropped, reception goes on to the end, and the log says why.
TEST(Pipe, ClosedStandardOutput) {
  TempFolder tmp;
  Pass pass = SmallPass(tmp.path());
  // Enough lines that the pipe fills after head has left.
  WriteBytes(tmp.path() / "long.cadu", Repeat(pass.cadus, 30));
  ProgramRun r = RunShell(
      "(LRITRX receive long.cadu -f cadu -o out --console --ber-rate 1; echo $? >status) | head -1",
      tmp.path());
  EXPECT_EQ(ReadText(tmp.path() / "status"), "0\n") << r.err;
  auto expected = ExpectedOutput(pass.manifest, tmp.path() / "out");
  EXPECT_EQ(Inspect(expected, tmp.path() / "out").exact, expected.size());
  EXPECT_NE(ReadText(tmp.path() / "out/console.log").find("lritrx: standard output: Broken pipe"),
            std::string::npos);
  EXPECT_NE(r.err.find("files     " + std::to_string(30 * pass.manifest.files.size()) + " written"),
            std::string::npos) << r.err;
}

}  // namespace
