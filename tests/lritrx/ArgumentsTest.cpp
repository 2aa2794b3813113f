// Unusable arguments, unreadable input and unwritable output: a message
// and a non-zero exit, never a run that pretends to have worked.
#include <gtest/gtest.h>

#include <fstream>

#include "RunProgram.h"
#include "TempFolder.h"

namespace {

struct Bad {
  std::vector<std::string> args;
  int status;
  const char* message;  // part of what standard error must say
};

TEST(Arguments, ErrorsGiveMessageAndStatus) {
  TempFolder tmp;
  std::ofstream(tmp.path() / "plain-file") << "x";
  const std::vector<Bad> cases = {
      {{}, 2, "usage"},
      {{"transmit"}, 2, "unknown command"},
      {{"receive", "--format", "qpsk"}, 2, "--format"},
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
      {{"receive", "missing.sym", "--out", "out"}, 1, "cannot read missing.sym"},
      {{"receive", "plain-file", "--out", "plain-file/out"}, 1, "cannot create output folder"},
      {{"simulate", "--out", "no-such-folder/p.sym", "--content", "small"}, 1, "cannot write"},
      {{"info", "plain-file"}, 1, "plain-file"},
  };
  for (const Bad& c : cases) {
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    ProgramRun run = RunLritrx(c.args, tmp.path());
    EXPECT_EQ(run.status, c.status) << line << "\n" << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << line << "\n" << run.err;
  }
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
