// The fast Rice decoder itself. Included by each of its builds (portable,
// BMI2), each compiling it with its own instruction set; everything here
// has internal linkage so the builds never mix, and it calls no library
// function that could be shared between them.
//
// Results are those of CRiceDecompression on every input; the tests hold
// the two together.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Sarnavel/rice/FastRiceDecoder.h"

namespace {

constexpr uint64_t kBlocksPerSegment = 64;
constexpr uint64_t kRestOfSegment = 4;
constexpr int kMaxBlock = 4096;  // CRiceDecompression::kMaxPixelsPerBlock

template <class T>
constexpr T Min(T a, T b) {
  return b < a ? b : a;
}

// The bits of x in reverse order: one instruction where the build has it.
inline uint64_t Reverse(uint64_t x) {
#if defined(FAST_RICE_RBIT)
  return __rbitll(x);
#else
  x = __builtin_bswap64(x);
  x = ((x >> 1) & 0x5555555555555555u) | ((x & 0x5555555555555555u) << 1);
  x = ((x >> 2) & 0x3333333333333333u) | ((x & 0x3333333333333333u) << 2);
  return ((x >> 4) & 0x0F0F0F0F0F0F0F0Fu) | ((x & 0x0F0F0F0F0F0F0F0Fu) << 4);
#endif
}

// Second-extension code -> pair.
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

// A left-aligned 64-bit register refilled eight bytes at a time, zeros past
// the end of the packet. It never fails by itself: the decoder compares the
// position with the packet's size at the end of each line, which rejects the
// same packets as a check on every read would, since the position only
// grows.
class Bits {
 public:
  Bits(const uint8_t* data, size_t length) : data_(data), length_(length) {}

  uint64_t Consumed() const {
    return 8 * static_cast<uint64_t>(next_) - static_cast<uint64_t>(count_);
  }
  bool PastEnd() const { return Consumed() > 8 * static_cast<uint64_t>(length_); }

  // The next n bits, 1 <= n <= 32.
  [[gnu::always_inline]] uint32_t Get(int n) {
    if (count_ < 32) Refill();
    const uint32_t v = static_cast<uint32_t>(reg_ >> (64 - n));
    reg_ <<= n;
    count_ -= n;
    return v;
  }

  // A fundamental-sequence codeword.
  [[gnu::always_inline]] uint64_t Fundamental() {
    if (count_ < 32) Refill();
    if (reg_ != 0) {
      const int lz = __builtin_clzll(reg_);
      if (lz < count_) {
        reg_ <<= lz + 1;
        count_ -= lz + 1;
        return static_cast<uint64_t>(lz);
      }
    }
    return LongFundamental();
  }

  // n fundamental-sequence codewords into v. Every codeword whose ending 1
  // bit is in the register is found from the positions of the 1 bits, with
  // no dependency from one codeword to the next; a codeword longer than the
  // register is counted out. Saturate: values above 32 bits read as the
  // largest 32-bit value instead of their low 32 bits.
  template <bool Saturate>
  [[gnu::always_inline]] void Fundamentals(uint32_t* v, int n) {
    while (n > 0) {
      if (count_ < 56) Refill();
      const uint64_t valid = reg_ & (~uint64_t{0} << (64 - count_));
      int c = __builtin_popcountll(valid);
      if (c == 0) {
        const uint64_t z = LongFundamental();
        *v++ = Saturate && z > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(z);
        --n;
        continue;
      }
      c = Min(c, n);
      uint64_t r = Reverse(valid);
      int end = 0;  // bits taken so far
#pragma GCC unroll 4
      for (int j = 0; j < c; ++j) {
        const int p = __builtin_ctzll(r);
        v[j] = static_cast<uint32_t>(p - end);
        end = p + 1;
        r &= r - 1;
      }
      reg_ <<= end;
      count_ -= end;
      v += c;
      n -= c;
    }
  }

  // v[i] = (v[i] << k) | the next k-bit field, for n values (1 <= k <= 31).
  [[gnu::always_inline]] void AppendFields(uint32_t* v, int n, int k) {
    const int perFill = 56 / k;
    while (n > 0) {
      if (count_ < 56) Refill();
      const int m = Min(n, perFill);
      const uint64_t w = reg_;
#pragma GCC unroll 4
      for (int i = 0; i < m; ++i) {
        v[i] = (v[i] << k) | static_cast<uint32_t>((w << (i * k)) >> (64 - k));
      }
      reg_ <<= m * k;
      count_ -= m * k;
      v += m;
      n -= m;
    }
  }

  // f(i, field) for n fields of k bits each (1 <= k <= 31), in order.
  template <class F>
  [[gnu::always_inline]] void ForFields(int n, int k, F f) {
    const int perFill = 56 / k;
    int i = 0;
    while (i < n) {
      if (count_ < 56) Refill();
      const int m = Min(n - i, perFill);
      uint64_t w = reg_;
      const int drop = 64 - k;
#pragma GCC unroll 4
      for (int j = 0; j < m; ++j) {
        f(i + j, static_cast<uint32_t>(w >> drop));
        w <<= k;
      }
      reg_ <<= m * k;
      count_ -= m * k;
      i += m;
    }
  }

  // n fields of k bits each (1 <= k <= 32).
  [[gnu::always_inline]] void Fields(uint32_t* v, int n, int k) {
    const int perFill = 56 / k;
    while (n > 0) {
      if (count_ < 56) Refill();
      const int m = Min(n, perFill);
      const uint64_t w = reg_;
      for (int i = 0; i < m; ++i) v[i] = static_cast<uint32_t>((w << (i * k)) >> (64 - k));
      reg_ <<= m * k;
      count_ -= m * k;
      v += m;
      n -= m;
    }
  }

 private:
  [[gnu::always_inline]] void Refill() {
    if (next_ + 8 <= length_) {
      uint64_t w;
      std::memcpy(&w, data_ + next_, 8);
      w = __builtin_bswap64(w);
      // Bits below the counted bytes are the right data bits too: the next
      // refill ORs the same bits into the same places.
      reg_ |= w >> count_;
      const int bytes = (63 - count_) >> 3;
      next_ += static_cast<size_t>(bytes);
      count_ += 8 * bytes;
    } else {
      RefillTail();
    }
  }

  // The last bytes, then zeros; leaves 56 to 63 bits, so no shift below
  // reaches 64.
  [[gnu::noinline]] void RefillTail() {
    while (count_ < 56) {
      const uint64_t byte = next_ < length_ ? data_[next_] : 0;
      ++next_;
      reg_ |= byte << (56 - count_);
      count_ += 8;
    }
  }

  // A codeword longer than the register holds, or one running past the end:
  // stops once the position is past the end (the line then fails).
  [[gnu::noinline]] uint64_t LongFundamental() {
    uint64_t zeros = 0;
    for (;;) {
      if (count_ < 32) Refill();
      const int lz = reg_ ? __builtin_clzll(reg_) : 64;
      if (lz < count_) {
        reg_ <<= lz + 1;
        count_ -= lz + 1;
        return zeros + static_cast<uint64_t>(lz);
      }
      zeros += static_cast<uint64_t>(count_);
      reg_ = 0;
      count_ = 0;
      if (PastEnd()) return zeros;
    }
  }

  const uint8_t* data_;
  size_t length_;
  size_t next_ = 0;
  uint64_t reg_ = 0;
  int count_ = 0;
};

// Writes the samples of one line, undoing the predictor on the way.
template <int BytesPerSample, bool MsbFirst, bool Predictor>
class LineOutput {
 public:
  LineOutput(uint8_t* out, int count, uint32_t maxValue)
      : out_(out), left_(count), max_(maxValue) {}

  int Left() const { return left_; }

  // One value, when the line has room for it (see Left).
  [[gnu::always_inline]] void Value(uint32_t v) {
    if (Predictor) v = Predict(v);
    Put(v);
  }

  void Reference(uint32_t v) {
    if (left_ <= 0) return;
    x_ = v;
    Put(v);
  }

  [[gnu::always_inline]] void Values(const uint32_t* v, int n) {
    n = Min(n, left_);
    uint8_t* o = out_;
    if (Predictor) {
      uint32_t x = x_;
#pragma GCC unroll 4
      for (int i = 0; i < n; ++i) {
        x = Predict(x, v[i]);
        Store(o + i * BytesPerSample, x);
      }
      x_ = x;
    } else {
#pragma GCC unroll 4
      for (int i = 0; i < n; ++i) Store(o + i * BytesPerSample, v[i]);
    }
    out_ += n * BytesPerSample;
    left_ -= n;
  }

  void Zeros(uint64_t n64) {
    int n = static_cast<int>(Min<uint64_t>(n64, static_cast<uint64_t>(left_ > 0 ? left_ : 0)));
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
  [[gnu::always_inline]] uint32_t Predict(uint32_t delta) {
    x_ = Predict(x_, delta);
    return x_;
  }

  // The reference rule, each test turned into a comparison of the
  // prediction against a bound that does not depend on it, so the
  // dependency from one sample to the next is short.
  [[gnu::always_inline]] uint32_t Predict(uint32_t prediction, uint32_t delta) const {
    const int64_t d = delta, x = prediction, m = max_;
    const int64_t half = d >> 1;
    const int64_t step = half ^ -(d & 1);    // odd d: -(d + 1) / 2, even d: d / 2
    const int64_t upper = (2 * m - d) >> 1;  // d > 2(m - x) exactly when x > upper
    int64_t s = x + step;
    s = x > upper ? m - d : s;
    s = x <= half ? d : s;
    return static_cast<uint32_t>(s);
  }

  [[gnu::always_inline]] static void Store(uint8_t* o, uint32_t v) {
    if (BytesPerSample == 1) {
      o[0] = static_cast<uint8_t>(v);
    } else if (BytesPerSample == 2) {
      o[MsbFirst ? 0 : 1] = static_cast<uint8_t>(v >> 8);
      o[MsbFirst ? 1 : 0] = static_cast<uint8_t>(v);
    } else {
      const uint32_t w = MsbFirst ? __builtin_bswap32(v) : v;
      std::memcpy(o, &w, 4);
    }
  }

  [[gnu::always_inline]] void Put(uint32_t v) {
    Store(out_, v);
    out_ += BytesPerSample;
    --left_;
  }

  uint8_t* out_;
  int left_;
  uint32_t max_;
  uint32_t x_ = 0;
};

template <int BytesPerSample, bool MsbFirst, bool Predictor>
int DecodeForm(const FastRiceJob& job) {
  Bits in(job.data, static_cast<size_t>(job.length));
  // Where fill starts: nothing but 0 bits after the last 1 bit.
  uint64_t dataBits = 0;
  for (int i = job.length; i-- > 0;) {
    if (job.data[i]) {
      dataBits =
          8 * static_cast<uint64_t>(i) + 8 - static_cast<uint64_t>(__builtin_ctz(job.data[i]));
      break;
    }
  }

  const int n = job.bitsPerSample;
  const int J = job.pixelsPerBlock;
  const uint64_t blocks = static_cast<uint64_t>(job.blocksPerScanline);
  constexpr int idBits = BytesPerSample == 4 ? 5 : BytesPerSample == 2 ? 4 : 3;
  constexpr uint32_t noCompression = (1u << idBits) - 1;
  const uint32_t maxValue = 0xFFFFFFFFu >> (32 - n);
  const int count = Min(job.pixelsPerScanline, job.capacity);
  const int64_t lineBytes = static_cast<int64_t>(count) * BytesPerSample;
  const int64_t room = 4 * static_cast<int64_t>(job.capacity);
  uint32_t values[kMaxBlock];

  int64_t at = 0;
  while (in.Consumed() < dataBits) {
    // More lines than the output area holds: the rest is cut off anyway.
    if (at + lineBytes > room) break;
    LineOutput<BytesPerSample, MsbFirst, Predictor> out(job.out + at, count, maxValue);
    uint64_t b = 1;
    while (b <= blocks) {
      const uint32_t id = in.Get(idBits);
      const bool zeroBlock = id == 0 && in.Get(1) == 0;
      const bool reference = Predictor && b == 1;
      const int first = reference ? 1 : 0;
      if (reference) out.Reference(in.Get(n));
      if (zeroBlock) {
        const uint64_t z = in.Fundamental();
        const uint64_t run =
            z < kRestOfSegment ? z + 1
            : z == kRestOfSegment
                ? Min(kBlocksPerSegment - (b - 1) % kBlocksPerSegment, blocks - b + 1)
                : z;
        if (b + run - 1 > blocks) return -1;
        out.Zeros(run * static_cast<uint64_t>(J) - static_cast<uint64_t>(first));
        b += run;
        continue;
      }
      if (id == 0) {  // second extension; in a reference block the first pair gives one value
        in.Fundamentals<true>(values, J / 2);
        for (int p = J / 2 - 1; p >= 0; --p) {
          const uint32_t code = values[p];
          values[2 * p] = code <= 35 ? kPairs.first[code] : 0;
          values[2 * p + 1] = code <= 35 ? kPairs.second[code] : 0;
        }
      } else if (id < noCompression) {  // fundamental sequence (k = 0) or split samples
        const int k = static_cast<int>(id) - 1;
        const int coded = J - first;
        in.Fundamentals<false>(values + first, coded);
        if (k > 0 && out.Left() >= coded) {
          // Low parts straight into the output: the block lies within the line.
          const uint32_t* high = values + first;
          in.ForFields(coded, k, [&](int i, uint32_t low) { out.Value((high[i] << k) | low); });
          ++b;
          continue;
        }
        if (k > 0) in.AppendFields(values + first, coded, k);
      } else {
        in.Fields(values + first, J - first, n);
      }
      out.Values(values + first, J - first);
      ++b;
    }
    if (in.PastEnd()) return -1;
    at = out.End() - job.out;
  }
  return static_cast<int>(at);
}

// One instance per output form, so the per-sample work has no branches on
// the options.
int DecodeAnyForm(const FastRiceJob& job) {
  const int bytes = job.bitsPerSample > 16 ? 4 : job.bitsPerSample > 8 ? 2 : 1;
  const int form = (bytes == 4   ? 8
                    : bytes == 2 ? 4
                                 : 0) +
                   (job.msbFirst ? 2 : 0) + (job.predictor ? 1 : 0);
  switch (form) {
    case 0:
      return DecodeForm<1, false, false>(job);
    case 1:
      return DecodeForm<1, false, true>(job);
    case 2:
      return DecodeForm<1, true, false>(job);
    case 3:
      return DecodeForm<1, true, true>(job);
    case 4:
      return DecodeForm<2, false, false>(job);
    case 5:
      return DecodeForm<2, false, true>(job);
    case 6:
      return DecodeForm<2, true, false>(job);
    case 7:
      return DecodeForm<2, true, true>(job);
    case 8:
      return DecodeForm<4, false, false>(job);
    case 9:
      return DecodeForm<4, false, true>(job);
    case 10:
      return DecodeForm<4, true, false>(job);
    default:
      return DecodeForm<4, true, true>(job);
  }
}

}  // namespace
