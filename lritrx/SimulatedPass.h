#pragma once
// A simulated pass in the form `receive` reads, with its manifest.
#include <cstdint>
#include <sstream>
#include <optional>
#include <string>
#include <vector>

#include "lritrx/SymbolFormat.h"
#include "simulator/Channel.h"
#include "simulator/Manifest.h"
#include "simulator/Pass.h"
#include "simulator/ProductPass.h"

namespace lritrx {

struct SimulationOptions {
  sim::PassContent content = sim::PassContent::Full;
  SymbolFormat format = SymbolFormat::Soft;
  sim::ChannelOptions channel;  // Eb/N0, seed, inversion, slips
  sim::PassExtras extras;       // product number of the disk, further payloads
  // Set: a GOES-R HRIT product pass instead of `content`.
  std::optional<sim::ProductPassOptions> products;
};

// Reads a --content value: "full" or "small", optionally followed by
// payloads, comma-separated ("small,jpeg,gif,emwin-zip,other-layouts"; "all"
// for every payload). False with `error` set for anything else.
bool ParseContent(const std::string& text, SimulationOptions& options, std::string& error);
// The words --content takes, for help texts.
extern const char* const kContentHelp;

struct SimulatedPass {
  sim::Pass pass;
  std::vector<uint8_t> stream;  // the bytes of the symbol (or CADU) file
  sim::Manifest manifest;
};

SimulatedPass Simulate(const SimulationOptions& options);

}  // namespace lritrx
