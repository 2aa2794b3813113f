#pragma once
// The demodulator's figures in the progress line, the closing summary and
// the JSON statistics of a run that started from I/Q samples.
#include <cstdint>
#include <string>

#include "Phasor/Phasor.h"

namespace lritrx {

struct DemodFigures {
  std::string source;  // what was read, as the sample source describes it
  double sampleRate = 0;
  double symbolRate = 0;
  uint64_t sampleBytes = 0;  // bytes of samples read
  Phasor::Status status;
};

std::string DemodProgress(const DemodFigures& d);
// Indented lines, each ending in a newline.
std::string DemodSummary(const DemodFigures& d);
// A JSON object (no trailing comma or newline).
std::string DemodJson(const DemodFigures& d);

struct ReceiveSummary;
// The closing hint of a run from samples that found no frame.
std::string NoFrameFromSamplesHint(const ReceiveSummary& s);

}  // namespace lritrx
