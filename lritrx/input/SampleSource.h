#pragma once
// Complex baseband samples from wherever a station has them: a raw file
// (cu8, cs8, cs16, cf32), a WAV or SigMF recording, standard input, or an
// rtl_tcp server. Read hands back what has arrived, so a live stream is
// demodulated as it comes.
#include <complex>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lritrx/input/ByteSource.h"
#include "lritrx/input/SampleEncoding.h"

namespace lritrx {

struct SampleInputOptions {
  std::string input = "-";  // a path, or "-" for standard input
  std::string format;       // cu8 cs8 cs16 cf32 wav sigmf; empty: from the extension
  std::optional<double> sampleRate;  // wins over the header and the file name
  std::string rtlTcp;                // HOST:PORT instead of `input`
  std::optional<double> frequency;   // Hz, for rtl_tcp
  std::optional<double> gainDb;      // for rtl_tcp; absent: automatic
};

// True for the names --format takes for samples.
bool IsSampleFormatName(const std::string& name);
// "wav" or "sigmf" for a path whose extension says so, else "".
std::string SampleFormatFromExtension(const std::string& path);
// The sample format names, for messages.
extern const char* const kSampleFormatNames;

class SampleSource {
 public:
  // Null with `error` set when the input cannot be opened or its header or
  // options give no usable stream.
  static std::unique_ptr<SampleSource> Open(const SampleInputOptions& options, std::string& error);
  // A stream of bytes already open (used by the tests and the fuzz target).
  SampleSource(std::unique_ptr<ByteSource> bytes, const SampleEncoding& encoding, double sampleRate,
               std::optional<uint64_t> limitBytes);

  // Appends the samples that have arrived (none, when a live stream was
  // idle for a while); false at the end of the stream.
  bool Read(std::vector<std::complex<float>>& out);

  double sampleRate() const { return sampleRate_; }
  std::optional<double> frequency() const { return frequency_; }
  const SampleEncoding& encoding() const { return decoder_.encoding(); }
  const std::string& description() const { return description_; }
  uint64_t bytesRead() const { return bytesRead_; }
  // Empty unless reading failed.
  const std::string& error() const { return bytes_->Error(); }

 private:
  static std::unique_ptr<SampleSource> OpenSource(const SampleInputOptions& options, std::string& error);

  std::unique_ptr<ByteSource> bytes_;
  SampleDecoder decoder_;
  double sampleRate_;
  std::optional<double> frequency_;
  std::optional<uint64_t> limit_;  // bytes left in a WAV data chunk
  std::string description_;
  uint64_t bytesRead_ = 0;
  std::vector<uint8_t> buffer_;
};

}  // namespace lritrx
