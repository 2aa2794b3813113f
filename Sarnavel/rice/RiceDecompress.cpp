// Expansion of one Rice-compressed image packet for the file check.
#include <cstring>
#include <new>

#include "Sarnavel/receiver/GoesProcessor.h"
#include "Sarnavel/rice/FastRiceDecompression.h"

int CGoesProcessor::RiceDecompress() {
  riceOutput = nullptr;
  riceOutputLength = 0;
  // The fast decoder gives the same results as CRiceDecompression, which
  // stays as its definition and check.
  CFastRiceDecompression decoder(riceFlags, bitsPerPixel, ricePixelsPerBlock, imageColumns,
                                 riceScanLines);
  if (!decoder.Decompress(packetDataPtr, packetDataLength)) {
    ++stats.ricePacketsFailed;
    return 0;
  }
  const int length = decoder.GetOutputLength();
  uint8_t* copy = new (std::nothrow) uint8_t[static_cast<size_t>(length)];
  if (!copy) {
    ++stats.ricePacketsFailed;
    return 0;
  }
  ++stats.ricePacketsDecoded;
  if (length > 0) std::memcpy(copy, decoder.GetOutputBuffer(), static_cast<size_t>(length));
  riceOutput = copy;
  riceOutputLength = length;
  return 1;
}
