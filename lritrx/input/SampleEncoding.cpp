/*
 * Converts raw I/Q bytes into complex floats in full scale. Decode first completes a sample left
 * over from the previous call, then converts the whole samples in the block, and finally stores
 * the remaining bytes for the next call. Common layouts have their own loops; other layouts, and
 * the reference mode, go through Value, which assembles a word and interprets it by kind. Because
 * of the carried bytes, one decoder serves one stream, with blocks given in order.
 */
#include "lritrx/input/SampleEncoding.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace lritrx {
namespace {

constexpr bool kLittleEndian = std::endian::native == std::endian::little;

uint64_t ReadWord(const uint8_t* p, int bytes, bool bigEndian) {
  uint64_t v = 0;
  // Byte i of the result has weight 256^i; for big-endian input it is fetched from the far end.
  // Working by shifts keeps the result independent of the host's byte order.
  for (int i = 0; i < bytes; ++i) v |= uint64_t(p[bigEndian ? bytes - 1 - i : i]) << (8 * i);
  return v;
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

SampleDecoder::SampleDecoder(const SampleEncoding& encoding, bool reference)
    : encoding_(encoding), reference_(reference) {}

float SampleDecoder::Value(const uint8_t* p) const {
  const SampleEncoding& e = encoding_;
  uint64_t w = ReadWord(p, e.bytes, e.bigEndian);
  switch (e.kind) {
    case SampleEncoding::Kind::Unsigned:
      // Subtracting the half span centres the value, so u8 0 gives -1 and 255 gives +1, with no
      // code exactly at zero.
      return float((double(w) - HalfSpan(e)) / HalfSpan(e));
    case SampleEncoding::Kind::Signed: {
      // Moves the value's sign bit to bit 63 so that the right shift extends it: for s16 the shift
      // is 48, and 0xFFFF becomes -1, not 65535. The -32768 end maps to -1 exactly, while 32767
      // stays just below +1.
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
      // Beyond the range of float counts as not finite.
      return std::isfinite(d) && std::fabs(d) <= double(FLT_MAX) ? float(d) : 0.0f;
    }
  }
  return 0;
}

void SampleDecoder::Decode(const uint8_t* data, size_t size, std::vector<std::complex<float>>& out) {
  const size_t sampleBytes = encoding_.SampleBytes();
  const size_t valueBytes = size_t(encoding_.bytes);
  if (partialSize_ > 0) {
    // Takes only what completes the pending sample. With cs16 and one byte held, three more are
    // needed; if fewer arrive they are added and the call ends without output.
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
  // The forms of the common SDRs without the general path's per-byte work
  // (this machine is little endian, as the forms are).
  if (reference_) {
    for (size_t i = 0; i < whole; ++i) {
      const uint8_t* p = data + i * sampleBytes;
      out.emplace_back(Value(p), Value(p + valueBytes));
    }
  } else if (encoding_ == kCu8) {
    for (size_t i = 0; i < whole; ++i)
      out.emplace_back((float(data[2 * i]) - 127.5f) / 127.5f, (float(data[2 * i + 1]) - 127.5f) / 127.5f);
  } else if (encoding_ == kCs8) {
    for (size_t i = 0; i < whole; ++i)
      out.emplace_back(float(int8_t(data[2 * i])) / 128.0f, float(int8_t(data[2 * i + 1])) / 128.0f);
  } else if (encoding_ == kCs16 && kLittleEndian) {
    for (size_t i = 0; i < whole; ++i) {
      int16_t v[2];
      // Copied rather than cast, since a block may start at an address not aligned for the value
      // type.
      std::memcpy(v, data + 4 * i, 4);
      out.emplace_back(float(v[0]) / 32768.0f, float(v[1]) / 32768.0f);
    }
  } else if (encoding_ == kCf32 && kLittleEndian) {
    for (size_t i = 0; i < whole; ++i) {
      float v[2];
      std::memcpy(v, data + 8 * i, 8);
      out.emplace_back(std::isfinite(v[0]) ? v[0] : 0.0f, std::isfinite(v[1]) ? v[1] : 0.0f);
    }
  } else {
    for (size_t i = 0; i < whole; ++i) {
      const uint8_t* p = data + i * sampleBytes;
      out.emplace_back(Value(p), Value(p + valueBytes));
    }
  }
  // Always less than one sample, so at most 15 bytes for the widest layout (two 8-byte floats),
  // which fits the 16 of `partial_`.
  size_t rest = size - whole * sampleBytes;
  std::memcpy(partial_, data + whole * sampleBytes, rest);
  partialSize_ = rest;
}

}  // namespace lritrx
