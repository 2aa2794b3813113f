#pragma once
// How a receive run is stopped from outside. The first SIGINT or SIGTERM
// asks for a clean stop (the run finishes what it holds and reports); a
// second one ends the program at once. SIGPIPE is ignored, so a closed
// console pipe shows as EPIPE on the write instead of ending reception, and
// SIGXFSZ too, so that a file-size limit fails the write (EFBIG) instead of
// killing the program.
namespace lritrx {

// Installed without SA_RESTART, so that a blocked read returns (EINTR).
void InstallStopSignals();

// The signal that asked to stop, or 0.
int StopRequested();

// The exit status for a run stopped by `signal`: 128 + its number.
inline int ExitStatusForSignal(int signal) { return 128 + signal; }

// "SIGINT", "SIGTERM" or "signal N".
const char* SignalName(int signal);

}  // namespace lritrx
