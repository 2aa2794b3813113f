#include "Veltrane/nrzm.h"

nrzm::nrzm() : prevBit(0) {}

nrzm::~nrzm() = default;

void nrzm::nrzmDecode(uint8_t* data, int length) {
  // A local copy: stores through `data` could otherwise alias prevBit.
  uint8_t last = prevBit;
  for (int i = 0; i < length; ++i) {
    const uint8_t v = data[i];
    const uint8_t mask = static_cast<uint8_t>((last << 7) | (v >> 1));
    last = v & 1;
    data[i] = v ^ mask;
  }
  prevBit = last;
}
