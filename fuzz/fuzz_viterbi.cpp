// Decode27 on arbitrary soft symbols. It must never fault, the first call
// must write nothing, encoding between decodes must not change what the
// decoder returns, and Decode27Block on all the blocks at once must return
// what the calls one at a time did, also on a stream long enough to be
// decoded in segments.
//
// Input: byte 0 says before which of the first eight blocks an Encode27 call
// is made (bit k: before block k), byte 1 picks its length and states, the
// rest is soft symbols, 128 a call (a short last block is padded with 128,
// "no information").
#include <cstdint>
#include <cstring>
#include <vector>

#include "Ombrith/Ombrith.h"
#include "fuzz/common/FuzzProcessor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  uint8_t encodeBefore = data[0];
  uint8_t encodeShape = data[1];
  data += 2;
  size -= 2;

  Ombrith::Ombrith plain;
  Ombrith::Ombrith interleaved;
  std::vector<uint8_t> symbols(16 * 64 + 12);
  std::vector<uint8_t> allBlocks, plainOutput;
  uint8_t block[128];
  for (size_t call = 0; call * 128 < size || call == 0; ++call) {
    size_t offset = call * 128;
    size_t n = size > offset ? std::min<size_t>(128, size - offset) : 0;
    std::memset(block, 128, sizeof block);
    if (n) std::memcpy(block, data + offset, n);

    uint8_t a[8], b[8];
    std::memset(a, 0xA5, sizeof a);
    std::memset(b, 0xA5, sizeof b);
    plain.Decode27(block, a);
    if (call < 8 && (encodeBefore >> call & 1)) {
      uint32_t nbytes = encodeShape % 65;
      uint32_t start = encodeShape * 0x01010101u;
      uint32_t end = ~start;
      interleaved.Encode27(symbols.data(), block, nbytes, start, end);
    }
    interleaved.Decode27(block, b);
    if (call == 0) {
      for (uint8_t byte : a)
        if (byte != 0xA5) fuzz::Fail("the first Decode27 call wrote its output");
    }
    if (std::memcmp(a, b, sizeof a) != 0) fuzz::Fail("Encode27 changed what Decode27 returns");
    allBlocks.insert(allBlocks.end(), block, block + 128);
    if (call > 0) plainOutput.insert(plainOutput.end(), a, a + 8);
  }
  Ombrith::Ombrith bulk;
  std::vector<uint8_t> bulkOutput(allBlocks.size() / 16 + 8, 0xA5);
  const size_t written = bulk.Decode27Block(allBlocks.data(), allBlocks.size() / 128, bulkOutput.data());
  bulkOutput.resize(written);
  if (bulkOutput != plainOutput) fuzz::Fail("Decode27Block differs from Decode27 one block at a time");

  // Long enough for the bulk entry to split a pass into segments and trace
  // runs of blocks back together: the blocks again and again, mirrored
  // every other round.
  std::vector<uint8_t> stream;
  for (int round = 0; stream.size() < 160 * 128; ++round)
    for (uint8_t s : allBlocks) stream.push_back(round % 2 ? static_cast<uint8_t>(255 - s) : s);
  const size_t blocks = stream.size() / 128;
  Ombrith::Ombrith single, whole;
  std::vector<uint8_t> singleOutput, wholeOutput(8 * blocks, 0xA5);
  for (size_t b = 0; b < blocks; ++b) {
    uint8_t out[8];
    single.Decode27(stream.data() + 128 * b, out);
    if (b > 0) singleOutput.insert(singleOutput.end(), out, out + 8);
  }
  wholeOutput.resize(whole.Decode27Block(stream.data(), blocks, wholeOutput.data()));
  if (wholeOutput != singleOutput) fuzz::Fail("Decode27Block differs from Decode27 on a long stream");
  return 0;
}
