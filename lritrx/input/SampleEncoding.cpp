#include "lritrx/input/SampleEncoding.h"

#include <cmath>
#include <cstring>

namespace lritrx {
namespace {

uint64_t ReadWord(const uint8_t* p, int bytes, bool bigEndian) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= uint64_t(p[bigEndian ? bytes - 1 - i : i]) << (8 * i);
  return v;
}

void WriteWord(uint64_t v, int bytes, bool bigEndian, std::vector<uint8_t>& out) {
  for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * (bigEndian ? bytes - 1 - i : i))));
}

// Half the span of an integer kind: 127.5 for u8, 128 for s8, 32768 for s16.
double HalfSpan(const SampleEncoding& e) {
  double half = std::ldexp(1.0, 8 * e.bytes - 1);
  return e.kind == SampleEncoding::Kind::Unsigned ? half - 0.5 : half;
}

}  // namespace

std::optional<SampleEncoding> ParseRawFormat(const std::string& name) {
  if (name == "cu8") return kCu8;
  if (name == "cs8") return kCs8;
  if (name == "cs16") return kCs16;
  if (name == "cf32") return kCf32;
  return std::nullopt;
}

const char* RawFormatName(const SampleEncoding& e) {
  if (e == kCu8) return "cu8";
  if (e == kCs8) return "cs8";
  if (e == kCs16) return "cs16";
  if (e == kCf32) return "cf32";
  return "";
}

SampleDecoder::SampleDecoder(const SampleEncoding& encoding) : encoding_(encoding) {}

float SampleDecoder::Value(const uint8_t* p) const {
  const SampleEncoding& e = encoding_;
  uint64_t w = ReadWord(p, e.bytes, e.bigEndian);
  switch (e.kind) {
    case SampleEncoding::Kind::Unsigned:
      return float((double(w) - HalfSpan(e)) / HalfSpan(e));
    case SampleEncoding::Kind::Signed: {
      int shift = 64 - 8 * e.bytes;
      int64_t s = int64_t(w << shift) >> shift;
      return float(double(s) / HalfSpan(e));
    }
    case SampleEncoding::Kind::Float: {
      double d;
      if (e.bytes == 4) {
        uint32_t w32 = uint32_t(w);
        float f;
        std::memcpy(&f, &w32, 4);
        d = f;
      } else {
        std::memcpy(&d, &w, 8);
      }
      return std::isfinite(d) ? float(d) : 0.0f;
    }
  }
  return 0;
}

void SampleDecoder::Decode(const uint8_t* data, size_t size, std::vector<std::complex<float>>& out) {
  const size_t sampleBytes = encoding_.SampleBytes();
  const size_t valueBytes = size_t(encoding_.bytes);
  if (partialSize_ > 0) {
    size_t take = std::min(size, sampleBytes - partialSize_);
    std::memcpy(partial_ + partialSize_, data, take);
    partialSize_ += take;
    data += take;
    size -= take;
    if (partialSize_ < sampleBytes) return;
    out.emplace_back(Value(partial_), Value(partial_ + valueBytes));
    partialSize_ = 0;
  }
  size_t whole = size / sampleBytes;
  out.reserve(out.size() + whole);
  if (encoding_ == kCu8) {
    // The common case of a live dongle, without the general path's branches.
    for (size_t i = 0; i < whole; ++i)
      out.emplace_back((float(data[2 * i]) - 127.5f) / 127.5f, (float(data[2 * i + 1]) - 127.5f) / 127.5f);
  } else {
    for (size_t i = 0; i < whole; ++i) {
      const uint8_t* p = data + i * sampleBytes;
      out.emplace_back(Value(p), Value(p + valueBytes));
    }
  }
  size_t rest = size - whole * sampleBytes;
  std::memcpy(partial_, data + whole * sampleBytes, rest);
  partialSize_ = rest;
}

void EncodeSamples(const SampleEncoding& e, const std::complex<float>* samples, size_t count,
                   std::vector<uint8_t>& out) {
  out.reserve(out.size() + count * e.SampleBytes());
  auto put = [&](float v) {
    if (e.kind == SampleEncoding::Kind::Float) {
      uint64_t w;
      if (e.bytes == 4) {
        uint32_t w32;
        std::memcpy(&w32, &v, 4);
        w = w32;
      } else {
        double d = v;
        std::memcpy(&w, &d, 8);
      }
      WriteWord(w, e.bytes, e.bigEndian, out);
      return;
    }
    double half = HalfSpan(e);
    double lo, hi, centre;
    if (e.kind == SampleEncoding::Kind::Unsigned) {
      lo = 0;
      hi = 2 * half;  // 255 for 8 bits
      centre = half;
    } else {
      lo = -half;
      hi = half - 1;
      centre = 0;
    }
    double x = std::round(centre + double(v) * half);
    if (!(x >= lo)) x = lo;  // NaN included
    if (x > hi) x = hi;
    int64_t s = int64_t(x);
    WriteWord(uint64_t(s), e.bytes, e.bigEndian, out);
  };
  for (size_t i = 0; i < count; ++i) {
    put(samples[i].real());
    put(samples[i].imag());
  }
}

}  // namespace lritrx
