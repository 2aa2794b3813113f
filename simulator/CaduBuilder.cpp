/*
 * Builds the transmitted byte stream from transfer frames and then damages or cuts it in
 * controlled ways. BuildCadu encodes and randomises one frame, and BuildCaduStream joins the
 * results. The other functions work on any byte vector: some return a changed copy, while those
 * taking a non-const reference edit in place. Random choices draw on the caller's generator and
 * advance it, so the order of calls affects the outcome.
 */
#include "simulator/CaduBuilder.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <stdexcept>

#include "simulator/RsEncoder.h"

namespace sim {

namespace {

// Generated here rather than taken from the receiver, so that the two sides
// check each other.
std::array<uint8_t, kCodeBlockBytes> MakePseudoNoise() {
  std::array<uint8_t, kCodeBlockBytes> pn{};
  // The register starts with all ones, as all zeros would feed back zeros for ever. Each step
  // sends out the top bit and shifts the feedback in at the bottom; the first two bytes come out
  // as 0xFF and 0x48.
  uint8_t reg = 0xFF;
  for (uint8_t& byte : pn) {
    for (int b = 0; b < 8; ++b) {
      int out = reg >> 7;
      int feedback = ((reg >> 7) ^ (reg >> 4) ^ (reg >> 2) ^ reg) & 1;
      reg = static_cast<uint8_t>((reg << 1) | feedback);
      byte = static_cast<uint8_t>((byte << 1) | out);
    }
  }
  return pn;
}

bool GetBit(const std::vector<uint8_t>& s, size_t bit) { return (s[bit / 8] >> (7 - bit % 8)) & 1; }

}  // namespace

const std::array<uint8_t, kCodeBlockBytes>& PseudoNoise() {
  static const std::array<uint8_t, kCodeBlockBytes> pn = MakePseudoNoise();
  return pn;
}

std::array<uint8_t, kCaduBytes> BuildCadu(const TransferFrame& frame) {
  std::array<uint8_t, kCaduBytes> cadu{};
  cadu[0] = static_cast<uint8_t>(kSyncMarker >> 24);
  cadu[1] = static_cast<uint8_t>(kSyncMarker >> 16);
  cadu[2] = static_cast<uint8_t>(kSyncMarker >> 8);
  cadu[3] = static_cast<uint8_t>(kSyncMarker);
  // Parity is computed over the plain frame and randomised along with it, so a receiver has to
  // undo the XOR before decoding. The marker stays outside the XOR, which keeps it a fixed pattern
  // to search for.
  RsEncodeBlock(frame.data(), cadu.data() + 4, true);
  const auto& pn = PseudoNoise();
  for (int i = 0; i < kCodeBlockBytes; ++i) cadu[4 + i] ^= pn[i];
  return cadu;
}

std::vector<uint8_t> BuildCaduStream(const std::vector<TransferFrame>& frames) {
  std::vector<uint8_t> stream;
  stream.reserve(frames.size() * kCaduBytes);
  for (const TransferFrame& f : frames) {
    auto cadu = BuildCadu(f);
    stream.insert(stream.end(), cadu.begin(), cadu.end());
  }
  return stream;
}

std::vector<uint8_t> ShiftBits(const std::vector<uint8_t>& in, int bits, int lead) {
  if (bits < 0) throw std::invalid_argument("ShiftBits: negative shift");
  size_t totalBits = in.size() * 8 + static_cast<size_t>(bits);
  // Filling with `lead` first covers both the bits in front and the unused tail, so the loop must
  // clear bits as well as set them. The byte 0x80 shifted by 3 with lead 1 becomes 0xF0 0x1F.
  std::vector<uint8_t> out((totalBits + 7) / 8, lead ? 0xFF : 0x00);
  for (size_t i = 0; i < in.size() * 8; ++i) {
    size_t pos = i + static_cast<size_t>(bits);
    uint8_t mask = static_cast<uint8_t>(0x80 >> (pos % 8));
    if (GetBit(in, i))
      out[pos / 8] |= mask;
    else
      out[pos / 8] &= static_cast<uint8_t>(~mask);
  }
  return out;
}

std::vector<uint8_t> Invert(std::vector<uint8_t> in) {
  for (uint8_t& b : in) b = static_cast<uint8_t>(~b);
  return in;
}

void FlipBits(std::vector<uint8_t>& stream, const std::vector<size_t>& bitPositions) {
  for (size_t bit : bitPositions) {
    // Positions before the bad one are already flipped when this throws. A position listed twice
    // is flipped back.
    if (bit / 8 >= stream.size()) throw std::out_of_range("FlipBits: position past the stream");
    stream[bit / 8] ^= static_cast<uint8_t>(0x80 >> (bit % 8));
  }
}

void FlipRandomBits(std::vector<uint8_t>& stream, size_t count, size_t firstBit, size_t lastBit,
                    std::mt19937& rng) {
  // Asking for more distinct bits than the range holds would keep the drawing loop below from
  // ending.
  if (lastBit > stream.size() * 8 || firstBit > lastBit || count > lastBit - firstBit)
    throw std::invalid_argument("FlipRandomBits: range");
  std::vector<size_t> chosen;
  std::uniform_int_distribution<size_t> pick(firstBit, lastBit - 1);
  while (chosen.size() < count) {
    size_t bit = pick(rng);
    // Repeats are drawn again, since flipping a bit twice would undo it. The linear search makes
    // the cost grow with the square of `count`.
    if (std::find(chosen.begin(), chosen.end(), bit) == chosen.end()) chosen.push_back(bit);
  }
  FlipBits(stream, chosen);
}

void DropBytes(std::vector<uint8_t>& stream, size_t offset, size_t count) {
  // Comparing with the bytes left, rather than adding offset and count, avoids overflow for a huge
  // count.
  if (offset > stream.size() || count > stream.size() - offset)
    throw std::out_of_range("DropBytes: range");
  stream.erase(stream.begin() + static_cast<std::ptrdiff_t>(offset),
               stream.begin() + static_cast<std::ptrdiff_t>(offset + count));
}

void InsertBytes(std::vector<uint8_t>& stream, size_t offset, const std::vector<uint8_t>& bytes) {
  if (offset > stream.size()) throw std::out_of_range("InsertBytes: offset");
  stream.insert(stream.begin() + static_cast<std::ptrdiff_t>(offset), bytes.begin(), bytes.end());
}

std::vector<uint8_t> RandomBytes(size_t count, std::mt19937& rng) {
  std::vector<uint8_t> out(count);
  // The standard distribution is not defined for 8-bit types, so it draws ints that are then
  // narrowed.
  std::uniform_int_distribution<int> byte(0, 255);
  for (uint8_t& b : out) b = static_cast<uint8_t>(byte(rng));
  return out;
}

std::vector<std::vector<uint8_t>> CutBlocks(const std::vector<uint8_t>& stream,
                                            const std::vector<size_t>& sizes) {
  // A zero size would never advance `pos`, and an empty list would make the modulo below divide by
  // zero.
  if (sizes.empty() || std::find(sizes.begin(), sizes.end(), 0u) != sizes.end())
    throw std::invalid_argument("CutBlocks: sizes must be positive");
  std::vector<std::vector<uint8_t>> blocks;
  size_t pos = 0;
  for (size_t i = 0; pos < stream.size(); ++i) {
    // Nine bytes with sizes 3 and 4 give blocks of 3, 4 and 2.
    size_t n = std::min(sizes[i % sizes.size()], stream.size() - pos);
    blocks.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(pos),
                        stream.begin() + static_cast<std::ptrdiff_t>(pos + n));
    pos += n;
  }
  return blocks;
}

void CorruptCodeword(std::vector<uint8_t>& stream, size_t caduOffset, int codeword, int symbols,
                     std::mt19937& rng) {
  constexpr int kSymbolsPerCodeword = kCodeBlockBytes / 4;
  if (codeword < 0 || codeword > 3 || symbols < 0 || symbols > kSymbolsPerCodeword ||
      caduOffset + kCaduBytes > stream.size())
    throw std::invalid_argument("CorruptCodeword: range");
  std::vector<int> positions(kSymbolsPerCodeword);
  std::iota(positions.begin(), positions.end(), 0);
  // Taking the first entries of a shuffled list gives distinct positions, so exactly `symbols`
  // symbols of the codeword are hit.
  std::shuffle(positions.begin(), positions.end(), rng);
  // Zero is left out because XOR with it would change nothing.
  std::uniform_int_distribution<int> value(1, 255);
  for (int i = 0; i < symbols; ++i) {
    // The four codewords are interleaved byte by byte after the 4-byte marker: position 5 of
    // codeword 2 lies at 4 + 5 * 4 + 2 = 26 from the CADU's start.
    size_t byte = caduOffset + 4 + static_cast<size_t>(positions[i]) * 4 + static_cast<size_t>(codeword);
    stream[byte] ^= static_cast<uint8_t>(value(rng));
  }
}

}  // namespace sim
