#pragma once
// The one processor of a fuzz process. Its buffers take about 1 GB of
// address space, so it is initialised once; before every input its record is
// put back to the state it had right after initialisation, so that each input
// runs alone and a finding replays from its input file.
#include <cstdint>
#include <string>
#include <vector>

#include "Sarnavel/receiver/GoesProcessor.h"

namespace fuzz {

struct ProcessorOptions {
  // Size of the EMWIN ring; small rings let short inputs reach the wrap.
  int emwinDataSize = 100000000;
};

// The processor, reset to its freshly initialised state. The output folders
// "LRIT/" and "EMWIN/" (and the log) live in the working directory; every
// file written is checked to lie directly inside its folder, read into
// Written() and removed. EMWIN files must be whole parts of 1024 bytes.
CGoesProcessor& FreshProcessor(const ProcessorOptions& options = {});

// A file the processor wrote during the current input.
struct WrittenFile {
  bool emwin;  // in the EMWIN folder, else in the LRIT folder
  std::string name;
  std::vector<uint8_t> bytes;
};
// The files written since the last FreshProcessor().
const std::vector<WrittenFile>& Written();

// What ProcessBuffer passes as the log path.
const char* LogPath();

// Stops the process with a message: libFuzzer reports it as a finding.
[[noreturn]] void Fail(const std::string& what);

}  // namespace fuzz
