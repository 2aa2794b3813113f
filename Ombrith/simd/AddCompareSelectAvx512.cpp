#include "Ombrith/simd/AddCompareSelect.h"

#if defined(__x86_64__)
// GCC 12's AVX-512 headers pass deliberately undefined registers as the
// unused merge source of conversions and lane moves, which its own
// -Wuninitialized then reports where they are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include <cstring>

#include "Ombrith/simd/BranchSigns.h"

#define OMBRITH_AVX512 __attribute__((target("avx512f,avx512bw,gfni")))

namespace ombrith_simd {
namespace {

// The 64 metrics sit in two registers of 32 lanes, as differences from state
// 0's metric at the start of the block, in bit-reversed lane order: lane L
// of `low` holds state rev5(L), the same lane of `high` state rev5(L) + 32.
// The butterfly of old state i then sits in lane rev5(i), so the compare
// masks of a step are the decisions already in the order the traceback
// wants (bit rev6(n) for state n): the even new state 2i has rev6 = rev5(i)
// = the lane, the odd one 32 + the lane. The standard layout of the path
// memory follows for the whole block at the end (see ToStandard).

constexpr int Reverse(int v, int bits) {
  int r = 0;
  for (int b = 0; b < bits; ++b) r |= ((v >> b) & 1) << (bits - 1 - b);
  return r;
}

struct Tables {
  alignas(64) int8_t signBytes[64];
  alignas(64) int16_t signOffset[32];
  alignas(64) int16_t toLow[32], toHigh[32];  // two-source picks (even | odd) of the new metrics
  alignas(64) int16_t reverseLanes[32];       // state order <-> lane order (its own inverse)
  // Byte picks within each 64-bit word before and after the bit transpose.
  alignas(64) uint8_t bytesBefore[64], bytesAfter[64];
};

constexpr Tables MakeTables() {
  Tables t{};
  for (int lane = 0; lane < 32; ++lane) {
    const int i = Reverse(lane, 5);  // the butterfly of this lane
    t.signBytes[2 * lane] = static_cast<int8_t>(kBranchSigns.first[i]);
    t.signBytes[2 * lane + 1] = static_cast<int8_t>(kBranchSigns.second[i]);
    t.signOffset[lane] = static_cast<int16_t>(128 * (kBranchSigns.first[i] + kBranchSigns.second[i]));
    t.reverseLanes[lane] = static_cast<int16_t>(i);
    // New state n in this lane: it comes from butterfly n >> 1, as its even
    // (first source) or odd (second source) result.
    for (int half = 0; half < 2; ++half) {
      const int n = i + 32 * half;
      const int pick = 32 * (n & 1) + Reverse(n >> 1, 5);
      (half == 0 ? t.toLow : t.toHigh)[lane] = static_cast<int16_t>(pick);
    }
  }
  for (int n = 0; n < 64; ++n) {
    const int byte = n & 7, word = n & 8;
    t.bytesBefore[n] = static_cast<uint8_t>(word + Reverse(7 - byte, 3));
    t.bytesAfter[n] = static_cast<uint8_t>(word + Reverse(byte, 3));
  }
  return t;
}

alignas(64) constexpr Tables kTables = MakeTables();

OMBRITH_AVX512 inline __m512i Load(const void* p) { return _mm512_load_si512(p); }

// 32-bit metrics in state order -> 16-bit differences from `base` in lane order.
OMBRITH_AVX512 inline __m512i Narrow(const int32_t* metrics, __m512i base, __m512i reverse) {
  const __m256i a = _mm512_cvtepi32_epi16(_mm512_sub_epi32(_mm512_loadu_si512(metrics), base));
  const __m256i b = _mm512_cvtepi32_epi16(_mm512_sub_epi32(_mm512_loadu_si512(metrics + 16), base));
  const __m512i ordered = _mm512_inserti64x4(_mm512_castsi256_si512(a), b, 1);
  return _mm512_permutexvar_epi16(reverse, ordered);
}

OMBRITH_AVX512 inline void Widen(__m512i m, __m512i base, __m512i reverse, int32_t* metrics) {
  const __m512i ordered = _mm512_permutexvar_epi16(reverse, m);
  _mm512_storeu_si512(metrics, _mm512_add_epi32(_mm512_cvtepi16_epi32(_mm512_castsi512_si256(ordered)), base));
  _mm512_storeu_si512(metrics + 16,
                      _mm512_add_epi32(_mm512_cvtepi16_epi32(_mm512_extracti64x4_epi64(ordered, 1)), base));
}

struct Constants {
  __m512i signBytes, signOffset, toLow, toHigh;
};

// Decision words of eight steps in our order -> the standard layout. The
// standard bit 8B + b is our bit rev6(8B + b) = 8 rev3(b) + rev3(B): an 8 x 8
// transpose of each word's bit matrix (bytes by bits), done by one affine
// transform, with the rows and columns reversed by byte picks around it.
OMBRITH_AVX512 inline __m512i ToStandard(__m512i words) {
  const __m512i unit = _mm512_set1_epi64(static_cast<long long>(0x8040201008040201u));
  const __m512i before = _mm512_shuffle_epi8(words, Load(kTables.bytesBefore));
  // Byte i, bit k of the result = bit i of byte 7 - k of the word.
  const __m512i transposed = _mm512_gf2p8affine_epi64_epi8(unit, before, 0);
  return _mm512_shuffle_epi8(transposed, Load(kTables.bytesAfter));
}

OMBRITH_AVX512 inline void Step(const uint8_t* pair, const Constants& c, __m512i& low, __m512i& high,
                                uint64_t* reversed) {
  int16_t both;
  std::memcpy(&both, pair, 2);
  const __m512i branch = _mm512_sub_epi16(_mm512_maddubs_epi16(_mm512_set1_epi16(both), c.signBytes), c.signOffset);
  const __m512i even0 = _mm512_add_epi16(low, branch), even1 = _mm512_sub_epi16(high, branch);
  const __m512i odd0 = _mm512_sub_epi16(low, branch), odd1 = _mm512_add_epi16(high, branch);
  // Strictly greater: a tie keeps the lower predecessor.
  const __mmask32 evenTaken = _mm512_cmpgt_epi16_mask(even1, even0);
  const __mmask32 oddTaken = _mm512_cmpgt_epi16_mask(odd1, odd0);
  const __m512i even = _mm512_max_epi16(even0, even1), odd = _mm512_max_epi16(odd0, odd1);
  low = _mm512_permutex2var_epi16(even, c.toLow, odd);
  high = _mm512_permutex2var_epi16(even, c.toHigh, odd);
  _store_mask32(reinterpret_cast<__mmask32*>(reversed), evenTaken);
  _store_mask32(reinterpret_cast<__mmask32*>(reversed) + 1, oddTaken);
}

// One block of 64 steps for each of `count` independent trellises, their
// steps interleaved so that one's dependency chain fills the other's wait.
template <int count>
OMBRITH_AVX512 void AcsBlocks(const AcsBlockJob* jobs) {
  const __m512i reverse = Load(kTables.reverseLanes);
  const Constants c{Load(kTables.signBytes), Load(kTables.signOffset), Load(kTables.toLow), Load(kTables.toHigh)};
  __m512i base[count], low[count], high[count];
  for (int j = 0; j < count; ++j) {
    base[j] = _mm512_set1_epi32(jobs[j].metrics[0]);
    low[j] = Narrow(jobs[j].metrics, base[j], reverse);
    high[j] = Narrow(jobs[j].metrics + 32, base[j], reverse);
  }
  for (int t = 0; t < 63; ++t)
    for (int j = 0; j < count; ++j) Step(jobs[j].symbols + 2 * t, c, low[j], high[j], jobs[j].reversed + t);
  for (int j = 0; j < count; ++j) {
    Widen(low[j], base[j], reverse, jobs[j].halfway);
    Widen(high[j], base[j], reverse, jobs[j].halfway + 32);
    Step(jobs[j].symbols + 126, c, low[j], high[j], jobs[j].reversed + 63);
    Widen(low[j], base[j], reverse, jobs[j].metrics);
    Widen(high[j], base[j], reverse, jobs[j].metrics + 32);
    // Word 0 of a slot then word 1: one little-endian 64-bit word.
    if (jobs[j].slots != nullptr)
      for (int t = 0; t < 64; t += 8)
        _mm512_storeu_si512(jobs[j].slots + t, ToStandard(_mm512_loadu_si512(jobs[j].reversed + t)));
  }
}

OMBRITH_AVX512 void AcsBlockAvx512(const uint8_t* symbols, int32_t* metrics, int32_t* halfway,
                                   uint32_t (*slots)[2], uint64_t* reversed) {
  const AcsBlockJob job{symbols, metrics, halfway, slots, reversed};
  AcsBlocks<1>(&job);
}

OMBRITH_AVX512 void AcsBlocksAvx512(const AcsBlockJob* jobs, int count) {
  switch (count) {
    case 1: AcsBlocks<1>(jobs); break;
    case 2: AcsBlocks<2>(jobs); break;
    default: AcsBlocks<3>(jobs); break;
  }
}

OMBRITH_AVX512 void ToStandardAvx512(const uint64_t* reversed, uint32_t (*slots)[2], int steps) {
  for (int t = 0; t + 8 <= steps; t += 8)
    _mm512_storeu_si512(slots + t, ToStandard(_mm512_loadu_si512(reversed + t)));
}

}  // namespace

bool CpuHasAvx512Kernel() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("gfni");
}

ReversedAcsBlockKernel Avx512Kernel() { return CpuHasAvx512Kernel() ? AcsBlockAvx512 : nullptr; }

SegmentKernels Avx512SegmentKernels() {
  if (!CpuHasAvx512Kernel()) return {};
  // Three trellises keep the step's chain of dependent operations (about
  // three times as long as its share of the vector units) covered.
  return {AcsBlocksAvx512, ToStandardAvx512, 3};
}

}  // namespace ombrith_simd

#else

namespace ombrith_simd {
ReversedAcsBlockKernel Avx512Kernel() { return nullptr; }
SegmentKernels Avx512SegmentKernels() { return {}; }
}  // namespace ombrith_simd

#endif
