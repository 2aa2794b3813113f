// The EMWIN packet search, header handling and bulletin output on fuzzed
// streams, appended the way the file layer appends them, in a small ring so
// that short inputs reach its wrap.
//
// Input: bytes 0..2 where in the ring the stream starts, byte 3 options
// (bit 0: the byte totals start just below their 2^32 wrap; bits 1-3: the
// append size), the rest is the stream.
#include <algorithm>
#include <cstdint>

#include "fuzz/common/FuzzProcessor.h"

namespace {

constexpr int kRingBytes = 400000;
constexpr int kAppendSizes[8] = {836, 836, 836, 1, 7, 80, 500, 835};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  CGoesProcessor& p = fuzz::FreshProcessor({.emwinDataSize = kRingBytes});
  int start = (data[0] | data[1] << 8 | data[2] << 16) % kRingBytes;
  p.emwinReadPtr = p.emwinWritePtr = p.EmwinData + start;
  if (data[3] & 1) p.emwinBytesWritten = p.emwinBytesConsumed = 0xFFFFF000u;
  int append = kAppendSizes[(data[3] >> 1) & 7];

  for (size_t pos = 4; pos < size;) {
    int n = static_cast<int>(std::min<size_t>(append, size - pos));
    p.AppendEmwinBytes(data + pos, n);
    p.ProcessEMWINfile();
    pos += static_cast<size_t>(n);
    if (p.emwinReadPtr < p.EmwinData || p.emwinReadPtr >= p.emwinDataEnd ||
        p.emwinWritePtr < p.EmwinData || p.emwinWritePtr >= p.emwinDataEnd)
      fuzz::Fail("EMWIN ring position outside the ring");
  }
  // The search handles at most one header per call; let it finish the rest.
  for (int i = 0; i < 4; ++i) p.ProcessEMWINfile();
  return 0;
}
