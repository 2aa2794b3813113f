// lritrx simulate: a synthetic pass as a symbol file, with its manifest.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "lritrx/CommandLine.h"
#include "lritrx/Commands.h"
#include "lritrx/SimulatedIq.h"
#include "lritrx/SimulatedPass.h"
#include "lritrx/SymbolFormat.h"
#include "lritrx/monitor/AtomicFile.h"
#include "lritrx/monitor/StreamedFile.h"

namespace lritrx {
namespace {

// This is a printf format, not plain text: the %s at the end takes the I/Q options' help. A
// literal percent sign must be doubled, here and in the text put in place of @CONTENT@. That
// marker must stay, because RunSimulate replaces it without checking that it was found.
const char* kHelp =
    "usage: lritrx simulate --out FILE [options]\n"
    "\n"
    "Writes a synthetic HRIT/LRIT pass to FILE and its manifest to FILE.json:\n"
    "every file the receiver must write, with its name, folder, size and SHA-256.\n"
    "The pass holds a Rice-compressed, segmented Earth-disk image, an uncompressed\n"
    "image, a text file and EMWIN bulletins, on several virtual channels and APIDs,\n"
    "with fill frames. The chain: LRIT files, packets, frames, Reed-Solomon,\n"
    "pseudo-noise, sync markers, NRZ-M, convolutional code, BPSK over white\n"
    "Gaussian noise.\n"
    "\n"
    "options:\n"
    "  --out FILE     the symbol file (required)\n"
    "  --format F     soft (unsigned bytes, default), soft-i8 (signed bytes),\n"
    "                 soft-f32 (little-endian floats, +-1.0 full scale), or a frame\n"
    "                 form before line code and channel, to which --ebn0, --invert\n"
    "                 and --slip do not apply: cadu (CADUs), cadu-plain (CADUs not\n"
    "                 randomised) or vcdu (bare 892-byte transfer frames)\n"
    "  --ebn0 DB      Eb/N0 of the channel in dB (default 6); 'inf' for none\n"
    "  --seed N       seed of the noise and the picture (default 1)\n"
    "  --invert       carrier locked 180 degrees out: every symbol inverted\n"
    "  --slip N       drop one symbol after every N symbols\n"
    "  --content C    @CONTENT@;\n"
    "                 or products: GOES-R HRIT imagery in 16 segments, text, admin,\n"
    "                 DCS and EMWIN (HRIT ZIP and type-214 stream), for the\n"
    "                 product stage\n"
    "  --image-order O   products: in (default), shuffled, lost (segment 8 never\n"
    "                 sent), late (segment 8 after 400 s), interleaved (channels\n"
    "                 13 and 2 of one time), next (segment 8 lost, then the next\n"
    "                 image of the channel a minute on)\n"
    "  --image-product N products: the imagery's product number (default 19)\n"
    "  --product N    product number (record 129) of the segmented disk (default 16;\n"
    "                 18, 19 for GOES-18 and GOES-19 imagery)\n"
    "  --help         this text\n"
    "\n"
    "As an SDR would record it (BPSK, root-raised-cosine pulses, the impairments\n"
    "of a real downlink and receiver):\n"
    "%s";

// The pass as I/Q samples, streamed into OUT; the manifest beside it.
int WriteIqPass(const std::string& out, SimulationOptions options, const IqSimulation& iq) {
  // The options are this function's own copy, so the caller's channel settings are unaffected.
  options.channel.ebN0dB = INFINITY;  // the noise goes into the samples
  SimulatedPass pass = Simulate(options);
  // Simulate ran with a noiseless channel, so the manifest has to be given the format and Eb/N0 of
  // the samples before it is turned into JSON.
  pass.manifest.format = iq.format;
  pass.manifest.ebn0 = iq.iq.ebN0Db;
  StreamedFile file;
  std::string error;
  uint64_t bytes = 0;
  // The order matters: Commit is reached only after Open and WriteIq have both reported success.
  // The samples go out block by block through the callback, so they are never held in memory here
  // as a whole.
  bool ok = file.Open(out, error) &&
            WriteIq(iq, pass.stream, [&](const uint8_t* data, size_t size) {
              bytes += size;
              return file.Write(data, size, error);
            }) &&
            file.Commit(error);
  std::string json = sim::ManifestJson(pass.manifest);
  // The manifest is written after the samples are committed. If they failed, it is not attempted,
  // and the error printed is theirs.
  if (!ok || !WriteFileAtomically(out + ".json", json.data(), json.size(), error)) {
    std::fprintf(stderr, "lritrx simulate: %s\n", error.c_str());
    return kExitFailure;
  }
  std::fprintf(stderr, "lritrx simulate: %s: %zu frames (%zu fill), %zu files, %llu bytes (%s at %.6g Msps)\n",
               out.c_str(), pass.manifest.frames, pass.manifest.fillFrames, pass.manifest.files.size(),
               static_cast<unsigned long long>(bytes), iq.format.c_str(), iq.iq.sampleRate / 1e6);
  return kExitOk;
}

// The options of a product pass. The ranges given to Integer make the narrowing casts lossless.
// RunSimulate reads --seed again for the channel noise with the same default and range, so one
// number fixes both.
sim::ProductPassOptions ProductPassFrom(const CommandLine& cl) {
  sim::ProductPassOptions o;
  o.product = uint16_t(cl.Integer("image-product", 19, 0, 65535));
  o.seed = uint32_t(cl.Integer("seed", 1, 0, 0x7FFFFFFF));
  std::string order = cl.Value("image-order", "in");
  if (order == "in") o.order = sim::SegmentOrder::InOrder;
  else if (order == "shuffled") o.order = sim::SegmentOrder::Shuffled;
  else if (order == "lost") o.order = sim::SegmentOrder::Lost;
  else if (order == "late") o.order = sim::SegmentOrder::Late;
  else if (order == "interleaved") o.order = sim::SegmentOrder::Interleaved;
  else if (order == "next") o.order = sim::SegmentOrder::NextImage;
  else throw UsageError("--image-order must be in, shuffled, lost, late, interleaved or next");
  return o;
}

}  // namespace

// Checks the command line, fills the simulation options and writes either I/Q samples or symbols,
// with a manifest beside them. Wrong usage is thrown as UsageError before anything is written; a
// failed write is reported here and returned as the exit status.
int RunSimulate(const Args& args) {
  std::set<std::string> valued = {"out", "format", "ebn0", "seed", "slip", "content", "image-order",
                                  "image-product", "product"};
  // Must come before the CommandLine is built, which is told here which options take a value.
  valued.insert(IqOptionNames().begin(), IqOptionNames().end());
  CommandLine cl(args, {"help", "invert"}, valued);
  if (cl.Has("help")) {
    std::string help = kHelp;
    // The 9 is the length of the marker. The replacement has to precede printf, which then sees
    // one complete format.
    help.replace(help.find("@CONTENT@"), 9, kContentHelp);
    std::printf(help.c_str(), kIqOptionsHelp);
    return kExitOk;
  }
  if (!cl.Positional().empty()) throw UsageError("unexpected argument '" + cl.Positional()[0] + "'");
  auto out = cl.Value("out");
  if (!out || out->empty()) throw UsageError("--out FILE is required");

  SimulationOptions options;
  auto format = ParseSymbolFormat(cl.Value("format", "soft"));
  // Bits is a format the parser knows but this command does not write, so it gets the same refusal
  // as an unknown name.
  if (!format || *format == SymbolFormat::Bits)
    throw UsageError("unknown --format '" + cl.Value("format", "") +
                     "'; valid: soft, soft-i8, soft-f32, cadu, cadu-plain, vcdu");
  options.format = *format;
  std::string content = cl.Value("content", "full");
  std::string contentError;
  // The word products is handled here and fills its own options; every other word is left to
  // ParseContent, which also supplies the error text.
  if (content == "products") options.products = ProductPassFrom(cl);
  else if (!ParseContent(content, options, contentError)) throw UsageError(contentError);
  options.extras.diskProduct = uint16_t(cl.Integer("product", 16, 0, 65535));
  // Matched as a word, so it does not pass through the number parser.
  if (cl.Value("ebn0", "") == "inf") options.channel.ebN0dB = INFINITY;
  else options.channel.ebN0dB = cl.Number("ebn0", 6.0);
  // The upper limit applies to finite values only: 150 is refused, while the infinity that stands
  // for no noise passes.
  if (options.channel.ebN0dB < -10 || (options.channel.ebN0dB > 100 && std::isfinite(options.channel.ebN0dB)))
    throw UsageError("--ebn0 must lie between -10 and 100 dB");
  options.channel.seed = uint64_t(cl.Integer("seed", 1, 0, 0x7FFFFFFF));
  options.channel.inverted = cl.Has("invert");
  options.channel.slipEvery = uint32_t(cl.Integer("slip", 0, 0, 0x7FFFFFFF));
  // Without the option the value is 0 too, meaning no slips, so Has is needed to tell an explicit
  // --slip 0 from its absence.
  if (cl.Has("slip") && options.channel.slipEvery == 0) throw UsageError("--slip needs N above 0");

  if (cl.Has("iq")) {
    // Has sees what was typed, so the default format taken above does not trigger this.
    if (cl.Has("format")) throw UsageError("--iq and --format exclude each other");
    // Takes the requested Eb/N0 and seed now, because WriteIqPass sets the channel in its copy of
    // the options to noiseless.
    IqSimulation iq = IqSimulationFrom(cl, *cl.Value("iq"), options.channel.ebN0dB, options.channel.seed);
    return WriteIqPass(*out, options, iq);
  }
  // Reached without --iq. Ignoring these options would give a symbol file that lacks the
  // impairments asked for.
  for (const std::string& name : IqOptionNames())
    if (cl.Has(name)) throw UsageError("--" + name + " shapes I/Q samples; it needs --iq");
  SimulatedPass pass = Simulate(options);
  std::string json = sim::ManifestJson(pass.manifest);
  std::string error;
  // Symbols first, then the manifest. A failure of the first skips the second; a failure of the
  // second leaves the new symbol file in place, although the exit status reports failure.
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
