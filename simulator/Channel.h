#pragma once
// The radio channel between the convolutional encoder and the Viterbi
// decoder: hard symbols (0/1) go out as BPSK (0 -> -1, 1 -> +1), pick up
// white Gaussian noise and come back as soft bytes
//   q = clamp(round(128 + 32 * (level + noise)), 0, 255),
// the offset-binary form Decode27 reads. The noise variance is
// 1 / (2 * R * Eb/N0) for the rate R = 1/2 code. Optionally the carrier is
// locked 180 degrees out (every symbol inverted) and the demodulator slips
// (one symbol lost after every N passed). All state carries across calls, so
// a stream may be sent in pieces.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace sim {

struct ChannelOptions {
  // Eb/N0 in dB; infinity sends the symbols without noise (0/1 -> 96/160).
  double ebN0dB = std::numeric_limits<double>::infinity();
  uint64_t seed = 1;
  bool inverted = false;
  // Drop one symbol after every `slipEvery` symbols passed; 0 never drops.
  uint32_t slipEvery = 0;
};

class Channel {
 public:
  explicit Channel(const ChannelOptions& options);

  // Appends the received soft symbols of `count` hard symbols to `out`.
  void Transmit(const uint8_t* hard, size_t count, std::vector<uint8_t>& out);
  std::vector<uint8_t> Transmit(const std::vector<uint8_t>& hard);

 private:
  ChannelOptions options;
  double sigma;
  std::mt19937_64 random;
  std::normal_distribution<double> gaussian;
  uint32_t sinceSlip = 0;
};

}  // namespace sim
