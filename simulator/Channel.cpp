/*
 * Turns hard symbols into soft bytes in one loop, which the vector overload runs into a fresh
 * output. The slip counter and the noise generators live in the object, so successive calls
 * continue one stream.
 */
#include "simulator/Channel.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace {
constexpr double kCodeRate = 0.5;
constexpr double kGain = 32.0;
}  // namespace

Channel::Channel(const ChannelOptions& opts)
    : options(opts),
      sigma(std::isinf(opts.ebN0dB) ? 0.0
                                    : std::sqrt(1.0 / (2.0 * kCodeRate * std::pow(10.0, opts.ebN0dB / 10.0)))),
      random(opts.seed),
      gaussian(0.0, 1.0) {}

void Channel::Transmit(const uint8_t* hard, size_t count, std::vector<uint8_t>& out) {
  out.reserve(out.size() + count);
  for (size_t i = 0; i < count; ++i) {
    // With slipEvery = 3, symbols 0 to 2 pass, 3 is dropped and 4 to 6 pass. A dropped symbol
    // draws no noise.
    if (options.slipEvery != 0 && sinceSlip == options.slipEvery) {
      sinceSlip = 0;
      continue;
    }
    ++sinceSlip;
    const bool one = (hard[i] != 0) != options.inverted;
    const double noise = sigma > 0.0 ? sigma * gaussian(random) : 0.0;
    const double q = std::round(128.0 + kGain * ((one ? 1.0 : -1.0) + noise));
    // Clamped before the cast, which is undefined out of range: a one with noise 3.5 gives 272,
    // stored as 255.
    out.push_back(static_cast<uint8_t>(std::clamp(q, 0.0, 255.0)));
  }
}

std::vector<uint8_t> Channel::Transmit(const std::vector<uint8_t>& hard) {
  std::vector<uint8_t> out;
  Transmit(hard.data(), hard.size(), out);
  return out;
}

}  // namespace sim
