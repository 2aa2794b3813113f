#pragma once
// Block sizes for feeding a stream in pieces: mostly small and medium blocks,
// sometimes all that is left, sometimes a length of 0 or less (which must
// change nothing).
#include <climits>
#include <cstddef>
#include <cstdint>

namespace fuzz {

class BlockSizes {
 public:
  explicit BlockSizes(uint32_t seed) : state_(seed * 2654435761u + 0x9E3779B9u) {
    if (state_ == 0) state_ = 1;  // xorshift stays at 0
  }

  int Next(size_t left) {
    uint32_t r = Step();
    size_t n;
    switch (r % 8) {
      case 0: return (r >> 8) % 2 ? 0 : ((r >> 9) % 2 ? -1 : INT_MIN);
      case 1:
      case 2: n = 1 + (r >> 8) % 16; break;
      case 3:
      case 4:
      case 5: n = 1 + (r >> 8) % 4096; break;
      case 6: n = 1020 + (r >> 8) % 8; break;
      default: n = left; break;
    }
    if (n > left) n = left;
    return static_cast<int>(n);
  }

 private:
  uint32_t Step() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  uint32_t state_;
};

}  // namespace fuzz
