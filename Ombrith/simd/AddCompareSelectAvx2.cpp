#include "Ombrith/simd/AddCompareSelect.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include <cstring>

#include "Ombrith/simd/BranchSigns.h"

#define OMBRITH_AVX2 __attribute__((target("avx2")))

namespace ombrith_simd {
namespace {

// The 64 metrics sit in four registers of 16 lanes, as differences from
// state 0's metric at the start of the block, in one of two lane orders that
// the steps alternate between:
//   in order:    r0 = states 0-15,        r1 = 16-31,        r2 = 32-47, r3 = 48-63
//   interleaved: r0 = states 0-7 | 16-23, r1 = 8-15 | 24-31, r2 = r0 + 32, r3 = r1 + 32
// Either way state i + 32 sits in the same lane as state i, two registers on,
// which is all a butterfly needs. A step from the in-order form ends
// interleaved without any lane-crossing shuffle; only the step back pays for
// one.

// Old states in `low` and `high` (32 apart, lane by lane) into their new
// states, even and odd interleaved within each 128-bit half, and the
// decisions in the same order. A byte mask of a 16-bit compare repeats each
// lane's bit twice, so even decisions taken from the even bits and odd ones
// from the odd bits interleave by themselves.
OMBRITH_AVX2 inline uint32_t Butterflies(__m256i low, __m256i high, __m256i branch, __m256i& lo, __m256i& hi) {
  const __m256i even0 = _mm256_add_epi16(low, branch), even1 = _mm256_sub_epi16(high, branch);
  const __m256i odd0 = _mm256_sub_epi16(low, branch), odd1 = _mm256_add_epi16(high, branch);
  const __m256i even = _mm256_max_epi16(even0, even1), odd = _mm256_max_epi16(odd0, odd1);
  // Strictly greater: a tie keeps the lower predecessor.
  const uint32_t evenTaken = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi16(even1, even0)));
  const uint32_t oddTaken = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi16(odd1, odd0)));
  lo = _mm256_unpacklo_epi16(even, odd);
  hi = _mm256_unpackhi_epi16(even, odd);
  return (evenTaken & 0x55555555u) | (oddTaken & 0xAAAAAAAAu);
}

// Per lane sign bytes (first, second) and score offsets for one lane order.
struct Signs {
  __m256i bytes[2], offset[2];
};

OMBRITH_AVX2 inline __m256i Branch(__m256i pair, const Signs& signs, int r) {
  return _mm256_sub_epi16(_mm256_maddubs_epi16(pair, signs.bytes[r]), signs.offset[r]);
}

OMBRITH_AVX2 inline __m256i LoadPair(const uint8_t* pair) {
  int16_t both;
  std::memcpy(&both, pair, 2);
  return _mm256_set1_epi16(both);
}

// In order -> interleaved: each pair of registers yields its 32 new states
// in state order per 128-bit half, which is the interleaved form.
OMBRITH_AVX2 inline void StepFromInOrder(const uint8_t* pair, const Signs& signs, __m256i (&m)[4], uint32_t* slot) {
  const __m256i symbols = LoadPair(pair);
  __m256i n0, n1, n2, n3;
  slot[0] = Butterflies(m[0], m[2], Branch(symbols, signs, 0), n0, n1);
  slot[1] = Butterflies(m[1], m[3], Branch(symbols, signs, 1), n2, n3);
  m[0] = n0, m[1] = n1, m[2] = n2, m[3] = n3;
}

// Interleaved -> in order: the low halves of each result pair hold states
// below 32, the high halves the states 32 above them.
OMBRITH_AVX2 inline void StepFromInterleaved(const uint8_t* pair, const Signs& signs, __m256i (&m)[4],
                                             uint32_t* slot) {
  const __m256i symbols = LoadPair(pair);
  __m256i lo0, hi0, lo1, hi1;
  // Lane order decides the bit order: taken0 holds states 0-15 then 32-47,
  // taken1 states 16-31 then 48-63.
  const uint32_t taken0 = Butterflies(m[0], m[2], Branch(symbols, signs, 0), lo0, hi0);
  const uint32_t taken1 = Butterflies(m[1], m[3], Branch(symbols, signs, 1), lo1, hi1);
  m[0] = _mm256_permute2x128_si256(lo0, hi0, 0x20);
  m[2] = _mm256_permute2x128_si256(lo0, hi0, 0x31);
  m[1] = _mm256_permute2x128_si256(lo1, hi1, 0x20);
  m[3] = _mm256_permute2x128_si256(lo1, hi1, 0x31);
  slot[0] = (taken0 & 0xFFFFu) | (taken1 << 16);
  slot[1] = (taken0 >> 16) | (taken1 & 0xFFFF0000u);
}

// Which butterfly (old state below 32) each lane of register r holds.
constexpr int InOrderLane(int r, int lane) { return 16 * r + lane; }
constexpr int InterleavedLane(int r, int lane) { return 8 * r + (lane < 8 ? lane : lane + 8); }

template <int (*laneState)(int, int)>
OMBRITH_AVX2 Signs MakeSigns() {
  alignas(32) int8_t bytes[2][32];
  alignas(32) int16_t offset[2][16];
  for (int r = 0; r < 2; ++r)
    for (int lane = 0; lane < 16; ++lane) {
      const int i = laneState(r, lane);
      bytes[r][2 * lane] = static_cast<int8_t>(kBranchSigns.first[i]);
      bytes[r][2 * lane + 1] = static_cast<int8_t>(kBranchSigns.second[i]);
      offset[r][lane] = static_cast<int16_t>(128 * (kBranchSigns.first[i] + kBranchSigns.second[i]));
    }
  Signs signs;
  for (int r = 0; r < 2; ++r) {
    signs.bytes[r] = _mm256_load_si256(reinterpret_cast<const __m256i*>(bytes[r]));
    signs.offset[r] = _mm256_load_si256(reinterpret_cast<const __m256i*>(offset[r]));
  }
  return signs;
}

// 32-bit metrics <-> 16-bit differences from `base`, in state order.
OMBRITH_AVX2 inline void Narrow(const int32_t* metrics, __m256i base, __m256i (&m)[4]) {
  for (int r = 0; r < 4; ++r) {
    const __m256i a = _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(metrics + 16 * r)), base);
    const __m256i b =
        _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(metrics + 16 * r + 8)), base);
    // packs works per 128-bit half; the permute restores state order.
    m[r] = _mm256_permute4x64_epi64(_mm256_packs_epi32(a, b), 0xD8);
  }
}

OMBRITH_AVX2 inline void Widen(const __m256i (&m)[4], __m256i base, int32_t* metrics) {
  for (int r = 0; r < 4; ++r) {
    const __m256i a = _mm256_add_epi32(_mm256_cvtepi16_epi32(_mm256_castsi256_si128(m[r])), base);
    const __m256i b = _mm256_add_epi32(_mm256_cvtepi16_epi32(_mm256_extracti128_si256(m[r], 1)), base);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(metrics + 16 * r), a);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(metrics + 16 * r + 8), b);
  }
}

// The standard layout <-> the traceback's (bit rev6(n) for state n), four
// words at a time: rev6 swaps bits 0 and 5, 1 and 4, 2 and 3 of a bit's
// index, three delta swaps. It is its own inverse.
template <int shift, uint64_t mask>
OMBRITH_AVX2 inline __m256i DeltaSwap(__m256i v) {
  const __m256i t = _mm256_and_si256(_mm256_xor_si256(v, _mm256_srli_epi64(v, shift)),
                                     _mm256_set1_epi64x(static_cast<long long>(mask)));
  return _mm256_xor_si256(v, _mm256_xor_si256(t, _mm256_slli_epi64(t, shift)));
}

OMBRITH_AVX2 inline __m256i ReverseIndexBits(__m256i x) {
  x = DeltaSwap<31, 0x00000000AAAAAAAAu>(x);
  x = DeltaSwap<14, 0x0000CCCC0000CCCCu>(x);
  return DeltaSwap<4, 0x00F000F000F000F0u>(x);
}

OMBRITH_AVX2 void ToStandardAvx2(const uint64_t* reversed, uint32_t (*slots)[2], int steps) {
  for (int t = 0; t + 4 <= steps; t += 4)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(slots + t),
                        ReverseIndexBits(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(reversed + t))));
}

// One block for each of `count` independent trellises, step by step side by
// side; standard slots (a scratch block where the job has none), then the
// reversed words from them.
template <int count>
OMBRITH_AVX2 void AcsBlocks(const AcsBlockJob* jobs) {
  const Signs inOrder = MakeSigns<InOrderLane>();
  const Signs interleaved = MakeSigns<InterleavedLane>();
  alignas(32) uint32_t scratch[count][64][2];
  uint32_t(*slots[count])[2];
  __m256i base[count], m[count][4];
  for (int j = 0; j < count; ++j) {
    slots[j] = jobs[j].slots != nullptr ? jobs[j].slots : scratch[j];
    base[j] = _mm256_set1_epi32(jobs[j].metrics[0]);
    Narrow(jobs[j].metrics, base[j], m[j]);
  }
  for (int t = 0; t < 62; t += 2) {
    for (int j = 0; j < count; ++j) StepFromInOrder(jobs[j].symbols + 2 * t, inOrder, m[j], slots[j][t]);
    for (int j = 0; j < count; ++j)
      StepFromInterleaved(jobs[j].symbols + 2 * t + 2, interleaved, m[j], slots[j][t + 1]);
  }
  for (int j = 0; j < count; ++j) {
    StepFromInOrder(jobs[j].symbols + 124, inOrder, m[j], slots[j][62]);
    const __m256i ordered[4] = {
        _mm256_permute2x128_si256(m[j][0], m[j][1], 0x20), _mm256_permute2x128_si256(m[j][0], m[j][1], 0x31),
        _mm256_permute2x128_si256(m[j][2], m[j][3], 0x20), _mm256_permute2x128_si256(m[j][2], m[j][3], 0x31)};
    Widen(ordered, base[j], jobs[j].halfway);
    StepFromInterleaved(jobs[j].symbols + 126, interleaved, m[j], slots[j][63]);
    Widen(m[j], base[j], jobs[j].metrics);
    if (jobs[j].reversed != nullptr)
      for (int t = 0; t < 64; t += 4)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(jobs[j].reversed + t),
                            ReverseIndexBits(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(slots[j] + t))));
  }
}

OMBRITH_AVX2 void AcsBlockAvx2(const uint8_t* symbols, int32_t* metrics, int32_t* halfway,
                               uint32_t (*slots)[2]) {
  const AcsBlockJob job{symbols, metrics, halfway, slots, nullptr};
  AcsBlocks<1>(&job);
}

OMBRITH_AVX2 void AcsBlockReversedAvx2(const uint8_t* symbols, int32_t* metrics, int32_t* halfway,
                                       uint32_t (*slots)[2], uint64_t* reversed) {
  const AcsBlockJob job{symbols, metrics, halfway, slots, reversed};
  AcsBlocks<1>(&job);
}

OMBRITH_AVX2 void AcsBlocksAvx2(const AcsBlockJob* jobs, int count) {
  if (count == 1)
    AcsBlocks<1>(jobs);
  else
    AcsBlocks<2>(jobs);
}

}  // namespace

bool CpuHasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

AcsBlockKernel Avx2Kernel() { return CpuHasAvx2() ? AcsBlockAvx2 : nullptr; }
ReversedAcsBlockKernel Avx2ReversedKernel() { return CpuHasAvx2() ? AcsBlockReversedAvx2 : nullptr; }
SegmentKernels Avx2SegmentKernels() {
  if (!CpuHasAvx2()) return {};
  // Two: more would not fit the sixteen registers.
  return {AcsBlocksAvx2, ToStandardAvx2, 2};
}

}  // namespace ombrith_simd

#else

namespace ombrith_simd {
AcsBlockKernel Avx2Kernel() { return nullptr; }
ReversedAcsBlockKernel Avx2ReversedKernel() { return nullptr; }
SegmentKernels Avx2SegmentKernels() { return {}; }
}  // namespace ombrith_simd

#endif
