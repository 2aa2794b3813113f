#include "Sarnavel/emwin/EmwinHeader.h"

#include <cstdint>
#include <limits>

namespace emwin {

namespace {

bool IsBlank(uint8_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Offset of the '/' or 0x00 that ends the number text starting at `from`,
// or -1 when none lies within the allowed length.
int NumberEnd(const uint8_t* header, int from) {
  for (int i = from; i <= from + kMaxNumberText && i < kHeaderBytes; ++i)
    if (header[i] == '/' || header[i] == 0) return i;
  return -1;
}

}  // namespace

bool HasFileMarker(const uint8_t* header) { return header[1] == 'P' && header[2] == 'F'; }

int32_t ParseDecimal(const uint8_t* text, int length) {
  int i = 0;
  while (i < length && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < length && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Accumulated as a negative value, which reaches INT32_MIN without overflow.
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  int32_t value = 0;
  for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
    int digit = text[i] - '0';
    if (value < (kMin + digit) / 10) {
      value = kMin;
      continue;
    }
    value = value * 10 - digit;
  }
  if (negative) return value;
  return value == kMin ? std::numeric_limits<int32_t>::max() : -value;
}

bool ReadPartNumbers(const uint8_t* header, PartNumbers& out) {
  int partEnd = NumberEnd(header, kPartOffset);
  if (partEnd < 0) return false;
  // The total's text follows the terminator and the two letters after it ("/PT").
  int totalStart = partEnd + 3;
  int totalEnd = NumberEnd(header, totalStart);
  if (totalEnd < 0) return false;
  out.part = ParseDecimal(header + kPartOffset, partEnd - kPartOffset);
  out.total = ParseDecimal(header + totalStart, totalEnd - totalStart);
  return true;
}

}  // namespace emwin
