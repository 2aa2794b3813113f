#pragma once
// The 80-byte header of an EMWIN packet: "/PF" + 8.3 file name, then the
// part number and the total number of parts as decimal text.
#include <cstdint>

namespace emwin {

constexpr int kHeaderBytes = 80;
constexpr int kDataBytes = 1024;
constexpr int kNameBytes = 12;
constexpr int kNameOffset = 3;
constexpr int kPartOffset = 18;
// A number's text holds at most this many characters before its terminator.
constexpr int kMaxNumberText = 19;

struct PartNumbers {
  int32_t part;
  int32_t total;
};

// Whether the header carries the 'P' 'F' pair after its '/'.
bool HasFileMarker(const uint8_t* header);
// Reads the part number and total; false when either text runs past
// kMaxNumberText characters without a '/' or 0x00 terminator.
bool ReadPartNumbers(const uint8_t* header, PartNumbers& out);
// Decimal text read like atoi (leading blanks, optional sign, digits), but
// saturating at the int32 limits instead of overflowing.
int32_t ParseDecimal(const uint8_t* text, int length);

}  // namespace emwin
