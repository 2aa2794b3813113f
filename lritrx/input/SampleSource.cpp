/*
 * Chooses where samples come from and in what layout, and delivers them as complex floats. Open
 * delegates to OpenSource, which tries the rtl_tcp server first, then SigMF, WAV and raw files,
 * settling encoding, rate, length limit and frequency for each; Open then adds the frequency to
 * the description. From there Read moves bytes from the byte source through the decoder, which
 * keeps split samples between calls. A rate given in the options wins over one found in a header
 * or file name.
 */
#include "lritrx/input/SampleSource.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "lritrx/input/FileNameHints.h"
#include "lritrx/input/RtlTcpSource.h"
#include "lritrx/input/SigMfMeta.h"
#include "lritrx/input/WavHeader.h"

namespace lritrx {
namespace {

// Large enough for few calls per second, small enough that a live stream
// is handed on within milliseconds.
constexpr size_t kReadBytes = 1 << 18;

bool EndsWith(const std::string& s, const char* tail) {
  std::string t(tail);
  return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

std::string RateText(double rate) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g Msps", rate / 1e6);
  return text;
}

// A NaN fails the comparisons, so it is refused along with rates out of range.
bool UsableRate(double rate) { return rate >= 1e3 && rate <= 1e9 && std::isfinite(rate); }

}  // namespace

const char* const kSampleFormatNames = "cu8, cs8, cs16, cf32, wav, sigmf";

bool IsSampleFormatName(const std::string& name) {
  return ParseRawFormat(name) || name == "wav" || name == "sigmf";
}

std::string SampleFormatFromExtension(const std::string& path) {
  if (EndsWith(path, ".wav") || EndsWith(path, ".WAV")) return "wav";
  if (IsSigMfPath(path)) return "sigmf";
  return "";
}

SampleSource::SampleSource(std::unique_ptr<ByteSource> bytes, const SampleEncoding& encoding,
                           double sampleRate, std::optional<uint64_t> limitBytes)
    : bytes_(std::move(bytes)), decoder_(encoding), sampleRate_(sampleRate), limit_(limitBytes) {
  buffer_.resize(kReadBytes);
  const char* name = RawFormatName(encoding);
  description_ = std::string(*name ? name : "I/Q") + " samples at " + RateText(sampleRate);
}

bool SampleSource::Read(std::vector<std::complex<float>>& out) {
  size_t want = buffer_.size();
  // Keeps the read inside the data chunk: with 100000 bytes left, only those are requested
  // although the buffer holds 262144. Once the limit reaches 0 the stream ends, so chunks that
  // follow the audio data are not decoded as samples.
  if (limit_) want = size_t(std::min<uint64_t>(want, *limit_));
  if (want == 0) return false;
  size_t n = bytes_->Read(buffer_.data(), want);
  // No bytes can mean a quiet live stream or the end. While the source reports itself idle this
  // returns true with nothing appended, and the caller should simply call again.
  if (n == 0) return bytes_->Idle();
  if (limit_) *limit_ -= n;
  bytesRead_ += n;
  // May append nothing if fewer bytes than one sample arrived; the decoder holds them, so true
  // does not promise new samples.
  decoder_.Decode(buffer_.data(), n, out);
  return true;
}

std::unique_ptr<SampleSource> SampleSource::Open(const SampleInputOptions& o, std::string& error) {
  auto source = OpenSource(o, error);
  if (source && source->frequency_) {
    char tuned[40];
    std::snprintf(tuned, sizeof tuned, ", %.6g MHz)", *source->frequency_ / 1e6);
    // Relies on each description built in OpenSource ending in ")". That bracket is removed and
    // comes back with the frequency: "(cu8, 2.4 Msps)" becomes "(cu8, 2.4 Msps, 1694.1 MHz)". A
    // new kind of source must keep this ending.
    source->description_.pop_back();
    source->description_ += tuned;
  }
  return source;
}

std::unique_ptr<SampleSource> SampleSource::OpenSource(const SampleInputOptions& o, std::string& error) {
  if (o.sampleRate && !UsableRate(*o.sampleRate)) {
    error = "--sample-rate must lie between 1e3 and 1e9";
    return nullptr;
  }
  // A server address takes precedence; `input` is then not looked at.
  if (!o.rtlTcp.empty()) {
    if (!o.format.empty() && o.format != "cu8") {
      error = "rtl_tcp sends cu8 samples, not " + o.format;
      return nullptr;
    }
    RtlTcpSettings s;
    if (!ParseHostPort(o.rtlTcp, s.host, s.port)) {
      error = "--rtl-tcp needs HOST:PORT, not '" + o.rtlTcp + "'";
      return nullptr;
    }
    // Fits 32 bits, because the rate was checked above to be at most 1e9.
    if (o.sampleRate) s.sampleRate = uint32_t(std::lround(*o.sampleRate));
    if (o.frequency) {
      // Written as a negated range so that NaN is refused too. The upper bound stays below 2^32
      // (4294967296), which the 32-bit command parameter could not hold.
      if (!(*o.frequency > 0 && *o.frequency < 4.294e9)) {
        error = "--freq must lie between 0 and 4.29e9 Hz";
        return nullptr;
      }
      s.frequencyHz = uint32_t(std::lround(*o.frequency));
    }
    s.gainDb = o.gainDb;
    auto bytes = ConnectRtlTcp(s, error);
    if (!bytes) return nullptr;
    auto source = std::make_unique<SampleSource>(std::move(bytes), kCu8, s.sampleRate, std::nullopt);
    // Taken from the settings rather than the options, so the default frequency is reported when
    // none was given.
    source->frequency_ = s.frequencyHz;
    source->description_ = "rtl_tcp " + o.rtlTcp + " (cu8, " + RateText(s.sampleRate) + ")";
    return source;
  }

  // An explicit format wins over the extension. Standard input has no extension, so it needs one
  // given.
  std::string format = o.format.empty() ? SampleFormatFromExtension(o.input) : o.format;
  if (format.empty()) {
    error = "the sample format of " + o.input + " is not known; give --format (" +
            std::string(kSampleFormatNames) + ")";
    return nullptr;
  }
  FileNameHints hints = HintsFromFileName(o.input);
  const std::string shown = o.input == "-" ? "standard input" : o.input;

  // Handled before the common open below, because the path may name the metadata while the samples
  // are in the companion file.
  if (format == "sigmf") {
    if (o.input == "-") {
      error = "a SigMF recording is two files; give the path of its .sigmf-meta";
      return nullptr;
    }
    SigMfInfo info;
    if (!ReadSigMfMeta(SigMfMetaPath(o.input), info, error)) return nullptr;
    std::string dataPath = SigMfDataPath(o.input);
    auto bytes = OpenFileSource(dataPath, error);
    if (!bytes) return nullptr;
    // The metadata must still hold a usable rate of its own, even when the option overrides it, as
    // parsing fails without one.
    double rate = o.sampleRate.value_or(info.sampleRate);
    if (!UsableRate(rate)) {
      error = "the sample rate of " + o.input + " is out of range";
      return nullptr;
    }
    auto source = std::make_unique<SampleSource>(std::move(bytes), info.encoding, rate, std::nullopt);
    source->frequency_ = info.frequency;
    source->description_ = dataPath + " (SigMF, " + RateText(rate) + ")";
    return source;
  }

  auto bytes = OpenFileSource(o.input, error);
  if (!bytes) return nullptr;
  if (format == "wav") {
    WavFormat wav;
    // The header is read from the same source that later supplies the samples, so this must come
    // before the source is handed over.
    if (!ReadWavHeader(*bytes, wav, error)) {
      error = o.input + ": " + error;
      return nullptr;
    }
    double rate = o.sampleRate.value_or(wav.sampleRate);
    if (!UsableRate(rate)) {
      error = "the sample rate of " + o.input + " is out of range";
      return nullptr;
    }
    std::optional<uint64_t> limit;
    // Without a limit, reading runs to the end of the file.
    if (!wav.toEnd) limit = wav.dataBytes;
    auto source = std::make_unique<SampleSource>(std::move(bytes), wav.encoding, rate, limit);
    source->frequency_ = hints.frequency;
    source->description_ = shown + (wav.rf64 ? " (RF64 WAV, " : " (WAV, ") + RateText(rate) + ")";
    return source;
  }

  auto encoding = ParseRawFormat(format);
  if (!encoding) {
    error = "unknown sample format '" + format + "' (" + std::string(kSampleFormatNames) + ")";
    return nullptr;
  }
  // Raw bytes carry no header, so the rate comes from the option or else from the file name; it is
  // not guessed.
  std::optional<double> rate = o.sampleRate ? o.sampleRate : hints.sampleRate;
  if (!rate) {
    error = "raw samples need --sample-rate (the name " + o.input + " does not give it)";
    return nullptr;
  }
  // An option was already checked at the top, so only a rate from the file name can fail here.
  if (!UsableRate(*rate)) {
    error = "the sample rate from the name of " + o.input + " is out of range";
    return nullptr;
  }
  auto source = std::make_unique<SampleSource>(std::move(bytes), *encoding, *rate, std::nullopt);
  source->frequency_ = o.frequency ? o.frequency : hints.frequency;
  source->description_ = shown + " (" + format + ", " + RateText(*rate) + ")";
  return source;
}

}  // namespace lritrx
