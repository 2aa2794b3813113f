#pragma once
// Writes a bit stream most significant bit first, for building compressed
// packets bit by bit.
#include <cstdint>
#include <vector>

namespace sim {

class BitWriter {
 public:
  // The low n bits of value (0 <= n <= 32), most significant first.
  void Put(uint32_t value, int n);
  // A fundamental-sequence codeword: `zeros` 0 bits, then a 1.
  void PutFundamental(uint64_t zeros);
  uint64_t BitCount() const { return bits_; }
  // The stream so far, its last byte completed with 0 bits.
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  void PutBit(bool one);
  std::vector<uint8_t> bytes_;
  uint64_t bits_ = 0;
};

}  // namespace sim
