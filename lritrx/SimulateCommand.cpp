// lritrx simulate: a synthetic pass as a symbol file, with its manifest.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "lritrx/CommandLine.h"
#include "lritrx/Commands.h"
#include "lritrx/SimulatedPass.h"
#include "lritrx/SymbolFormat.h"
#include "lritrx/monitor/AtomicFile.h"

namespace lritrx {
namespace {

const char* kHelp =
    "usage: lritrx simulate --out FILE [options]\n"
    "\n"
    "Writes a synthetic LRIT pass to FILE and its manifest to FILE.json: every file\n"
    "the receiver must write, with its name, folder, size and SHA-256. The pass\n"
    "holds a Rice-compressed, segmented Earth-disk image, an uncompressed image,\n"
    "a text file and EMWIN bulletins, on several virtual channels and APIDs, with\n"
    "fill frames. The chain: LRIT files, packets, frames, Reed-Solomon, pseudo-noise,\n"
    "sync markers, NRZ-M, convolutional code, BPSK over white Gaussian noise.\n"
    "\n"
    "options:\n"
    "  --out FILE     the symbol file (required)\n"
    "  --format F     soft (unsigned bytes, default), soft-i8 (signed bytes), or\n"
    "                 cadu (the CADU stream before line code and channel, to which\n"
    "                 --ebn0, --invert and --slip do not apply)\n"
    "  --ebn0 DB      Eb/N0 of the channel in dB (default 6); 'inf' for none\n"
    "  --seed N       seed of the noise and the picture (default 1)\n"
    "  --invert       carrier locked 180 degrees out: every symbol inverted\n"
    "  --slip N       drop one symbol after every N symbols\n"
    "  --content C    @CONTENT@\n"
    "  --product N    product number (record 129) of the segmented disk (default 16;\n"
    "                 18, 19 for GOES-18 and GOES-19 imagery)\n"
    "  --help         this text\n";

}  // namespace

int RunSimulate(const Args& args) {
  CommandLine cl(args, {"help", "invert"}, {"out", "format", "ebn0", "seed", "slip", "content", "product"});
  if (cl.Has("help")) {
    std::string help = kHelp;
    help.replace(help.find("@CONTENT@"), 9, kContentHelp);
    std::fputs(help.c_str(), stdout);
    return kExitOk;
  }
  if (!cl.Positional().empty()) throw UsageError("unexpected argument '" + cl.Positional()[0] + "'");
  auto out = cl.Value("out");
  if (!out || out->empty()) throw UsageError("--out FILE is required");

  SimulationOptions options;
  auto format = ParseSymbolFormat(cl.Value("format", "soft"));
  if (!format || *format == SymbolFormat::Bits)
    throw UsageError("unknown --format '" + cl.Value("format", "") + "'; valid: soft, soft-i8, cadu");
  options.format = *format;
  std::string contentError;
  if (!ParseContent(cl.Value("content", "full"), options, contentError)) throw UsageError(contentError);
  options.extras.diskProduct = uint16_t(cl.Integer("product", 16, 0, 65535));
  if (cl.Value("ebn0", "") == "inf") options.channel.ebN0dB = INFINITY;
  else options.channel.ebN0dB = cl.Number("ebn0", 6.0);
  if (options.channel.ebN0dB < -10 || options.channel.ebN0dB > 100)
    throw UsageError("--ebn0 must lie between -10 and 100 dB");
  options.channel.seed = uint64_t(cl.Integer("seed", 1, 0, 0x7FFFFFFF));
  options.channel.inverted = cl.Has("invert");
  options.channel.slipEvery = uint32_t(cl.Integer("slip", 0, 0, 0x7FFFFFFF));
  if (cl.Has("slip") && options.channel.slipEvery == 0) throw UsageError("--slip needs N above 0");

  SimulatedPass pass = Simulate(options);
  std::string json = sim::ManifestJson(pass.manifest);
  std::string error;
  if (!WriteFileAtomically(*out, pass.stream.data(), pass.stream.size(), error) ||
      !WriteFileAtomically(*out + ".json", json.data(), json.size(), error)) {
    std::fprintf(stderr, "lritrx simulate: %s\n", error.c_str());
    return kExitFailure;
  }
  std::fprintf(stderr, "lritrx simulate: %s: %zu frames (%zu fill), %zu files, %zu bytes (%s)\n",
               out->c_str(), pass.manifest.frames, pass.manifest.fillFrames,
               pass.manifest.files.size(), pass.stream.size(), FormatName(options.format));
  return kExitOk;
}

}  // namespace lritrx
