/*
 * Decides whether a command line calls for I/Q samples, checks the options, and turns a sample
 * source into a stream of soft symbols. Settings go from DemodSettingsFrom to Open, which opens
 * the source and leaves the demodulator's configuration to FromSource. Read then pulls samples,
 * demodulates them into a buffer and hands that out piecemeal. Failures take two routes: option
 * values that cannot work throw UsageError, while a source or plot folder that cannot be opened or
 * made gives null and an error text.
 */
#include "lritrx/input/DemodulatedInput.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "lritrx/monitor/SignalPlots.h"

namespace lritrx {
namespace {


// Keeps an option that was not given apart from one given as 0, so that later code can fall back
// to the mode's defaults. Infinities and NaN are refused here, which spares the range checks in
// DemodSettingsFrom from handling them.
std::optional<double> NumberOption(const CommandLine& cl, const std::string& name) {
  if (!cl.Has(name)) return std::nullopt;
  double v = cl.Number(name, 0);
  if (!std::isfinite(v)) throw UsageError("--" + name + " needs a finite number");
  return v;
}

}  // namespace

const std::vector<OptionRow>& DemodOptionRows() {
  static const std::vector<OptionRow> rows = {
      {"sample-rate", 0, "SPS", "I/Q samples per second (raw samples; WAV and SigMF\ncarry it, "
                                "and gqrx names such as\ngqrx_DATE_TIME_FREQ_RATE_fc.raw too)"},
      {"mode", 0, "M", "hrit (927,000 symbols/s, roll-off 0.3; the default)\nor lrit (293,883 "
                       "symbols/s), for I/Q samples"},
      {"symbol-rate", 0, "R", "instead of the mode's symbol rate"},
      {"alpha", 0, "A", "instead of the mode's root-raised-cosine roll-off"},
      {"search", 0, "HZ", "carrier search range, +/- HZ (default 100e3, within\nthe sample rate)"},
      {"rtl-tcp", 0, "HOST:PORT", "samples from an rtl_tcp server instead of INPUT,\ntuned with "
                                  "--freq, --gain and --sample-rate\n(default 2.4e6)"},
      {"freq", 0, "HZ", "the rtl_tcp server's frequency (default 1694.1e6)"},
      {"gain", 0, "DB", "the rtl_tcp tuner's gain (default automatic)"},
      {"plots", 0, "DIR", "constellation.png and spectrum.png of the signal at\nthe end (and "
                          "every --stats-interval)"},
  };
  return rows;
}

// Built from the option table, so a row added there also counts in WantsDemodulator without a
// second list to maintain.
const std::set<std::string>& DemodOptionNames() {
  static const std::set<std::string> names = [] {
    std::set<std::string> n;
    for (const OptionRow& row : DemodOptionRows()) n.insert(row.name);
    return n;
  }();
  return names;
}

// The checks run in order of authority. --rtl-tcp settles it at once; after that an explicit
// format decides alone, so a format that does not name samples gives false even when --mode is
// present. The extension and the other options count only without a format.
bool WantsDemodulator(const CommandLine& cl, const std::string& format, const std::string& input) {
  if (cl.Has("rtl-tcp")) return true;
  if (!format.empty()) return IsSampleFormatName(format);
  if (!SampleFormatFromExtension(input).empty()) return true;
  // An option only samples take: the format is asked for rather than the
  // input read as symbols.
  for (const std::string& name : DemodOptionNames())
    if (cl.Has(name)) return true;
  return false;
}

DemodSettings DemodSettingsFrom(const CommandLine& cl, const std::string& format, const std::string& input) {
  DemodSettings s;
  s.input.input = input;
  s.input.format = format;
  s.input.sampleRate = NumberOption(cl, "sample-rate");
  s.input.rtlTcp = cl.Value("rtl-tcp", "");
  s.input.frequency = NumberOption(cl, "freq");
  s.input.gainDb = NumberOption(cl, "gain");
  // An input of "-" is accepted beside --rtl-tcp; a named one would be a second source.
  if (!s.input.rtlTcp.empty() && input != "-")
    throw UsageError("--rtl-tcp takes the place of INPUT; give one of them");
  if (s.input.rtlTcp.empty() && (cl.Has("freq") || cl.Has("gain")))
    throw UsageError("--freq and --gain tune an rtl_tcp server; they need --rtl-tcp");
  if (s.input.gainDb && (*s.input.gainDb < -10 || *s.input.gainDb > 100))
    throw UsageError("--gain must lie between -10 and 100 dB");
  s.mode = cl.Value("mode", "hrit");
  if (s.mode != "hrit" && s.mode != "lrit") throw UsageError("--mode must be hrit or lrit, not '" + s.mode + "'");
  s.symbolRate = NumberOption(cl, "symbol-rate");
  if (s.symbolRate && !(*s.symbolRate >= 1000 && *s.symbolRate <= 1e8))
    throw UsageError("--symbol-rate must lie between 1e3 and 1e8");
  s.alpha = NumberOption(cl, "alpha");
  // Zero is refused but 1 is allowed, unlike the symbol rate, where both limits are allowed.
  if (s.alpha && !(*s.alpha > 0 && *s.alpha <= 1)) throw UsageError("--alpha must lie above 0 and at most 1");
  s.searchHz = NumberOption(cl, "search");
  if (s.searchHz && !(*s.searchHz >= 0)) throw UsageError("--search must not be negative");
  s.plotsDir = cl.Value("plots", "");
  return s;
}

std::unique_ptr<DemodulatedInput> DemodulatedInput::Open(const DemodSettings& s, std::string& error) {
  auto source = SampleSource::Open(s.input, error);
  if (!source) return nullptr;
  auto input = FromSource(std::move(source), s, error);
  if (input) {
    // The format is recorded for reports, in the same order of precedence as in WantsDemodulator.
    // It can stay empty, and FromSource alone never sets it; DemodFormatName covers that case.
    input->format_ = !s.input.rtlTcp.empty() ? "cu8"
                     : s.input.format.empty() ? SampleFormatFromExtension(s.input.input)
                                              : s.input.format;
  }
  return input;
}

std::unique_ptr<DemodulatedInput> DemodulatedInput::FromSource(std::unique_ptr<SampleSource> source,
                                                               const DemodSettings& s, std::string& error) {
  const double rate = source->sampleRate();
  // Any mode other than lrit takes the HRIT values here; the single overrides are laid over them
  // before the room for the search is worked out, since both symbol rate and roll-off change the
  // signal's width.
  Phasor::Config config = Phasor::Config::ForMode(s.mode == "lrit" ? Phasor::Mode::Lrit : Phasor::Mode::Hrit, rate);
  config.symbolRate = s.symbolRate.value_or(config.symbolRate);
  config.alpha = s.alpha.value_or(config.alpha);
  // The search must leave the whole signal inside the sampled band; the
  // default shrinks to fit, a range asked for is refused when it cannot.
  const double room = rate / 2 - config.symbolRate * (1 + config.alpha) / 2;
  // At 2.4e6 samples/s, 927,000 symbols/s and roll-off 0.3, half the band is 1,200,000 Hz and half
  // the signal 602,550 Hz, which leaves 597,450 Hz on either side. At 1e6 samples/s the room is
  // negative, so every requested range is refused, even 0.
  if (s.searchHz) {
    if (*s.searchHz > room)
      throw UsageError("--search " + std::to_string(long(*s.searchHz)) + " Hz does not fit: at " +
                       std::to_string(long(rate)) + " samples/s the signal leaves room for +/-" +
                       std::to_string(long(std::max(0.0, room))) + " Hz");
    config.searchHz = *s.searchHz;
  } else {
    // At 1.3e6 samples/s the HRIT room is 47,450 Hz, so that replaces the 100 kHz default.
    // Negative room gives a search of 0.
    config.searchHz = std::max(0.0, std::min(100e3, room));
  }
  if (!s.plotsDir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(s.plotsDir, ec);
    if (ec) {
      error = "cannot create plot folder " + s.plotsDir + ": " + ec.message();
      return nullptr;
    }
  }
  try {
    // The constructor is private, so make_unique cannot call it. An invalid_argument thrown while
    // the demodulator is built is reported as a usage error with the rates that caused it.
    return std::unique_ptr<DemodulatedInput>(new DemodulatedInput(std::move(source), config, s.plotsDir));
  } catch (const std::invalid_argument& e) {
    throw UsageError("the demodulator cannot work at " + std::to_string(long(rate)) + " samples/s and " +
                     std::to_string(long(config.symbolRate)) + " symbols/s: " + e.what());
  }
}

DemodulatedInput::DemodulatedInput(std::unique_ptr<SampleSource> source, const Phasor::Config& config,
                                   std::string plotsDir)
    : source_(std::move(source)),
      config_(config),
      phasor_(std::make_unique<Phasor::Phasor>(config)),
      plotsDir_(std::move(plotsDir)) {}

size_t DemodulatedInput::Read(uint8_t* out, size_t size) {
  // New samples are fetched only when the buffered symbols are used up. The loop goes round again
  // when a block of samples yields no symbols, so for a nonzero size a result of 0 means the end
  // or an idle input, not a demodulator still filling up.
  while (symbolsAt_ == symbols_.size()) {
    symbols_.clear();
    symbolsAt_ = 0;
    samples_.clear();
    if (!source_->Read(samples_)) {
      // Set after a source failure as well as at a normal end; the Status form of Read tells the
      // two apart by the source's error text.
      ended_ = true;
      return 0;
    }
    if (samples_.empty()) return 0;  // a live input, idle for now
    // The spectrum is gathered only when plots were asked for, and from the samples before
    // demodulation.
    if (!plotsDir_.empty()) spectrum_.Add(samples_.data(), samples_.size());
    phasor_->Process(samples_.data(), samples_.size(), symbols_);
  }
  // Symbols that do not fit stay buffered: with 1000 ready and room for 600, this call gives 600
  // and the next 400.
  size_t n = std::min(size, symbols_.size() - symbolsAt_);
  std::memcpy(out, symbols_.data() + symbolsAt_, n);
  symbolsAt_ += n;
  return n;
}

ReceiveInput::Status DemodulatedInput::Read(uint8_t* out, size_t size, size_t& got) {
  got = Read(out, size);
  if (got > 0) return ReceiveInput::Status::Data;
  // Idle must be ruled out first, as a live input without data also gives 0.
  if (!ended_) return ReceiveInput::Status::Idle;
  return source_->error().empty() ? ReceiveInput::Status::End : ReceiveInput::Status::Error;
}

std::string DemodFormatName(const DemodulatedInput& input) {
  if (!input.format().empty()) return input.format();
  const char* raw = RawFormatName(input.source().encoding());
  // An encoding without a raw format name comes back as an empty string and is shown as I/Q.
  return *raw ? raw : "I/Q";
}

DemodFigures DemodulatedInput::figures() const {
  DemodFigures d;
  d.source = source_->description();
  d.sampleRate = source_->sampleRate();
  // Taken from the configuration, so a --symbol-rate override shows up here instead of the mode's
  // rate.
  d.symbolRate = config_.symbolRate;
  d.sampleBytes = source_->bytesRead();
  d.status = phasor_->GetStatus();
  return d;
}

bool DemodulatedInput::WritePlots(std::string& error) const {
  if (plotsDir_.empty()) return true;
  namespace fs = std::filesystem;
  // The spectrum is not attempted when the constellation fails, so the error text belongs to the
  // first file that could not be written.
  return WriteConstellationPng((fs::path(plotsDir_) / "constellation.png").string(),
                               phasor_->GetConstellation(), error) &&
         WriteSpectrumPng((fs::path(plotsDir_) / "spectrum.png").string(), spectrum_.PowerDb(), error);
}

}  // namespace lritrx
