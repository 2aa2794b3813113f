/*
 * Estimates a carrier offset from squared samples. Feed fills one FFT frame at a time, across
 * calls if need be, and adds its power spectrum to a running sum; the last frame triggers Decide,
 * which searches that sum for a peak. Further samples are then dropped until Take or Restart
 * clears the state.
 */
#include "Phasor/CarrierAcquisition.h"

#include <algorithm>
#include <cmath>

namespace Phasor {

namespace {
size_t FftSizeFor(double sampleRate, double resolutionHz) {
  // Doubling stops at 65536 even if the bins are still too wide; 2.4 MHz at 500 Hz needs 4800
  // points and gets 8192.
  size_t n = 256;
  while (double(n) < sampleRate / resolutionHz && n < (size_t(1) << 16)) n *= 2;
  return n;
}
}  // namespace

// Members initialise in the header's order: size comes before the buffers, and both buffers before
// the plan bound to them.
CarrierAcquisition::CarrierAcquisition(const AcquisitionSettings& s)
    : settings(s),
      frames(std::max(1u, s.frames)),
      size(FftSizeFor(s.sampleRate, s.resolutionHz)),
      input(static_cast<Sample*>(fft_malloc(static_cast<unsigned>(size * sizeof(Sample))))),
      output(static_cast<Sample*>(fft_malloc(static_cast<unsigned>(size * sizeof(Sample))))),
      plan(fft_create_plan(static_cast<unsigned>(size), input, output, LIQUID_FFT_FORWARD, 0)),
      power(size, 0.0f) {}

CarrierAcquisition::~CarrierAcquisition() {
  fft_destroy_plan(plan);
  fft_free(input);
  fft_free(output);
}

void CarrierAcquisition::Restart() {
  filled = 0;
  framesDone = 0;
  ready = false;
  result.reset();
  std::fill(power.begin(), power.end(), 0.0f);
}

void CarrierAcquisition::Feed(const Sample* samples, size_t count) {
  while (count > 0 && !ready) {
    const size_t take = std::min(count, size - filled);
    for (size_t n = 0; n < take; ++n) input[filled + n] = samples[n] * samples[n];
    filled += take;
    samples += take;
    count -= take;
    if (filled < size) break;
    fft_execute(plan);
    for (size_t k = 0; k < size; ++k) power[k] += std::norm(output[k]);
    filled = 0;
    if (++framesDone == frames) Decide();
  }
}

void CarrierAcquisition::Decide() {
  ready = true;
  // The squared carrier sits at twice the offset; stay inside the band the
  // squared signal can show unaliased.
  const double binHz = settings.sampleRate / double(size);
  const double reach = std::min(2.0 * settings.searchHz, 0.45 * settings.sampleRate);
  const long bins = std::max(0L, long(reach / binHz));
  const long n = long(size);
  // Negative bins wrap to the upper half: -1 reads power[size - 1].
  auto at = [&](long k) { return double(power[size_t(((k % n) + n) % n)]); };
  double best = -1, sum = 0;
  long bestBin = 0;
  for (long k = -bins; k <= bins; ++k) {
    const double v = at(k);
    sum += v;
    if (v > best) {
      best = v;
      bestBin = k;
    }
  }
  const double mean = sum / double(2 * bins + 1);
  lastRatio = mean > 0 ? best / mean : 0;
  result.reset();
  if (mean > 0 && lastRatio >= settings.detectionRatio) {
    // Parabola through the peak and its neighbours.
    const double a = at(bestBin - 1), b = at(bestBin), c = at(bestBin + 1);
    const double den = a - 2 * b + c;
    // Powers 4, 10, 8 give den -8 and shift 0.25, towards the larger neighbour. The clamp matters
    // at the range's edge, where a neighbour outside may exceed the peak.
    const double shift = den != 0 ? std::clamp(0.5 * (a - c) / den, -0.5, 0.5) : 0.0;
    result = 0.5 * (double(bestBin) + shift) * binHz;
  }
}

std::optional<double> CarrierAcquisition::Take() {
  // Copied first because Restart clears result; lastRatio survives.
  std::optional<double> r = result;
  Restart();
  return r;
}

}  // namespace Phasor
