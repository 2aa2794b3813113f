#include "Sarnavel/rice/RiceBitReader.h"

RiceBitReader::RiceBitReader(const uint8_t* data, size_t length, const int32_t* leadingZeros)
    : data_(data),
      length_(length),
      leadingZeros_(leadingZeros),
      limit_(8 * static_cast<uint64_t>(length)) {
  // The position of the last 1 bit tells fill from data in O(1) per line.
  for (size_t i = length; i-- > 0;) {
    if (data[i] == 0) continue;
    int low = 0;
    while (!((data[i] >> low) & 1)) ++low;
    lastOne_ = 8 * static_cast<uint64_t>(i) + static_cast<uint64_t>(7 - low);
    hasOne_ = true;
    break;
  }
}

uint64_t RiceBitReader::Fundamental() {
  // A byte at a time: whole zero bytes add 8, the table gives the rest.
  uint64_t zeros = 0;
  for (;;) {
    Fill();
    const unsigned top = static_cast<unsigned>(reg_ >> 56);
    if (top == 0) {
      zeros += 8;
      Consume(8);
      continue;
    }
    const int lz = leadingZeros_[top];
    zeros += static_cast<uint64_t>(lz);
    Consume(lz + 1);
    return zeros;
  }
}
