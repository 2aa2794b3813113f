/*
 * Generates baseband samples from a queue of symbol amplitudes. The Modulate calls fill the queue
 * through Push, and Emit writes samples for as long as the symbols they depend on are known,
 * asking SampleAt for the pulse sum and then adding fade, carrier, noise and level in that order.
 * Sample and symbol counters tie the two rates together and persist between calls. Finish must
 * come last: it runs past the final pulse, so symbols pushed afterwards would have missed their
 * time.
 */
#include "simulator/IqModulator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sim {

namespace {
constexpr int kOversampling = 256;
constexpr int kSpan = 8;  // symbols either side of the pulse's peak
constexpr double kPi = std::numbers::pi;

// Root-raised-cosine of unit energy, t in symbols.
double Rrc(double t, double a) {
  const double eps = 1e-9;
  if (std::fabs(t) < eps) return 1.0 - a + 4.0 * a / kPi;
  // Numerator and denominator both vanish at |t| = 1/(4a), about 0.833 for a = 0.3, so the limit
  // is used, as at t = 0.
  if (a > 0 && std::fabs(std::fabs(t) - 1.0 / (4.0 * a)) < eps)
    return a / std::sqrt(2.0) * ((1 + 2 / kPi) * std::sin(kPi / (4 * a)) + (1 - 2 / kPi) * std::cos(kPi / (4 * a)));
  const double num = std::sin(kPi * t * (1 - a)) + 4 * a * t * std::cos(kPi * t * (1 + a));
  const double den = kPi * t * (1 - (4 * a * t) * (4 * a * t));
  return num / den;
}
}  // namespace

// A rate 1/2 code spends two symbols on a data bit, so each symbol has half the bit's energy.
double EsN0FromEbN0(double ebN0Db) { return ebN0Db + 10.0 * std::log10(0.5); }

IqModulator::IqModulator(const IqOptions& o)
    : options(o),
      trueRate(o.sampleRate * (1.0 + o.clockPpm * 1e-6)),
      symbolsPerSample(o.symbolRate / trueRate),
      random(o.seed) {
  const double esN0 = std::isfinite(o.esN0Db) ? o.esN0Db : std::isfinite(o.ebN0Db) ? EsN0FromEbN0(o.ebN0Db)
                                                                                     : std::numeric_limits<double>::infinity();
  // Half the complex variance goes to each component. At 2.4 MHz, 927000 symbols/s and Es/N0 = 0
  // dB this is sqrt(2.589 / 2), about 1.14.
  noiseSigma = std::isfinite(esN0) ? std::sqrt(trueRate / o.symbolRate / std::pow(10.0, esN0 / 10.0) / 2.0) : 0.0;
  // Entries 0 to 4096 cover -8 to +8 symbols; one more gives the interpolation in SampleAt a
  // right-hand neighbour at the very end.
  pulse.resize(2 * kSpan * kOversampling + 2);
  for (size_t i = 0; i < pulse.size(); ++i)
    pulse[i] = static_cast<float>(Rrc(double(i) / kOversampling - kSpan, o.alpha));
  leadingSamples = static_cast<uint64_t>(std::llround(o.leadingNoiseSeconds * trueRate));
  fadeGain = std::pow(10.0, -o.fadeDb / 20.0);
}

double IqModulator::SymbolTime(uint64_t k) const {
  // This is the moment of the pulse's peak, kSpan symbols after the pulse begins: symbol 0 peaks 8
  // symbol periods after the leading noise.
  return double(leadingSamples) / trueRate + double(k + kSpan) / options.symbolRate;
}

void IqModulator::ModulateHard(const uint8_t* bits, size_t count, std::vector<std::complex<float>>& out) {
  for (size_t i = 0; i < count; ++i) Push(bits[i] != 0 ? 1.0f : -1.0f, out);
  Emit(false, out);
}

void IqModulator::ModulateSoft(const uint8_t* soft, size_t count, std::vector<std::complex<float>>& out) {
  for (size_t i = 0; i < count; ++i) Push((float(soft[i]) - 128.0f) / 32.0f, out);
  Emit(false, out);
}

void IqModulator::Push(float amplitude, std::vector<std::complex<float>>& out) {
  amplitudes.push_back(amplitude);
  ++symbolCount;
  // Emitting now and then lets Emit discard old symbols, so the queue stays bounded in a long
  // call.
  if (amplitudes.size() >= 8192) Emit(false, out);
}

void IqModulator::Finish(std::vector<std::complex<float>>& out) { Emit(true, out); }

// Baseband at symbol time u (in symbols): symbol k peaks at u = k + kSpan
// and reaches from u = k to u = k + 2 kSpan.
std::complex<float> IqModulator::SampleAt(double u) const {
  // For u = 20.5 the sum runs over symbols 5 to 20. The bounds are doubles because u - 2 kSpan is
  // negative at the start of the signal.
  const double lowest = std::max(std::ceil(u - 2 * kSpan), double(firstKept));
  const double highest = std::min(std::floor(u), double(firstKept + amplitudes.size()) - 1);
  float sum = 0;
  for (double k = lowest; k <= highest; k += 1) {
    const double t = (u - k) * kOversampling;  // 0 .. 2 kSpan kOversampling
    const size_t i = std::min(size_t(t), pulse.size() - 2);
    const float f = float(t - double(i));
    sum += amplitudes[size_t(k) - firstKept] * (pulse[i] + f * (pulse[i + 1] - pulse[i]));
  }
  return {sum, 0.0f};
}

void IqModulator::Emit(bool final, std::vector<std::complex<float>>& out) {
  const double twoPi = 2.0 * kPi;
  for (;;) {
    const uint64_t n = written;
    // Computed from the sample counter rather than summed up, so rounding errors do not
    // accumulate.
    const double t = double(n) / trueRate;  // stream time
    double u = -1;                          // symbol time of the signal
    // During the leading noise u stays at -1, which skips the signal and both stop conditions.
    if (n >= leadingSamples) u = double(n - leadingSamples) * symbolsPerSample;
    if (u >= 0) {
      // Every symbol whose pulse reaches u must be known.
      const double needed = u;  // symbols up to index floor(u) touch u
      // With 100 symbols known, u = 99.9 can be computed, but u = 100 needs symbol 100 and waits
      // for the next call.
      if (!final && needed >= double(symbolCount)) break;
      // The last pulse ends at symbolCount + 15, so about five symbol periods without signal
      // follow it.
      if (final && u > double(symbolCount + 2 * kSpan + 4)) break;
    }
    std::complex<float> s(0, 0);
    if (u >= 0) {
      s = SampleAt(u);
      double gain = 1.0;
      if (options.fadeSeconds > 0 && t >= options.fadeStartSeconds &&
          t < options.fadeStartSeconds + options.fadeSeconds)
        gain = fadeGain;
      // The phase is the integral of the frequency, hence the half: a drift of 10 Hz/s adds 20
      // cycles in 2 s.
      const double phase = options.phaseRadians +
                           twoPi * (options.carrierHz * t + 0.5 * options.driftHzPerSecond * t * t);
      // Wrapped in double, since a float could not resolve the angle once the phase has grown
      // large.
      const double wrapped = std::fmod(phase, twoPi);
      s *= std::polar(static_cast<float>(gain), static_cast<float>(wrapped));
    }
    if (noiseSigma > 0) {
      const double ni = gaussian(random), nq = gaussian(random);
      s += std::complex<float>(float(noiseSigma * ni), float(noiseSigma * nq));
    }
    double level = options.levelDb;
    // The last entry in the list whose time has come wins, so steps belong in ascending order of
    // time.
    for (const LevelStep& step : options.levelSteps)
      if (t >= step.atSeconds) level = step.levelDb;
    // Saves a pow per sample; the initial 0 dB and gain 1 already agree.
    if (level != cachedLevelDb) {
      cachedLevelDb = level;
      levelGain = static_cast<float>(std::pow(10.0, level / 20.0));
    }
    // Applied after the noise, so it leaves the signal-to-noise ratio unchanged.
    s *= levelGain;
    out.push_back(s);
    ++written;
    // Symbols whose pulse has passed are no longer needed.
    if (u >= 0) {
      const double oldest = std::floor(u - 2 * kSpan) - 1;
      // Symbols go in blocks of 4096 to avoid shifting the vector at every sample. firstKept moves
      // along with them, as SampleAt uses it to turn symbol numbers into positions.
      if (oldest > double(firstKept + 4096) && amplitudes.size() > 4096) {
        amplitudes.erase(amplitudes.begin(), amplitudes.begin() + 4096);
        firstKept += 4096;
      }
    }
  }
}

}  // namespace sim
