#include "lritrx/SimulatedPass.h"

#include "simulator/CaduBuilder.h"
#include "simulator/Sha256.h"

namespace lritrx {

SimulatedPass Simulate(const SimulationOptions& options) {
  SimulatedPass out;
  out.pass = options.products ? sim::BuildProductPass(*options.products)
                              : sim::BuildPass(options.content, uint32_t(options.channel.seed));
  if (options.format == SymbolFormat::Cadu || options.format == SymbolFormat::Bits) {
    // CADUs as the frame processor reads them: no line code, no channel.
    out.stream = sim::BuildCaduStream(out.pass.frames);
  } else {
    out.stream = sim::PassSoftSymbols(sim::PassLineBits(out.pass), options.channel);
    if (options.format == SymbolFormat::SoftI8)
      for (uint8_t& s : out.stream) s = uint8_t(SignedFromSoft(s));
  }

  sim::Manifest& m = out.manifest;
  m.format = FormatName(options.format);
  m.ebn0 = options.channel.ebN0dB;
  m.seed = options.channel.seed;
  m.inverted = options.channel.inverted;
  m.slipEvery = options.channel.slipEvery;
  m.frames = out.pass.frames.size();
  m.fillFrames = out.pass.fillFrames;
  for (const auto& f : out.pass.files)
    m.files.push_back({f.name, f.folder, f.bytes.size(), sim::Sha256Hex(f.bytes)});
  return out;
}

}  // namespace lritrx
