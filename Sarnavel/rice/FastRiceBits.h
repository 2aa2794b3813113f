#pragma once
// Bit reader of the fast Rice decoder: a left-aligned 64-bit register
// refilled eight bytes at a time, zeros past the end of the packet. It
// never fails by itself; the decoder compares Consumed() with the packet's
// size at the end of each line, which tells the same packets apart as a
// check on every read, since the position only grows.
#include <cstddef>
#include <cstdint>
#include <cstring>

class FastRiceBits {
 public:
  FastRiceBits(const uint8_t* data, size_t length) : data_(data), length_(length) {}

  uint64_t Consumed() const {
    return 8 * static_cast<uint64_t>(next_) - static_cast<uint64_t>(count_);
  }
  bool PastEnd() const { return Consumed() > 8 * static_cast<uint64_t>(length_); }

  // The next n bits, 1 <= n <= 32.
  uint32_t Get(int n) {
    if (count_ < 32) Refill();
    const uint32_t v = static_cast<uint32_t>(reg_ >> (64 - n));
    reg_ <<= n;
    count_ -= n;
    return v;
  }

  // A fundamental-sequence codeword.
  uint64_t Fundamental() {
    if (count_ < 32) Refill();
    if (reg_ != 0) {
      const int lz = __builtin_clzll(reg_);
      if (lz < count_) {
        // Two shifts: a codeword ending in the last bit of a full register
        // takes all 64 bits, and one shift by 64 is undefined.
        reg_ = reg_ << lz << 1;
        count_ -= lz + 1;
        return static_cast<uint64_t>(lz);
      }
    }
    return LongFundamental();
  }

 private:
  void Refill() {
    if (next_ + 8 <= length_) {
      uint64_t w;
      std::memcpy(&w, data_ + next_, 8);
      w = __builtin_bswap64(w);
      // Bits below the counted bytes are the right data bits too: the next
      // refill ORs the same bits into the same places.
      reg_ |= w >> count_;
      const int bytes = (63 - count_) >> 3;
      next_ += static_cast<size_t>(bytes);
      count_ += 8 * bytes;
    } else {
      while (count_ <= 56) {
        const uint64_t byte = next_ < length_ ? data_[next_] : 0;
        ++next_;
        reg_ |= byte << (56 - count_);
        count_ += 8;
      }
    }
  }

  // A codeword longer than the register holds, or one running past the end:
  // stops once the position is past the end (the line then fails).
  uint64_t LongFundamental() {
    uint64_t zeros = 0;
    for (;;) {
      if (count_ < 32) Refill();
      const int lz = reg_ ? __builtin_clzll(reg_) : 64;
      if (lz < count_) {
        reg_ = reg_ << lz << 1;
        count_ -= lz + 1;
        return zeros + static_cast<uint64_t>(lz);
      }
      zeros += static_cast<uint64_t>(count_);
      reg_ = 0;
      count_ = 0;
      if (PastEnd()) return zeros;
    }
  }

  const uint8_t* data_;
  size_t length_;
  size_t next_ = 0;
  uint64_t reg_ = 0;
  int count_ = 0;
};
