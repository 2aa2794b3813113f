// The fast decoder gives what the reference decoder gives, on encoded,
// truncated, corrupted and random packets alike: result, length, bytes.
#include <gtest/gtest.h>

#include "RiceImages.h"
#include "Sarnavel/rice/FastRiceDecompression.h"
#include "Sarnavel/rice/RiceDecompression.h"
#include "simulator/RiceEncoder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The defaulted comparison covers every field, so on a failed packet too the decoders must agree
// on the input consumed and the output produced.
struct Outcome {
  bool ok;
  int length, totalIn, totalOut;
  Bytes bytes;
  bool operator==(const Outcome&) const = default;
};

// Works through the base class, so both decoders are read out in the same way. The output buffer
// is touched only when the length is positive.
Outcome Run(CPacketDecompression& d, const Bytes& packet) {
  Outcome o{};
  o.ok = d.Decompress(packet.data(), static_cast<int>(packet.size()));
  o.length = d.GetOutputLength();
  o.totalIn = d.GetTotalInput();
  o.totalOut = d.GetTotalOutput();
  if (o.length > 0) o.bytes.assign(d.GetOutputBuffer(), d.GetOutputBuffer() + o.length);
  return o;
}

struct Params {
  int options, bits, block, width, lines;
};

// Returns whether the packet decoded, so callers can see both outcomes occur.
bool ExpectSameOutcome(const Params& p, const Bytes& packet) {
  // Each packet gets newly built decoders, so no state from an earlier packet can hide or cause a
  // difference.
  CRiceDecompression reference(p.options, p.bits, p.block, p.width, p.lines);
  const Outcome want = Run(reference, packet);
  // Both builds are compared with the one reference outcome, so the portable code is tested even
  // where Best picks another.
  for (auto build :
       {CFastRiceDecompression::Build::Best, CFastRiceDecompression::Build::Portable}) {
    CFastRiceDecompression fast(p.options, p.bits, p.block, p.width, p.lines, build);
    EXPECT_EQ(Run(fast, packet), want)
        << "build " << static_cast<int>(build) << " options " << p.options << " bits " << p.bits
        << " block " << p.block << " width " << p.width << " lines " << p.lines << " size "
        << packet.size();
  }
  return want.ok;
}

Params RandomParams(std::mt19937& rng) {
  // Repeated entries weight the draw: 8 bits comes up in 3 of 11 cases and a block of 16 in 2 of
  // 6.
  const int bitsChoices[] = {1, 3, 8, 8, 8, 9, 12, 16, 17, 24, 32};
  const int blockChoices[] = {2, 8, 16, 16, 32, 64};
  const int optionChoices[] = {0, 16, 32, 48, 49, 0xB1};
  auto pick = [&](const auto& a) { return a[rng() % std::size(a)]; };
  // Braced initialisers are evaluated from left to right, which fixes the order of the draws from
  // rng for a given seed.
  return {pick(optionChoices), pick(bitsChoices), pick(blockChoices),
          std::uniform_int_distribution<int>(1, 700)(rng),
          std::uniform_int_distribution<int>(1, 4)(rng)};
}

TEST(RiceFastPath, SameAsReferenceOnEncodedAndDamagedPackets) {
  std::mt19937 rng(31337);
  int decoded = 0, failed = 0;
  for (int trial = 0; trial < 600; ++trial) {
    const Params p = RandomParams(rng);
    const auto image = MakeImage(static_cast<Content>(trial % 4), p.bits, p.width, p.lines, rng());
    const sim::RiceImageParameters ep{p.options, p.bits, p.block, p.width};
    Bytes packet = sim::RiceEncodePacket(ep, image, sim::RiceOptionChoice::Random, rng());
    // Whole, then cut short, then with flipped bits.
    (ExpectSameOutcome(p, packet) ? decoded : failed)++;
    // The cut may be anything from empty to the whole packet. The added 1 makes the full length
    // possible and keeps the divisor above zero.
    Bytes cut(packet.begin(), packet.begin() + static_cast<long>(rng() % (packet.size() + 1)));
    (ExpectSameOutcome(p, cut) ? decoded : failed)++;
    // The flips can hit the same bit twice and cancel out. The check for an empty packet prevents
    // a remainder by zero.
    for (int flips = 0; flips < 3 && !packet.empty(); ++flips)
      packet[rng() % packet.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
    (ExpectSameOutcome(p, packet) ? decoded : failed)++;
    // More lines than announced, so the output area fills up.
    (ExpectSameOutcome({p.options, p.bits, p.block, p.width, 1}, sim::RiceEncodePacket(ep, image))
         ? decoded
         : failed)++;
  }
  // Agreement on one kind of outcome alone would prove little, so both must have occurred.
  EXPECT_GT(decoded, 0);
  EXPECT_GT(failed, 0);
}

TEST(RiceFastPath, SameAsReferenceOnRandomBytes) {
  std::mt19937 rng(4242);
  int decoded = 0, failed = 0;
  for (int trial = 0; trial < 6000; ++trial) {
    const Params p = RandomParams(rng);
    Bytes packet(std::uniform_int_distribution<int>(0, 400)(rng));
    // Each further AND halves the chance of a set bit: density 0 gives 1 in 2 and density 3 gives
    // 1 in 16.
    const int density = trial % 4;  // denser zeros give long codewords and zero runs
    for (auto& b : packet) {
      uint32_t v = rng();
      for (int d = 0; d < density; ++d) v &= rng();
      b = static_cast<uint8_t>(v);
    }
    (ExpectSameOutcome(p, packet) ? decoded : failed)++;
  }
  EXPECT_GT(decoded, 0);
  EXPECT_GT(failed, 0);
}

TEST(RiceFastPath, SameAsReferenceOnRejectedParameters) {
  const Bytes packet = {0x34, 0xC0, 0x12};
  // The rows try 0 and 33 bits, an odd block size, zero width and zero lines. The last one asks
  // for 4 * 65535 * 255 = 66845700 output bytes. The reference must refuse each, and the fast
  // builds must report the same lengths and totals as it does.
  for (const Params& p :
       {Params{49, 0, 16, 10, 1}, Params{49, 33, 16, 10, 1}, Params{49, 8, 15, 10, 1},
        Params{49, 8, 16, 0, 1}, Params{49, 8, 16, 10, 0}, Params{49, 32, 16, 65535, 255}}) {
    EXPECT_FALSE(ExpectSameOutcome(p, packet));
  }
}

}  // namespace
