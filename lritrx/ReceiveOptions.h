#pragma once
// What `lritrx receive` was asked to do, filled from its option table.
#include <optional>
#include <string>

#include "lritrx/ChainReceiver.h"

namespace lritrx {

struct ReceiveOptions {
  std::string input = "-";
  std::string outDir = "./lrit-out";
  ChainOptions chain = StationChainOptions();
  bool console = false;   // the processor's lines on standard output
  bool quiet = false;     // none of the program's own per-file lines
  bool syncFiles = true;
  bool strictSync = false;  // drop locked frames whose marker has too many wrong bits
  int spacecraftId = -1;    // only this spacecraft's frames; -1: every one
  std::optional<std::string> statsJson;      // path, or "-" for standard output
  std::optional<std::string> statsInterval;  // path, or "-"
  double statsSeconds = 0;                   // period of statsInterval lines; 0: none
  double linkSeconds = 60;                   // period of the terminal's link line
};

class CommandLine;

// Runs the reception; returns the exit status. `cl` is there for the
// stages that read options of their own.
int RunReception(const ReceiveOptions& options, const CommandLine& cl);

}  // namespace lritrx
