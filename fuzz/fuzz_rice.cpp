// The Rice decoders on fuzzed parameters and streams. The reference decoder
// and the fast one must agree on every packet (whether it fails, its length,
// its bytes), and whatever the encoder makes must come back exactly.
//
// Input: byte 0 mode (bit 0: round trip, bit 1: the encoder picks its code
// options at random, bit 2: any number of scan lines), byte 1 options, byte 2
// bits per sample, byte 3 pixels per block, bytes 4-5 pixels per scan line,
// byte 6 scan lines, then:
//   decode mode: the packet, parameters taken as they are (invalid ones too),
//   except that more than 4 scan lines need bit 2: a failed packet clears
//   its whole output area, and areas of many megabytes would slow every run;
//   round trip: sample bytes, 4 per sample, masked to the width; parameters
//   brought into what the encoder takes.
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "Sarnavel/rice/FastRiceDecompression.h"
#include "Sarnavel/rice/RiceDecompression.h"
#include "fuzz/common/FuzzProcessor.h"
#include "simulator/RiceEncoder.h"

namespace {

struct Parameters {
  int options, bitsPerSample, pixelsPerBlock, pixelsPerScanline, scanlines;
};

struct Result {
  bool ok;
  std::vector<uint8_t> bytes;
};

template <typename Decoder>
Result Decode(const Parameters& p, const uint8_t* packet, size_t length) {
  Decoder d(p.options, p.bitsPerSample, p.pixelsPerBlock, p.pixelsPerScanline, p.scanlines);
  bool ok = d.Decompress(packet, static_cast<int>(length));
  int n = d.GetOutputLength();
  if (n < 0 || n > d.GetOutputCapacity()) fuzz::Fail("output length outside the capacity");
  if (ok && d.GetTotalInput() != static_cast<int>(length)) fuzz::Fail("input total wrong");
  if (!ok && (d.GetTotalInput() != 0 || d.GetTotalOutput() != 0))
    fuzz::Fail("a failed packet counted in the totals");
  Result r{ok, {}};
  if (ok && n > 0) r.bytes.assign(d.GetOutputBuffer(), d.GetOutputBuffer() + n);
  return r;
}

std::string Describe(const Parameters& p) {
  return "options " + std::to_string(p.options) + ", n " + std::to_string(p.bitsPerSample) + ", J " +
         std::to_string(p.pixelsPerBlock) + ", W " + std::to_string(p.pixelsPerScanline) +
         ", lines " + std::to_string(p.scanlines);
}

void CheckDecodersAgree(const Parameters& p, const uint8_t* packet, size_t length) {
  Result reference = Decode<CRiceDecompression>(p, packet, length);
  Result fast = Decode<CFastRiceDecompression>(p, packet, length);
  if (reference.ok != fast.ok || reference.bytes != fast.bytes)
    fuzz::Fail("the fast Rice decoder disagrees with the reference (" + Describe(p) + ")");
}

void CheckRoundTrip(Parameters p, bool randomOptions, const uint8_t* data, size_t size) {
  static const int kBlocks[] = {8, 16, 32, 64};
  p.bitsPerSample = 1 + p.bitsPerSample % 32;
  p.pixelsPerBlock = kBlocks[p.pixelsPerBlock % 4];
  p.pixelsPerScanline = 1 + p.pixelsPerScanline % 3000;
  p.scanlines = 1 + p.scanlines % 4;
  const uint32_t mask = 0xFFFFFFFFu >> (32 - p.bitsPerSample);
  std::vector<uint32_t> samples(static_cast<size_t>(p.pixelsPerScanline) * p.scanlines);
  for (size_t i = 0; i < samples.size(); ++i) {
    uint32_t v = 0;
    if (4 * i + 3 < size) std::memcpy(&v, data + 4 * i, 4);
    samples[i] = v & mask;
  }
  sim::RiceImageParameters image{p.options, p.bitsPerSample, p.pixelsPerBlock, p.pixelsPerScanline};
  std::vector<uint8_t> packet = sim::RiceEncodePacket(
      image, samples, randomOptions ? sim::RiceOptionChoice::Random : sim::RiceOptionChoice::Shortest,
      size > 0 ? data[0] : 1);
  std::vector<uint8_t> expected = sim::RiceExpandedBytes(image, samples);
  Result reference = Decode<CRiceDecompression>(p, packet.data(), packet.size());
  Result fast = Decode<CFastRiceDecompression>(p, packet.data(), packet.size());
  if (!reference.ok || reference.bytes != expected)
    fuzz::Fail("the reference Rice decoder did not give back what was encoded (" + Describe(p) + ")");
  if (!fast.ok || fast.bytes != expected)
    fuzz::Fail("the fast Rice decoder did not give back what was encoded (" + Describe(p) + ")");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 7) return 0;
  Parameters p{data[1], data[2], data[3], data[4] << 8 | data[5], data[6]};
  if (data[0] & 1) {
    CheckRoundTrip(p, data[0] & 2, data + 7, size - 7);
  } else {
    if (p.scanlines > 4 && !(data[0] & 4)) p.scanlines = 1 + p.scanlines % 4;
    CheckDecodersAgree(p, data + 7, size - 7);
  }
  return 0;
}
