/*
 * Runs data through the encoder and the channel into blocks of 128 soft symbols, and back through
 * a decoder. Both directions create their codec per call; only the channel, owned by the caller,
 * carries state on.
 */
#include "simulator/CodedLink.h"

#include <algorithm>
#include <bit>

#include "Ombrith/Ombrith.h"

namespace sim {

std::vector<uint8_t> CodedSoftSymbols(const std::vector<uint8_t>& data, Channel& channel) {
  // 16 symbols per byte and 12 for the tail: 8 bytes give 140 symbols, which the padding below
  // brings to 256.
  std::vector<uint8_t> hard(16 * data.size() + 12);
  Ombrith::Ombrith codec;
  codec.Encode27(hard.data(), data.data(), static_cast<uint32_t>(data.size()), 0, 0);
  std::vector<uint8_t> soft = channel.Transmit(hard);
  soft.resize((soft.size() + 127) / 128 * 128, 128);
  return soft;
}

std::vector<uint8_t> DecodeSoftSymbols(const std::vector<uint8_t>& symbols) {
  Ombrith::Ombrith decoder;
  const size_t blocks = symbols.size() / 128;
  // The test keeps blocks - 1 from wrapping around when there is no whole block.
  std::vector<uint8_t> out(blocks > 0 ? 8 * (blocks - 1) : 0);
  uint8_t unused[8];
  for (size_t n = 0; n < blocks; ++n)
    decoder.Decode27(symbols.data() + 128 * n, n == 0 ? unused : out.data() + 8 * (n - 1));
  return out;
}

size_t CountBitErrors(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  size_t errors = 0;
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) errors += static_cast<size_t>(std::popcount(static_cast<unsigned>(a[i] ^ b[i])));
  return errors;
}

}  // namespace sim
