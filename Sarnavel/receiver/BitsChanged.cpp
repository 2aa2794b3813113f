/*
 * Counts differing bits by XOR and population count, through one shared loop built for two
 * instruction sets; the first call picks the variant for this CPU.
 */
#include "Sarnavel/receiver/BitsChanged.h"

#include <cstring>

#include "cpu/CpuFeatures.h"

namespace {

// Must be inlined: only inside CountPopcnt do the builtins compile to the popcnt instruction.
[[gnu::always_inline]] inline int CountBody(const uint8_t* before, const uint8_t* after, int length) {
  int bits = 0, i = 0;
  for (; i + 8 <= length; i += 8) {
    uint64_t a, b;
    // memcpy allows loads from unaligned addresses.
    std::memcpy(&a, before + i, 8);
    std::memcpy(&b, after + i, 8);
    bits += __builtin_popcountll(a ^ b);
  }
  // The last 0 to 7 bytes: a length of 1020 leaves 4 after 127 words.
  for (; i < length; ++i) bits += __builtin_popcount(static_cast<unsigned>(before[i] ^ after[i]));
  return bits;
}

int CountPortable(const uint8_t* before, const uint8_t* after, int length) {
  return CountBody(before, after, length);
}

#if defined(__x86_64__)
__attribute__((target("popcnt"))) int CountPopcnt(const uint8_t* before, const uint8_t* after, int length) {
  return CountBody(before, after, length);
}
#endif

using CountFunction = int (*)(const uint8_t*, const uint8_t*, int);

CountFunction Choose() {
#if defined(__x86_64__)
  if (cpu::HasPopcnt()) return CountPopcnt;
#endif
  return CountPortable;
}

}  // namespace

int BitsChanged(const uint8_t* before, const uint8_t* after, int length) {
  static const CountFunction count = Choose();
  return count(before, after, length);
}
