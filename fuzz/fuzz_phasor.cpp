// The demodulator on arbitrary samples: it must never fault, every status
// figure stays finite, and cutting the input into pieces changes nothing
// (the end flushed in both).
//
// Input: byte 0 picks the rates (and whether the samples are raw floats,
// NaN and infinities included, or 8-bit values as from rtl_sdr), bytes 1..3
// seed the piece sizes, the rest are the samples.
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Phasor/Phasor.h"
#include "fuzz/common/BlockSizes.h"
#include "fuzz/common/FuzzProcessor.h"

namespace {

std::vector<std::complex<float>> Samples(const uint8_t* data, size_t size, bool floats) {
  std::vector<std::complex<float>> out;
  if (floats) {
    out.resize(size / 8);
    if (!out.empty()) std::memcpy(out.data(), data, out.size() * 8);
  } else {
    out.resize(size / 2);
    for (size_t n = 0; n < out.size(); ++n)
      out[n] = {(float(data[2 * n]) - 127.5f) / 127.5f, (float(data[2 * n + 1]) - 127.5f) / 127.5f};
  }
  return out;
}

bool Finite(const Phasor::Status& s) {
  return std::isfinite(s.carrierOffsetHz) && std::isfinite(s.esN0Db) && std::isfinite(s.timingOffsetPpm) &&
         std::isfinite(s.secondsToLock);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  Phasor::Config config;
  // Low rates keep each run short; the ratio runs from just above the
  // least allowed (1.2) to about 25 samples per symbol.
  config.symbolRate = 1000.0 * (1 + (data[0] & 7));
  config.sampleRate = config.symbolRate * (1.21 + 0.8 * ((data[0] >> 3) & 31));
  config.searchHz = config.sampleRate * 0.1 * ((data[0] >> 5) & 3);
  const bool floats = (data[0] & 0x80) != 0;
  fuzz::BlockSizes sizes(data[1] | data[2] << 8 | data[3] << 16);
  const auto samples = Samples(data + 4, size - 4, floats);

  Phasor::Phasor whole(config);
  std::vector<uint8_t> expected;
  whole.Process(samples.data(), samples.size(), expected);
  whole.Flush(expected);

  Phasor::Phasor split(config);
  std::vector<uint8_t> pieces;
  for (size_t pos = 0; pos < samples.size();) {
    const int n = sizes.Next(samples.size() - pos);
    if (n <= 0) {
      split.Process(samples.data() + pos, 0, pieces);
      continue;
    }
    split.Process(samples.data() + pos, size_t(n), pieces);
    pos += size_t(n);
  }
  split.Flush(pieces);
  if (pieces != expected) fuzz::Fail("cutting the samples into pieces changed the soft symbols");
  const Phasor::Status a = whole.GetStatus(), b = split.GetStatus();
  if (!Finite(a) || !Finite(b)) fuzz::Fail("a status figure is not finite");
  if (a.symbols != expected.size() || a.samples < samples.size() || a.samples >= samples.size() + 1024)
    fuzz::Fail("status counts disagree with the data");
  for (const auto& p : whole.GetConstellation())
    if (!std::isfinite(p.real()) || !std::isfinite(p.imag())) fuzz::Fail("constellation point not finite");
  return 0;
}
