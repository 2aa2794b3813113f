/*
 * Every write comes down to PutBit, which appends a zero byte at each eighth bit and then sets
 * only the 1 bits.
 */
#include "simulator/BitWriter.h"

namespace sim {

void BitWriter::PutBit(bool one) {
  if (bits_ % 8 == 0) bytes_.push_back(0);
  if (one) bytes_.back() |= static_cast<uint8_t>(0x80 >> (bits_ % 8));
  ++bits_;
}

void BitWriter::Put(uint32_t value, int n) {
  for (int i = n - 1; i >= 0; --i) PutBit((value >> i) & 1);
}

void BitWriter::PutFundamental(uint64_t zeros) {
  for (uint64_t i = 0; i < zeros; ++i) PutBit(false);
  PutBit(true);
}

}  // namespace sim
