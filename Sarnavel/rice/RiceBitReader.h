#pragma once
// Reads a packet's bit stream most significant bit first, straight from the
// packet. The register is filled with zeros past the end, but a codeword
// that needs a bit past the end fails the decode: the compressor never cuts
// a line short, and a line decoded from made-up bits would be corrupt.
#include <cstddef>
#include <cstdint>

#include "Sarnavel/rice/RiceDecodeFailure.h"

class RiceBitReader {
 public:
  RiceBitReader(const uint8_t* data, size_t length, const int32_t* leadingZeros);

  // The next n bits (1 <= n <= 32) as an unsigned number.
  uint32_t Bits(int n) {
    Fill();
    const uint32_t v = static_cast<uint32_t>(reg_ >> (64 - n));
    Consume(n);
    return v;
  }

  // A fundamental-sequence codeword: the number of 0 bits before the next 1.
  uint64_t Fundamental();

  // Whether no 1 bit follows: the rest is used up or zero fill.
  bool OnlyZerosLeft() const { return !hasOne_ || pos_ > lastOne_; }

  // Bits consumed so far.
  uint64_t Position() const { return pos_; }

 private:
  // Keeps at least 57 bits in the register, zeros past the end.
  void Fill() {
    while (count_ <= 56) {
      const uint64_t byte = next_ < length_ ? data_[next_] : 0;
      ++next_;
      reg_ |= byte << (56 - count_);
      count_ += 8;
    }
  }
  void Consume(int n) {
    reg_ <<= n;
    count_ -= n;
    pos_ += static_cast<uint64_t>(n);
    if (pos_ > limit_) throw RiceDecodeFailure(kRiceInputEnded);
  }

  const uint8_t* data_;
  size_t length_;
  size_t next_ = 0;  // next byte to enter the register
  const int32_t* leadingZeros_;
  uint64_t reg_ = 0;  // unread bits, left-aligned
  int count_ = 0;     // unread bits in reg_
  uint64_t pos_ = 0;
  uint64_t limit_;
  uint64_t lastOne_ = 0;
  bool hasOne_ = false;
};
