#pragma once
// A simulated pass as an SDR would record it: the pass's channel symbols
// (with the simulator's slips and inversion, no noise) through the I/Q
// modulator (pulse shaping, sample rate and clock error, carrier offset,
// drift, phase, level, fade, noise) into one of the sample formats.
#include <complex>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lritrx/CommandLine.h"
#include "lritrx/SimulatedPass.h"
#include "simulator/IqFormat.h"
#include "simulator/IqModulator.h"

namespace lritrx {

struct IqSimulation {
  std::string format = "cu8";  // cu8 cs8 cs16 cf32 wav (16-bit)
  sim::IqOptions iq;
};

// The options that shape the I/Q (with a value each), their help lines,
// and their reading from a command line; throws UsageError.
const std::set<std::string>& IqOptionNames();
extern const char* const kIqOptionsHelp;
IqSimulation IqSimulationFrom(const CommandLine& cl, const std::string& format, double ebN0Db, uint64_t seed);

// Modulates `symbols` (soft symbols without noise: Simulate with Eb/N0
// infinite, slips and inversion as asked) and hands the encoded bytes to `sink` in pieces;
// false as soon as the sink says so. A WAV header (for the total given by
// the rate and the symbol count) leads the bytes of a wav simulation.
bool WriteIq(const IqSimulation& simulation, const std::vector<uint8_t>& symbols,
             const std::function<bool(const uint8_t*, size_t)>& sink);

}  // namespace lritrx
