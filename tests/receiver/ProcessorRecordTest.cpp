// The processor record after construction and initialisation.
#include <gtest/gtest.h>

#include "CapturedConsole.h"
#include "Sarnavel/receiver/GoesProcessor.h"

namespace {

struct InitialisedProcessor : ::testing::Test {
  InitialisedProcessor() {
    proc.settings.console = console.stream();
    EXPECT_EQ(proc.InitializeProcessor(false, false, 100), 1);
  }
  ~InitialisedProcessor() override {
    proc.UnInitializeProcessor();
  }
  CapturedConsole console;
  CGoesProcessor proc;
};

TEST_F(InitialisedProcessor, PseudoNoiseSequenceHasItsKnownStartAndPeriod) {
  const uint8_t start[] = {0xFF, 0x48, 0x0E, 0xC0, 0x9A, 0x0D, 0x70, 0xBC, 0x8E, 0x2C, 0x93, 0xAD};
  for (size_t i = 0; i < sizeof start; ++i) EXPECT_EQ(proc.pnSequence[i], start[i]) << i;
  for (int i = 0; i + 255 < 1020; ++i) ASSERT_EQ(proc.pnSequence[i], proc.pnSequence[i + 255]) << i;
}

TEST_F(InitialisedProcessor, AnnouncesItself) {
  EXPECT_EQ(console.text(), "\n\nGOES Processor Constructor Initialized \n\n");
}

TEST_F(InitialisedProcessor, TablesStartFreeAndEmpty) {
  for (const VcPacketState& vc : proc.vcState) {
    EXPECT_EQ(vc.fileSlot, NO_FILE_SLOT);
    EXPECT_EQ(vc.continuationSlot, NO_CONTINUATION);
  }
  for (int i = 0; i < SLOT_COUNT; ++i) ASSERT_EQ(proc.slotApid[i], FREE_SLOT);
  for (int i = 0; i < SLOT_BUFFER_COUNT; ++i) ASSERT_EQ(proc.lritWritePtr[i], proc.LRITFile[i]);
  EXPECT_EQ(proc.syncSearchPtr, proc.DataBuffer);
  EXPECT_EQ(proc.emwinDataEnd, proc.EmwinData + proc.EmwinDataSize);
}

}  // namespace
