// Output files reach their folder whole or not at all: a failure of any
// kind leaves no partial file, no temporary file and an earlier copy as it
// was; it is reported with the system's reason, and only a written file is
// announced. Links planted in the folder are never followed.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "CapturedConsole.h"
#include "Sarnavel/Sarnavel.h"
#include "Sarnavel/platform/AtomicFile.h"
#include "Sarnavel/receiver/GoesProcessor.h"
#include "TempFolder.h"

namespace fs = std::filesystem;

namespace {

// The bytes repeat only with a shift, so misplaced or dropped blocks show up in a comparison.
// Multiplying by 13 makes a cycle of 256 bytes, and i >> 9 adds one more every 512 bytes. With
// seed 3, byte 0 is 3, byte 1 is 16 and byte 512 is 4 instead of 3.
std::vector<uint8_t> Bytes(size_t n, uint8_t seed) {
  std::vector<uint8_t> b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 13 + (i >> 9));
  return b;
}

// A file that cannot be opened gives an empty vector rather than an error, so comparing with
// non-empty data also proves that the file exists.
std::vector<uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Directory iteration skips only "." and "..", so a leftover temporary file with a leading dot is
// listed too, and a link appears under its own name. A missing folder makes the iterator throw.
std::set<std::string> Entries(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// A processor record used only for its writer, its console captured.
struct Writer {
  // Both callbacks capture this object's address, so a Writer has to stay where it was built for
  // as long as its processor may call them.
  explicit Writer(const fs::path& folder) {
    proc.settings.console = console.stream();
    proc.settings.lritFolder = folder.string() + "/";
    proc.settings.fileWritten = [this](const std::string& path) { written.push_back(path); };
    proc.settings.fileNotWritten = [this](const Sarnavel::FileLoss& loss) { lost.push_back(loss); };
  }
  // Gives back the full path of the written file, or an empty string when the write failed; the
  // tests tell success from failure by that.
  std::string Write(const std::string& name, const std::vector<uint8_t>& data) {
    return proc.WriteOutputFile(proc.settings.lritFolder, name, data.data(), data.size());
  }
  // Declared before the processor, so it is destroyed after it and the stream handed over in the
  // constructor stays valid for the processor's whole life.
  CapturedConsole console;
  CGoesProcessor proc;
  std::vector<std::string> written;
  std::vector<Sarnavel::FileLoss> lost;
};

// Limits the size of any file this process writes, and turns the signal of
// crossing the limit into an error of the write.
class FileSizeLimit {
 public:
  // The signal is ignored before the limit drops, because its default action would end the test
  // process; once ignored, an oversized write fails with an error instead. Only the soft limit is
  // lowered, so the destructor can raise it again without privileges.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    oldHandler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  // Undone in reverse order: the limit goes up first, so the default signal action is never in
  // force together with the low limit.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit saved_{};
  sighandler_t oldHandler_;
};

TEST(AtomicOutput, WritesTheFileAndAnnouncesItOnce) {
  TempFolder folder;
  Writer w(folder.path());
  auto data = Bytes(70000, 3);
  std::string path = w.Write("GOOD.lrit", data);
  EXPECT_EQ(path, folder.str() + "GOOD.lrit");
  EXPECT_EQ(ReadAll(folder.path() / "GOOD.lrit"), data);
  EXPECT_EQ(Entries(folder.path()), std::set<std::string>{"GOOD.lrit"});
  EXPECT_EQ(w.written, std::vector<std::string>{path});
  EXPECT_TRUE(w.lost.empty());
  EXPECT_EQ(w.proc.stats.filesWritten, 1u);
  EXPECT_EQ(fs::status(folder.path() / "GOOD.lrit").permissions() & fs::perms::owner_write,
            fs::perms::owner_write);
}

TEST(AtomicOutput, ARetransmissionReplacesTheEarlierCopy) {
  TempFolder folder;
  Writer w(folder.path());
  w.proc.settings.syncFiles = false;
  w.Write("SAME.lrit", Bytes(5000, 1));
  // Shorter than the first copy on purpose: had the old file been overwritten in place without
  // truncation, the tail of its 5000 bytes would remain and the comparison would fail.
  auto second = Bytes(300, 2);
  w.Write("SAME.lrit", second);
  EXPECT_EQ(ReadAll(folder.path() / "SAME.lrit"), second);
  EXPECT_EQ(Entries(folder.path()), std::set<std::string>{"SAME.lrit"});
  EXPECT_EQ(w.proc.stats.filesWritten, 2u);
}

TEST(AtomicOutput, VanishedFolderIsAWriteErrorWithTheSystemsReason) {
  TempFolder root;
  fs::path folder = root.sub("gone");
  Writer w(folder);
  // Removed only after the Writer has taken the path, so the folder disappears between
  // configuration and write. The last check of this test makes sure that the writer does not
  // create it again.
  fs::remove(folder);
  EXPECT_EQ(w.Write("LOST.lrit", Bytes(100, 1)), "");
  ASSERT_EQ(w.lost.size(), 1u);
  EXPECT_EQ(w.lost[0].name, "LOST.lrit");
  EXPECT_EQ(w.lost[0].folder, folder.string() + "/");
  EXPECT_EQ(w.lost[0].cause, Sarnavel::LossCause::WriteError);
  EXPECT_EQ(w.lost[0].detail, "No such file or directory");
  EXPECT_TRUE(w.written.empty());
  EXPECT_EQ(w.proc.stats.filesWritten, 0u);
  EXPECT_EQ(w.proc.stats.filesNotWritten[int(Sarnavel::LossCause::WriteError)], 1u);
  EXPECT_EQ(w.console.text(), "\nFILE NOT WRITTEN: LOST.lrit (write_error: No such file or directory)\n");
  EXPECT_FALSE(fs::exists(folder));
}

TEST(AtomicOutput, ReportedNameIsEscaped) {
  TempFolder root;
  Writer w(root.path() / "absent");
  // The absent folder forces a failure, so the name gets reported. Its escape byte and bell byte
  // must come out as the visible texts \x1b and \x07, since raw control bytes could drive the
  // terminal that shows the console.
  w.Write("\x1b]0;x\a.lrit", Bytes(10, 1));
  ASSERT_EQ(w.lost.size(), 1u);
  EXPECT_EQ(w.lost[0].name, "\\x1b]0;x\\x07.lrit");
  EXPECT_EQ(w.console.text().find('\x1b'), std::string::npos);
}

TEST(AtomicOutput, ReadOnlyFolderRefusesAndLeavesNothing) {
  TempFolder root;
  fs::path folder = root.sub("ro");
  auto old = Bytes(900, 5);
  // The stream is a temporary, closed and flushed at the end of this statement, so the old copy is
  // complete before the folder becomes read-only.
  std::ofstream(folder / "KEPT.lrit", std::ios::binary).write(reinterpret_cast<const char*>(old.data()), old.size());
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  // The super-user writes anywhere: the attempt is made as nobody.
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  // Giving up super-user rights cannot be undone, so it happens in a child process and the test
  // process keeps its own identity.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipeFds[0]);
    // The group is changed first, because after setuid the process would no longer have the right
    // to change it.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    std::string error;
    auto data = Bytes(4000, 9);
    bool ok = platform::WriteFileAtomically(folder.string(), "KEPT.lrit", data.data(), data.size(), true, error);
    ssize_t n = write(pipeFds[1], error.data(), error.size());
    // Exit codes: 0 means refused and the reason sent whole, 1 means the write succeeded, 2 means
    // the reason was not sent whole, and 3 means the rights could not be dropped. _exit skips the
    // exit handlers and buffered output inherited from the parent.
    _exit(ok ? 1 : (n == ssize_t(error.size()) ? 0 : 2));
  }
  // The parent's copy of the write end must be closed, or the read loop below would never see end
  // of file.
  close(pipeFds[1]);
  std::string error;
  char buf[256];
  for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;) error.append(buf, size_t(n));
  close(pipeFds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // Restored before the assertions, since a failing ASSERT returns at once and would leave a
  // folder whose entries an ordinary user cannot delete.
  fs::permissions(folder, fs::perms::owner_all);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the write did not fail as it should";
  EXPECT_EQ(error, "Permission denied");
  EXPECT_EQ(Entries(folder), std::set<std::string>{"KEPT.lrit"});
  EXPECT_EQ(ReadAll(folder / "KEPT.lrit"), old);
}

TEST(AtomicOutput, FileSizeLimitGivesAWriteErrorAndKeepsTheEarlierCopy) {
  TempFolder folder;
  Writer w(folder.path());
  auto good = Bytes(3000, 4);
  ASSERT_NE(w.Write("SEG_01.lrit", good), "");
  {
    // The limit lies between the 3000 bytes already stored and the 20000 attempted, so the data
    // cannot fit. It covers the whole process, hence the narrow scope.
    FileSizeLimit limit(8192);
    EXPECT_EQ(w.Write("SEG_01.lrit", Bytes(20000, 6)), "");
    EXPECT_EQ(w.Write("NEW.lrit", Bytes(20000, 7)), "");
  }
  ASSERT_EQ(w.lost.size(), 2u);
  for (const auto& loss : w.lost) {
    EXPECT_EQ(loss.cause, Sarnavel::LossCause::WriteError);
    EXPECT_EQ(loss.detail, "File too large");
  }
  EXPECT_EQ(ReadAll(folder.path() / "SEG_01.lrit"), good);
  EXPECT_EQ(Entries(folder.path()), std::set<std::string>{"SEG_01.lrit"});
  EXPECT_EQ(w.written.size(), 1u);
  EXPECT_EQ(w.proc.stats.filesWritten, 1u);
  EXPECT_EQ(w.proc.stats.filesNotWritten[int(Sarnavel::LossCause::WriteError)], 2u);
}

TEST(AtomicOutput, LinkAtTheFinalNameIsReplacedNotFollowed) {
  TempFolder root;
  fs::path folder = root.sub("out");
  fs::path outside = root.path() / "precious";
  auto precious = Bytes(64, 8);
  std::ofstream(outside, std::ios::binary).write(reinterpret_cast<const char*>(precious.data()), precious.size());
  fs::create_symlink(outside, folder / "TARGET.lrit");
  // Opening this link for writing would create its missing target, so the target's absence
  // afterwards shows that the link was not followed.
  fs::create_symlink(root.path() / "nothing-here", folder / "DANGLING.lrit");
  Writer w(folder);
  auto data = Bytes(5000, 2);
  w.Write("TARGET.lrit", data);
  w.Write("DANGLING.lrit", data);
  EXPECT_EQ(ReadAll(outside), precious);
  EXPECT_FALSE(fs::exists(root.path() / "nothing-here"));
  for (const char* name : {"TARGET.lrit", "DANGLING.lrit"}) {
    // symlink_status looks at the entry itself; plain status would follow a surviving link and
    // could report a regular file.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder / name))) << name;
    EXPECT_EQ(ReadAll(folder / name), data) << name;
  }
  EXPECT_EQ(Entries(folder), (std::set<std::string>{"DANGLING.lrit", "TARGET.lrit"}));
}

uint64_t tokenSequence[3];
int tokenCalls = 0;
// The hook is a plain function pointer and cannot carry state, so the sequence and its position
// are globals. After the third token the sequence starts over.
uint64_t SequencedToken() { return tokenSequence[tokenCalls++ % 3]; }

struct TokenOverride {
  TokenOverride(uint64_t a, uint64_t b, uint64_t c) {
    tokenSequence[0] = a, tokenSequence[1] = b, tokenSequence[2] = c;
    tokenCalls = 0;
    platform::temporaryToken = SequencedToken;
  }
  ~TokenOverride() { platform::temporaryToken = saved; }
  // This initialiser runs before the constructor body, so it captures the original function before
  // the body installs the replacement.
  uint64_t (*saved)() = platform::temporaryToken;
};

TEST(AtomicOutput, LinksPlantedAtGuessedTemporaryNamesAreNotFollowed) {
  TempFolder root;
  fs::path folder = root.sub("out");
  fs::path outside = root.path() / "victim";
  auto victim = Bytes(40, 1);
  std::ofstream(outside, std::ios::binary).write(reinterpret_cast<const char*>(victim.data()), victim.size());
  // Tokens 11 and 22 lead to names already taken, so the write can succeed only by going on to a
  // third attempt with 33.
  TokenOverride tokens(11, 22, 33);
  // The first two names the writer will try are taken by links.
  const std::string first = platform::TemporaryNameFor("IMG.lrit", 11);
  const std::string second = platform::TemporaryNameFor("IMG.lrit", 22);
  fs::create_symlink(outside, folder / first);
  fs::create_symlink(root.path() / "created-outside", folder / second);
  Writer w(folder);
  auto data = Bytes(2000, 3);
  ASSERT_NE(w.Write("IMG.lrit", data), "");
  EXPECT_EQ(ReadAll(outside), victim);
  EXPECT_FALSE(fs::exists(root.path() / "created-outside"));
  EXPECT_EQ(ReadAll(folder / "IMG.lrit"), data);
  // The planted links are not the writer's to remove.
  EXPECT_EQ(Entries(folder), (std::set<std::string>{"IMG.lrit", first, second}));
}

TEST(AtomicOutput, FolderWhoseTemporaryNamesAreAllTakenIsAWriteError) {
  TempFolder root;
  fs::path folder = root.sub("out");
  // Every attempt gets the same token and so meets the same taken name; the writer has to give up
  // and report the refusal instead of retrying forever.
  TokenOverride tokens(5, 5, 5);
  fs::create_symlink(root.path() / "x", folder / platform::TemporaryNameFor("A.lrit", 5));
  Writer w(folder);
  EXPECT_EQ(w.Write("A.lrit", Bytes(10, 1)), "");
  ASSERT_EQ(w.lost.size(), 1u);
  EXPECT_EQ(w.lost[0].detail, "File exists");
  EXPECT_EQ(Entries(folder).size(), 1u);
  EXPECT_FALSE(fs::exists(root.path() / "x"));
}

TEST(AtomicOutput, DirectoryAtTheFinalNameFailsAndLeavesNoTemporary) {
  TempFolder folder;
  // A regular file cannot be renamed over a directory, so the failure comes at the final step,
  // when the data is already in a temporary file that must then be removed.
  fs::create_directory(folder.path() / "DIR.lrit");
  Writer w(folder.path());
  EXPECT_EQ(w.Write("DIR.lrit", Bytes(10, 1)), "");
  ASSERT_EQ(w.lost.size(), 1u);
  EXPECT_EQ(w.lost[0].detail, "Is a directory");
  EXPECT_EQ(Entries(folder.path()), std::set<std::string>{"DIR.lrit"});
}

TEST(AtomicOutput, TemporaryNamesAreRecognisedAndNothingElse) {
  struct Case {
    std::string name;
    bool temporary;
  };
  // 255 bytes is the usual limit for one file name, so the temporary name cannot simply add its
  // dot, token and suffix to this one; the final check requires the result to fit as well.
  const std::string longName(255, 'L');
  for (const Case& c : std::vector<Case>{
           {platform::TemporaryNameFor("IMG_01.lrit", 0), true},
           {platform::TemporaryNameFor("IMG_01.lrit", ~uint64_t{0}), true},
           {platform::TemporaryNameFor("x", 123456789), true},
           {platform::TemporaryNameFor(longName, 42), true},
           {".IMG_01.lrit.x7Qa2Z.part", true},
           {"IMG_01.lrit", false},
           {"IMG_01.lrit.x7Qa2Z.part", false},   // no leading dot
           {".IMG_01.lrit.x7Qa2.part", false},   // five token characters
           {".IMG_01.lrit.x7-a2Z.part", false},  // not a letter or digit
           {".IMG_01.lritx7Qa2Z.part", false},   // no dot before the token
           {"..x7Qa2Z.part", false},             // no name
           {".IMG_01.lrit.x7Qa2Z.par", false},
           {".hidden", false},
           {"", false},
       }) {
    EXPECT_EQ(Sarnavel::IsTemporaryOutputName(c.name), c.temporary) << c.name;
  }
  EXPECT_LE(platform::TemporaryNameFor(longName, 42).size(), 255u);
}

TEST(AtomicOutput, PublicWriterKeepsTheSameGuarantees) {
  TempFolder folder;
  auto data = Bytes(1000, 1);
  std::string error;
  EXPECT_TRUE(Sarnavel::WriteOutputFileAtomically(folder.str(), "stats.json", data.data(), data.size(), true, &error));
  EXPECT_EQ(ReadAll(folder.path() / "stats.json"), data);
  // The absent subfolder must give a false result and the system's reason, and the listing below
  // shows that it was not created.
  EXPECT_FALSE(Sarnavel::WriteOutputFileAtomically(folder.str() + "absent", "stats.json", data.data(),
                                                   data.size(), false, &error));
  EXPECT_EQ(error, "No such file or directory");
  EXPECT_EQ(Entries(folder.path()), std::set<std::string>{"stats.json"});
}

}  // namespace
