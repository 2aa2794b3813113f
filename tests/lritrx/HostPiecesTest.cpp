// The pieces of the station program that need no process: the atomic file
// writer and its temporary names, the command-line table, time stamps and
// what of the processor's console reaches the terminal.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "RunProgram.h"
#include "TempFolder.h"
#include "lritrx/CommandLine.h"
#include "lritrx/monitor/AtomicFile.h"
#include "lritrx/monitor/Clock.h"
#include "lritrx/monitor/LibraryConsole.h"
#include "lritrx/monitor/PrintableText.h"
#include "lritrx/monitor/TemporaryNames.h"

namespace {

namespace fs = std::filesystem;
using namespace lritrx;

// Counts what lies directly in `folder`, without descending. Names that start with a dot count
// too, so a temporary left behind by a failed or finished write shows up in the number.
size_t Entries(const fs::path& folder) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++n;
  return n;
}

// A second write to the same name must leave only the new bytes, and a length of 0 must still
// create a file. The final count of 2 is `a.lrit` and `empty`; a third entry would be a temporary
// that was not renamed or removed.
TEST(AtomicFile, ReplacesWholeAndLeavesNothingElse) {
  TempFolder tmp;
  std::string path = (tmp.path() / "a.lrit").string(), error;
  ASSERT_TRUE(WriteFileAtomically(path, "first", 5, error)) << error;
  ASSERT_TRUE(WriteFileAtomically(path, "second!", 7, error)) << error;
  EXPECT_EQ(ReadText(path), "second!");
  ASSERT_TRUE(WriteFileAtomically((tmp.path() / "empty").string(), "", 0, error)) << error;
  EXPECT_EQ(fs::file_size(tmp.path() / "empty"), 0u);
  EXPECT_EQ(Entries(tmp.path()), 2u);
}

// The new content must take the place of the link itself. Writing through the link would change
// `outside`, which may lie beyond the output folder.
TEST(AtomicFile, LinkAtTheFinalNameIsReplacedNotFollowed) {
  TempFolder tmp;
  std::ofstream(tmp.path() / "outside") << "keep";
  fs::create_symlink(tmp.path() / "outside", tmp.path() / "a.lrit");
  std::string error;
  ASSERT_TRUE(WriteFileAtomically((tmp.path() / "a.lrit").string(), "new", 3, error)) << error;
  EXPECT_EQ(ReadText(tmp.path() / "outside"), "keep");
  EXPECT_FALSE(fs::is_symlink(tmp.path() / "a.lrit"));
  EXPECT_EQ(ReadText(tmp.path() / "a.lrit"), "new");
}

TEST(AtomicFile, FailuresGiveTheReasonAndKeepTheOldFile) {
  TempFolder tmp;
  std::string error;
  // The parent folder `none` does not exist and is not created; the message must carry both the
  // path and the system's reason.
  EXPECT_FALSE(WriteFileAtomically((tmp.path() / "none/a").string(), "x", 1, error));
  EXPECT_NE(error.find("/none/a: No such file or directory"), std::string::npos) << error;
  // A folder under the final name: the rename fails, the temporary goes.
  fs::create_directories(tmp.path() / "taken");
  std::ofstream(tmp.path() / "taken/inside") << "x";
  EXPECT_FALSE(WriteFileAtomically((tmp.path() / "taken").string(), "x", 1, error));
  EXPECT_NE(error.find("cannot write "), std::string::npos);
  // The one entry is `taken` itself: its content is not counted, and the temporary of the failed
  // write must be gone.
  EXPECT_EQ(Entries(tmp.path()), 1u);
  // Root passes the permission checks, so the write below would succeed for it and the case would
  // prove nothing.
  if (geteuid() != 0) {
    ASSERT_TRUE(WriteFileAtomically((tmp.path() / "old").string(), "old", 3, error));
    // Without write permission on the folder no temporary can be created in it, while `old` itself
    // can still be read.
    fs::permissions(tmp.path(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(WriteFileAtomically((tmp.path() / "old").string(), "new", 3, error));
    EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;
    // Given back because nothing in the folder could be deleted without write permission on it.
    fs::permissions(tmp.path(), fs::perms::owner_all);
    EXPECT_EQ(ReadText(tmp.path() / "old"), "old");
  }
}

TEST(TemporaryNames, RecognisedAndClearedOnlyInTheFolder) {
  EXPECT_TRUE(IsTemporaryName(".IMG_01.lrit.x7Qa2Z.part"));
  // The accepted form is a dot, a name, a dot, six letters or digits, and `.part`. Near misses
  // here include three characters for six (`.a.xyz.part`), a hyphen among the six, no leading dot,
  // and no name between the dots (`..x7Qa2Z.part`).
  for (const char* name : {"a.lrit", ".part", "a.1f.part", ".a.part", ".a.xyz.part", ".a.x7Qa2Z.parts",
                           "a.x7Qa2Z.part", ".a.x7Q-2Z.part", "..x7Qa2Z.part", ".hidden"})
    EXPECT_FALSE(IsTemporaryName(name)) << name;

  TempFolder tmp;
  for (const char* name : {".a.lrit.AAAAAA.part", ".b.TXT.x7Qa2Z.part", "keep.lrit", ".keep"})
    std::ofstream(tmp.path() / name) << "x";
  fs::create_symlink(tmp.path() / "keep.lrit", tmp.path() / ".c.000000.part");
  fs::create_directories(tmp.path() / "sub");
  std::ofstream(tmp.path() / "sub/.d.ABCdef.part") << "x";
  // Three are the two plain temporaries and the link `.c.000000.part`, which goes while its target
  // `keep.lrit` stays. The one in `sub` is neither removed nor counted.
  EXPECT_EQ(RemoveLeftoverTemporaries(tmp.str()), 3u);
  EXPECT_TRUE(fs::exists(tmp.path() / "keep.lrit"));
  EXPECT_TRUE(fs::exists(tmp.path() / ".keep"));
  EXPECT_TRUE(fs::exists(tmp.path() / "sub/.d.ABCdef.part"));
  // A folder that does not exist gives 0, not an exception.
  EXPECT_EQ(RemoveLeftoverTemporaries((tmp.path() / "missing").string()), 0u);
}

// The names the program gives the files it writes in pieces are the ones
// the processor's rule clears.
TEST(TemporaryNames, ProgramsOwnNamesFollowTheProcessorsRule) {
  // The smallest and largest tokens must both yield a suffix the rule accepts, also for a name
  // that is too long or already starts with a dot.
  for (uint64_t token : {0ull, 1ull, 0x1234ull, ~0ull})
    for (const std::string& name : {std::string("a.lrit"), std::string(300, 'x'), std::string(".x")})
      EXPECT_TRUE(IsTemporaryName(TemporaryNameFor(name, token))) << TemporaryNameFor(name, token);
  // Common file systems allow 255 bytes for a name, so a 300-byte one has to be shortened to fit
  // with its suffix.
  EXPECT_LE(TemporaryNameFor(std::string(300, 'x'), 1).size(), 255u);
  EXPECT_NE(TemporaryNameFor("a", 1), TemporaryNameFor("a", 2));
}

// Product trees are cleared at every depth; links to folders are not
// followed out of them.
TEST(TemporaryNames, ClearedBelowAProductTree) {
  TempFolder tmp;
  fs::create_directories(tmp.path() / "images/goes19/fd/ch13/2026-12-24");
  fs::create_directories(tmp.path() / "elsewhere");
  for (const char* name : {"images/.x.png.AAAAAA.part", "images/goes19/fd/ch13/2026-12-24/.y.png.BBBBBB.part",
                           "images/goes19/fd/ch13/2026-12-24/y.png", "elsewhere/.z.png.CCCCCC.part"})
    std::ofstream(tmp.path() / name) << "x";
  fs::create_directory_symlink(tmp.path() / "elsewhere", tmp.path() / "images/goes19/link");
  // Two of the three `.part` files go; the third can be reached from `images` only through the
  // link.
  EXPECT_EQ(RemoveLeftoverTemporariesBelow((tmp.path() / "images").string()), 2u);
  EXPECT_TRUE(fs::exists(tmp.path() / "images/goes19/fd/ch13/2026-12-24/y.png"));
  EXPECT_TRUE(fs::exists(tmp.path() / "elsewhere/.z.png.CCCCCC.part"));
}

TEST(CommandLineTable, LongShortAndInlineForms) {
  // `quiet` has no value name and so is a plain flag; `ber-rate` has 0 for its letter and so only
  // a long form.
  const std::vector<OptionRow> table = {{"out", 'o', "DIR", ""}, {"quiet", 'q', nullptr, ""},
                                         {"ber-rate", 0, "N", ""}};
  struct Case {
    std::vector<std::string> args;
    std::string out;
    bool quiet;
  };
  // A value may be attached or follow as the next argument, and a lone `-` counts as a value. The
  // operand `in` does not disturb the options before it.
  for (const Case& c : std::vector<Case>{{{"-o", "x"}, "x", false},
                                         {{"-ox", "-q"}, "x", true},
                                         {{"--out=x"}, "x", false},
                                         {{"--out", "-"}, "-", false},
                                         {{"-q", "--out", "y", "in"}, "y", true}}) {
    CommandLine cl(c.args, table);
    EXPECT_EQ(cl.Value("out", ""), c.out);
    EXPECT_EQ(cl.Has("quiet"), c.quiet);
  }
  // In turn: a letter no row has, flags run together, a value given to a flag, a missing value, a
  // bare `--`, and a long name that merely begins like a known one.
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"-b"}, {"-qq"}, {"--quiet=1"}, {"-o"}, {"--"}, {"--outx"}})
    EXPECT_THROW(CommandLine(bad, table), UsageError) << bad[0];
  // The old form gives the common letters to the names it knows.
  CommandLine old({"-f", "cadu", "-h"}, {"help"}, {"format"});
  EXPECT_EQ(old.Value("format", ""), "cadu");
  EXPECT_TRUE(old.Has("help"));
}

TEST(Clock, Iso8601InUtc) {
  using namespace std::chrono;
  // 2026-12-24 20:51:07.250 UTC
  system_clock::time_point t{milliseconds(1798145467250LL)};
  // 1798145467 s is 20811 whole days and 75067 s, which is 20:51:07; the remaining 250 ms become
  // `.250`.
  EXPECT_EQ(Iso8601Utc(t), "2026-12-24T20:51:07.250Z");
  EXPECT_EQ(Iso8601Utc(system_clock::time_point{}), "1970-01-01T00:00:00.000Z");
}

TEST(Console, WhatStaysInTheLog) {
  // Blank lines and the processor's start and end messages stay in the log, whatever white space
  // surrounds them.
  for (const char* line : {"", " \t", "\n", "\n\nGOES Processor Constructor Initialized \n\n",
                           " GOES Processor Destructor "})
    EXPECT_TRUE(LibraryConsole::LogOnly(line)) << line;
  for (const char* line : {"LRIT FILE COMPLETED: a.lrit", "  Vit.BER=1.000e-03"})
    EXPECT_FALSE(LibraryConsole::LogOnly(line)) << line;
  // The backslash is escaped as well, so a name that literally contains `\x1b` cannot look like
  // one with a real escape byte.
  EXPECT_EQ(PrintableName("a\x1b[2Jb\\c\x7f"), "a\\x1b[2Jb\\x5cc\\x7f");
  EXPECT_EQ(EscapeControls("a\tb\x07", true), "a\tb\\x07");
}

}  // namespace
