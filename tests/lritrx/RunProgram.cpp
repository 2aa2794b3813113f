/*
 * Runs the program under test in one of two ways and reports its exit status, ending signal and
 * printed text. The blocking calls build a shell line and hand it to the system shell; the class
 * forks and executes the program directly, so a test can feed, signal and poll it while it runs.
 * Both redirect output into files of the work folder and read them back once the program has
 * ended, so runs sharing a folder overwrite each other's output.
 */
#include "RunProgram.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

// Within single quotes the shell takes everything literally except the quote itself, which is
// closed, escaped and reopened: it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

namespace {
const auto& Quote = ShellQuote;

void Collect(int raw, ProgramRun& run) {
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
}
}  // namespace

ProgramRun RunLritrx(const std::vector<std::string>& args, const std::filesystem::path& workDir,
                     const std::string& stdinFile) {
  auto outPath = workDir / "run.stdout", errPath = workDir / "run.stderr";
  std::string command = "cd " + Quote(workDir.string()) + " && " + Quote(LRITRX_PROGRAM);
  for (const auto& a : args) command += " " + Quote(a);
  // These redirections belong to the program, not to cd, so a relative stdinFile is opened from
  // workDir.
  command += " <" + Quote(stdinFile.empty() ? "/dev/null" : stdinFile) + " >" + Quote(outPath.string()) + " 2>" + Quote(errPath.string());
  ProgramRun run;
  Collect(std::system(command.c_str()), run);
  run.out = ReadText(outPath);
  run.err = ReadText(errPath);
  return run;
}

ProgramRun RunShell(const std::string& command, const std::filesystem::path& workDir) {
  auto outPath = workDir / "run.stdout", errPath = workDir / "run.stderr";
  std::string line = command;
  for (size_t at; (at = line.find("LRITRX")) != std::string::npos;)
    line.replace(at, 6, Quote(LRITRX_PROGRAM));
  // The braces make the redirections cover the whole line, not just its last command.
  std::string full = "cd " + Quote(workDir.string()) + " && { " + line + " ; } >" +
                     Quote(outPath.string()) + " 2>" + Quote(errPath.string());
  ProgramRun run;
  Collect(std::system(full.c_str()), run);
  run.out = ReadText(outPath);
  run.err = ReadText(errPath);
  return run;
}

RunningProgram::RunningProgram(const std::vector<std::string>& args,
                               const std::filesystem::path& workDir, const std::string& stdinFile,
                               bool stalledStdout)
    : outPath_(workDir / "run.stdout"), errPath_(workDir / "run.stderr") {
  // A program that has ended must not take the test with it on the next write.
  signal(SIGPIPE, SIG_IGN);
  int pipeFds[2] = {-1, -1};
  // Close-on-exec keeps the child from holding the write end of its own input, which would hide
  // end of file from it; dup2 clears the flag on the copies. Returning early leaves pid_ at -1, so
  // the other methods treat the program as not started.
  if (stdinFile.empty() && pipe2(pipeFds, O_CLOEXEC) != 0) return;
  int outFds[2] = {-1, -1};
  if (stalledStdout && pipe2(outFds, O_CLOEXEC) != 0) return;
  std::vector<std::string> argv = {LRITRX_PROGRAM};
  argv.insert(argv.end(), args.begin(), args.end());
  pid_ = fork();
  if (pid_ == 0) {
    if (chdir(workDir.c_str()) != 0) _exit(127);
    int in = stdinFile.empty() ? pipeFds[0] : open(stdinFile.c_str(), O_RDONLY);
    int out = stalledStdout ? outFds[1] : open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // _exit skips the exit handlers and stream buffers the child copied from the test.
    if (in < 0 || out < 0 || err < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> raw;
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    execv(raw[0], raw.data());
    _exit(127);
  }
  if (pipeFds[0] >= 0) close(pipeFds[0]);
  input_ = pipeFds[1];
  if (outFds[1] >= 0) close(outFds[1]);
  // Held open but never read: with no reader left, the program's writes would fail instead of
  // blocking.
  stalled_ = outFds[0];
}

RunningProgram::~RunningProgram() {
  CloseInput();
  if (stalled_ >= 0) close(stalled_);
  if (pid_ > 0 && !waited_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

bool RunningProgram::Write(const std::string& bytes) {
  size_t done = 0;
  // A pipe may accept only part of the bytes, so the rest is retried; this blocks while the pipe
  // is full.
  while (input_ >= 0 && done < bytes.size()) {
    ssize_t n = write(input_, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return false;
    done += size_t(n);
  }
  return done == bytes.size();
}

void RunningProgram::CloseInput() {
  if (input_ >= 0) close(input_);
  input_ = -1;
}

void RunningProgram::Signal(int signal) {
  // Once reaped, the pid may belong to another process.
  if (pid_ > 0 && !waited_) kill(pid_, signal);
}

int RunningProgram::InputQueued() const {
  int queued = 0;
  if (input_ < 0 || ioctl(input_, FIONREAD, &queued) != 0) return 0;
  return queued;
}

bool RunningProgram::StdoutFull() const {
  if (stalled_ < 0) return false;
  int queued = 0, capacity = fcntl(stalled_, F_GETPIPE_SZ);
  // With a capacity of 65536, more than 61440 queued bytes count as full.
  if (ioctl(stalled_, FIONREAD, &queued) != 0 || capacity <= 0) return false;
  // The pipe is kept in pages, so small writes fill it a little short of
  // its capacity: within a page of it, the next line blocks.
  return queued > capacity - 4096;
}

bool RunningProgram::Running() {
  if (pid_ <= 0 || waited_) return false;
  // Zero means still running; otherwise the child is reaped here and raw_ keeps its status for
  // Wait.
  if (waitpid(pid_, &raw_, WNOHANG) == 0) return true;
  waited_ = true;
  return false;
}

ProgramRun RunningProgram::Wait() {
  ProgramRun run;
  // A program reading to end of file would never finish while its input stays open.
  CloseInput();
  if (pid_ <= 0) return run;
  if (!waited_) waitpid(pid_, &raw_, 0);
  waited_ = true;
  Collect(raw_, run);
  run.out = ReadText(outPath_);
  run.err = ReadText(errPath_);
  return run;
}

// A file that cannot be opened reads as empty.
std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::pair<int, int> PngSize(const std::filesystem::path& path) {
  std::string bytes = ReadText(path);
  if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0 || bytes.compare(12, 4, "IHDR") != 0)
    return {0, 0};
  auto be32 = [&](size_t at) {
    // Without the unsigned casts, a byte such as 0x80 could sign-extend and overwrite the higher
    // ones; 00 00 02 80 gives 640.
    return int((unsigned char)bytes[at] << 24 | (unsigned char)bytes[at + 1] << 16 |
               (unsigned char)bytes[at + 2] << 8 | (unsigned char)bytes[at + 3]);
  };
  return {be32(16), be32(20)};
}
