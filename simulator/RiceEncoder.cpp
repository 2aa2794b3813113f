/*
 * Compresses scan lines into one Rice-coded packet, and also lays out the bytes that decoding it
 * should give back. RiceEncodePacket passes each line to a PacketEncoder, which pads it,
 * optionally turns samples into prediction residuals, and codes it block by block. A block goes
 * out either as part of a run of zero blocks or with the option picked by comparing exact bit
 * costs. The bit writer and random generator carry on from line to line, so lines follow each
 * other without byte alignment.
 */
#include "simulator/RiceEncoder.h"

#include <algorithm>
#include <limits>
#include <random>
#include <stdexcept>

#include "simulator/BitWriter.h"

namespace sim {
namespace {

constexpr int kBlocksPerSegment = 64;
// Run code 4 is reserved for "zero to the end of the segment", which is why ordinary runs of 5 or
// more are sent one higher than the pattern of the shorter ones.
constexpr uint64_t kRestOfSegment = 4;
constexpr uint64_t kNoOption = std::numeric_limits<uint64_t>::max();

// Widths of 17 to 24 bits take 4 bytes, not 3.
int BytesPerSample(int n) { return n > 16 ? 4 : n > 8 ? 2 : 1; }

// Unit-delay prediction error of x after p, mapped to an unsigned value.
uint32_t MapResidual(uint32_t x, uint32_t p, uint32_t maxValue) {
  const int64_t d = static_cast<int64_t>(x) - p;
  // Up to theta both signs are possible, so they alternate; beyond it only one is. With p = 10 and
  // a maximum of 255, theta is 10: x = 12 maps to 4, x = 8 to 3, x = 30 to 30. Results stay within
  // 0 to maxValue.
  const int64_t theta = std::min<int64_t>(p, static_cast<int64_t>(maxValue) - p);
  if (d >= 0 && d <= theta) return static_cast<uint32_t>(2 * d);
  if (d < 0 && -d <= theta) return static_cast<uint32_t>(-2 * d - 1);
  return static_cast<uint32_t>(theta + (d < 0 ? -d : d));
}

// Numbers pairs by their sum, then by b: (0,0) is 0, (1,0) is 1, (0,1) is 2, (2,0) is 3.
uint64_t PairCode(uint32_t a, uint32_t b) {
  const uint64_t s = uint64_t{a} + b;
  return s * (s + 1) / 2 + b;
}

class PacketEncoder {
 public:
  PacketEncoder(const RiceImageParameters& p, RiceOptionChoice choice, uint32_t seed)
      : n_(p.bitsPerSample),
        J_(p.pixelsPerBlock),
        W_(p.pixelsPerScanline),
        predictor_((p.options & 32) != 0),
        random_(choice == RiceOptionChoice::Random),
        rng_(seed) {
    // The block size must be even because the second extension codes samples in pairs. A width of
    // at least 1 bit also keeps the mask shift below 32.
    if (n_ < 1 || n_ > 32 || J_ < 2 || J_ % 2 || W_ < 1)
      throw std::invalid_argument("Rice parameters");
    idBits_ = BytesPerSample(n_) == 4 ? 5 : BytesPerSample(n_) == 2 ? 4 : 3;
    noCompression_ = (1u << idBits_) - 1;
    maxValue_ = 0xFFFFFFFFu >> (32 - n_);
    // Rounds up: 100 samples in blocks of 16 make 7 blocks, 112 samples with padding.
    blocks_ = (W_ + J_ - 1) / J_;
  }

  void EncodeLine(std::span<const uint32_t> line) {
    std::vector<uint32_t> x(static_cast<size_t>(blocks_) * J_);
    for (size_t i = 0; i < x.size(); ++i) x[i] = line[std::min<size_t>(i, W_ - 1)] & maxValue_;
    values_ = x;
    if (predictor_) {
      // Predicts from the original samples in x, not from residuals. values_[0] stays raw as the
      // reference, and the padding becomes zero residuals.
      for (size_t i = 1; i < x.size(); ++i) values_[i] = MapResidual(x[i], x[i - 1], maxValue_);
    }
    int b = 0;
    while (b < blocks_) b += EncodeBlock(b);
  }

  std::vector<uint8_t> Bytes() const { return out_.Bytes(); }

 private:
  const uint32_t* Block(int b) const { return values_.data() + static_cast<size_t>(b) * J_; }

  bool AllZero(int b, int first) const {
    const uint32_t* v = Block(b);
    return std::all_of(v + first, v + J_, [](uint32_t s) { return s == 0; });
  }

  // Bits of the coded values (identifier and reference sample excluded);
  // kNoOption when the option cannot code them.
  uint64_t Cost(uint32_t id, const uint32_t* v, int first) const {
    const uint64_t count = static_cast<uint64_t>(J_ - first);
    if (id == kSecondExtension) {
      // Starts at 1 for the extra bit after the zero identifier, which the other options do not
      // have.
      uint64_t bits = 1;
      for (int p = 0; p < J_ / 2; ++p) {
        const uint32_t a = (p == 0 && first) ? 0 : v[2 * p], c = v[2 * p + 1];
        if (uint64_t{a} + c > 7) return kNoOption;  // the decoder reads longer codes as (0, 0)
        bits += PairCode(a, c) + 1;
      }
      return bits;
    }
    if (id == noCompression_) return count * static_cast<uint64_t>(n_);
    // Identifier 1 means k = 0. A value of 13 with k = 2 costs 6 bits: 13 >> 2 = 3 takes 4 bits in
    // unary, plus 2 low bits.
    const int k = static_cast<int>(id) - 1;
    uint64_t bits = count * static_cast<uint64_t>(k);
    for (int j = first; j < J_; ++j) bits += uint64_t{v[j] >> k} + 1;
    return bits;
  }

  // Returns how many blocks it consumed, which can exceed 1 only for a zero run; EncodeLine
  // advances by that.
  int EncodeBlock(int b) {
    const bool reference = predictor_ && b == 0;
    const int first = reference ? 1 : 0;
    const uint32_t* v = Block(b);

    if (AllZero(b, first) && (!random_ || Coin())) {
      // A run may not cross a 64-block segment or the end of the line: from block 70 it stops at
      // 128 or at blocks_, whichever is lower.
      const int segmentEnd = std::min((b / kBlocksPerSegment + 1) * kBlocksPerSegment, blocks_);
      int run = 1;
      while (b + run < segmentEnd && AllZero(b + run, 0)) ++run;
      // A shortened run is still valid, as the next call codes the zero blocks left over.
      if (random_) run = std::uniform_int_distribution<int>(1, run)(rng_);
      const bool toEnd = b + run == segmentEnd;
      // Runs of 1 to 4 are sent as 0 to 3, and a run of 5 as 5. In Shortest mode a run of 5 or
      // more reaching the segment end is sent as 4, which is shorter; a run of 4 keeps its code 3.
      uint64_t z = run <= 4 ? static_cast<uint64_t>(run - 1) : static_cast<uint64_t>(run);
      if (toEnd && (random_ ? Coin() : run >= 5)) z = kRestOfSegment;
      out_.Put(0, idBits_);
      out_.Put(0, 1);
      if (reference) out_.Put(v[0], n_);
      out_.PutFundamental(z);
      return run;
    }

    // Identifier kSecondExtension stands for 0 followed by the bit 1.
    std::vector<uint32_t> candidates;
    uint64_t best = kNoOption;
    uint32_t bestId = noCompression_;
    // Keeps random choices from writing huge unary codes: 2048 bits for a block of 16.
    // Uncompressed coding needs at most 32 bits per sample, so it always qualifies and candidates
    // is never empty.
    const uint64_t bound = 4ull * 32 * static_cast<uint64_t>(J_);
    for (uint32_t id = 1; id <= noCompression_; ++id)
      consider(id, v, first, best, bestId, candidates, bound);
    consider(kSecondExtension, v, first, best, bestId, candidates, bound);
    const uint32_t id =
        random_ ? candidates[std::uniform_int_distribution<size_t>(0, candidates.size() - 1)(rng_)]
                : bestId;

    if (id == kSecondExtension) {
      out_.Put(0, idBits_);
      out_.Put(1, 1);
    } else {
      out_.Put(id, idBits_);
    }
    if (reference) out_.Put(v[0], n_);
    if (id == kSecondExtension) {
      for (int p = 0; p < J_ / 2; ++p) {
        const uint32_t a = (p == 0 && first) ? 0 : v[2 * p];
        out_.PutFundamental(PairCode(a, v[2 * p + 1]));
      }
    } else if (id == noCompression_) {
      for (int j = first; j < J_; ++j) out_.Put(v[j], n_);
    } else {
      const int k = static_cast<int>(id) - 1;
      // All unary parts come first, then all the low bits, so this cannot be merged into one loop.
      for (int j = first; j < J_; ++j) out_.PutFundamental(v[j] >> k);
      for (int j = first; j < J_; ++j) out_.Put(v[j], k);
    }
    return 1;
  }

  void consider(uint32_t id, const uint32_t* v, int first, uint64_t& best, uint32_t& bestId,
                std::vector<uint32_t>& candidates, uint64_t bound) const {
    const uint64_t c = Cost(id, v, first);
    if (c == kNoOption) return;
    if (c <= bound) candidates.push_back(id);
    // On a tie the option tried earlier wins, so the second extension, tried last, must be
    // strictly shorter.
    if (c < best) {
      best = c;
      bestId = id;
    }
  }

  bool Coin() { return std::uniform_int_distribution<int>(0, 1)(rng_) == 1; }

  // Lies outside the real identifiers, which reach 31 at most.
  static constexpr uint32_t kSecondExtension = 0x100;
  int n_, J_, W_;
  bool predictor_, random_;
  std::mt19937 rng_;
  int idBits_ = 3;
  uint32_t noCompression_ = 7;
  uint32_t maxValue_ = 255;
  int blocks_ = 0;
  std::vector<uint32_t> values_;
  BitWriter out_;
};

}  // namespace

std::vector<uint8_t> RiceEncodePacket(const RiceImageParameters& params,
                                      std::span<const uint32_t> samples, RiceOptionChoice choice,
                                      uint32_t seed) {
  // Comes before the modulo below, as the constructor rejects a zero width.
  PacketEncoder encoder(params, choice, seed);
  const size_t W = static_cast<size_t>(params.pixelsPerScanline);
  if (samples.size() % W != 0) throw std::invalid_argument("samples must be whole scan lines");
  for (size_t at = 0; at < samples.size(); at += W) encoder.EncodeLine(samples.subspan(at, W));
  return encoder.Bytes();
}

// Samples must fit in bitsPerSample: the encoder masks higher bits off, while this copies whole
// bytes.
std::vector<uint8_t> RiceExpandedBytes(const RiceImageParameters& params,
                                       std::span<const uint32_t> samples) {
  const int bytes = BytesPerSample(params.bitsPerSample);
  const bool msbFirst = (params.options & 16) != 0;
  std::vector<uint8_t> out;
  out.reserve(samples.size() * static_cast<size_t>(bytes));
  for (uint32_t s : samples) {
    for (int i = 0; i < bytes; ++i) {
      // For two bytes, 0x1234 comes out as 12 34 with MSB first and as 34 12 without.
      const int shift = 8 * (msbFirst ? bytes - 1 - i : i);
      out.push_back(static_cast<uint8_t>(s >> shift));
    }
  }
  return out;
}

}  // namespace sim
