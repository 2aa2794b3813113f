// Inputs the fuzz targets found faults with, kept so that each stays mended.
// Several are undefined behaviour that only the sanitizer build reports.
#include <gtest/gtest.h>

#include <vector>

#include "Sarnavel/rice/FastRiceDecompression.h"
#include "Sarnavel/rice/RiceDecompression.h"

namespace {

struct RicePacketCase {
  bool decodes;
  int options, bitsPerSample, pixelsPerBlock, pixelsPerScanline;
  std::vector<uint8_t> packet;
};

// A fundamental-sequence codeword whose terminating 1 is the last bit of the
// fast decoder's full 64-bit register (the shift past it was by 64).
TEST(FuzzFindings, FastRiceDecoderAgreesWhenACodewordEndsTheFullRegister) {
  const RicePacketCase cases[] = {
      {true, 0, 8, 8, 6, {0x10, 0, 0x20, 0x04, 0, 0, 0, 0x01, 0, 0, 0, 0, 0, 0, 0, 0x01}},
      {false, 0, 8, 8, 4, {0x10, 0, 0, 0x20, 0, 0, 0, 0x01, 0, 0, 0, 0, 0, 0, 0, 0x01}},
  };
  for (const RicePacketCase& c : cases) {
    SCOPED_TRACE(c.decodes ? "a packet that decodes" : "a packet that fails");
    CRiceDecompression reference(c.options, c.bitsPerSample, c.pixelsPerBlock, c.pixelsPerScanline, 1);
    CFastRiceDecompression fast(c.options, c.bitsPerSample, c.pixelsPerBlock, c.pixelsPerScanline, 1);
    const int n = static_cast<int>(c.packet.size());
    EXPECT_EQ(reference.Decompress(c.packet.data(), n), c.decodes);
    EXPECT_EQ(fast.Decompress(c.packet.data(), n), c.decodes);
    ASSERT_EQ(fast.GetOutputLength(), reference.GetOutputLength());
    EXPECT_EQ(std::vector<uint8_t>(fast.GetOutputBuffer(), fast.GetOutputBuffer() + fast.GetOutputLength()),
              std::vector<uint8_t>(reference.GetOutputBuffer(),
                                   reference.GetOutputBuffer() + reference.GetOutputLength()));
  }
}

}  // namespace
