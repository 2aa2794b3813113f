// Block decoding of the scan lines of one packet, and their output.
#include <algorithm>
#include <vector>

#include "Sarnavel/rice/RiceBitReader.h"
#include "Sarnavel/rice/RiceDecodeFailure.h"
#include "Sarnavel/rice/RiceDecompression.h"

namespace {
// Zero-block runs never reach past the end of a segment of this many blocks.
constexpr uint64_t kBlocksPerSegment = 64;
constexpr uint64_t kRestOfSegment = 4;
}  // namespace

int CRiceDecompression::DecodeScanlines() {
  // Rejected parameters leave lines of no blocks, which would take no bits.
  if (!ParametersValid) throw RiceDecodeFailure("Rice parameters rejected.");
  RiceBitReader in(InputPtr, static_cast<size_t>(InputLength), LeadingZeros);
  const size_t lineValues = static_cast<size_t>(BlocksPerScanline) * PixelsPerBlock;
  // One block more than a line: a zero run fills whole blocks.
  std::vector<uint32_t> values(lineValues + PixelsPerBlock);
  const int64_t count = std::min(PixelsPerScanline, OutputCapacity);
  const int64_t lineBytes = count * BytesPerSample;
  const int64_t room = 4 * static_cast<int64_t>(OutputCapacity);

  int64_t written = 0;
  while (!in.OnlyZerosLeft()) {
    // More lines than the output area holds: the rest is cut off anyway.
    if (written + lineBytes > room) break;
    DecodeScanline(in, values.data());
    written += OutputScanline(values.data(), OutputBuffer + written);
  }
  const uint64_t taken =
      std::min<uint64_t>((in.Position() + 7) / 8, static_cast<uint64_t>(InputLength));
  InputPtr += taken;
  InputLength -= static_cast<int32_t>(taken);
  return static_cast<int>(written);
}

void CRiceDecompression::DecodeScanline(RiceBitReader& in, uint32_t* values) {
  const int idBits = BytesPerSample == 4 ? 5 : BytesPerSample == 2 ? 4 : 3;
  const uint64_t blocks = static_cast<uint64_t>(BlocksPerScanline);
  const int J = PixelsPerBlock;
  uint64_t b = 1;
  while (b <= blocks) {
    uint32_t* block = values + (b - 1) * J;
    const uint32_t id = in.Bits(idBits);
    // The low-entropy options take one more identifier bit, before the
    // reference sample.
    const bool zeroBlock = id == 0 && in.Bits(1) == 0;
    const bool reference = NearestNeighbour && b == 1;
    if (reference) block[0] = in.Bits(BitsPerSample);
    const int first = reference ? 1 : 0;

    if (zeroBlock) {
      const uint64_t z = in.Fundamental();
      uint64_t run;
      if (z < kRestOfSegment) {
        run = z + 1;
      } else if (z == kRestOfSegment) {
        run = std::min(kBlocksPerSegment - (b - 1) % kBlocksPerSegment, blocks - b + 1);
      } else {
        run = z;
      }
      // Checked before filling: a corrupt run could be far longer than the line.
      if (b + run - 1 > blocks) throw RiceDecodeFailure(kRiceZeroRunPastLine);
      std::fill(block + first, block + run * J, 0u);
      b += run;
      continue;
    }

    if (id == 0) {  // second extension: pairs of values from one codeword
      for (int p = 0; p < J / 2; ++p) {
        const uint64_t code = in.Fundamental();
        const uint32_t a = code <= 35 ? SecondExtFirst[code] : 0;
        const uint32_t c = code <= 35 ? SecondExtSecond[code] : 0;
        if (p == 0 && reference) {
          block[1] = c;
        } else {
          block[2 * p] = a;
          block[2 * p + 1] = c;
        }
      }
    } else if (id == 1) {  // fundamental sequence
      for (int j = first; j < J; ++j) block[j] = static_cast<uint32_t>(in.Fundamental());
    } else if (static_cast<int32_t>(id) < NoCompressionId) {  // split samples
      const int k = static_cast<int>(id) - 1;
      for (int j = first; j < J; ++j) block[j] = static_cast<uint32_t>(in.Fundamental() << k);
      for (int j = first; j < J; ++j) block[j] |= in.Bits(k);
    } else {  // no compression
      for (int j = first; j < J; ++j) block[j] = in.Bits(BitsPerSample);
    }
    ++b;
  }
}

int CRiceDecompression::OutputScanline(const uint32_t* samples, uint8_t* out) {
  OutputPtr = out;
  const int count = std::min(PixelsPerScanline, OutputCapacity);
  if (NearestNeighbour) {
    OutputScanlineNN(samples, count);
  } else {
    for (int i = 0; i < count; ++i) PutSample(samples[i]);
  }
  return count * BytesPerSample;
}

void CRiceDecompression::OutputScanlineNN(const uint32_t* samples, int count) {
  if (count <= 0) return;
  // Wide enough for 2M and for values a corrupt stream makes too large.
  const int64_t M = MaxSampleValue;
  uint32_t x = samples[0];
  PutSample(x);
  for (int i = 1; i < count; ++i) {
    const int64_t d = samples[i];
    const int64_t p = x;
    int64_t s;
    if (d >= 2 * p) {
      s = d;
    } else if (d > 2 * (M - p)) {
      s = M - d;
    } else if (d & 1) {
      s = p - (d + 1) / 2;
    } else {
      s = p + d / 2;
    }
    x = static_cast<uint32_t>(s);
    PutSample(x);
  }
}

void CRiceDecompression::PutSample(uint32_t v) {
  uint8_t* p = OutputPtr;
  switch (BytesPerSample) {
    case 1:
      p[0] = static_cast<uint8_t>(v);
      break;
    case 2:
      p[MsbFirst ? 0 : 1] = static_cast<uint8_t>(v >> 8);
      p[MsbFirst ? 1 : 0] = static_cast<uint8_t>(v);
      break;
    default:
      for (int i = 0; i < 4; ++i) p[MsbFirst ? 3 - i : i] = static_cast<uint8_t>(v >> (8 * i));
      break;
  }
  OutputPtr += BytesPerSample;
}
