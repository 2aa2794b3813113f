#pragma once
// The convolutionally coded link end to end, for tests and benchmarks:
// data -> Encode27 -> channel -> soft symbols -> Decode27 -> data.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "simulator/Channel.h"

namespace sim {

// Encodes `data` from state 0 with a zero tail and sends the symbols through
// `channel`. The result is padded with 128s (no information) to whole blocks
// of 128 symbols. With a multiple of 8 data bytes the tail starts a block of
// its own, so a decoder that answers one block late has given back every data
// byte after the last block.
std::vector<uint8_t> CodedSoftSymbols(const std::vector<uint8_t>& data, Channel& channel);

// Feeds `symbols` to a new decoder in blocks of 128 and returns what the
// second and later calls wrote, in order.
std::vector<uint8_t> DecodeSoftSymbols(const std::vector<uint8_t>& symbols);

// Number of differing bits over the common length of a and b.
size_t CountBitErrors(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

}  // namespace sim
