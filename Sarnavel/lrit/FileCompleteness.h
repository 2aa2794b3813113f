#pragma once
// Whether a checked file is all there: its packets in unbroken sequence, and
// its assembled bytes as many as its primary header states.
#include <cstddef>
#include <cstdint>

// Whether each packet of a file (packets back to back, each a 6-byte primary
// header and its data field, as the file check has walked them) carries the
// sequence count after the one before it, modulo 2^14.
bool PacketsFollowInSequence(const uint8_t* packets, size_t bytes);

// The bytes a file states for itself: total header length plus the data
// field length in bits, rounded up to whole bytes.
int64_t StatedFileBytes(int64_t totalHeaderLength, uint64_t dataFieldBits);
