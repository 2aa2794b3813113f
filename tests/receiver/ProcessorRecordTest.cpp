// The processor record after construction and initialisation.
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "CapturedConsole.h"
#include "Sarnavel/Sarnavel.h"
#include "Sarnavel/receiver/GoesProcessor.h"

namespace {

// Each test gets its own initialised processor, and teardown runs in the destructor, so it also
// happens when an ASSERT ends a test body early.
struct InitialisedProcessor : ::testing::Test {
  InitialisedProcessor() {
    proc.settings.console = console.stream();
    // EXPECT rather than ASSERT, because ASSERT returns from the function and a constructor does
    // not allow that; the test body still runs after a failure here.
    EXPECT_EQ(proc.InitializeProcessor(false, false, 100), 1);
  }
  ~InitialisedProcessor() override {
    proc.UnInitializeProcessor();
  }
  // Declared before proc, so it is destroyed after it: the processor holds this console's stream.
  CapturedConsole console;
  CGoesProcessor proc;
};

TEST_F(InitialisedProcessor, PseudoNoiseSequenceHasItsKnownStartAndPeriod) {
  const uint8_t start[] = {0xFF, 0x48, 0x0E, 0xC0, 0x9A, 0x0D, 0x70, 0xBC, 0x8E, 0x2C, 0x93, 0xAD};
  for (size_t i = 0; i < sizeof start; ++i) EXPECT_EQ(proc.pnSequence[i], start[i]) << i;
  // The last pair compared is 764 and 1019, so all 1020 bytes are covered as four repeats of the
  // first 255.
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

namespace {

// Lets the first `allowed` allocations of an initialisation through.
int allocationsLeft = 0;
// The count is tested before it is lowered: with 2 allowed the calls give true, true, false. It
// then goes negative, so later calls are refused too.
bool Countdown() { return allocationsLeft-- > 0; }

// Installs Countdown as the allocation hook for one scope. The hook and its counter are shared by
// all processors, so two guards must not overlap.
struct FailingAllocation {
  explicit FailingAllocation(int allowed) {
    allocationsLeft = allowed;
    CGoesProcessor::allocationPermitted = Countdown;
  }
  ~FailingAllocation() { CGoesProcessor::allocationPermitted = saved; }
  // The initialiser runs before the constructor body, so this holds the previous hook, not
  // Countdown.
  bool (*saved)() = CGoesProcessor::allocationPermitted;
};

struct FailureCase {
  int allowed;  // allocations that succeed before the failing one
  const char* message;
};
// The decoder, four buffers, then a slot buffer and a name buffer per slot.
const FailureCase kFailures[] = {
    {0, "Error allocating memory for reed solomon\n"},
    {1, "Error allocating memory for DataBuffer\n"},
    {2, "Error allocating memory for EmwinData\n"},
    {3, "Error allocating memory for EmwinTempBuffer\n"},
    {4, "Error allocating memory for FileBuffer\n"},
    {5, "Error allocating memory for LRITFile\n"},
    {6, "Error allocating memory for EmwinFileName\n"},
    {7, "Error allocating memory for LRITFile\n"},
    {104, "Error allocating memory for EmwinFileName\n"},
};

TEST(FailedInitialisation, StopsAtTheFailingStepAndTeardownFreesWhatWasTaken) {
  for (const FailureCase& c : kFailures) {
    CapturedConsole console;
    CGoesProcessor proc;
    proc.settings.console = console.stream();
    {
      // The inner scope puts the previous hook back before teardown runs.
      FailingAllocation failing(c.allowed);
      EXPECT_EQ(proc.InitializeProcessor(false, false, 100), 0) << c.allowed;
    }
    EXPECT_EQ(console.text(), std::string("\n\nGOES Processor Constructor Initialized \n\n") + c.message)
        << c.allowed;
    proc.UnInitializeProcessor();  // the leak checker sees anything left behind
  }
  CGoesProcessor proc;
  CapturedConsole console;
  proc.settings.console = console.stream();
  // One decoder, four buffers and two allocations for each of 50 slots make 105. The last row of
  // kFailures allows 104 and fails on the final name buffer, so this is the smallest count that
  // succeeds.
  FailingAllocation enough(105);
  EXPECT_EQ(proc.InitializeProcessor(false, false, 100), 1);
  proc.UnInitializeProcessor();
}

TEST(FailedInitialisation, PublicObjectIsNotMade) {
  for (const FailureCase& c : kFailures) {
    CapturedConsole console;
    Sarnavel::Settings settings;
    settings.console = console.stream();
    FailingAllocation failing(c.allowed);
    // The constructor reports the failed initialisation, a return of 0 above, as an exception.
    EXPECT_THROW(Sarnavel::Sarnavel(false, false, 100, settings), std::bad_alloc) << c.allowed;
    // Only the failing step speaks: an object never made has no teardown.
    EXPECT_EQ(console.text(), std::string("\n\nGOES Processor Constructor Initialized \n\n") + c.message)
        << c.allowed;
  }
}

}  // namespace
