#pragma once
// Runs a program to its end, its output thrown away, and reports what the
// benchmarks want of it: exit status, wall time, peak resident memory.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

struct ProgramRun {
  bool started = false;
  int exitCode = -1;  // -1 when it did not exit normally
  double seconds = 0;
  double peakResidentMB = 0;
};

inline ProgramRun RunQuietly(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  ProgramRun run;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) == pid) {
      run.started = true;
      run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      run.peakResidentMB = static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  return run;
}

}  // namespace bench
