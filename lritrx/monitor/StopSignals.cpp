/*
 * Records the first stop signal in a flag for the program to poll, and ends the process from the
 * handler on a second one.
 */
#include "lritrx/monitor/StopSignals.h"

#include <signal.h>
#include <unistd.h>

namespace lritrx {
namespace {

volatile sig_atomic_t stopSignal = 0;

void OnStop(int signal) {
  // _exit may be called in a signal handler and skips destructors and stream flushing. The status
  // comes from the second signal: SIGTERM gives 128 + 15 = 143.
  if (stopSignal != 0) _exit(ExitStatusForSignal(signal));
  stopSignal = signal;
}

}  // namespace

void InstallStopSignals() {
  struct sigaction stop{};
  stop.sa_handler = &OnStop;
  sigemptyset(&stop.sa_mask);
  stop.sa_flags = 0;
  sigaction(SIGINT, &stop, nullptr);
  sigaction(SIGTERM, &stop, nullptr);
  struct sigaction ignore{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  sigaction(SIGXFSZ, &ignore, nullptr);
}

int StopRequested() { return stopSignal; }

const char* SignalName(int signal) {
  switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    default: return "signal";
  }
}

}  // namespace lritrx
