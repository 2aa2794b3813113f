// The portable register: 32 coefficients in four 64-bit words, shifted by one
// coefficient per symbol; four independent chains give the CPU parallel work.
#include <cstdint>

#include "Sarnavel/reedsolomon/RemainderKernels.h"

namespace rsfast {

bool RemaindersPortable(const RemainderTables& tables, const uint8_t* r, int symbols,
                        uint8_t remainders[kInterleave][kParity]) {
  uint64_t reg[kInterleave][4] = {};
  for (int j = 0; j < symbols; ++j, r += kInterleave) {
    for (int i = 0; i < kInterleave; ++i) {
      uint64_t* w = reg[i];
      const unsigned feedback = static_cast<unsigned>(w[3] >> 56) ^ r[i];
      const uint64_t* t = tables.words[feedback];
      w[3] = ((w[3] << 8) | (w[2] >> 56)) ^ t[3];
      w[2] = ((w[2] << 8) | (w[1] >> 56)) ^ t[2];
      w[1] = ((w[1] << 8) | (w[0] >> 56)) ^ t[1];
      w[0] = (w[0] << 8) ^ t[0];
    }
  }
  uint64_t any = 0;
  for (int i = 0; i < kInterleave; ++i)
    for (int k = 0; k < kParity; ++k) {
      remainders[i][k] = static_cast<uint8_t>(reg[i][k / 8] >> (8 * (k % 8)));
      any |= reg[i][k / 8];
    }
  return any == 0;
}

}  // namespace rsfast
