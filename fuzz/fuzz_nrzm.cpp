// Veltrane Decode on arbitrary bytes in fuzzed pieces (lengths of 0 or less
// included): it must never fault, and splitting the stream must not change
// the result.
//
// Input: bytes 0..2 seed the piece sizes, the rest is the stream.
#include <cstdint>
#include <vector>

#include "Veltrane/Veltrane.h"
#include "fuzz/common/BlockSizes.h"
#include "fuzz/common/FuzzProcessor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  fuzz::BlockSizes sizes(data[0] | data[1] << 8 | data[2] << 16);
  std::vector<uint8_t> whole(data + 3, data + size);
  std::vector<uint8_t> pieces = whole;

  Veltrane::Veltrane oneCall;
  oneCall.Decode(whole.data(), static_cast<int>(whole.size()));

  Veltrane::Veltrane split;
  for (size_t pos = 0; pos < pieces.size();) {
    int n = sizes.Next(pieces.size() - pos);
    split.Decode(pieces.data() + pos, n);
    if (n > 0) pos += static_cast<size_t>(n);
  }
  if (whole != pieces) fuzz::Fail("splitting the stream changed the decoded bytes");
  return 0;
}
