// A file is written only when it is whole: its packets follow each other in
// sequence count, and it is as long as its primary header states. Packet
// CRCs do not cover packet headers, so these are the only guards against a
// damaged sequence flag and a packet lost with its frame.
#include "PacketLayerHarness.h"
#include "TestData.h"
#include "simulator/RiceEncoder.h"

namespace {

using sim::Bytes;
using sim::LritFileBuilder;
using sim::Packet;

constexpr uint16_t kApid = 300;
constexpr int kLengthMismatch = int(Sarnavel::LossCause::LengthMismatch);
constexpr int kSequenceGap = int(Sarnavel::LossCause::SequenceGap);

Bytes Pattern(size_t n, uint8_t seed = 3) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 29 + (i >> 9));
  return b;
}

Bytes Message(const std::string& name, size_t dataBytes) {
  return LritFileBuilder().Primary(2).Annotation(name).Product(1).Data(Pattern(dataBytes)).Build();
}

void SetFlags(Packet& packet, sim::SequenceFlags flags) {
  packet[2] = static_cast<uint8_t>((packet[2] & 0x3F) | (flags << 6));
}

class FileCompleteness : public PacketLayer {
 protected:
  void Complete(const std::vector<Packet>& packets) {
    Bytes gathered = Concat(packets);
    std::memcpy(p->LRITFile[0], gathered.data(), gathered.size());
    p->APIDindex = 0;
    p->currentApid = kApid;
    p->ProcessLRITfile(static_cast<int>(gathered.size()));
    p->apidFileCounter[kApid] += 1;
  }
  // Packets through the packet layer, framed on one channel.
  void Frame(const std::vector<Packet>& packets) {
    sim::Multiplexer mux;
    mux.SetCounter(2, 1);
    mux.Queue(2, packets);
    Feed(mux.Flush(2));
  }
  uint64_t Lost(int cause) const { return p->stats.filesNotWritten[cause]; }
};

// A sequence flag turned to "last" after the packets were made: the file
// closes early, shorter than stated, and is dropped; the rest of its packets
// find no slot. The next file of the APID is whole.
TEST_F(FileCompleteness, SequenceFlagChangedToLastDropsTheShortenedFile) {
  Bytes first = Message("EARLY.lrit", 3000);
  Bytes second = Message("NEXT.lrit", 1000);
  sim::Packetiser pk(kApid);
  std::vector<Packet> packets = pk.File(first, 500, 200);
  ASSERT_GE(packets.size(), 5u);
  SetFlags(packets[2], sim::kLastSegment);
  std::vector<Packet> after = pk.File(second, 500, 200);
  packets.insert(packets.end(), after.begin(), after.end());
  Frame(packets);
  FileMap w = Written();
  EXPECT_EQ(w.count("EARLY.lrit"), 0u);
  EXPECT_EQ(w["NEXT.lrit"], second);
  EXPECT_EQ(Lost(kLengthMismatch), 1u);
  EXPECT_EQ(console.count("\nFILE NOT WRITTEN: EARLY.lrit (length_mismatch: "), 1u);
  EXPECT_EQ(console.count("COMPLETED: EARLY.lrit"), 0u);
}

// Without its last packet, and the one before marked last, the count runs
// on unbroken: only the stated length shows the loss.
TEST_F(FileCompleteness, FileLackingItsLastPacketIsDropped) {
  sim::Packetiser pk(kApid);
  std::vector<Packet> packets = pk.File(Message("CUT.lrit", 2000), 400, 200);
  packets.pop_back();
  SetFlags(packets.back(), sim::kLastSegment);
  Complete(packets);
  EXPECT_TRUE(Written().empty());
  EXPECT_EQ(Lost(kLengthMismatch), 1u);
  EXPECT_EQ(Lost(kSequenceGap), 0u);
}

// Through the packet layer, a file whose last packet never comes is given
// up when the APID's next file begins: nothing of it is written.
TEST_F(FileCompleteness, FileWhoseLastPacketNeverComesIsNotWritten) {
  sim::Packetiser pk(kApid);
  Bytes second = Message("WHOLE.lrit", 700);
  std::vector<Packet> packets = pk.File(Message("OPEN.lrit", 2000), 400, 200);
  packets.pop_back();
  std::vector<Packet> after = pk.File(second, 400, 200);
  packets.insert(packets.end(), after.begin(), after.end());
  Frame(packets);
  FileMap w = Written();
  EXPECT_EQ(w.size(), 1u);
  EXPECT_EQ(w["WHOLE.lrit"], second);
}

// A middle packet lost: every other packet passes its CRC, the last one
// closes the file, and the sequence count shows the hole.
TEST_F(FileCompleteness, MissingMiddlePacketIsASequenceGap) {
  sim::Packetiser pk(kApid);
  std::vector<Packet> packets = pk.File(Message("HOLE.lrit", 2000), 400, 200);
  packets.erase(packets.begin() + 2);
  Complete(packets);
  EXPECT_TRUE(Written().empty());
  EXPECT_EQ(Lost(kSequenceGap), 1u);
  EXPECT_EQ(console.count("\nFILE NOT WRITTEN: HOLE.lrit (sequence_gap)\n"), 1u);
}

// Packets whose counts wrap from 16383 to 0 follow each other.
TEST_F(FileCompleteness, SequenceCountWrapsAt14Bits) {
  Bytes file = Message("WRAP.lrit", 2000);
  sim::Packetiser pk(kApid, 0x3FFE);
  Complete(pk.File(file, 400, 200));
  EXPECT_EQ(Written()["WRAP.lrit"], file);
}

// Longer than stated: written, with one line and a counter.
TEST_F(FileCompleteness, FileLongerThanStatedIsWrittenAndReported) {
  Bytes file = LritFileBuilder().Primary(2).Annotation("LONG.lrit").Data(Pattern(900)).DataFieldBits(800 * 8).Build();
  sim::Packetiser pk(kApid);
  Complete(pk.File(file, 400, 200));
  EXPECT_EQ(Written()["LONG.lrit"], file);
  EXPECT_EQ(p->stats.filesLongerThanStated, 1u);
  EXPECT_EQ(console.count("\nFILE LONGER THAN STATED: LONG.lrit ("), 1u);
  EXPECT_EQ(p->stats.FilesNotWritten(), 0u);
}

// A data field length that is not whole bytes is rounded up.
TEST_F(FileCompleteness, StatedBitsAreRoundedUpToBytes) {
  Bytes exact = LritFileBuilder().Primary(2).Annotation("BITS.lrit").Data(Pattern(100)).DataFieldBits(99 * 8 + 3).Build();
  sim::Packetiser pk(kApid);
  Complete(pk.File(exact, 400, 200));
  EXPECT_EQ(Written().count("BITS.lrit"), 1u);
  EXPECT_EQ(p->stats.filesLongerThanStated, 0u);
}

// GOES compresses an image line by line after cutting it into packets: the
// stated lengths describe the expanded file. The real GOES-16 segment
// states 5424 x 339 bytes of data and holds them; sent Rice-compressed, it
// is written whole without a note.
TEST_F(FileCompleteness, RiceExpandedSegmentMatchesItsStatedLength) {
  REQUIRE_TEST_DATA(path,
                    "goes16-hrit-lrit/OR_ABI-L2-CMIPF-M3C02_G16_s20190601900310_e20190601911077_"
                    "c20190601911151.lritseg000");
  Bytes segment = ReadFile(path);
  const size_t headerLength = (size_t(segment[4]) << 24) | (size_t(segment[5]) << 16) |
                              (size_t(segment[6]) << 8) | segment[7];
  uint64_t bits = 0;
  for (int i = 8; i < 16; ++i) bits = bits << 8 | segment[size_t(i)];
  ASSERT_EQ(bits, 5424u * 339u * 8u);
  ASSERT_EQ(segment.size(), headerLength + bits / 8);

  sim::RiceImageParameters rice{49, 8, 32, 5424};  // as its record 131 says
  std::vector<Bytes> pieces{Bytes(segment.begin(), segment.begin() + ptrdiff_t(headerLength))};
  for (size_t line = 0; line < 339; ++line) {
    auto row = segment.begin() + ptrdiff_t(headerLength + line * 5424);
    pieces.push_back(sim::RiceEncodePacket(rice, std::vector<uint32_t>(row, row + 5424)));
  }
  sim::Packetiser pk(kApid);
  Complete(pk.Pieces(pieces, segment.size()));
  FileMap w = Written();
  ASSERT_EQ(w.size(), 1u) << console.text();
  EXPECT_TRUE(w.begin()->second == segment);
  EXPECT_EQ(p->stats.filesLongerThanStated, 0u);
  EXPECT_EQ(p->stats.FilesNotWritten(), 0u);
}

}  // namespace
