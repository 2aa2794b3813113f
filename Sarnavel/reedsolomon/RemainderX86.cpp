// Vector registers for the remainder pass, compiled for their instruction
// sets by attribute so that any x86-64 build carries them; chosen at run time.
#include <cstdint>

#include "Sarnavel/reedsolomon/RemainderKernels.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace rsfast {

bool CpuHasSse41() { return __builtin_cpu_supports("sse4.1"); }
bool CpuHasAvx2() { return __builtin_cpu_supports("avx2"); }

// Coefficients 0..15 in `lo`, 16..31 in `hi`, byte k = coefficient k.
__attribute__((target("sse4.1"))) bool RemaindersSse41(const RemainderTables& tables,
                                                       const uint8_t* r, int symbols,
                                                       uint8_t remainders[kInterleave][kParity]) {
  __m128i lo[kInterleave], hi[kInterleave];
  for (int i = 0; i < kInterleave; ++i) lo[i] = hi[i] = _mm_setzero_si128();
  for (int j = 0; j < symbols; ++j, r += kInterleave) {
    for (int i = 0; i < kInterleave; ++i) {
      const unsigned feedback = static_cast<unsigned>(_mm_extract_epi8(hi[i], 15)) ^ r[i];
      const uint8_t* t = tables.bytes[feedback];
      hi[i] = _mm_xor_si128(_mm_alignr_epi8(hi[i], lo[i], 15),
                            _mm_load_si128(reinterpret_cast<const __m128i*>(t + 16)));
      lo[i] = _mm_xor_si128(_mm_slli_si128(lo[i], 1),
                            _mm_load_si128(reinterpret_cast<const __m128i*>(t)));
    }
  }
  __m128i any = _mm_setzero_si128();
  for (int i = 0; i < kInterleave; ++i) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(remainders[i]), lo[i]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(remainders[i] + 16), hi[i]);
    any = _mm_or_si128(any, _mm_or_si128(lo[i], hi[i]));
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
      const unsigned feedback = static_cast<unsigned>(_mm256_extract_epi8(reg[i], 31)) ^ r[i];
      const __m256i lowLaneUp = _mm256_permute2x128_si256(reg[i], reg[i], 0x08);
      const __m256i shifted = _mm256_alignr_epi8(reg[i], lowLaneUp, 15);
      reg[i] = _mm256_xor_si256(
          shifted, _mm256_load_si256(reinterpret_cast<const __m256i*>(tables.bytes[feedback])));
    }
  }
  __m256i any = _mm256_setzero_si256();
  for (int i = 0; i < kInterleave; ++i) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(remainders[i]), reg[i]);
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
