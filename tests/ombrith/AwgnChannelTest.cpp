#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "simulator/Channel.h"
#include "simulator/CodedLink.h"

namespace {

// Probability that a BPSK symbol with this Eb/N0 (rate 1/2) lands on the
// wrong side of 128.
double SymbolErrorProbability(double ebN0dB) {
  const double ebN0 = std::pow(10.0, ebN0dB / 10.0);
  return 0.5 * std::erfc(std::sqrt(ebN0 / 2.0));
}

TEST(AwgnChannel, DecoderCorrectsWhatTheChannelBreaks) {
  constexpr double kEbN0dB = 4.0;
  constexpr size_t kBytes = 125000;  // 10^6 data bits
  std::mt19937 random(2024);
  std::vector<uint8_t> data(kBytes);
  for (auto& b : data) b = static_cast<uint8_t>(random());

  sim::Channel channel({.ebN0dB = kEbN0dB, .seed = 99});
  const std::vector<uint8_t> symbols = sim::CodedSoftSymbols(data, channel);

  // The channel must really be as noisy as claimed, or the bound below means nothing.
  constexpr size_t kDataSymbols = 16 * kBytes;
  size_t wrongSymbols = 0;
  {
    sim::Channel clean({});
    const std::vector<uint8_t> sent = sim::CodedSoftSymbols(data, clean);
    for (size_t i = 0; i < kDataSymbols; ++i) wrongSymbols += (sent[i] > 128) != (symbols[i] > 128);
  }
  const double symbolErrorRate = static_cast<double>(wrongSymbols) / static_cast<double>(kDataSymbols);
  EXPECT_NEAR(symbolErrorRate, SymbolErrorProbability(kEbN0dB), 0.05 * SymbolErrorProbability(kEbN0dB));

  const std::vector<uint8_t> decoded = sim::DecodeSoftSymbols(symbols);
  ASSERT_EQ(decoded.size(), data.size());
  const double bitErrorRate = static_cast<double>(sim::CountBitErrors(decoded, data)) / (8.0 * kBytes);
  // A sound decoder of this code lands near 1e-5 here; uncoded BPSK at the
  // same Eb/N0 is about 1.2e-2.
  EXPECT_LT(bitErrorRate, 1e-4) << "symbol error rate " << symbolErrorRate;
  RecordProperty("bit_error_rate", std::to_string(bitErrorRate));
}

}  // namespace
