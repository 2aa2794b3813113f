#include "Sarnavel/rice/FastRiceDecompression.h"

#include <algorithm>
#include <cstring>

#include "Sarnavel/rice/FastRiceBits.h"
#include "Sarnavel/rice/RiceDecompression.h"

namespace {

constexpr uint64_t kBlocksPerSegment = 64;
constexpr uint64_t kRestOfSegment = 4;

// Second-extension code -> pair, first member in the low byte.
struct PairTable {
  uint8_t first[36], second[36];
  constexpr PairTable() : first(), second() {
    for (int sum = 0; sum <= 7; ++sum) {
      for (int b = 0; b <= sum; ++b) {
        first[sum * (sum + 1) / 2 + b] = static_cast<uint8_t>(sum - b);
        second[sum * (sum + 1) / 2 + b] = static_cast<uint8_t>(b);
      }
    }
  }
};
constexpr PairTable kPairs;

// Writes the samples of one line, undoing the predictor on the way.
template <int BytesPerSample, bool MsbFirst, bool Predictor>
class LineOutput {
 public:
  LineOutput(uint8_t* out, int count, uint32_t maxValue)
      : out_(out), left_(count), max_(maxValue) {}

  bool Full() const { return left_ <= 0; }

  void Reference(uint32_t v) {
    if (left_ <= 0) return;
    x_ = v;
    Put(v);
  }

  void Values(const uint32_t* v, int n) {
    n = std::min(n, left_);
    for (int i = 0; i < n; ++i) Put(Predictor ? Predict(v[i]) : v[i]);
  }

  void Zeros(uint64_t n64) {
    int n = static_cast<int>(std::min<uint64_t>(n64, static_cast<uint64_t>(std::max(left_, 0))));
    if (n <= 0) return;
    uint32_t s = 0;
    if (Predictor) {
      // After one step on a zero error the prediction is its own result.
      s = Predict(0);
      Put(s);
      --n;
    }
    if (BytesPerSample == 1) {
      std::memset(out_, static_cast<uint8_t>(s), static_cast<size_t>(n));
      out_ += n;
      left_ -= n;
    } else {
      for (int i = 0; i < n; ++i) Put(s);
    }
  }

  uint8_t* End() const { return out_; }

 private:
  uint32_t Predict(uint32_t delta) {
    // The reference rule, with each test turned into a comparison of the
    // prediction against a bound that does not depend on it.
    const int64_t d = delta, x = x_, m = max_;
    const int64_t half = d >> 1;
    const int64_t upper = (2 * m - d) >> 1;  // d > 2(m - x) exactly when x > upper
    int64_t s = (d & 1) ? x - half - 1 : x + half;
    s = x > upper ? m - d : s;
    s = x <= half ? d : s;
    x_ = static_cast<uint32_t>(s);
    return x_;
  }

  void Put(uint32_t v) {
    if (BytesPerSample == 1) {
      out_[0] = static_cast<uint8_t>(v);
    } else if (BytesPerSample == 2) {
      out_[MsbFirst ? 0 : 1] = static_cast<uint8_t>(v >> 8);
      out_[MsbFirst ? 1 : 0] = static_cast<uint8_t>(v);
    } else {
      const uint32_t w = MsbFirst ? __builtin_bswap32(v) : v;
      std::memcpy(out_, &w, 4);
    }
    out_ += BytesPerSample;
    --left_;
  }

  uint8_t* out_;
  int left_;
  uint32_t max_;
  uint32_t x_ = 0;
};

}  // namespace

CFastRiceDecompression::CFastRiceDecompression(int options, int bitsPerSample, int pixelsPerBlock,
                                               int pixelsPerScanline, int scanlines)
    : CPacketDecompression(CRiceDecompression::CapacityFor(bitsPerSample, pixelsPerBlock,
                                                           pixelsPerScanline, scanlines)),
      msbFirst_((options & CRiceDecompression::kOptionMsbFirst) != 0),
      predictor_((options & CRiceDecompression::kOptionNearestNeighbour) != 0),
      bitsPerSample_(bitsPerSample),
      pixelsPerBlock_(pixelsPerBlock),
      pixelsPerScanline_(pixelsPerScanline),
      bytesPerSample_(bitsPerSample > 16  ? 4
                      : bitsPerSample > 8 ? 2
                                          : 1),
      valid_(OutputCapacity > 0) {
  if (valid_) blocksPerScanline_ = (pixelsPerScanline + pixelsPerBlock - 1) / pixelsPerBlock;
}

bool CFastRiceDecompression::DecompressPacket(const uint8_t* data, int length) {
  int written = 0;
  bool ok = valid_ && length >= 0;
  if (ok) {
    // One instance per output form, so the per-sample work has no branches
    // on the options.
    const int form = (bytesPerSample_ == 4 ? 2 : bytesPerSample_ - 1) * 4 + (msbFirst_ ? 2 : 0) +
                     (predictor_ ? 1 : 0);
    switch (form) {
#define LRIT_RICE_FORM(bps, msb, nn)                                        \
  case ((bps) == 4 ? 2 : (bps) - 1) * 4 + ((msb) ? 2 : 0) + ((nn) ? 1 : 0): \
    ok = DecodeScanlines<bps, msb, nn>(data, length, written);              \
    break;
      LRIT_RICE_FORM(1, false, false)
      LRIT_RICE_FORM(1, false, true)
      LRIT_RICE_FORM(1, true, false)
      LRIT_RICE_FORM(1, true, true)
      LRIT_RICE_FORM(2, false, false)
      LRIT_RICE_FORM(2, false, true)
      LRIT_RICE_FORM(2, true, false)
      LRIT_RICE_FORM(2, true, true)
      LRIT_RICE_FORM(4, false, false)
      LRIT_RICE_FORM(4, false, true)
      LRIT_RICE_FORM(4, true, false)
      LRIT_RICE_FORM(4, true, true)
#undef LRIT_RICE_FORM
    }
  }
  if (ok) {
    SetOutputLength(written);
    return true;
  }
  SetOutputLength(OutputCapacity);
  if (OutputCapacity > 0) std::memset(OutputBuffer, 0, static_cast<size_t>(OutputCapacity));
  return false;
}

template <int BytesPerSample, bool MsbFirst, bool Predictor>
bool CFastRiceDecompression::DecodeScanlines(const uint8_t* data, int length, int& written) {
  FastRiceBits in(data, static_cast<size_t>(length));
  // Where fill starts: nothing but 0 bits after the last 1 bit.
  uint64_t dataBits = 0;
  for (int i = length; i-- > 0;) {
    if (data[i]) {
      dataBits = 8 * static_cast<uint64_t>(i) + 8 - static_cast<uint64_t>(__builtin_ctz(data[i]));
      break;
    }
  }

  const int n = bitsPerSample_;
  const int J = pixelsPerBlock_;
  const uint64_t blocks = static_cast<uint64_t>(blocksPerScanline_);
  const int idBits = BytesPerSample == 4 ? 5 : BytesPerSample == 2 ? 4 : 3;
  const uint32_t noCompression = (1u << idBits) - 1;
  const uint32_t maxValue = 0xFFFFFFFFu >> (32 - n);
  const int count = std::min(pixelsPerScanline_, OutputCapacity);
  const int64_t lineBytes = static_cast<int64_t>(count) * BytesPerSample;
  const int64_t room = 4 * static_cast<int64_t>(OutputCapacity);
  uint32_t values[CRiceDecompression::kMaxPixelsPerBlock];

  int64_t at = 0;
  while (in.Consumed() < dataBits) {
    if (at + lineBytes > room) break;
    LineOutput<BytesPerSample, MsbFirst, Predictor> out(OutputBuffer + at, count, maxValue);
    uint64_t b = 1;
    while (b <= blocks) {
      const uint32_t id = in.Get(idBits);
      const bool zeroBlock = id == 0 && in.Get(1) == 0;
      const bool reference = Predictor && b == 1;
      const int first = reference ? 1 : 0;
      if (reference) {
        values[0] = in.Get(n);
        out.Reference(values[0]);
      }
      if (zeroBlock) {
        const uint64_t z = in.Fundamental();
        const uint64_t run =
            z < kRestOfSegment ? z + 1
            : z == kRestOfSegment
                ? std::min(kBlocksPerSegment - (b - 1) % kBlocksPerSegment, blocks - b + 1)
                : z;
        if (b + run - 1 > blocks) return false;
        out.Zeros(run * static_cast<uint64_t>(J) - static_cast<uint64_t>(first));
        b += run;
        continue;
      }
      if (id == 0) {
        for (int p = 0; p < J / 2; ++p) {
          const uint64_t code = in.Fundamental();
          const uint32_t a = code <= 35 ? kPairs.first[code] : 0;
          const uint32_t c = code <= 35 ? kPairs.second[code] : 0;
          values[2 * p] = a;
          values[2 * p + 1] = c;
        }
      } else if (id == 1) {
        for (int j = first; j < J; ++j) values[j] = static_cast<uint32_t>(in.Fundamental());
      } else if (id < noCompression) {
        const int k = static_cast<int>(id) - 1;
        for (int j = first; j < J; ++j) values[j] = static_cast<uint32_t>(in.Fundamental() << k);
        for (int j = first; j < J; ++j) values[j] |= in.Get(k);
      } else {
        for (int j = first; j < J; ++j) values[j] = in.Get(n);
      }
      out.Values(values + first, J - first);
      ++b;
    }
    if (in.PastEnd()) return false;
    at = out.End() - OutputBuffer;
  }
  written = static_cast<int>(at);
  return true;
}
