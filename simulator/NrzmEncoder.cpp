/*
 * Replaces each bit with the running XOR of the bits so far; from level 0, 0xFF becomes 0xAA.
 */
#include "simulator/NrzmEncoder.h"

namespace sim {

void NrzmEncoder::Encode(uint8_t* data, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    uint8_t out = 0;
    for (int bit = 7; bit >= 0; --bit) {
      level ^= (data[i] >> bit) & 1;
      out = static_cast<uint8_t>(out | (level << bit));
    }
    data[i] = out;
  }
}

}  // namespace sim
