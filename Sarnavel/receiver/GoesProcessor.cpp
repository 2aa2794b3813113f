// Construction, one-time initialisation and teardown of the processor record.
#include "Sarnavel/receiver/GoesProcessor.h"

#include <cstring>
#include <exception>
#include <new>

#include "Sarnavel/reedsolomon/ReedSolomon.h"

namespace {
// Prepares a processor record for use and takes it apart again. The constructor puts the fields it
// sets into a known state with null buffer pointers, initialisation then allocates the decoder and
// the large buffers and fills the derandomising table and packet-layer markers, and teardown frees
// the memory. Initialisation stops at the first failed allocation and keeps what it already has in
// the members, so the release step must cope with a partly built record. It can because pointers
// not yet allocated are still null.
bool AlwaysPermitted() { return true; }
}  // namespace

// One pointer serves all processor objects, so replacing it affects each of them. It is called
// without a null check and must always point to a function.
bool (*CGoesProcessor::allocationPermitted)() = AlwaysPermitted;

namespace {

// Buffers are allocated without value-initialisation: pages never touched
// stay virtual.
uint8_t* AllocateBuffer(size_t size) {
  // A refusal looks exactly like exhausted memory, so callers need only one null check.
  if (!CGoesProcessor::allocationPermitted()) return nullptr;
  // The nothrow form reports failure as null instead of throwing. The bytes start out
  // indeterminate, so nothing may be read before it has been written.
  return new (std::nothrow) uint8_t[size];
}

// The decoder's own tables are allocated inside its constructor; any failure
// there is a failed initialisation, not an exception through the host.
CReedSolomon* CreateDecoder() {
  if (!CGoesProcessor::allocationPermitted()) return nullptr;
  try {
    return new CReedSolomon(8, 16, 112, 11, 0, 4, 0, 1);
  } catch (const std::exception&) {
    // Nothing leaks here: when a constructor throws, the new expression itself frees the object's
    // storage.
    return nullptr;
  }
}

// CCSDS pseudo-randomiser, h(x) = x^8 + x^7 + x^5 + x^3 + 1, register all ones.
void BuildPnSequence(uint8_t* out, int length) {
  // Each output byte equals the register as it stood before that byte's eight steps. From 0xFF the
  // first byte is therefore 0xFF; the eight feedback bits are 0,1,0,0,1,0,0,0, leaving 0x48 in the
  // register, which becomes the second byte.
  uint8_t s = 0xFF;
  for (int i = 0; i < length; ++i) {
    uint8_t byte = 0;
    for (int b = 0; b < 8; ++b) {
      // The output bit must be taken before the shift discards bit 7.
      uint8_t outBit = (s >> 7) & 1;
      uint8_t feedback = ((s >> 0) ^ (s >> 2) ^ (s >> 4) ^ (s >> 7)) & 1;
      s = static_cast<uint8_t>((s << 1) | feedback);
      byte = static_cast<uint8_t>((byte << 1) | outBit);
    }
    out[i] = byte;
  }
}

}  // namespace

CGoesProcessor::CGoesProcessor(const Sarnavel::Settings& settingsIn) : settings(settingsIn) {
  unsyncedByteCount = 0;
  showIncomming = false;
  showCompleted = false;
  berRate = 0;
  parsePtr = nullptr;
  CurrentDataPtr = nullptr;
  syncSearchPtr = nullptr;
  DataBuffer = nullptr;
  reloadSyncWindow = 1;
  syncSeen = 0;
  syncWindow = 0xFFFFFFFF;
  syncWord = 0x1ACFFC1D;
  polarityMask = 0;
  bytesSinceSync = 0;
  overrunCount = 0;
  lastSyncPtr = nullptr;
  std::memset(packetHeader, 0, sizeof packetHeader);
  std::memset(rsDataFrame, 0, sizeof rsDataFrame);
  std::memset(uncorrectedFrame, 0, sizeof uncorrectedFrame);
  std::memset(pnSequence, 0, sizeof pnSequence);
  std::memset(vcState, 0, sizeof vcState);
  currentVcid = 0;
  currentApid = 0;
  APIDindex = 0;
  curContinuationSlot = NO_CONTINUATION;
  std::memset(packetBytesLeft, 0, sizeof packetBytesLeft);
  std::memset(slotApid, 0, sizeof slotApid);
  std::memset(apidFileCounter, 0, sizeof apidFileCounter);
  rsDecoder = nullptr;
  vcduCounter = 0;
  curHeaderComplete = 0;
  curPacketContinues = 0;
  curSequenceFlags = 0;
  zoneOffset = 0;
  zoneBytesLeft = 0;
  packetLength = 0;
  std::memset(headerAssembly, 0, sizeof headerAssembly);
  // Null pointers make ReleaseBuffers valid even if initialisation never ran or stopped halfway,
  // since deleting null does nothing.
  for (int i = 0; i < SLOT_BUFFER_COUNT; ++i) {
    LRITFile[i] = nullptr;
    lritWritePtr[i] = nullptr;
  }
  inversionTried = 0;
  headerByteIndex = 0;
  annotationFound = 0;
  std::memset(lritFileName, 0, sizeof lritFileName);
  fileTypeCode = 130;
  productId = 0;
  bitsPerPixel = 0;
  riceFlags = 0;
  ricePixelsPerBlock = 0;
  riceScanLines = 0;
  imageColumns = 0;
  segmentSeqNo = 0;
  FileBuffer = nullptr;
  fileBufferLength = 0;
  packetDataPtr = nullptr;
  packetDataLength = 0;
  riceOutput = nullptr;
  riceOutputLength = 0;
  EmwinDataSize = 100000000;
  EmwinData = nullptr;
  emwinDataEnd = nullptr;
  emwinReadPtr = nullptr;
  emwinWritePtr = nullptr;
  emwinBytesWritten = 0;
  emwinZeroRun = 0;
  for (int i = 0; i < EMWIN_SLOT_COUNT; ++i) {
    EmwinFileName[i] = nullptr;
    emwinSlot[i] = EmwinSlotState{};
    emwinSlotNamed[i] = false;
  }
  std::memset(emwinPartData, 0, sizeof emwinPartData);
  emwinHeaderFound = 0;
  EmwinTempBuffer = nullptr;
  emwinTempPtr = nullptr;
  emwinBytesConsumed = 0;
  rsFailedCodewords = 0;
  viterbiErrs = 0;
  lockedBitOffset = 0;
  headerErrorReport = 1;
  firstGapPending = 1;
  totalVcduFrames = 0;
  rsFrameErrors = 0;
  missedVcduFrames = 0;
  prevFrameCounter = 0;
  lastFrameCounter = 0;
  lockState = -1;
  goodFrameRun = 0;
  lostFrameEstimate = 0;
  rsFailRun = 0;
  lostSync = 0;
}

// Returns 1 when everything is allocated and 0 at the first failure. After a 0, earlier
// allocations remain owned by the record until ReleaseBuffers is called.
int CGoesProcessor::InitializeProcessor(bool showIncommingIn, bool showCompletedIn, int berRateIn) {
  showIncomming = showIncommingIn;
  showCompleted = showCompletedIn;
  berRate = berRateIn;
  Print("\n\nGOES Processor Constructor Initialized \n\n");
  unsyncedByteCount = 0;
  inversionTried = 0;

  rsDecoder = CreateDecoder();
  if (!rsDecoder) {
    Print("Error allocating memory for reed solomon\n");
    return 0;
  }
  DataBuffer = AllocateBuffer(BIG_BUFFER_SIZE);
  if (!DataBuffer) {
    Print("Error allocating memory for DataBuffer\n");
    return 0;
  }
  parsePtr = syncSearchPtr = lastSyncPtr = CurrentDataPtr = DataBuffer;

  // The size is a signed field, so it is tested before the cast: -1 would otherwise turn into an
  // enormous size_t. Zero or less takes the same failure path as a refused allocation.
  EmwinData = EmwinDataSize > 0 ? AllocateBuffer(static_cast<size_t>(EmwinDataSize)) : nullptr;
  if (!EmwinData) {
    Print("Error allocating memory for EmwinData\n");
    return 0;
  }
  // Points one past the last byte, so it must be computed from the same size that was allocated.
  emwinDataEnd = EmwinData + EmwinDataSize;
  emwinWritePtr = emwinReadPtr = EmwinData;

  EmwinTempBuffer = AllocateBuffer(EMWIN_TEMP_BUFFER_SIZE);
  if (!EmwinTempBuffer) {
    Print("Error allocating memory for EmwinTempBuffer\n");
    return 0;
  }
  FileBuffer = AllocateBuffer(FILE_BUFFER_SIZE);
  if (!FileBuffer) {
    Print("Error allocating memory for FileBuffer\n");
    return 0;
  }
  // The body indexes both the LRIT and the EMWIN slot arrays, so SLOT_BUFFER_COUNT and
  // EMWIN_SLOT_COUNT, both 50, must stay equal. The LRIT buffers alone reserve 50 x 16,000,000 =
  // 800,000,000 bytes.
  for (int i = 0; i < SLOT_BUFFER_COUNT; ++i) {
    LRITFile[i] = AllocateBuffer(LRIT_FILE_BUFFER_SIZE);
    if (!LRITFile[i]) {
      Print("Error allocating memory for LRITFile\n");
      return 0;
    }
    // The distance from the buffer start to this pointer is the slot's fill level; equal pointers
    // mean an empty slot.
    lritWritePtr[i] = LRITFile[i];
    EmwinFileName[i] = AllocateBuffer(EMWIN_NAME_SIZE);
    if (!EmwinFileName[i]) {
      Print("Error allocating memory for EmwinFileName\n");
      return 0;
    }
    // The 13th byte always terminates the 12 received name bytes.
    std::memset(EmwinFileName[i], 0, EMWIN_NAME_SIZE);
    emwinSlot[i] = EmwinSlotState{};
    emwinSlotNamed[i] = false;
  }

  BuildPnSequence(pnSequence, sizeof pnSequence);
  for (VcPacketState& vc : vcState) {
    vc = VcPacketState{};
    // Zero would name a real slot, and abandoning the channel would then free slot 0 under
    // whichever APID held it. The marker 0x801 is 2049, beyond the last slot, 2047.
    vc.fileSlot = NO_FILE_SLOT;
    vc.continuationSlot = NO_CONTINUATION;
  }
  // The slot arrays have more entries than there are buffers. The same bound suits
  // apidFileCounter, which is indexed by APID rather than slot: an 11-bit APID also runs from 0 to
  // 2047.
  for (int i = 0; i < SLOT_COUNT; ++i) {
    // A zero left here would read as a slot owned by APID 0, and GetLritPacketHeader, which hands
    // out only slots marked free, would find none.
    slotApid[i] = FREE_SLOT;
    packetBytesLeft[i] = 0;
    apidFileCounter[i] = 0;
  }
  return 1;
}

void CGoesProcessor::UnInitializeProcessor() {
  Print(" GOES Processor Destructor \n");
  ReleaseBuffers();
}

void CGoesProcessor::ReleaseBuffers() {
  // The header only forward-declares the decoder class; its full definition must be included here
  // for the destructor to run.
  delete rsDecoder;
  delete[] DataBuffer;
  delete[] EmwinData;
  delete[] EmwinTempBuffer;
  delete[] FileBuffer;
  for (int i = 0; i < SLOT_BUFFER_COUNT; ++i) {
    delete[] LRITFile[i];
    delete[] EmwinFileName[i];
  }
  // Cleared so that a teardown after a failed initialisation, or a second
  // teardown, frees nothing twice.
  rsDecoder = nullptr;
  DataBuffer = EmwinData = EmwinTempBuffer = FileBuffer = nullptr;
  for (int i = 0; i < SLOT_BUFFER_COUNT; ++i) LRITFile[i] = EmwinFileName[i] = nullptr;
  unsyncedByteCount = 0;
}
