/*
 * Decodes a Rice packet by packing the constructor's settings and the caller's bytes into a
 * FastRiceJob for the decoder build picked for this CPU. The base class allocates the output area
 * beforehand, sized by the reference decoder's CapacityFor. A negative result from the build
 * becomes a failed packet.
 */
#include "Sarnavel/rice/FastRiceDecompression.h"

#include <cstring>

#include "Sarnavel/rice/FastRiceDecoder.h"
#include "Sarnavel/rice/RiceDecompression.h"

CFastRiceDecompression::CFastRiceDecompression(int options, int bitsPerSample, int pixelsPerBlock,
                                               int pixelsPerScanline, int scanlines, Build build)
    : CPacketDecompression(CRiceDecompression::CapacityFor(bitsPerSample, pixelsPerBlock,
                                                           pixelsPerScanline, scanlines)),
      useBmi2_(build == Build::Best && FastRiceBmi2Available()),
      best_(build == Build::Best),
      msbFirst_((options & CRiceDecompression::kOptionMsbFirst) != 0),
      predictor_((options & CRiceDecompression::kOptionNearestNeighbour) != 0),
      bitsPerSample_(bitsPerSample),
      pixelsPerBlock_(pixelsPerBlock),
      pixelsPerScanline_(pixelsPerScanline),
      valid_(OutputCapacity > 0) {
  // Rounds up so a partly used last block counts: 100 pixels in blocks of 16 give 115 / 16 = 7.
  // Rejected parameters may include a block size of 0, hence the guard on the division.
  if (valid_) blocksPerScanline_ = (pixelsPerScanline + pixelsPerBlock - 1) / pixelsPerBlock;
}

bool CFastRiceDecompression::DecompressPacket(const uint8_t* data, int length) {
  int written = -1;
  if (valid_ && length >= 0) {
    const FastRiceJob job{data,           length,          OutputBuffer,       OutputCapacity,
                          bitsPerSample_, pixelsPerBlock_, pixelsPerScanline_, blocksPerScanline_,
                          msbFirst_,      predictor_};
#if defined(__x86_64__)
    written = useBmi2_ ? FastRiceDecodeBmi2(job) : FastRiceDecodePortable(job);
#elif defined(__aarch64__)
    written = best_ ? FastRiceDecodeArm64(job) : FastRiceDecodePortable(job);
#else
    written = FastRiceDecodePortable(job);
#endif
  }
  if (written >= 0) {
    SetOutputLength(written);
    return true;
  }
  // A failed packet still reports a full-length output of zeros, so callers must go by the return
  // value.
  SetOutputLength(OutputCapacity);
  if (OutputCapacity > 0) std::memset(OutputBuffer, 0, static_cast<size_t>(OutputCapacity));
  return false;
}
