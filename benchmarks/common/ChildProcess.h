#pragma once
// Runs a program to its end, its output thrown away, and reports what the
// benchmarks want of it: exit status, wall time, peak resident memory.
//
// The peak is read from the program's own /proc status (VmHWM) while it
// stops on its way out. The rusage of wait4 would not do: Linux carries
// the parent's peak over into the child across fork and exec, and this
// parent holds whole simulated passes. Being traced slows a program with
// threads by several milliseconds, so the time comes from a run of its
// own, untraced, and the peak from a second run.
#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace bench {

struct ProgramRun {
  bool started = false;
  int exitCode = -1;  // -1 when it did not exit normally
  double seconds = 0;
  double peakResidentMB = 0;  // 0 when it could not be read
};

// VmHWM of a live process, in MB.
inline double PeakResidentMB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string key; status >> key;) {
    if (key == "VmHWM:") {
      double kB = 0;
      status >> kB;
      return kB / 1024.0;
    }
    status.ignore(1 << 12, '\n');
  }
  return 0;
}

// One run; `traced`: stopped on its way out for its peak resident memory.
inline ProgramRun RunOnce(const std::vector<std::string>& args, bool traced) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ProgramRun run;
  // /dev/null is opened before: between vfork and exec the child borrows
  // this process's memory and only makes system calls. vfork, not fork:
  // copying the page tables of a parent holding whole passes would be
  // timed as the program's own start.
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = vfork();
  if (pid < 0) {
    close(null);
    return run;
  }
  if (pid == 0) {
    dup2(null, 1);
    dup2(null, 2);
    if (traced) ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(null);
  int status = 0;
  // Traced, the first stop is the program's exec (or none, when tracing is
  // refused).
  if (waitpid(pid, &status, 0) == pid && WIFSTOPPED(status)) {
    ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL));
    ptrace(PTRACE_CONT, pid, nullptr, nullptr);
    while (waitpid(pid, &status, 0) == pid && WIFSTOPPED(status)) {
      long signal = WSTOPSIG(status);
      if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
        run.peakResidentMB = PeakResidentMB(pid);
        signal = 0;
      }
      ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(signal));
    }
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.started = WIFEXITED(status) && WEXITSTATUS(status) != 127;
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// The time and exit status of an untraced run, the peak of a traced one;
// `beforeEachRun` (if any) is called before each of the two, to give each
// the same start (a fresh output folder, say).
inline ProgramRun RunQuietly(const std::vector<std::string>& args,
                             const std::function<void()>& beforeEachRun = {}) {
  if (beforeEachRun) beforeEachRun();
  ProgramRun run = RunOnce(args, false);
  if (!run.started) return run;
  if (beforeEachRun) beforeEachRun();
  run.peakResidentMB = RunOnce(args, true).peakResidentMB;
  return run;
}

}  // namespace bench
