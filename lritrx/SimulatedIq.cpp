/*
 * Turns command-line options into modulator settings, then runs a pass's soft symbols through the
 * modulator and hands the encoded bytes to a sink. IqSimulationFrom checks the values and throws
 * UsageError on a bad one, so WriteIq can take its result as it stands. WriteIq works piece by
 * piece with one modulator and stops when the sink returns false. A wav simulation is encoded as
 * cs16 and kept in memory to the end.
 */
#include "lritrx/SimulatedIq.h"

#include <cmath>
#include <numbers>

#include "lritrx/input/WavHeader.h"

namespace lritrx {
namespace {

// Bounds the working buffers, not the result: at 2.4e6 samples/s and 927,000 symbols/s, 65,536
// symbols make about 170,000 samples a piece.
constexpr size_t kSymbolsPerPiece = 1 << 16;

// An absent option gives nullopt, so each caller supplies its own default through value_or; that
// default is not range-checked here.
std::optional<double> NumberOption(const CommandLine& cl, const std::string& name, double lo, double hi) {
  if (!cl.Has(name)) return std::nullopt;
  double v = cl.Number(name, 0);
  // Written as a negated "inside" test so that NaN, which fails both comparisons, is refused too.
  if (!(v >= lo && v <= hi))
    throw UsageError("--" + name + " must lie between " + std::to_string(lo) + " and " + std::to_string(hi));
  return v;
}

}  // namespace

const char* const kIqOptionsHelp =
    "  --iq F          I/Q samples instead of symbols: cu8, cs8, cs16, cf32 or wav\n"
    "                  (16-bit); --ebn0 then sets the noise of the samples\n"
    "  --sample-rate S samples per second (default 2.4e6)\n"
    "  --mode M        hrit (927,000 symbols/s, roll-off 0.3; default) or lrit\n"
    "                  (293,883 symbols/s); --symbol-rate R and --alpha A override\n"
    "  --cfo HZ        carrier offset (default 0)\n"
    "  --drift HZ/S    carrier drift (default 0)\n"
    "  --ppm P         sample clock error in ppm, positive: fast (default 0)\n"
    "  --phase DEG     carrier phase at the start (default 0)\n"
    "  --level DB      level of signal and noise against full scale (default -12,\n"
    "                  which keeps the 8-bit forms from clipping)\n"
    "  --lead S        seconds of noise before the signal (default 0)\n"
    "  --fade S,L      the signal alone 20 dB weaker from S seconds for L seconds\n"
    "                  (stream time); --fade-depth DB instead of 20\n";

const std::set<std::string>& IqOptionNames() {
  static const std::set<std::string> names = {"iq", "sample-rate", "mode", "symbol-rate", "alpha", "cfo", "drift",
                                              "ppm", "phase", "level", "lead", "fade", "fade-depth"};
  return names;
}

IqSimulation IqSimulationFrom(const CommandLine& cl, const std::string& format, double ebN0Db, uint64_t seed) {
  IqSimulation s;
  s.format = format;
  // wav is let through separately because WriteIq treats it as a container around cs16.
  if (!sim::IqFormatFromName(format) && format != "wav")
    throw UsageError("--iq must be cu8, cs8, cs16, cf32 or wav, not '" + format + "'");
  sim::IqOptions& o = s.iq;
  std::string mode = cl.Value("mode", "hrit");
  if (mode == "lrit") o.symbolRate = 293883.0;
  else if (mode != "hrit") throw UsageError("--mode must be hrit or lrit, not '" + mode + "'");
  // The mode has set its rate by now, so an explicit --symbol-rate wins over it.
  o.symbolRate = NumberOption(cl, "symbol-rate", 1e3, 1e8).value_or(o.symbolRate);
  o.alpha = NumberOption(cl, "alpha", 0.01, 1).value_or(o.alpha);
  o.sampleRate = NumberOption(cl, "sample-rate", 1e3, 1e9).value_or(2.4e6);
  // For 927,000 symbols/s the lowest rate accepted is 1,112,400. The check follows both overrides,
  // since either can break it.
  if (o.sampleRate < 1.2 * o.symbolRate) throw UsageError("--sample-rate must be at least 1.2 times the symbol rate");
  // The bounds are half the sample rate, so sampleRate must be settled first: at 2.4e6 the offset
  // may reach 1.2 MHz either way.
  o.carrierHz = NumberOption(cl, "cfo", -o.sampleRate / 2, o.sampleRate / 2).value_or(0);
  o.driftHzPerSecond = NumberOption(cl, "drift", -1e6, 1e6).value_or(0);
  o.clockPpm = NumberOption(cl, "ppm", -1e4, 1e4).value_or(0);
  o.phaseRadians = NumberOption(cl, "phase", -360, 360).value_or(0) * std::numbers::pi / 180;
  o.levelDb = NumberOption(cl, "level", -100, 20).value_or(-12);
  o.leadingNoiseSeconds = NumberOption(cl, "lead", 0, 3600).value_or(0);
  if (auto fade = cl.Value("fade")) {
    size_t comma = fade->find(',');
    char* end = nullptr;
    double start = std::strtod(fade->c_str(), &end);
    double length = comma == std::string::npos ? -1 : std::strtod(fade->c_str() + comma + 1, nullptr);
    // Parsing of the start must stop exactly at the comma: "3,4" gives 3 and 4, while "3x,4" is
    // refused. The negated comparisons also catch NaN, and isfinite catches infinity.
    if (comma == std::string::npos || end != fade->c_str() + comma || !(start >= 0) || !(length > 0) ||
        !std::isfinite(start + length))
      throw UsageError("--fade needs START,LENGTH in seconds, not '" + *fade + "'");
    o.fadeStartSeconds = start;
    o.fadeSeconds = length;
  }
  o.fadeDb = NumberOption(cl, "fade-depth", 0, 100).value_or(20);
  o.ebN0Db = ebN0Db;
  o.seed = seed;
  return s;
}

bool WriteIq(const IqSimulation& s, const std::vector<uint8_t>& symbols,
             const std::function<bool(const uint8_t*, size_t)>& sink) {
  const bool wav = s.format == "wav";
  // The dereference needs a format name that IqFormatFromName knows, which IqSimulationFrom has
  // checked; a hand-filled IqSimulation must keep to this.
  const sim::IqFormat format = wav ? sim::IqFormat::Cs16 : *sim::IqFormatFromName(s.format);
  sim::IqModulator modulator(s.iq);
  std::vector<std::complex<float>> samples;
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> held;  // a WAV's samples wait for the count in the header
  // Encodes and empties `samples`, so no sample goes out twice. For wav, nothing reaches the sink
  // until the last call.
  auto emit = [&](bool last) {
    bytes.clear();
    sim::AppendIq(format, samples.data(), samples.size(), bytes);
    samples.clear();
    if (wav) {
      held.insert(held.end(), bytes.begin(), bytes.end());
      if (!last) return true;
      // The data size is known only now. A fractional sample rate is rounded for the header alone;
      // the modulator keeps the exact value.
      std::vector<uint8_t> header = WavHeaderBytes(kCs16, uint32_t(std::lround(s.iq.sampleRate)), held.size());
      return sink(header.data(), header.size()) && sink(held.data(), held.size());
    }
    return sink(bytes.data(), bytes.size());
  };
  for (size_t at = 0; at < symbols.size(); at += kSymbolsPerPiece) {
    // 100,000 symbols go in as 65,536 and then 34,464.
    modulator.ModulateSoft(symbols.data() + at, std::min(kSymbolsPerPiece, symbols.size() - at), samples);
    if (!emit(false)) return false;
  }
  // Runs even for an empty symbol list, so a wav still gets its header.
  modulator.Finish(samples);
  return emit(true);
}

}  // namespace lritrx
