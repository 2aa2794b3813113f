#pragma once
// The one failure the Rice decoder raises; DecompressPacket catches it and
// reports a failed packet. Its text is never printed.
#include <stdexcept>

class RiceDecodeFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Texts of the failures, for tests that tell them apart.
inline constexpr const char* kRiceZeroRunPastLine =
    "Decoded more blocks than in scanline.  Check -s value.";
inline constexpr const char* kRiceInputEnded = "Compressed data ended inside a scan line.";
