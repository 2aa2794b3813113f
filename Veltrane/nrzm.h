#pragma once
// NRZ-M line decoding: a one was sent as a change of level, so each output
// bit is an input bit XOR the input bit before it. The last input bit of a
// buffer is kept for the next one, so a stream may be split anywhere.
#include <cstdint>

class nrzm {
 public:
  nrzm();
  virtual ~nrzm();

  // Decodes `length` packed bytes (earliest bit in bit 7) in place; a length
  // of 0 or less changes nothing.
  void nrzmDecode(uint8_t* data, int length);

  // The last input bit seen (0 or 1), for tests.
  uint8_t PrevBit() const { return prevBit; }

 private:
  uint8_t prevBit;
};
