// Arbitrary bytes into the sample readers: WAV headers (and the samples
// behind them, through a pipe that hands over few bytes at a time), SigMF
// metadata, and raw samples of every encoding split anywhere.
//
// Input: byte 0 chooses the reader, byte 1 its variant (pipe step, raw
// encoding), the rest is the stream.
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz/common/FuzzProcessor.h"
#include "lritrx/input/SampleSource.h"
#include "lritrx/input/SigMfMeta.h"
#include "lritrx/input/WavHeader.h"

namespace {

using lritrx::SampleEncoding;

// Integers come out within full scale, floats finite.
void CheckSamples(const std::vector<std::complex<float>>& samples, const SampleEncoding& e) {
  // With an infinite bound the full-scale test below can't fire for floats, which leaves them only
  // the finite test.
  const float bound = e.kind == SampleEncoding::Kind::Float ? INFINITY : 1.0f;
  for (const auto& s : samples) {
    if (!std::isfinite(s.real()) || !std::isfinite(s.imag())) fuzz::Fail("a sample that is not finite");
    if (std::fabs(s.real()) > bound || std::fabs(s.imag()) > bound) fuzz::Fail("a sample beyond full scale");
  }
}

// The header reader takes its bytes from the same source that then moves into the SampleSource, so
// the samples are read on from where the header ended.
void Wav(const uint8_t* data, size_t size, size_t step) {
  auto bytes = std::make_unique<lritrx::MemoryByteSource>(std::vector<uint8_t>(data, data + size), step);
  lritrx::WavFormat f;
  std::string error;
  if (!lritrx::ReadWavHeader(*bytes, f, error)) {
    if (error.empty()) fuzz::Fail("a refused WAV header without a reason");
    return;
  }
  if (!(f.sampleRate > 0) || f.encoding.SampleBytes() == 0) fuzz::Fail("an accepted header without rate or size");
  // Left unset when the header gives no usable length, so that reading goes on to the end of the
  // stream.
  std::optional<uint64_t> limit;
  if (!f.toEnd) limit = f.dataBytes;
  lritrx::SampleSource source(std::move(bytes), f.encoding, f.sampleRate, limit);
  std::vector<std::complex<float>> samples;
  while (source.Read(samples)) {
  }
  if (!f.toEnd && source.bytesRead() > f.dataBytes) fuzz::Fail("samples read beyond the data chunk");
  // The division drops an incomplete sample at the end: 10 bytes read at 4 bytes a sample must
  // give 2 samples.
  if (samples.size() != source.bytesRead() / f.encoding.SampleBytes()) fuzz::Fail("samples lost or invented");
  CheckSamples(samples, f.encoding);
}

void SigMf(const uint8_t* data, size_t size) {
  lritrx::SigMfInfo info;
  std::string error;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!lritrx::ParseSigMfMeta(text, info, error)) {
    if (error.empty()) fuzz::Fail("refused SigMF metadata without a reason");
    return;
  }
  // Written as !(rate > 0) so that NaN is caught too, since it compares false with everything.
  // Infinity passes that test and needs the second one.
  if (!(info.sampleRate > 0) || !std::isfinite(info.sampleRate)) fuzz::Fail("accepted metadata without a rate");
  if (info.frequency && !std::isfinite(*info.frequency)) fuzz::Fail("a frequency that is not finite");
}

void Raw(const uint8_t* data, size_t size, uint8_t variant) {
  static const SampleEncoding kinds[] = {
      lritrx::kCu8, lritrx::kCs8, lritrx::kCs16, lritrx::kCf32,
      {SampleEncoding::Kind::Float, 8, true}, {SampleEncoding::Kind::Unsigned, 2, true},
      {SampleEncoding::Kind::Signed, 4, false}, {SampleEncoding::Kind::Signed, 3, false}};
  // The remainder picks the encoding and the quotient the piece length, 1 to 32 bytes: variant 43
  // gives entry 3 in pieces of 6 bytes.
  const SampleEncoding& e = kinds[variant % 8];
  lritrx::SampleDecoder decoder(e);
  std::vector<std::complex<float>> samples;
  size_t step = 1 + variant / 8;
  // Pieces may end inside a sample, so the decoder has to carry the odd bytes over to its next
  // call for the count below to hold.
  for (size_t at = 0; at < size; at += step) decoder.Decode(data + at, std::min(step, size - at), samples);
  if (samples.size() != size / e.SampleBytes()) fuzz::Fail("samples lost or invented");
  CheckSamples(samples, e);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t reader = data[0] % 3, variant = data[1];
  data += 2;
  size -= 2;
  // Adding 1 keeps the step between 1 and 64, as a step of 0 would hand over nothing: variant 200
  // gives 9.
  if (reader == 0) Wav(data, size, 1 + variant % 64);
  else if (reader == 1) SigMf(data, size);
  else Raw(data, size, variant);
  return 0;
}
