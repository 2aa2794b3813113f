#pragma once
// How one I/Q sample is laid out in bytes: an I and a Q value of the same
// kind, width and byte order, I first. Covers the raw forms of the SDR tools
// (cu8 rtl_sdr, cs8 hackrf, cs16 airspy, cf32 gqrx) and the complex types of
// SigMF and WAV.
#include <complex>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lritrx {

struct SampleEncoding {
  enum class Kind { Unsigned, Signed, Float };
  Kind kind = Kind::Unsigned;
  int bytes = 1;  // per value: 1, 2 or 4 (integers), 4 or 8 (float)
  bool bigEndian = false;

  size_t SampleBytes() const { return size_t(2 * bytes); }
  bool operator==(const SampleEncoding&) const = default;
};

constexpr SampleEncoding kCu8{SampleEncoding::Kind::Unsigned, 1, false};
constexpr SampleEncoding kCs8{SampleEncoding::Kind::Signed, 1, false};
constexpr SampleEncoding kCs16{SampleEncoding::Kind::Signed, 2, false};
constexpr SampleEncoding kCf32{SampleEncoding::Kind::Float, 4, false};

// The raw formats by their command-line names: cu8, cs8, cs16, cf32.
std::optional<SampleEncoding> ParseRawFormat(const std::string& name);
const char* RawFormatName(const SampleEncoding& e);  // "" for encodings without one

// Turns bytes into samples in full scale (+-1). Integers are centred and
// scaled: unsigned (x - 127.5) / 127.5 for 8 bits, signed x / 128 and
// x / 32768. A float that is not finite becomes 0, so that one bad value
// cannot poison the demodulator's loops. Bytes of a sample split across
// calls are kept for the next call.
class SampleDecoder {
 public:
  // `reference` keeps to the general path even for the forms that have a
  // faster one (for the test that holds them against each other).
  explicit SampleDecoder(const SampleEncoding& encoding, bool reference = false);
  void Decode(const uint8_t* data, size_t size, std::vector<std::complex<float>>& out);
  const SampleEncoding& encoding() const { return encoding_; }

 private:
  float Value(const uint8_t* p) const;

  SampleEncoding encoding_;
  bool reference_;
  uint8_t partial_[16];
  size_t partialSize_ = 0;
};

}  // namespace lritrx
