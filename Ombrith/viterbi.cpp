#include "Ombrith/viterbi.h"

#include <bit>
#include <cstring>

#include "Ombrith/Partab.h"
#include "Ombrith/OverlappedTraceback.h"
#include "Ombrith/ReversedTraceback.h"

namespace {

// Metrics are 32-bit two's complement; adding through unsigned keeps a
// metric that a caller parked near a limit defined instead of undefined.
inline int32_t Add(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// The symbol pair expected on the branch from old state i into new state 2i.
constexpr int ExpectedPair(int i) {
  const int r = i << 1;
  return 2 * Ombrith::Partab[r & 0x6D] + Ombrith::Partab[r & 0x4F];
}

constexpr int32_t kUpperLimit = 2147473647;   // 2^31 - 1 - 10000
constexpr int32_t kLowerLimit = -2147473648;  // -2^31 + 10000
constexpr int32_t kShift = 2147483647;

// The 16-bit kernels take a block only when every metric lies within this of
// state 0's (up to this below it, less than this above it). Each step moves a
// metric by at most 256 beyond the old range, so 64 steps stay within
// +-(4096 + 16384) of state 0's starting metric: well inside 16 bits.
constexpr int32_t kFastReach = 4096;
// State 0's metric stays within that range for the whole block; this margin
// (with 4096 to spare) keeps it clear of both renormalisation limits, so no
// renormalisation falls inside a vectorised block.
constexpr int64_t kFastLimitMargin = kFastReach + 64 * 256 + 4096;

}  // namespace

viterbi::viterbi()
    : loopIndex(0),
      nextPathMetric{},
      paths{},
      decisionWord(0),
      branchMetric{},
      symbolPair{},
      fastKernel(nullptr),
      reversedKernel(nullptr),
      reversedHalf{false, false},
      activePath(DecodePath::Scalar),
      reversedPaths{},
      segmentKernels{} {
  // The fastest path this CPU has.
  for (DecodePath path : {DecodePath::Avx512, DecodePath::Avx2, DecodePath::Sse41, DecodePath::Neon})
    if (UsePath(path)) break;
  pathMetric[0] = 0;
  for (loopIndex = 1; loopIndex < 64; ++loopIndex) pathMetric[loopIndex] = -99999;
  pi = 0;
  firstBlock = 1;
  for (loopIndex = 0; loopIndex < 256; ++loopIndex) {
    metricTable[0][loopIndex] = 128 - loopIndex;
    metricTable[1][loopIndex] = loopIndex - 128;
  }
}

viterbi::~viterbi() = default;

void viterbi::Renormalise() {
  const int32_t m = pathMetric[0];
  if (m > kUpperLimit) {
    for (loopIndex = 0; loopIndex < 64; ++loopIndex)
      pathMetric[loopIndex] = Add(pathMetric[loopIndex], -kShift);
  } else if (m < kLowerLimit) {
    for (loopIndex = 0; loopIndex < 64; ++loopIndex)
      pathMetric[loopIndex] = Add(pathMetric[loopIndex], kShift);
  }
}

// Old states i and i + 32 feed new states 2i and 2i + 1. Both generators tap
// the oldest bit, so the branch from i + 32 expects the complement of the
// pair expected from i.
template <int i>
inline void viterbi::Butterfly(const int32_t* __restrict oldMetric, int32_t* __restrict newMetric,
                               uint32_t& decisions, int32_t sameMetric, int32_t flippedMetric) {
  const int32_t low = oldMetric[i];
  const int32_t high = oldMetric[i + 32];
  const int32_t even0 = Add(low, sameMetric), even1 = Add(high, flippedMetric);
  const int32_t odd0 = Add(low, flippedMetric), odd1 = Add(high, sameMetric);
  // A tie keeps the lower predecessor.
  const uint32_t evenDecision = even1 > even0 ? 1u : 0u;
  const uint32_t oddDecision = odd1 > odd0 ? 1u : 0u;
  // Selecting by mask rather than by branch: on a noisy stream the
  // decisions are unpredictable.
  const uint32_t evenMask = 0u - evenDecision, oddMask = 0u - oddDecision;
  newMetric[2 * i] = static_cast<int32_t>((static_cast<uint32_t>(even1) & evenMask) |
                                          (static_cast<uint32_t>(even0) & ~evenMask));
  newMetric[2 * i + 1] = static_cast<int32_t>((static_cast<uint32_t>(odd1) & oddMask) |
                                              (static_cast<uint32_t>(odd0) & ~oddMask));
  decisions |= (evenDecision << ((2 * i) & 31)) | (oddDecision << ((2 * i + 1) & 31));
}

// The butterflies of each half of the new states are grouped by the pair
// they expect, so that each group reads one pair of branch metrics.
#define OMBRITH_BUTTERFLY(i, e)                    \
  static_assert(ExpectedPair(i) == (e));           \
  Butterfly<i>(oldMetric, newMetric, decisions, same, flipped)

void viterbi::Step(const int32_t* __restrict oldMetric, int32_t* __restrict newMetric, uint32_t* slot) {
  const uint8_t s0 = symbolPair[0], s1 = symbolPair[1];
  for (int a = 0; a < 2; ++a)
    for (int b = 0; b < 2; ++b) branchMetric[2 * a + b] = metricTable[a][s0] + metricTable[b][s1];

  int32_t same, flipped;
  // The decisions gather in a register: the metric arrays could otherwise
  // alias decisionWord and force a store per butterfly.
  uint32_t decisions = 0;
  // New states 0..31.
  same = branchMetric[0], flipped = branchMetric[3];
  OMBRITH_BUTTERFLY(0, 0); OMBRITH_BUTTERFLY(6, 0); OMBRITH_BUTTERFLY(8, 0); OMBRITH_BUTTERFLY(14, 0);
  same = branchMetric[1], flipped = branchMetric[2];
  OMBRITH_BUTTERFLY(1, 1); OMBRITH_BUTTERFLY(7, 1); OMBRITH_BUTTERFLY(9, 1); OMBRITH_BUTTERFLY(15, 1);
  same = branchMetric[2], flipped = branchMetric[1];
  OMBRITH_BUTTERFLY(3, 2); OMBRITH_BUTTERFLY(5, 2); OMBRITH_BUTTERFLY(11, 2); OMBRITH_BUTTERFLY(13, 2);
  same = branchMetric[3], flipped = branchMetric[0];
  OMBRITH_BUTTERFLY(2, 3); OMBRITH_BUTTERFLY(4, 3); OMBRITH_BUTTERFLY(10, 3); OMBRITH_BUTTERFLY(12, 3);
  decisionWord = decisions;
  slot[0] = decisionWord;
  // New states 32..63.
  decisions = 0;
  same = branchMetric[0], flipped = branchMetric[3];
  OMBRITH_BUTTERFLY(19, 0); OMBRITH_BUTTERFLY(21, 0); OMBRITH_BUTTERFLY(27, 0); OMBRITH_BUTTERFLY(29, 0);
  same = branchMetric[1], flipped = branchMetric[2];
  OMBRITH_BUTTERFLY(18, 1); OMBRITH_BUTTERFLY(20, 1); OMBRITH_BUTTERFLY(26, 1); OMBRITH_BUTTERFLY(28, 1);
  same = branchMetric[2], flipped = branchMetric[1];
  OMBRITH_BUTTERFLY(16, 2); OMBRITH_BUTTERFLY(22, 2); OMBRITH_BUTTERFLY(24, 2); OMBRITH_BUTTERFLY(30, 2);
  same = branchMetric[3], flipped = branchMetric[0];
  OMBRITH_BUTTERFLY(17, 3); OMBRITH_BUTTERFLY(23, 3); OMBRITH_BUTTERFLY(25, 3); OMBRITH_BUTTERFLY(31, 3);
  decisionWord = decisions;
  slot[1] = decisionWord;
}

#undef OMBRITH_BUTTERFLY

bool viterbi::UsePath(DecodePath path) {
  ombrith_simd::AcsBlockKernel kernel = nullptr;
  ombrith_simd::ReversedAcsBlockKernel reversed = nullptr;
  switch (path) {
    case DecodePath::Scalar: break;
    case DecodePath::Sse41: kernel = ombrith_simd::Sse41Kernel(); break;
    case DecodePath::Avx2: reversed = ombrith_simd::Avx2ReversedKernel(); break;
    case DecodePath::Avx512: reversed = ombrith_simd::Avx512Kernel(); break;
    case DecodePath::Neon: kernel = ombrith_simd::NeonKernel(); break;
  }
  if (path != DecodePath::Scalar && kernel == nullptr && reversed == nullptr) return false;
  fastKernel = kernel;
  reversedKernel = reversed;
  segmentKernels = path == DecodePath::Avx512 ? ombrith_simd::Avx512SegmentKernels()
                   : path == DecodePath::Avx2 ? ombrith_simd::Avx2SegmentKernels()
                                              : ombrith_simd::SegmentKernels{};
  activePath = path;
  return true;
}

const char* viterbi::PathName(DecodePath path) {
  switch (path) {
    case DecodePath::Scalar: return "scalar";
    case DecodePath::Sse41: return "sse4.1";
    case DecodePath::Avx2: return "avx2";
    case DecodePath::Avx512: return "avx512";
    case DecodePath::Neon: return "neon";
  }
  return "unknown";
}

bool viterbi::SameStateAs(const viterbi& other) const {
  return std::memcmp(pathMetric, other.pathMetric, sizeof pathMetric) == 0 &&
         std::memcmp(nextPathMetric, other.nextPathMetric, sizeof nextPathMetric) == 0 &&
         std::memcmp(paths, other.paths, sizeof paths) == 0 && decisionWord == other.decisionWord &&
         std::memcmp(branchMetric, other.branchMetric, sizeof branchMetric) == 0 && pi == other.pi &&
         firstBlock == other.firstBlock && symbolPair[0] == other.symbolPair[0] &&
         symbolPair[1] == other.symbolPair[1] &&
         std::memcmp(metricTable, other.metricTable, sizeof metricTable) == 0;
}

void viterbi::decode(const uint8_t* inSymbols, uint8_t* outData) {
  if ((fastKernel != nullptr || reversedKernel != nullptr) && FastBlockFits())
    DecodeFast(inSymbols, outData);
  else
    DecodeScalar(inSymbols, outData);
}

namespace {

// Every metric from kFastReach below state 0's to less than kFastReach above.
bool SpreadFits(const int32_t* metrics) {
  // Differences taken modulo 2^32 are exact here: state 0 is far from both
  // ends of the range, so no metric can wrap into the window
  // [-kFastReach, kFastReach) around it.
  uint32_t outside = 0;
  for (int s = 0; s < 64; ++s)
    outside |= (static_cast<uint32_t>(metrics[s]) - static_cast<uint32_t>(metrics[0]) + uint32_t{kFastReach}) &
               ~uint32_t{2 * kFastReach - 1};
  return outside == 0;
}

// No renormalisation can fall in a vectorised block starting here.
bool ClearOfLimits(int64_t stateZero) {
  return stateZero + kFastLimitMargin <= kUpperLimit && stateZero - kFastLimitMargin >= kLowerLimit;
}

}  // namespace

bool viterbi::FastBlockFits() const { return ClearOfLimits(pathMetric[0]) && SpreadFits(pathMetric); }

void viterbi::DecodeFast(const uint8_t* inSymbols, uint8_t* outData) {
  const uint32_t half = pi / 64;
  if (reversedKernel != nullptr) {
    reversedKernel(inSymbols, pathMetric, nextPathMetric, paths + pi, reversedPaths + pi);
    AfterReversedBlock(inSymbols, outData);
    return;
  } else {
    fastKernel(inSymbols, pathMetric, nextPathMetric, paths + pi);
    reversedHalf[half] = false;
  }
  FinishFastBlock(inSymbols);
  if (firstBlock == 0) OverlappedTraceback(paths, pi, outData);
  firstBlock = 0;
}

void viterbi::AfterReversedBlock(const uint8_t* inSymbols, uint8_t* outData) {
  const bool bothReversed = reversedHalf[(pi / 64) ^ 1];
  const bool writes = firstBlock == 0;
  FinishReversedBlock(inSymbols);
  if (writes) {
    if (bothReversed)
      ReversedTraceback(reversedPaths, pi, outData);
    else
      OverlappedTraceback(paths, pi, outData);
  }
}

void viterbi::FinishReversedBlock(const uint8_t* inSymbols) {
  reversedHalf[pi / 64] = true;
  FinishFastBlock(inSymbols);
  firstBlock = 0;
}

void viterbi::FinishFastBlock(const uint8_t* inSymbols) {
  // Leave the working fields as the scalar steps would after the last step.
  symbolPair[0] = inSymbols[126];
  symbolPair[1] = inSymbols[127];
  for (int a = 0; a < 2; ++a)
    for (int b = 0; b < 2; ++b)
      branchMetric[2 * a + b] = metricTable[a][symbolPair[0]] + metricTable[b][symbolPair[1]];
  decisionWord = paths[pi + 63][1];
  pi = (pi + 64) % 128;
}

void viterbi::DecodeScalar(const uint8_t* inSymbols, uint8_t* outData) {
  reversedHalf[pi / 64] = false;
  unsigned k = 0;
  for (;;) {
    Renormalise();
    symbolPair[0] = inSymbols[k];
    symbolPair[1] = inSymbols[k + 1];
    k += 2;
    Step(pathMetric, nextPathMetric, paths[pi]);
    pi += 1;
    symbolPair[0] = inSymbols[k];
    symbolPair[1] = inSymbols[k + 1];
    k += 2;
    Step(nextPathMetric, pathMetric, paths[pi]);
    pi = (pi + 1) % 128;
    if (pi % 64 == 0) {
      // The first call has only filled half the path memory: nothing has
      // merged far enough back to be emitted yet.
      if (firstBlock == 0) traceback(paths, pi, outData);
      firstBlock = 0;
      return;
    }
    if (k >= 128) return;
  }
}

void viterbi::traceback(const uint32_t (*paths)[2], uint32_t pi, uint8_t* proc_data) {
  // Starting from state 0 rather than the best state keeps the output a
  // function of the decisions alone; 58 steps of merge depth make the choice
  // of start nearly irrelevant.
  uint32_t state = 0;
  uint32_t slot = (pi - 1) % 128;
  // One step back: d is bit `state` of the slot's two words taken as one
  // 64-bit word, and the state moves to the predecessor that d names. The
  // word is rotated by 5 beforehand so that rotating it by the state brings d
  // straight to bit 5, where the predecessor wants it: the walk, which no
  // step can start before the last has ended, is three short operations long.
  auto back = [&]() -> uint32_t {
    const uint64_t word = std::rotl(uint64_t{paths[slot][0]} | uint64_t{paths[slot][1]} << 32, 5);
    const uint32_t d = static_cast<uint32_t>(std::rotr(word, static_cast<int>(state))) & 32;
    state = (state >> 1) | d;
    slot = (slot - 1) % 128;
    return d >> 5;
  };
  for (int step = 0; step < 58; ++step) back();
  // The first bit found is the last in time: bit 0 of byte 7.
  uint64_t bits = 0;
  for (int k = 0; k < 64; ++k) bits |= uint64_t{back()} << k;
  uint8_t result[8];
  for (int byte = 0; byte < 8; ++byte) result[7 - byte] = static_cast<uint8_t>(bits >> (8 * byte));
  std::memcpy(proc_data, result, sizeof result);
}

void viterbi::encode27(uint8_t* symbols, const uint8_t* data, uint32_t nbytes, uint32_t startstate,
                       uint32_t endstate) {
  uint32_t encstate = startstate;
  auto emit = [&](uint32_t bit) {
    encstate = (encstate << 1) | bit;
    *symbols++ = Ombrith::Partab[encstate & 0x6D];
    *symbols++ = Ombrith::Partab[encstate & 0x4F];
  };
  for (uint32_t n = 0; n < nbytes; ++n)
    for (int i = 7; i >= 0; --i) emit((data[n] >> i) & 1u);
  for (int i = 5; i >= 0; --i) emit((endstate >> i) & 1u);
}

size_t viterbi::DecodeBlocks(const uint8_t* inSymbols, size_t blocks, uint8_t* outData) {
  size_t written = 0;
  while (blocks > 0) {
    const size_t n = blocks < kSegmentPassBlocks ? blocks : kSegmentPassBlocks;
    const size_t most = static_cast<size_t>(segmentKernels.most) < kMostSegments
                            ? static_cast<size_t>(segmentKernels.most)
                            : kMostSegments;
    if (n >= kSegmentMinimumBlocks && most >= 2) {
      written += DecodeSegments(inSymbols, n, most, outData + written);
    } else {
      for (size_t b = 0; b < n; ++b) {
        const bool writes = firstBlock == 0;
        decode(inSymbols + 128 * b, outData + written);
        if (writes) written += 8;
      }
    }
    inSymbols += 128 * n;
    blocks -= n;
  }
  return written;
}

void viterbi::TraceDeferred() {
  if (deferred.blocks == 0) return;
  // The ring in the traceback's order as block by block decoding leaves it:
  // the last block before pi, the one before it at pi.
  std::memcpy(reversedPaths + (pi ^ 64), firstWords + 64 * deferred.blocks, 64 * sizeof(uint64_t));
  std::memcpy(reversedPaths + pi, firstWords + 64 * (deferred.blocks - 1), 64 * sizeof(uint64_t));
  ReversedTracebacksBefore(firstWords + 128, deferred.blocks, deferred.out);
  deferred.blocks = 0;
}

// The first segment is this decoder going on as decode would, block by
// block. Each later one starts kWarmUpBlocks before the one in front of it
// ends, from equal metrics, and all run side by side. Path metrics forget
// where they started: once a segment's metrics, less state 0's, equal the
// decoder's where the segment in front ends, every later decision and
// difference is the same as the decoder's own would be, and the metrics are
// the decoder's less a constant. Then the segment's decisions and metrics
// are taken over; otherwise (or when one of its blocks could not run on the
// kernel) its blocks are decoded again.
size_t viterbi::DecodeSegments(const uint8_t* inSymbols, size_t blocks, size_t count, uint8_t* outData) {
  // Equal lengths, warm-up included.
  const size_t length = (blocks + (count - 1) * kWarmUpBlocks + count - 1) / count;
  const size_t firstEnd = length;
  size_t end = firstEnd;
  for (size_t i = 0; i + 1 < count; ++i) {
    Segment& g = segments[i];
    g.first = end - kWarmUpBlocks;
    g.end = i + 2 == count ? blocks : g.first + length;
    end = g.end;
    g.alive = true;
    g.lowestStart = g.highestStart = 0;
    for (int s = 0; s < 64; ++s) g.metric[s] = 0;
  }
  size_t written = 0;
  for (size_t k = 0;; ++k) {
    ombrith_simd::AcsBlockJob jobs[kMostSegments];
    int jobCount = 0;
    bool any = false;
    for (size_t i = 0; i + 1 < count; ++i) {
      Segment& g = segments[i];
      const size_t block = g.first + k;
      if (block >= g.end) continue;
      any = true;
      if (!g.alive || !SpreadFits(g.metric)) {
        g.alive = false;
        continue;
      }
      const bool warm = k < kWarmUpBlocks;
      if (!warm) {
        if (k == kWarmUpBlocks) g.lowestStart = g.highestStart = g.metric[0];
        g.lowestStart = g.metric[0] < g.lowestStart ? g.metric[0] : g.lowestStart;
        g.highestStart = g.metric[0] > g.highestStart ? g.metric[0] : g.highestStart;
      }
      uint64_t* words = warm ? g.warmUpWords : g.words + 64 * (k - kWarmUpBlocks + 1);
      jobs[1 + jobCount++] = {inSymbols + 128 * block, g.metric, g.halfway, nullptr, words};
    }
    const bool first = k < firstEnd;
    if (!first && !any) break;
    const bool writes = firstBlock == 0;
    if (first && FastBlockFits()) {
      const uint32_t at = pi;
      // While the block before is in the traceback's order too, the walk
      // back waits and the decisions go on in a plain array: the run is
      // traced back in one go.
      const bool defer = writes && reversedHalf[(at / 64) ^ 1];
      if (defer) {
        if (deferred.blocks + 2 > kFirstWordBlocks) TraceDeferred();
        if (deferred.blocks == 0) {
          std::memcpy(firstWords, reversedPaths + (at ^ 64), 64 * sizeof(uint64_t));
          deferred.out = outData + written;
        }
      }
      uint64_t* reversed = defer ? firstWords + 64 * (deferred.blocks + 1) : reversedPaths + at;
      jobs[0] = {inSymbols + 128 * k, pathMetric, nextPathMetric, paths + at, reversed};
      segmentKernels.blocks(jobs, jobCount + 1);
      if (defer) {
        ++deferred.blocks;
        FinishReversedBlock(inSymbols + 128 * k);
      } else {
        TraceDeferred();
        AfterReversedBlock(inSymbols + 128 * k, outData + written);
      }
    } else {
      if (first) {
        TraceDeferred();
        decode(inSymbols + 128 * k, outData + written);
      }
      if (jobCount > 0) segmentKernels.blocks(jobs + 1, jobCount);
    }
    if (first && writes) written += 8;
    for (size_t i = 0; i + 1 < count; ++i)
      if (k + 1 == kWarmUpBlocks && segments[i].alive)
        for (int s = 0; s < 64; ++s) segments[i].boundary[s] = segments[i].metric[s];
  }
  TraceDeferred();
  for (size_t i = 0; i + 1 < count; ++i) {
    Segment& g = segments[i];
    const size_t start = g.first + kWarmUpBlocks, rest = g.end - start;
    // The decoder now stands where this segment's own blocks start. Its
    // last block must be in the ring in reversed form too: the segment's
    // first traceback reaches back into it.
    bool agree = g.alive && reversedHalf[(pi / 64) ^ 1];
    for (int s = 0; agree && s < 64; ++s)
      agree = static_cast<uint32_t>(pathMetric[s]) - static_cast<uint32_t>(pathMetric[0]) ==
              static_cast<uint32_t>(g.boundary[s]) - static_cast<uint32_t>(g.boundary[0]);
    const int64_t offset = int64_t{pathMetric[0]} - g.boundary[0];
    agree = agree && ClearOfLimits(g.lowestStart + offset) && ClearOfLimits(g.highestStart + offset);
    if (!agree) {
      ++segmentsRedone;
      for (size_t b = start; b < g.end; ++b) {
        decode(inSymbols + 128 * b, outData + written);
        written += 8;
      }
      continue;
    }
    // Take the segment over: its outputs, then the state after its last block.
    ++segmentsTakenOver;
    for (int t = 0; t < 64; ++t) g.words[t] = reversedPaths[(pi + 64 + t) % 128];
    ReversedTracebacksBefore(g.words + 128, rest, outData + written);
    written += 8 * rest;
    const auto shifted = [offset](int32_t m) {
      return static_cast<int32_t>(static_cast<uint32_t>(m) + static_cast<uint32_t>(offset));
    };
    for (int s = 0; s < 64; ++s) {
      pathMetric[s] = shifted(g.metric[s]);
      nextPathMetric[s] = shifted(g.halfway[s]);
    }
    // The last one or two blocks into the ring, where block by block
    // decoding would have left them.
    for (size_t j = rest >= 2 ? rest - 2 : 0; j < rest; ++j) {
      const uint32_t at = static_cast<uint32_t>((pi + 64 * j) % 128);
      const uint64_t* words = g.words + 64 * (j + 1);
      for (int t = 0; t < 64; ++t) reversedPaths[at + t] = words[t];
      segmentKernels.toStandard(words, paths + at, 64);
      reversedHalf[at / 64] = true;
    }
    pi = static_cast<uint32_t>((pi + 64 * (rest - 1)) % 128);
    FinishFastBlock(inSymbols + 128 * (g.end - 1));
    firstBlock = 0;
  }
  return written;
}
