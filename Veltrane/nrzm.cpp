#include "Veltrane/nrzm.h"

#include <bit>
#include <cstring>

namespace {

// Eight bytes as one word with the first byte (the earliest bits) on top.
inline uint64_t StreamOrder(uint64_t word) {
  if constexpr (std::endian::native == std::endian::little) return __builtin_bswap64(word);
  return word;
}

}  // namespace

nrzm::nrzm() : prevBit(0) {}

nrzm::~nrzm() = default;

void nrzm::nrzmDecode(uint8_t* data, int length) {
  // A local copy: stores through `data` could otherwise alias prevBit.
  uint8_t last = prevBit;
  int i = 0;
  // Eight bytes at a time: in stream order a word is decoded exactly as a
  // byte is, with the previous word's last bit shifted in on top.
  for (; i + 8 <= length; i += 8) {
    uint64_t word;
    std::memcpy(&word, data + i, 8);
    word = StreamOrder(word);
    const uint64_t decoded = StreamOrder(word ^ ((uint64_t{last} << 63) | (word >> 1)));
    last = static_cast<uint8_t>(word & 1);
    std::memcpy(data + i, &decoded, 8);
  }
  for (; i < length; ++i) {
    const uint8_t v = data[i];
    const uint8_t mask = static_cast<uint8_t>((last << 7) | (v >> 1));
    last = v & 1;
    data[i] = v ^ mask;
  }
  prevBit = last;
}
