#pragma once
// What the processor has seen and done, for the host: counters that are
// exact at every moment (64-bit, never wrapping in practice), and the record
// of a file that could not be written.
#include <cstdint>
#include <string>

namespace Sarnavel {

// Why a file did not reach the disk.
enum class LossCause : int {
  WriteError = 0,      // the file system refused it (detail: the system's message)
  CrcFailure,          // a packet of the file failed its CRC
  HeaderFailure,       // the header records could not be walked
  LengthMismatch,      // shorter than its primary header states
  SequenceGap,         // a packet of the file is missing (sequence count)
  RiceFailure,         // an image packet did not decompress
  NoFreeSlot,          // no slot to gather it in (LRIT or EMWIN)
  BufferOverload,      // larger than the file buffer
  Incomplete,          // frames lost before its last packet arrived; an EMWIN
                       // bulletin with a part missing, or timed out in its slot
  Count
};
constexpr int kLossCauseCount = static_cast<int>(LossCause::Count);

// Short names for lines and JSON keys, in the order of LossCause.
inline const char* LossCauseName(LossCause cause) {
  static const char* const names[kLossCauseCount] = {
      "write_error", "crc_failure",  "header_failure", "length_mismatch",
      "sequence_gap", "rice_failure", "no_free_slot",  "buffer_overload",
      "incomplete"};
  int i = static_cast<int>(cause);
  return i >= 0 && i < kLossCauseCount ? names[i] : "unknown";
}

// A file that was not written.
struct FileLoss {
  std::string name;    // as received, control characters escaped
  std::string folder;  // the folder it was meant for
  LossCause cause = LossCause::WriteError;
  std::string detail;  // the system's message for a write error, the lengths of a
                       // length mismatch, else empty
};

// Why a code block that was cut out did not reach the packet layer.
enum class FrameDrop : int {
  ReedSolomon = 0,  // uncorrectable codewords
  NotVersion1,      // the primary header is not a version-1 transfer frame
  OtherSpacecraft,  // filtered out by Settings::spacecraftId
  Count
};
constexpr int kFrameDropCount = static_cast<int>(FrameDrop::Count);

inline const char* FrameDropName(FrameDrop drop) {
  static const char* const names[kFrameDropCount] = {"reed_solomon", "not_version_1",
                                                     "other_spacecraft"};
  int i = static_cast<int>(drop);
  return i >= 0 && i < kFrameDropCount ? names[i] : "unknown";
}

constexpr int kVirtualChannelCount = 64;

struct VirtualChannelStatistics {
  uint64_t frames = 0;         // good frames of this channel
  uint64_t framesMissing = 0;  // gaps in this channel's own 24-bit counter (the first
                               // frame sets none, 0xFFFFFF -> 0 is a step of one, a
                               // step back of 2^23 or more is a restart)
};

struct Statistics {
  // Input and synchronisation.
  uint64_t bytesSearched = 0;       // input bytes handed to the processor
  uint64_t codeBlocks = 0;          // code blocks cut out at a sync marker
  uint64_t markerRejected = 0;      // blocks at the expected position whose marker exceeded
                                    // the error threshold: not cut out
  uint64_t markerOverrides = 0;     // such blocks decoded all the same
                                    // (Settings::decodeDespiteMarkerErrors)
  uint64_t syncLosses = 0;          // times the lock fell to -1 (no lock)
  int32_t lockState = -1;           // the processor's lock state now (-1 searching … 3 locked)
  // Frames.
  uint64_t framesGood = 0;          // passed Reed-Solomon, fill included
  uint64_t framesFill = 0;          // fill frames (VCID 63)
  uint64_t framesDropped[kFrameDropCount] = {};
  uint64_t correctedSymbols = 0;    // code symbols Reed-Solomon corrected (failed frames too)
  uint64_t correctedBits = 0;       // bits Reed-Solomon changed ("Viterbi Errs", 64-bit)
  VirtualChannelStatistics virtualChannels[kVirtualChannelCount];
  // Files.
  uint64_t filesCompleted = 0;      // LRIT files whose last packet arrived (EMWIN
                                    // carriers included), before their checks
  uint64_t filesWritten = 0;        // files whole on the disk (LRIT and EMWIN)
  uint64_t filesNotWritten[kLossCauseCount] = {};
  uint64_t filesLongerThanStated = 0;  // written, but longer than their primary header states
  // Rice and EMWIN.
  uint64_t ricePacketsDecoded = 0;
  uint64_t ricePacketsFailed = 0;
  uint64_t emwinParts = 0;          // EMWIN packets accepted into a slot
  uint64_t emwinFiles = 0;          // EMWIN files completed

  uint64_t FilesNotWritten() const {
    uint64_t sum = 0;
    for (uint64_t n : filesNotWritten) sum += n;
    return sum;
  }
  uint64_t FramesMissing() const {
    uint64_t sum = 0;
    for (const auto& vc : virtualChannels) sum += vc.framesMissing;
    return sum;
  }
};

}  // namespace Sarnavel
