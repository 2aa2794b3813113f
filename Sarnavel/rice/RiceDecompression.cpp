/*
 * Checks a packet's parameters, prepares the lookup tables and turns the outcome of decoding into
 * a length or a failure. CapacityFor runs before the base allocates, so rejected parameters and a
 * failed allocation both leave ParametersValid false. DecompressPacket then sets the input and
 * calls DecodeScanlines, which signals failure by throwing.
 */
#include "Sarnavel/rice/RiceDecompression.h"

#include <cstring>
#include <new>

#include "Sarnavel/rice/RiceDecodeFailure.h"

int32_t CRiceDecompression::CapacityFor(int bitsPerSample, int pixelsPerBlock,
                                        int pixelsPerScanline, int scanlines) {
  if (bitsPerSample < 1 || bitsPerSample > 32) return 0;
  // The second extension codes pairs, so a block must split into pairs.
  if (pixelsPerBlock < 2 || pixelsPerBlock % 2 != 0 || pixelsPerBlock > kMaxPixelsPerBlock)
    return 0;
  if (pixelsPerScanline < 1 || scanlines < 1) return 0;
  // Whole bytes per sample: the output holds every sample in 1, 2 or 4
  // bytes, so counting packed bits would cut images that are not 8, 16 or
  // 32 bits wide.
  const int64_t bytesPerSample = bitsPerSample > 16 ? 4 : bitsPerSample > 8 ? 2 : 1;
  const int64_t capacity = bytesPerSample * pixelsPerScanline * scanlines;
  return capacity <= kMaxCapacity ? static_cast<int32_t>(capacity) : 0;
}

CRiceDecompression::CRiceDecompression(int options, int bitsPerSample, int pixelsPerBlock,
                                       int pixelsPerScanline, int scanlines)
    : CPacketDecompression(
          CapacityFor(bitsPerSample, pixelsPerBlock, pixelsPerScanline, scanlines)),
      MsbFirst((options & kOptionMsbFirst) != 0),
      BitsPerSample(bitsPerSample),
      PixelsPerBlock(pixelsPerBlock),
      PixelsPerScanline(pixelsPerScanline),
      Scanlines(scanlines),
      NearestNeighbour((options & kOptionNearestNeighbour) ? 1 : 0),
      ParametersValid(OutputCapacity > 0) {
  if (ParametersValid)
    BlocksPerScanline = (PixelsPerScanline + PixelsPerBlock - 1) / PixelsPerBlock;
  if (BitsPerSample > 16) {
    BytesPerSample = 4;
    // The all-ones value of the 5, 4 or 3 bit block identifier; DecodeScanline reads such a block
    // as plain samples.
    NoCompressionId = 31;
  } else if (BitsPerSample > 8) {
    BytesPerSample = 2;
    NoCompressionId = 15;
  } else {
    BytesPerSample = 1;
    NoCompressionId = 7;
  }
  // The check keeps the shift within 0 to 31, as a width of 0 would shift by 32, which is
  // undefined. Ten bits give 1023.
  MaxSampleValue = ParametersValid ? 0xFFFFFFFFu >> (32 - BitsPerSample) : 0;

  // Set by hand because the search below would never find a 1 bit in a zero byte.
  LeadingZeros[0] = 8;
  for (int v = 1; v < 256; ++v) {
    int zeros = 0;
    while (!(v & (0x80 >> zeros))) ++zeros;
    LeadingZeros[v] = zeros;
  }
  for (int sum = 0; sum <= 7; ++sum) {
    for (int second = 0; second <= sum; ++second) {
      // Numbers the pairs by rising sum: sum 2 with second 1 gives 3 + 1 = 4, the pair (1, 1).
      // Sums 0 to 7 fill codes 0 to 35 exactly.
      const int code = sum * (sum + 1) / 2 + second;
      SecondExtFirst[code] = static_cast<uint8_t>(sum - second);
      SecondExtSecond[code] = static_cast<uint8_t>(second);
    }
  }
}

bool CRiceDecompression::DecompressPacket(const uint8_t* data, int length) {
  // Set afresh for each packet, since DecodeScanlines moves both past the bytes it used.
  InputPtr = data;
  InputLength = length;
  try {
    if (length < 0) throw RiceDecodeFailure("Negative packet length.");
    SetOutputLength(DecodeScanlines());
    return true;
  } catch (const RiceDecodeFailure&) {
  } catch (const std::bad_alloc&) {
  }
  // Both caught exceptions, a decode failure and running out of memory for the line buffer,
  // continue here.
  SetOutputLength(OutputCapacity);
  if (OutputCapacity > 0) std::memset(OutputBuffer, 0, static_cast<size_t>(OutputCapacity));
  return false;
}
