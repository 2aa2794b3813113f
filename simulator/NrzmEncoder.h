#pragma once
// NRZ-M line encoder, the transmit-side mirror of Veltrane: a one becomes a
// change of level, a zero keeps it. The level carries across calls and starts
// at 0, so Veltrane recovers the stream exactly from its first bit.
#include <cstddef>
#include <cstdint>

namespace sim {

class NrzmEncoder {
 public:
  // Encodes `length` packed bytes (earliest bit in bit 7) in place.
  void Encode(uint8_t* data, size_t length);

 private:
  uint8_t level = 0;
};

}  // namespace sim
