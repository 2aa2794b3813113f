// CReedSolomon on fuzzed blocks: every decode path must give the
// step-by-step decoder's bytes and counts, and the counts stay in range.
//
// Input: byte 0 picks the block. Even: the rest, zero-padded, is the block as
// received. Odd: the next 892 bytes (zero-padded) are encoded, and each
// following 3-byte group (10-bit position, value) XORs one symbol error in.
#include <array>
#include <cstdint>
#include <cstring>

#include "Sarnavel/reedsolomon/ReedSolomon.h"
#include "fuzz/common/FuzzProcessor.h"
#include "simulator/RsEncoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::array<uint8_t, 1020> block{};
  const uint8_t* rest = data + 1;
  size_t left = size - 1;
  if ((data[0] & 1) == 0) {
    std::memcpy(block.data(), rest, left < block.size() ? left : block.size());
  } else {
    std::array<uint8_t, 892> payload{};
    const size_t taken = left < payload.size() ? left : payload.size();
    std::memcpy(payload.data(), rest, taken);
    sim::RsEncodeBlock(payload.data(), block.data(), (data[0] & 2) == 0);
    for (size_t at = taken; at + 3 <= left; at += 3) {
      const size_t position = (rest[at] | (rest[at + 1] & 3) << 8) % block.size();
      block[position] ^= rest[at + 2];
    }
  }
  const int mode = (data[0] & 2) ? 0 : 1;

  static CReedSolomon reference(8, 16, 112, 11, 0, 4, 0, 1);
  static CReedSolomon referenceConventional(8, 16, 112, 11, 0, 4, 0, 0);
  static CReedSolomon fast(8, 16, 112, 11, 0, 4, 0, 1);
  static CReedSolomon fastConventional(8, 16, 112, 11, 0, 4, 0, 0);
  CReedSolomon& ref = mode ? reference : referenceConventional;
  CReedSolomon& other = mode ? fast : fastConventional;
  ref.SelectDecodePath(CReedSolomon::DecodePath::Reference);

  std::array<uint8_t, 1020> expected = block;
  const bool expectedClean = ref.Decode(expected.data());
  if (ref.UncorrectableErrorsInFrame() > 4 || ref.CorrectableErrorsInFrame() > 64)
    fuzz::Fail("counts out of range");
  using Path = CReedSolomon::DecodePath;
  for (Path path : {Path::Portable, Path::Sse41, Path::Avx2, Path::Neon}) {
    if (!other.SelectDecodePath(path)) continue;
    std::array<uint8_t, 1020> actual = block;
    if (other.Decode(actual.data()) != expectedClean || actual != expected ||
        other.CorrectableErrorsInFrame() != ref.CorrectableErrorsInFrame() ||
        other.UncorrectableErrorsInFrame() != ref.UncorrectableErrorsInFrame())
      fuzz::Fail("a fast decode path differs from the step-by-step decoder");
  }
  return 0;
}
