// Vector registers for the remainder pass, compiled for their instruction
// sets by attribute so that any x86-64 build carries them; chosen at run time.
// Coefficients are held highest first, so the feedback byte is the lowest
// byte of the register (one move to read) and a step shifts towards it.
#include <cstdint>

#include "Sarnavel/reedsolomon/RemainderKernels.h"
#include "cpu/CpuFeatures.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace rsfast {

bool CpuHasSse41() { return cpu::HasSse41(); }
bool CpuHasAvx2() { return cpu::HasAvx2(); }

namespace {

void StoreLowFirst(const uint8_t highFirst[kParity], uint8_t out[kParity]) {
  for (int k = 0; k < kParity; ++k) out[k] = highFirst[kParity - 1 - k];
}

}  // namespace

// `top` holds coefficients 31..16, `low` 15..0.
__attribute__((target("sse4.1"))) bool RemaindersSse41(const RemainderTables& tables,
                                                       const uint8_t* r, int symbols,
                                                       uint8_t remainders[kInterleave][kParity]) {
  __m128i top[kInterleave], low[kInterleave];
  for (int i = 0; i < kInterleave; ++i) top[i] = low[i] = _mm_setzero_si128();
  for (int j = 0; j < symbols; ++j, r += kInterleave) {
    for (int i = 0; i < kInterleave; ++i) {
      const unsigned feedback = (static_cast<unsigned>(_mm_cvtsi128_si32(top[i])) & 0xFF) ^ r[i];
      const uint8_t* t = tables.highFirst[feedback];
      top[i] = _mm_xor_si128(_mm_alignr_epi8(low[i], top[i], 1),
                             _mm_load_si128(reinterpret_cast<const __m128i*>(t)));
      low[i] = _mm_xor_si128(_mm_srli_si128(low[i], 1),
                             _mm_load_si128(reinterpret_cast<const __m128i*>(t + 16)));
    }
  }
  __m128i any = _mm_setzero_si128();
  for (int i = 0; i < kInterleave; ++i) {
    alignas(16) uint8_t held[kParity];
    _mm_store_si128(reinterpret_cast<__m128i*>(held), top[i]);
    _mm_store_si128(reinterpret_cast<__m128i*>(held + 16), low[i]);
    StoreLowFirst(held, remainders[i]);
    any = _mm_or_si128(any, _mm_or_si128(top[i], low[i]));
  }
  return _mm_testz_si128(any, any) != 0;
}

// One 256-bit register per codeword; the one-byte shift crosses the lane
// boundary through a lane permute.
__attribute__((target("avx2"))) bool RemaindersAvx2(const RemainderTables& tables,
                                                    const uint8_t* r, int symbols,
                                                    uint8_t remainders[kInterleave][kParity]) {
  __m256i reg[kInterleave];
  for (int i = 0; i < kInterleave; ++i) reg[i] = _mm256_setzero_si256();
  for (int j = 0; j < symbols; ++j, r += kInterleave) {
    for (int i = 0; i < kInterleave; ++i) {
      const unsigned feedback =
          (static_cast<unsigned>(_mm_cvtsi128_si32(_mm256_castsi256_si128(reg[i]))) & 0xFF) ^ r[i];
      const __m256i upperLaneDown = _mm256_permute2x128_si256(reg[i], reg[i], 0x81);
      const __m256i shifted = _mm256_alignr_epi8(upperLaneDown, reg[i], 1);
      reg[i] = _mm256_xor_si256(
          shifted, _mm256_load_si256(reinterpret_cast<const __m256i*>(tables.highFirst[feedback])));
    }
  }
  __m256i any = _mm256_setzero_si256();
  for (int i = 0; i < kInterleave; ++i) {
    alignas(32) uint8_t held[kParity];
    _mm256_store_si256(reinterpret_cast<__m256i*>(held), reg[i]);
    StoreLowFirst(held, remainders[i]);
    any = _mm256_or_si256(any, reg[i]);
  }
  return _mm256_testz_si256(any, any) != 0;
}

}  // namespace rsfast

#else

namespace rsfast {

bool CpuHasSse41() { return false; }
bool CpuHasAvx2() { return false; }
bool RemaindersSse41(const RemainderTables& tables, const uint8_t* r, int symbols,
                     uint8_t remainders[kInterleave][kParity]) {
  return RemaindersPortable(tables, r, symbols, remainders);
}
bool RemaindersAvx2(const RemainderTables& tables, const uint8_t* r, int symbols,
                    uint8_t remainders[kInterleave][kParity]) {
  return RemaindersPortable(tables, r, symbols, remainders);
}

}  // namespace rsfast

#endif
