#pragma once
// Samples in, soft symbols out: a sample source read through the Phasor
// demodulator, for the commands that take I/Q (`receive`, `demod`). The
// chain downstream sees what it would read from a soft-symbol file.
#include <complex>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Phasor/Phasor.h"
#include "lritrx/CommandLine.h"
#include "lritrx/ReceiveInput.h"
#include "lritrx/input/SampleSource.h"
#include "lritrx/monitor/DemodReport.h"
#include "lritrx/monitor/BandPowerAverage.h"

namespace lritrx {

struct DemodSettings {
  SampleInputOptions input;
  std::string mode = "hrit";  // hrit (927,000 sym/s, alpha 0.3) or lrit (293,883 sym/s)
  std::optional<double> symbolRate, alpha, searchHz;
  std::string plotsDir;  // empty: no plots
};

// The options, with a value each, that the sample input and the
// demodulator add to a command (--format aside: each command has its own).
const std::vector<OptionRow>& DemodOptionRows();
const std::set<std::string>& DemodOptionNames();

// True when `format` (the --format value, or empty) or the input's
// extension names samples, or (without --format) an option of the sample
// path is given.
bool WantsDemodulator(const CommandLine& cl, const std::string& format, const std::string& input);
// Throws UsageError for values that cannot be right.
DemodSettings DemodSettingsFrom(const CommandLine& cl, const std::string& format, const std::string& input);

class DemodulatedInput;
std::string DemodFormatName(const DemodulatedInput& input);

class DemodulatedInput {
 public:
  // Null with `error` set when the input cannot be opened; throws
  // UsageError when the demodulator cannot work at the sample rate.
  static std::unique_ptr<DemodulatedInput> Open(const DemodSettings& settings, std::string& error);
  // The same for a source already open (settings.input is not used).
  static std::unique_ptr<DemodulatedInput> FromSource(std::unique_ptr<SampleSource> source,
                                                      const DemodSettings& settings, std::string& error);

  // Up to `size` soft symbols into `out`; 0 at the end of the input (then
  // ended() is true) or when a live input had nothing for a while.
  size_t Read(uint8_t* out, size_t size);
  bool ended() const { return ended_; }
  // The same in the terms of a receive run's input.
  ReceiveInput::Status Read(uint8_t* out, size_t size, size_t& got);
  // cu8, cs8, cs16, cf32, wav or sigmf.
  const std::string& format() const { return format_; }

  Phasor::Status status() const { return phasor_->GetStatus(); }
  const Phasor::Config& config() const { return config_; }
  const SampleSource& source() const { return *source_; }
  DemodFigures figures() const;
  // Writes DIR/constellation.png and DIR/spectrum.png when --plots was
  // given; true when there is nothing to write.
  bool WritePlots(std::string& error) const;

 private:
  DemodulatedInput(std::unique_ptr<SampleSource> source, const Phasor::Config& config, std::string plotsDir);

  std::unique_ptr<SampleSource> source_;
  Phasor::Config config_;
  std::unique_ptr<Phasor::Phasor> phasor_;
  std::string plotsDir_;
  std::string format_;
  BandPowerAverage spectrum_;
  std::vector<std::complex<float>> samples_;
  std::vector<uint8_t> symbols_;
  size_t symbolsAt_ = 0;
  bool ended_ = false;
};

}  // namespace lritrx
