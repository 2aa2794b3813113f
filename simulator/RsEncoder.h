#pragma once
// CCSDS RS(255,223) encoder, interleave 4: 892 data bytes in, a 1020-byte
// code block out (the data unchanged, then 128 interleaved check bytes).
// Byte i of the block belongs to codeword i % 4.
#include <cstdint>

namespace sim {

// dualBasis: symbols in the CCSDS dual basis (what the downlink carries);
// false gives the conventional basis.
void RsEncodeBlock(const uint8_t* data892, uint8_t* block1020, bool dualBasis = true);

}  // namespace sim
