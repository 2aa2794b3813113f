// Arbitrary bytes into the receiver, in blocks of fuzzed sizes.
//
// Input: byte 0 chooses where in the input buffer the stream starts (high
// values start close to its end, so that the blocks relocate), bytes 1..3
// seed the block sizes, the rest is the stream.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/common/BlockSizes.h"
#include "fuzz/common/FuzzProcessor.h"

namespace {

void CheckPointers(const CGoesProcessor& p) {
  const uint8_t* begin = p.DataBuffer;
  const uint8_t* end = p.DataBuffer + BIG_BUFFER_SIZE;
  if (p.CurrentDataPtr < begin || p.CurrentDataPtr > end) fuzz::Fail("input end outside the buffer");
  if (p.syncSearchPtr < begin || p.syncSearchPtr > p.CurrentDataPtr)
    fuzz::Fail("search position outside the buffered input");
  int bad = p.unsyncedByteCount / 1024;
  if (bad < 0 || bad > 100) fuzz::Fail("bad frame count out of range");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  CGoesProcessor& p = fuzz::FreshProcessor();
  if (data[0] >= 0x80) {
    // A processor that has already taken most of a buffer's worth of input.
    size_t fromEnd = 1 + static_cast<size_t>(data[0] - 0x80) * 1024;
    uint8_t* start = p.DataBuffer + BIG_BUFFER_SIZE - fromEnd;
    p.CurrentDataPtr = p.syncSearchPtr = p.lastSyncPtr = p.parsePtr = start;
  }
  fuzz::BlockSizes sizes(data[1] | data[2] << 8 | data[3] << 16);
  // The receiver takes a writable block; the caller's bytes must come back unchanged.
  std::vector<uint8_t> stream(data + 4, data + size);
  const std::vector<uint8_t> original = stream;

  size_t pos = 0;
  while (pos < stream.size()) {
    int n = sizes.Next(stream.size() - pos);
    if (n <= 0) {
      uint8_t* before = p.CurrentDataPtr;
      p.ProcessLritDataBlock(stream.data() + pos, n, 5, fuzz::LogPath());
      if (p.CurrentDataPtr != before) fuzz::Fail("a block of length <= 0 changed the input");
      continue;
    }
    p.ProcessLritDataBlock(stream.data() + pos, n, 5, fuzz::LogPath());
    CheckPointers(p);
    pos += static_cast<size_t>(n);
  }
  if (stream != original) fuzz::Fail("the caller's block was modified");
  return 0;
}
