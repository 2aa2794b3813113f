#pragma once
// Runs the built lritrx with arguments and collects what it did.
#include <filesystem>
#include <string>
#include <vector>

struct ProgramRun {
  int status = -1;  // exit status; -1 when ended by a signal
  int signal = 0;   // the signal that ended it, or 0
  std::string out, err;
};

// Arguments are passed through the shell, each one quoted.
// Standard input is `stdinFile` (relative to workDir), or empty.
ProgramRun RunLritrx(const std::vector<std::string>& args, const std::filesystem::path& workDir,
                     const std::string& stdinFile = "");

// A shell command line run in workDir; "LRITRX" in it stands for the
// program (quoted). Standard output and error are collected as above
// unless the command redirects them.
ProgramRun RunShell(const std::string& command, const std::filesystem::path& workDir);
std::string ShellQuote(const std::string& s);

// The program started in the background, its standard input a pipe the
// test writes (or a file), its output collected into files of workDir.
class RunningProgram {
 public:
  // With `stalledStdout`, standard output is a pipe nobody reads, so that
  // the program blocks once it is full.
  RunningProgram(const std::vector<std::string>& args, const std::filesystem::path& workDir,
                 const std::string& stdinFile = "", bool stalledStdout = false);
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  // Writes to standard input (only when no stdinFile was given).
  bool Write(const std::string& bytes);
  void CloseInput();
  // Bytes written to standard input that the program has not read yet.
  int InputQueued() const;
  void Signal(int signal);
  // True while the program runs.
  bool Running();
  // With `stalledStdout`: whether the pipe is full, so that the program's
  // next write to standard output blocks.
  bool StdoutFull() const;
  // Waits for the end and collects what it printed.
  ProgramRun Wait();

 private:
  int pid_ = -1;
  int input_ = -1;
  int stalled_ = -1;
  int raw_ = 0;
  std::filesystem::path outPath_, errPath_;
  bool waited_ = false;
};

std::string ReadText(const std::filesystem::path& path);
// Width and height from a PNG's header; {0, 0} when it is no PNG.
std::pair<int, int> PngSize(const std::filesystem::path& path);
