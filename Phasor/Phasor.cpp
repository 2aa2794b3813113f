#include "Phasor/Phasor.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "Phasor/Agc.h"
#include "Phasor/CarrierAcquisition.h"
#include "Phasor/CarrierLoop.h"
#include "Phasor/ClockRecovery.h"
#include "Phasor/DcBlocker.h"
#include "Phasor/FrequencyShifter.h"
#include "Phasor/LockDetector.h"
#include "Phasor/SoftSymbols.h"

namespace Phasor {

namespace {
constexpr double kTwoPi = 2.0 * std::numbers::pi;
// The samples go through the stages in blocks of this many, gathered from
// whatever the caller hands in: every block-wise step (the DC estimate, the
// mixer's phase, a new carrier estimate, the loop's frequency handed to the
// mixer, the soft-symbol scale) then happens at the same sample whichever
// way the input is cut. The last partial block waits for more input.
constexpr size_t kChunk = 1024;
constexpr size_t kConstellation = 1024;
constexpr double kMaxSamplesPerSymbol = 128;

// Time without lock after which the carrier is searched for again.
constexpr double kUnlockedSearchSeconds = 0.03;
// Loop bandwidths (times the symbol time): wide while pulling in, narrow
// once locked, for less phase and timing jitter.
constexpr float kPhaseBandwidthSearching = 0.005f;
constexpr float kPhaseBandwidthLocked = 0.002f;
constexpr float kTimingBandwidthSearching = 0.01f;
constexpr float kTimingBandwidthLocked = 0.004f;

void Validate(const Config& c) {
  auto positive = [](double v) { return std::isfinite(v) && v > 0; };
  if (!positive(c.sampleRate) || !positive(c.symbolRate))
    throw std::invalid_argument("sample rate and symbol rate must be positive");
  if (c.sampleRate < 1.2 * c.symbolRate)
    throw std::invalid_argument("sample rate must be at least 1.2 times the symbol rate");
  // The matched filter grows with the samples per symbol (6 symbols of
  // them, in 65 phases); beyond this the input wants decimating first.
  if (c.sampleRate > kMaxSamplesPerSymbol * c.symbolRate)
    throw std::invalid_argument("sample rate must be at most 128 times the symbol rate");
  if (!std::isfinite(c.alpha) || c.alpha <= 0 || c.alpha > 1)
    throw std::invalid_argument("roll-off must be in (0, 1]");
  if (!std::isfinite(c.searchHz) || c.searchHz < 0)
    throw std::invalid_argument("search range must not be negative");
}

AcquisitionSettings AcquisitionFor(const Config& c) {
  AcquisitionSettings a;
  a.sampleRate = c.sampleRate;
  a.searchHz = c.searchHz;
  return a;
}

}  // namespace

Config Config::ForMode(Mode mode, double sampleRate) {
  Config c;
  c.sampleRate = sampleRate;
  if (mode == Mode::Lrit) c.symbolRate = 293883.0;
  return c;
}

// Internal: not exported with the class it belongs to.
struct __attribute__((visibility("hidden"))) Phasor::Impl {
  explicit Impl(const Config& c)
      : config(c),
        acquisition(AcquisitionFor(c)),
        clock(c.sampleRate / c.symbolRate, float(c.alpha), kTimingBandwidthSearching),
        chunk(kChunk),
        symbols(clock.MaxOutput(kChunk)),
        constellation(kConstellation) {}

  void Process(const Sample* in, size_t count, std::vector<uint8_t>& out);
  void ProcessChunk(std::vector<uint8_t>& out);
  void EndOfChunk();
  Status GetStatus() const;

  Config config;
  DcBlocker dc;
  CarrierAcquisition acquisition;
  FrequencyShifter shifter;
  ClockRecovery clock;
  Agc agc;
  CarrierLoop loop;
  LockDetector lock;

  std::vector<Sample> chunk, symbols;
  size_t filled = 0;
  std::vector<Sample> constellation;
  size_t constellationNext = 0;
  uint64_t constellationCount = 0;

  bool searching = true;
  float softAmplitude = 1.0f;
  uint64_t samples = 0;
  uint64_t symbolCount = 0;
  uint64_t searches = 0;
  uint64_t unlockedSamples = 0;
  bool wasLocked = false;
  // Symbols and samples counted since the lock was taken, for the clock offset.
  uint64_t lockSampleStart = 0, lockSymbolStart = 0;
};

void Phasor::Impl::Process(const Sample* in, size_t count, std::vector<uint8_t>& out) {
  while (count > 0) {
    const size_t take = std::min(count, kChunk - filled);
    std::copy(in, in + take, chunk.begin() + long(filled));
    filled += take;
    in += take;
    count -= take;
    if (filled == kChunk) {
      ProcessChunk(out);
      filled = 0;
      samples += kChunk;
      EndOfChunk();
    }
  }
}

void Phasor::Impl::ProcessChunk(std::vector<uint8_t>& out) {
  Sample* x = chunk.data();
  dc.Process(x, x, kChunk);
  if (searching) acquisition.Feed(x, kChunk);
  shifter.Process(x, kChunk);
  const size_t ns = clock.Process(x, kChunk, symbols.data());
  agc.Process(symbols.data(), ns);
  loop.Process(symbols.data(), ns);
  lock.Process(symbols.data(), ns);
  SoftSymbols::Append(symbols.data(), ns, softAmplitude, out);
  symbolCount += ns;
  for (size_t k = 0; k < ns; ++k) {
    constellation[constellationNext] = symbols[k];
    constellationNext = (constellationNext + 1) % kConstellation;
  }
  constellationCount += ns;
}

void Phasor::Impl::EndOfChunk() {
  const bool locked = lock.Locked();
  // The carrier search; a lock found meanwhile (the loop pulled in by
  // itself) ends it.
  if (searching && locked) {
    searching = false;
    acquisition.Restart();
  }
  if (searching && acquisition.Ready()) {
    ++searches;
    if (std::optional<double> hz = acquisition.Take()) {
      const double current = (shifter.Frequency() * config.sampleRate +
                              double(loop.Frequency()) * config.symbolRate) / kTwoPi;
      // A line where the loop already is leaves the loop alone.
      const double bin = config.sampleRate / double(acquisition.FftSize());
      if (std::fabs(*hz - current) > bin) {
        shifter.SetFrequency(kTwoPi * *hz / config.sampleRate);
        loop.Reset();
      }
      searching = false;
      unlockedSamples = 0;
    }
  }

  if (locked) {
    // The mixer takes over the frequency the loop has tracked, so that the
    // loop stays near zero however far the carrier drifts.
    const float w = loop.Frequency();
    shifter.SetFrequency(shifter.Frequency() + double(w) * config.symbolRate / config.sampleRate);
    loop.TakeFrequency(w);
    unlockedSamples = 0;
    loop.SetBandwidth(kPhaseBandwidthLocked);
    clock.SetLoopBandwidth(kTimingBandwidthLocked);
    if (!wasLocked) {
      lockSampleStart = samples;
      lockSymbolStart = symbolCount;
    }
  } else {
    unlockedSamples += kChunk;
    if (wasLocked) {
      loop.SetBandwidth(kPhaseBandwidthSearching);
      clock.SetLoopBandwidth(kTimingBandwidthSearching);
    }
    if (!searching && double(unlockedSamples) > kUnlockedSearchSeconds * config.sampleRate) {
      searching = true;
      acquisition.Restart();
      unlockedSamples = 0;
    }
  }
  wasLocked = locked;
  softAmplitude = lock.Amplitude();
}

Status Phasor::Impl::GetStatus() const {
  Status s;
  s.locked = lock.Locked();
  s.carrierOffsetHz =
      (shifter.Frequency() * config.sampleRate + double(loop.Frequency()) * config.symbolRate) / kTwoPi;
  s.esN0Db = lock.EsN0Db();
  if (s.locked && symbolCount > lockSymbolStart + 100000 && samples > lockSampleStart) {
    const double measured = double(symbolCount - lockSymbolStart) / double(samples - lockSampleStart) *
                            config.sampleRate;
    s.timingOffsetPpm = (measured / config.symbolRate - 1.0) * 1e6;
  }
  if (lock.FirstLockSymbol() >= 0) s.secondsToLock = double(lock.FirstLockSymbol()) / config.symbolRate;
  s.lockLosses = lock.Losses();
  s.samples = samples + filled;
  s.symbols = symbolCount;
  s.searches = searches;
  return s;
}

Phasor::Phasor(const Config& config) {
  Validate(config);
  impl_ = std::make_unique<Impl>(config);
}

Phasor::~Phasor() = default;

void Phasor::Process(const std::complex<float>* samples, size_t count, std::vector<uint8_t>& out) {
  if (samples == nullptr || count == 0) return;
  impl_->Process(samples, count, out);
}

void Phasor::Flush(std::vector<uint8_t>& out) {
  Impl& m = *impl_;
  if (m.filled == 0) return;
  std::fill(m.chunk.begin() + long(m.filled), m.chunk.end(), Sample(0, 0));
  m.filled = kChunk;
  m.ProcessChunk(out);
  m.filled = 0;
  m.samples += kChunk;
  m.EndOfChunk();
}

void Phasor::Reset() { impl_ = std::make_unique<Impl>(impl_->config); }

Status Phasor::GetStatus() const { return impl_->GetStatus(); }

const Config& Phasor::GetConfig() const { return impl_->config; }

std::vector<std::complex<float>> Phasor::GetConstellation() const {
  const size_t n = static_cast<size_t>(std::min<uint64_t>(impl_->constellationCount, kConstellation));
  std::vector<std::complex<float>> out(n);
  const size_t start = (impl_->constellationNext + kConstellation - n) % kConstellation;
  for (size_t k = 0; k < n; ++k) out[k] = impl_->constellation[(start + k) % kConstellation];
  return out;
}

}  // namespace Phasor
