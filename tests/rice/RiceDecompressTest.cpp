// The file check's entry: one packet with the Rice fields of the record.
#include <gtest/gtest.h>

#include <memory>

#include "RiceImages.h"
#include "Sarnavel/receiver/GoesProcessor.h"
#include "simulator/RiceEncoder.h"

namespace {

struct RiceRecord : ::testing::Test {
  // Fills in every field that these tests vary, so one record can be used again. It stores a
  // pointer into packet, which must stay alive and keep its size until RiceDecompress returns.
  void Use(std::vector<uint8_t>& packet, int flags, int bits, int block, int columns, int lines) {
    proc->packetDataPtr = packet.data();
    proc->packetDataLength = static_cast<int32_t>(packet.size());
    proc->riceFlags = flags;
    proc->bitsPerPixel = bits;
    proc->ricePixelsPerBlock = block;
    proc->imageColumns = columns;
    proc->riceScanLines = lines;
  }
  std::unique_ptr<CGoesProcessor> proc = std::make_unique<CGoesProcessor>();
};

TEST_F(RiceRecord, ExpandsIntoAFreshBuffer) {
  const sim::RiceImageParameters p{0xB1, 8, 32, 5424};
  const auto image = MakeImage(Content::Smooth, 8, 5424, 2, 11);
  auto packet = sim::RiceEncodePacket(p, image);
  Use(packet, 0xB1, 8, 32, 5424, 2);
  ASSERT_EQ(proc->RiceDecompress(), 1);
  ASSERT_NE(proc->riceOutput, nullptr);
  // The caller owns riceOutput after a success. Its bytes are copied and the array is freed before
  // the comparison, so a mismatch does not leak it.
  const std::vector<uint8_t> out(proc->riceOutput, proc->riceOutput + proc->riceOutputLength);
  delete[] proc->riceOutput;
  EXPECT_EQ(out, sim::RiceExpandedBytes(p, image));
}

TEST_F(RiceRecord, FailedPacketLeavesNoOutput) {
  std::vector<uint8_t> packet = {0x00, 0x00, 0x40};  // zero run past a one-block line
  Use(packet, 49, 8, 16, 16, 1);
  EXPECT_EQ(proc->RiceDecompress(), 0);
  // A failure must leave a null pointer and length 0, so that there is nothing for the caller to
  // free.
  EXPECT_EQ(proc->riceOutput, nullptr);
  EXPECT_EQ(proc->riceOutputLength, 0);
  Use(packet, 49, 8, 0, 16, 1);  // block size 0
  EXPECT_EQ(proc->RiceDecompress(), 0);
}

}  // namespace
