#pragma once
// The processor record: every buffer, table, counter and setting of the
// receiver in one flat object. Each subsystem folder implements the
// operations on it that belong to that subsystem.
#include <cstdint>
#include <ctime>
#include <string>

#include "Sarnavel/Sarnavel.h"

class CReedSolomon;

constexpr int BIG_BUFFER_SIZE = 100000000;
constexpr int LRIT_FILE_BUFFER_SIZE = 16000000;
constexpr int EMWIN_TEMP_BUFFER_SIZE = 16000000;
constexpr int FILE_BUFFER_SIZE = 16000000;
constexpr int SLOT_BUFFER_COUNT = 50;
constexpr int SLOT_COUNT = 2048;
constexpr int EMWIN_SLOT_COUNT = 50;
constexpr int EMWIN_MAX_PARTS = 200;
constexpr int EMWIN_NAME_SIZE = 13;
constexpr int VC_COUNT = 64;

// Marker values of the packet layer.
constexpr uint16_t IDLE_APID = 0x7FF;       // idle APID; as continuation slot: nothing continues
constexpr int32_t NO_CONTINUATION = 0x7FF;
constexpr int32_t NO_FILE_SLOT = 0x801;     // channel has no slot
constexpr uint16_t FREE_SLOT = 0x7F8;       // slot owned by nobody

// Per-virtual-channel packet state.
struct VcPacketState {
  int32_t headerComplete;
  int32_t packetContinues;
  int32_t fileSlot;
  int32_t continuationSlot;
  int32_t sequenceFlags;
  int32_t headerBytesHeld;
  int32_t packetLength;
  int32_t apid;
  int32_t channelCounter;
};

// Collection state of one EMWIN file slot.
struct EmwinSlotState {
  int32_t active;
  int32_t lastPart;
  int32_t totalParts;
  int32_t age;
};

// The one clock of the processor: local date and time.
using LocalClock = std::tm (*)();
std::tm SystemLocalTime();

class CGoesProcessor {
 public:
  explicit CGoesProcessor(const Sarnavel::Settings& settings = Sarnavel::Settings());
  CGoesProcessor(const CGoesProcessor&) = delete;
  CGoesProcessor& operator=(const CGoesProcessor&) = delete;

  // Processor object (receiver/GoesProcessor.cpp).
  int InitializeProcessor(bool showIncomming, bool showCompleted, int berRate);
  void UnInitializeProcessor();
  // Frees every buffer and the decoder without a word: also the cleanup of
  // an initialisation that failed.
  void ReleaseBuffers();

  // Input buffering and frame synchronisation (receiver/FrameSync.cpp).
  int ProcessLritDataBlock(uint8_t* ReadBuffer, int next_block_size, int resynch_thresh,
                           const char* BERFileName);
  int LRIT_Main(int resych_thresh, const char* BERFileName);
  // The rest of a step that found a marker at bit offset k: cuts out,
  // realigns and derandomises the code block and hands it on.
  int CutOutCodeBlock(int k, int syncSum, const char* BERFileName);
  // The header-error report of a marker that failed its test at the lock's
  // offset; counted as a block rejected when it stood where one was expected.
  void ReportMarkerRejected(int syncSum, int threshold, bool expectedPosition);
  // Gives the input buffer's pages that the search has left behind for good
  // back to the system (receiver/SearchedInputRelease.cpp).
  void ReleaseSearchedInput();
  // Returns the pages of a buffer's first `used` bytes to the system when
  // they are many (receiver/BufferPageRelease.cpp); EmptySlotBuffer does so
  // for a slot and sets its write pointer back to the start.
  void ReleaseBufferPages(uint8_t* buffer, size_t used);
  void EmptySlotBuffer(int slot);

  // VCDU handling, statistics and log (receiver/VcduHandling.cpp): the rest of
  // a receiver step after a code block has been cut out into rsDataFrame.
  int HandleVcdu(int syncSum, const char* BERFileName);
  void ReportLinkStatistics(int syncSum, const char* BERFileName);
  void EstimateMissedFrames();
  // Whether a frame that passed Reed-Solomon belongs to this link: a version-1
  // transfer frame of the chosen spacecraft (receiver/FrameAcceptance.cpp).
  // Counts the frame as dropped when it does not.
  bool FrameOfThisLink();
  // Per-channel frame and gap counts of a good frame (receiver/ChannelCounters.cpp).
  void CountChannelFrame();

  // Packet extraction (receiver/PacketExtraction.cpp): a good, non-fill frame
  // in rsDataFrame, its VCID in currentVcid.
  void ExtractPackets();
  int GetLritPacketHeader();

  // LRIT file layer (lrit/).
  int CalcCRC(int filebytes);
  // "LRIT<apid>_<counter>": the name of a file without annotation.
  std::string DefaultLritName() const;
  static uint16_t CRC(const uint8_t* buf, int length);
  int Get(int bytes);
  void ProcessLRITfile(int bytes);
  // After a passed check: whether the file's packets followed each other and
  // it is as long as it states (lrit/FileCompleteness.cpp). A file that is
  // not is reported under `name` and is not to be written.
  bool FileIsWhole(const std::string& name, int bytes);

  // Rice decompression of one image packet (rice/RiceDecompress.cpp): on
  // success riceOutput holds a buffer from new[] that the caller delete[]s.
  int RiceDecompress();

  // EMWIN (emwin/). The file layer appends the data of each unsegmented
  // EMWIN-type file to the ring, then runs the packet search.
  void AppendEmwinBytes(const uint8_t* data, int length);
  // Returns ring pages that nothing will read again (emwin/EmwinRingRelease.cpp);
  // `writtenBefore` is emwinBytesWritten before the last append.
  void ReleaseConsumedEmwin(uint32_t writtenBefore);
  void ProcessEMWINfile();
  void EmwinDisplay(int indx);
  // Called with the packet of each unsegmented EMWIN-type file before its
  // bytes join the stream: a break in its APID's sequence count means pieces
  // of the stream were lost there (emwin/EmwinStreamGaps.cpp).
  void NoteEmwinContinuity(const uint8_t* packetHeader);
  // Whether stream bytes [from, from + length) (positions counted as
  // emwinBytesWritten counts them) run across a place where pieces were lost.
  bool EmwinSpanCrossesGap(uint32_t from, uint32_t length) const;

  // Platform (platform/): the one place that prints and the one place that
  // writes output files.
  void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Writes `length` bytes to folder + the made-safe `name`, whole or not at
  // all (platform/AtomicFile.h); tells settings.fileWritten, or reports a
  // write error. Returns the path, or an empty string when the file could
  // not be written.
  std::string WriteOutputFile(const std::string& folder, const std::string& name,
                              const uint8_t* data, size_t length);
  // A file that will not reach the disk: counts it under its cause, prints
  // one line and tells settings.fileNotWritten. `receivedName` is the name
  // as received (escaped here for printing).
  void ReportFileNotWritten(const std::string& folder, const std::string& receivedName,
                            Sarnavel::LossCause cause, const std::string& detail = {});
  // The same without the line, for a loss the console has already been
  // told of in words of its own (EMWIN's LOST and TIMEOUT lines).
  void CountFileNotWritten(const std::string& folder, const std::string& receivedName,
                           Sarnavel::LossCause cause, const std::string& detail = {});

  // ---- Record fields, in order. ----
  int32_t unsyncedByteCount;
  bool showIncomming;
  bool showCompleted;
  int32_t berRate;
  uint8_t* parsePtr;
  uint8_t* CurrentDataPtr;
  uint8_t* syncSearchPtr;
  uint8_t* DataBuffer;
  int32_t reloadSyncWindow;
  int32_t syncSeen;
  uint32_t syncWindow;
  uint32_t syncWord;
  uint8_t polarityMask;
  int32_t bytesSinceSync;
  int32_t overrunCount;
  uint8_t* lastSyncPtr;
  uint8_t packetHeader[6];
  uint8_t rsDataFrame[1024];
  uint8_t uncorrectedFrame[1024];
  uint8_t pnSequence[1020];
  VcPacketState vcState[VC_COUNT];
  uint16_t currentVcid;
  uint16_t currentApid;
  int32_t APIDindex;
  int32_t curContinuationSlot;
  uint32_t packetBytesLeft[SLOT_COUNT];
  uint16_t slotApid[SLOT_COUNT];
  uint8_t apidFileCounter[SLOT_COUNT];
  CReedSolomon* rsDecoder;
  uint32_t vcduCounter;
  int32_t curHeaderComplete;
  int32_t curPacketContinues;
  int8_t curSequenceFlags;
  int32_t zoneOffset;
  uint32_t zoneBytesLeft;
  uint32_t packetLength;
  uint8_t headerAssembly[VC_COUNT][8];
  uint8_t* LRITFile[SLOT_BUFFER_COUNT];
  uint8_t* lritWritePtr[SLOT_BUFFER_COUNT];
  int32_t inversionTried;
  int32_t headerByteIndex;
  int32_t annotationFound;
  char lritFileName[84];
  int32_t fileTypeCode;
  uint16_t productId;
  int32_t bitsPerPixel;
  int32_t riceFlags;
  int32_t ricePixelsPerBlock;
  int32_t riceScanLines;
  int32_t imageColumns;
  int32_t segmentSeqNo;
  uint8_t* FileBuffer;
  int32_t fileBufferLength;
  uint8_t* packetDataPtr;
  int32_t packetDataLength;
  uint8_t* riceOutput;
  int32_t riceOutputLength;
  int32_t EmwinDataSize;
  uint8_t* EmwinData;
  uint8_t* emwinDataEnd;
  uint8_t* emwinReadPtr;
  uint8_t* emwinWritePtr;
  uint32_t emwinBytesWritten;   // modulo 2^32
  int32_t emwinZeroRun;
  uint8_t* EmwinFileName[EMWIN_SLOT_COUNT];
  EmwinSlotState emwinSlot[EMWIN_SLOT_COUNT];
  uint8_t* emwinPartData[EMWIN_MAX_PARTS][EMWIN_SLOT_COUNT];
  int32_t emwinHeaderFound;
  uint8_t* EmwinTempBuffer;
  uint8_t* emwinTempPtr;
  uint32_t emwinBytesConsumed;  // modulo 2^32
  uint32_t rsFailedCodewords;
  uint32_t viterbiErrs;
  int32_t lockedBitOffset;
  int32_t headerErrorReport;
  int8_t firstGapPending;
  int32_t totalVcduFrames;
  int32_t rsFrameErrors;
  int32_t missedVcduFrames;
  int32_t prevFrameCounter;
  int32_t lastFrameCounter;
  int32_t lockState;
  int32_t goodFrameRun;
  int32_t lostFrameEstimate;
  int32_t rsFailRun;
  int32_t lostSync;

  // ---- Host settings and figures (not part of the received state). ----
  // The counters behind Sarnavel::GetStatistics; lockState is filled in
  // when they are read.
  Sarnavel::Statistics stats{};
  // What the file being checked says of itself, reset for every check: the
  // primary header's total header length and data field length in bits
  // (when it was read), and the segments its segment record announces (0 none).
  bool statedLengthKnown = false;
  int64_t statedHeaderLength = 0;
  uint64_t statedDataFieldBits = 0;
  int32_t segmentTotal = 0;
  // The EMWIN stream's last carrier packet (APID, sequence count; APID -1
  // none yet) and the latest stream positions where pieces were lost.
  static constexpr int kEmwinGapsKept = 8;
  int32_t emwinLastApid = -1;
  uint32_t emwinLastSequence = 0;
  uint32_t emwinGapAt[kEmwinGapsKept] = {};
  int32_t emwinGapCount = 0;  // entries of emwinGapAt in use (up to kEmwinGapsKept)
  int32_t emwinGapNext = 0;
  Sarnavel::Settings settings;
  LocalClock clock = SystemLocalTime;
  // Asked before each allocation of InitializeProcessor; tests replace it to
  // make a chosen allocation fail.
  static bool (*allocationPermitted)();
  // Whether EMWIN slot s has ever held a file (its name buffer is then valid).
  bool emwinSlotNamed[EMWIN_SLOT_COUNT];
  // Input pages behind both the search and its go-back target are returned
  // to the system; inputReleasedUpTo marks how far that has gone.
  bool releaseSearchedInput = true;
  uint8_t* inputReleasedUpTo = nullptr;
  // Slot and file buffer pages of large files are returned once the file is done.
  bool releaseBufferPages = true;
  // Why CalcCRC refused the file it last returned 0 for.
  Sarnavel::LossCause fileCheckLoss = Sarnavel::LossCause::CrcFailure;
  // A slot's file already reported as lost to a refused append: once per file.
  bool slotLossReported[SLOT_BUFFER_COUNT] = {};
  // Each channel's last counter, for its own gap count.
  uint32_t channelLastCounter[VC_COUNT] = {};
  bool channelCounterSeen[VC_COUNT] = {};
  // The packet layer has had a frame of the channel: its channelCounter is
  // the last one's.
  bool channelFrameSeen[VC_COUNT] = {};
  // The channel whose packets fill each slot in use.
  uint8_t slotChannel[SLOT_COUNT] = {};
  // The lock has been at level 3 and not lost since: lockedBitOffset is
  // where the next marker is expected (Settings::decodeDespiteMarkerErrors).
  bool lockOffsetHeld = false;
  // Bit offset of the last code block cut out: where the next marker is
  // expected.
  int32_t lastBlockBitOffset = 0;
};
