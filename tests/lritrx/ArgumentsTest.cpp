// Unusable arguments, unreadable input and unwritable output: a message
// and a non-zero exit, never a run that pretends to have worked.
#include <gtest/gtest.h>

#include <fstream>

#include "RunProgram.h"
#include "TempFolder.h"

namespace {

// Runs the real program once per case in a temporary folder and holds its exit status and printed
// text against what is expected. Failures come from a table of these records and are looked for on
// standard error; version and help text must arrive on standard output with status 0. Relative
// paths in the arguments resolve inside the temporary folder, which is also where the folders made
// by a run are looked for.
struct Bad {
  std::vector<std::string> args;
  // 2 where the command line itself is rejected, 1 where it is accepted but a file or folder then
  // fails: "receive -o" gives 2, "receive missing.sym" gives 1.
  int status;
  const char* message;  // part of what standard error must say
};

TEST(Arguments, ErrorsGiveMessageAndStatus) {
  TempFolder tmp;
  // The unnamed stream closes at the end of this statement, so the byte is on disk before the
  // first run. The file serves two cases: as a parent that cannot hold an output folder, and as
  // input that info must reject.
  std::ofstream(tmp.path() / "plain-file") << "x";
  // All cases share one folder, so none may create missing.sym, missing.lrit or no-such-folder, or
  // a later case would stop failing as expected. The format lists differ by command: bits is valid
  // for receive but not for simulate.
  const std::vector<Bad> cases = {
      {{}, 2, "usage"},
      {{"transmit"}, 2, "unknown command"},
      {{"receive", "--format", "qpsk"}, 2, "unknown --format 'qpsk'; valid: soft, soft-i8, soft-f32, bits, cadu, cadu-plain, vcdu"},
      {{"receive", "-f", "qpsk"}, 2, "valid: soft, soft-i8, soft-f32, bits, cadu, cadu-plain, vcdu"},
      {{"receive", "-x"}, 2, "unknown option -x"},
      {{"receive", "-qx"}, 2, "unknown option -qx"},
      {{"receive", "-o"}, 2, "option -o needs a value"},
      {{"receive", "--stats-interval", "0"}, 2, "--stats-interval"},
      {{"receive", "--stats-log", "s.jsonl"}, 2, "--stats-log needs --stats-interval"},
      {{"simulate", "--out", "p.sym", "-f", "bits"}, 2, "valid: soft, soft-i8, soft-f32, cadu, cadu-plain, vcdu"},
      {{"receive", "a.sym", "b.sym"}, 2, "one input"},
      {{"receive", "--ber-rate", "0"}, 2, "--ber-rate"},
      {{"receive", "--ber-rate"}, 2, "needs a value"},
      {{"receive", "--verbose"}, 2, "unknown option"},
      {{"receive", "--nrzm", "--no-nrzm"}, 2, "exclude"},
      {{"simulate"}, 2, "--out"},
      {{"simulate", "--out", "p.sym", "--ebn0", "six"}, 2, "--ebn0"},
      {{"simulate", "--out", "p.sym", "--slip", "0"}, 2, "--slip"},
      {{"simulate", "--out", "p.sym", "--format", "bits"}, 2, "--format"},
      {{"render"}, 2, "no LRIT file"},
      {{"info"}, 2, "no LRIT file"},
      {{"receive", "missing.sym", "--out", "out"}, 1, "cannot read missing.sym: No such file or directory"},
      {{"receive", ".", "--out", "out"}, 1, "cannot read .: Is a directory"},
      {{"info", "missing.lrit"}, 1, "cannot read missing.lrit: No such file or directory"},
      {{"render", "missing.lrit"}, 1, "cannot read missing.lrit: No such file or directory"},
      {{"receive", "plain-file", "--out", "plain-file/out"}, 1, "cannot create output folder"},
      {{"simulate", "--out", "no-such-folder/p.sym", "--content", "small"}, 1,
       "cannot write no-such-folder/p.sym: No such file or directory"},
      {{"receive", "/dev/null", "--out", "out", "--stats-json", "no-such-folder/s.json"}, 1,
       "cannot write no-such-folder/s.json: No such file or directory"},
      {{"info", "plain-file"}, 1, "plain-file"},
  };
  for (const Bad& c : cases) {
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    ProgramRun run = RunLritrx(c.args, tmp.path());
    // EXPECT rather than ASSERT, so one failing case does not hide those after it.
    EXPECT_EQ(run.status, c.status) << line << "\n" << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << line << "\n" << run.err;
  }
}

TEST(Arguments, VersionAndShortOptions) {
  TempFolder tmp;
  for (const char* flag : {"--version", "-V"}) {
    ProgramRun run = RunLritrx({flag}, tmp.path());
    EXPECT_EQ(run.status, 0) << flag;
    // Compared whole, so any extra output fails too.
    EXPECT_EQ(run.out, std::string("lritrx ") + LRITRX_VERSION + "\n") << flag;
  }
  ProgramRun help = RunLritrx({"receive", "-h"}, tmp.path());
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("-o, --out DIR"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("-q, --quiet"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("-f, --format F"), std::string::npos) << help.out;
  // -oDIR and -o DIR alike; the folder is made.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"receive", "/dev/null", "-oa", "-q", "-f", "bits"},
        std::vector<std::string>{"receive", "/dev/null", "-o", "b", "-q"}}) {
    // /dev/null is an empty input, which must still end with status 0.
    ProgramRun run = RunLritrx(args, tmp.path());
    EXPECT_EQ(run.status, 0) << run.err;
  }
  // Folder a proves the attached form -oa, folder b the separate one.
  EXPECT_TRUE(std::filesystem::is_directory(tmp.path() / "a/lrit"));
  EXPECT_TRUE(std::filesystem::is_directory(tmp.path() / "b/emwin"));
}

TEST(Arguments, EveryCommandHasHelp) {
  TempFolder tmp;
  for (const char* command : {"receive", "simulate", "demo", "render", "info"}) {
    ProgramRun run = RunLritrx({command, "--help"}, tmp.path());
    EXPECT_EQ(run.status, 0) << command;
    EXPECT_NE(run.out.find(std::string("usage: lritrx ") + command), std::string::npos) << command;
  }
}

}  // namespace
