// The file counters and the files reported as not written, through the
// packet layer: each file completed is counted once, and each one that
// does not reach the disk is told once with its cause and the best name
// known for it.
#include <sys/mman.h>
#include <unistd.h>

#include "PacketLayerHarness.h"
#include "simulator/RiceEncoder.h"

namespace {

using sim::Bytes;
using sim::LritFileBuilder;
using sim::Packet;
using Sarnavel::LossCause;

class FileStatistics : public PacketLayer {
 protected:
  void SetUp() override {
    PacketLayer::SetUp();
    p->settings.fileNotWritten = [this](const Sarnavel::FileLoss& loss) { lost.push_back(loss); };
  }
  // The packets on channel `vc`, framed and fed.
  void Send(int vc, const std::vector<Packet>& packets) {
    mux.Queue(vc, packets);
    Feed(mux.Flush(vc));
  }
  uint64_t NotWritten(LossCause cause) const { return p->stats.filesNotWritten[int(cause)]; }

  sim::Multiplexer mux;
  std::vector<Sarnavel::FileLoss> lost;
};

Bytes Pattern(size_t n, uint8_t seed = 0) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 31 + (i >> 7));
  return b;
}

std::vector<uint32_t> Lines(int width, int lines, uint32_t seed) {
  std::vector<uint32_t> s(static_cast<size_t>(width * lines));
  for (size_t i = 0; i < s.size(); ++i) s[i] = (seed + i / 3 + (i % 7)) & 0xFF;
  return s;
}

struct LossCase {
  const char* what;
  std::vector<Packet> (*packets)();
  LossCause cause;
  std::string name;
  uint64_t riceDecoded, riceFailed;
};

std::vector<Packet> CrcInALaterPacket() {
  sim::Packetiser pk(300);
  Bytes file = LritFileBuilder().Primary(0).Annotation("LATE_CRC.lrit").Data(Pattern(3000)).Build();
  auto packets = pk.File(file, 1000, 100);
  packets[2][50] ^= 0x10;
  return packets;
}

std::vector<Packet> CrcInTheFirstPacket() {
  sim::Packetiser pk(301);
  Bytes file = LritFileBuilder().Primary(0).Annotation("EARLY.lrit").Data(Pattern(3000)).Build();
  auto packets = pk.File(file, 1000, 100);
  packets[0][30] ^= 0x01;
  return packets;
}

std::vector<Packet> SegmentWithBadCrc() {
  sim::Packetiser pk(302);
  Bytes file = LritFileBuilder().Primary(0).Annotation("DISK.lrit").Segment(4).Product(16).Data(Pattern(3000)).Build();
  auto packets = pk.File(file, 1000, 100);
  packets.back()[10] ^= 0x80;
  return packets;
}

std::vector<Packet> HeaderRecordTooShort() {
  sim::Packetiser pk(303);
  Bytes file = LritFileBuilder().Primary(0).Annotation("HDR.lrit").Data(Pattern(500)).Build();
  file[17] = 0;  // the annotation record's length: 1
  file[18] = 1;
  return pk.File(file, 8190, 100);
}

std::vector<Packet> RicePacketThatFails() {
  const int width = 100;
  sim::RiceImageParameters params{49, 8, 16, width};
  LritFileBuilder header;
  header.Primary(sim::kImageFile).ImageStructure(8, width, 3, 1).Product(7, 1).Rice(49, 16, 1).Annotation("RICE.lrit");
  std::vector<Bytes> pieces{header.Build()};
  pieces.push_back(sim::RiceEncodePacket(params, Lines(width, 1, 1)));
  pieces.push_back(sim::RiceEncodePacket(params, Lines(width, 1, 2)));
  pieces.push_back(Bytes{0xFF, 0xFF});  // far too short for a line
  sim::Packetiser pk(304);
  return pk.Pieces(pieces);
}

const LossCase kLossCases[] = {
    {"crc in a later packet", CrcInALaterPacket, LossCause::CrcFailure, "LATE_CRC.lrit", 0, 0},
    {"crc before the header records", CrcInTheFirstPacket, LossCause::CrcFailure, "LRIT301_0", 0, 0},
    {"segment with a bad crc", SegmentWithBadCrc, LossCause::CrcFailure, "DISK_05.lrit", 0, 0},
    {"header record too short", HeaderRecordTooShort, LossCause::HeaderFailure, "LRIT303_0", 0, 0},
    {"rice packet that fails", RicePacketThatFails, LossCause::RiceFailure, "RICE.lrit", 2, 1},
};

TEST_F(FileStatistics, EachLostFileIsToldOnceWithItsCauseAndName) {
  for (const LossCase& c : kLossCases) {
    SCOPED_TRACE(c.what);
    lost.clear();
    const auto before = p->stats;
    const size_t printed = console.text().size();
    Send(1, c.packets());
    // A good file after it on the same channel is not disturbed.
    sim::Packetiser good(400);
    Send(1, good.File(NamedFile("AFTER.lrit", 2000), 900, 100));

    const auto& s = p->stats;
    EXPECT_EQ(s.filesCompleted - before.filesCompleted, 2u);
    EXPECT_EQ(s.filesWritten - before.filesWritten, 1u);
    EXPECT_EQ(s.FilesNotWritten() - before.FilesNotWritten(), 1u);
    EXPECT_EQ(s.filesNotWritten[int(c.cause)] - before.filesNotWritten[int(c.cause)], 1u);
    EXPECT_EQ(s.ricePacketsDecoded - before.ricePacketsDecoded, c.riceDecoded);
    EXPECT_EQ(s.ricePacketsFailed - before.ricePacketsFailed, c.riceFailed);
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].name, c.name);
    EXPECT_EQ(lost[0].folder, lrit.str());
    EXPECT_EQ(lost[0].cause, c.cause);
    EXPECT_EQ(console.count("\nFILE NOT WRITTEN: " + c.name + " (" + Sarnavel::LossCauseName(c.cause) + ")\n"),
              1u);
    const std::string added = console.text().substr(printed);
    EXPECT_EQ(added.find("FILE NOT WRITTEN"), added.rfind("FILE NOT WRITTEN")) << "told more than once";
    EXPECT_EQ(Written().count(c.name), 0u);
  }
}

// A frame lost in the middle of a file, and a file whose last packet never
// comes before its APID's next file begins: both are told as incomplete,
// under their APID's default name, and the files around them still arrive.
TEST_F(FileStatistics, FilesCutShortByTheLinkAreToldIncomplete) {
  sim::Packetiser cut(310);
  mux.Queue(1, cut.File(NamedFile("CUT.lrit", 6000), 1000, 100));
  std::vector<sim::TransferFrame> frames = mux.Flush(1);
  ASSERT_GE(frames.size(), 4u);
  frames.erase(frames.begin() + 2);
  Feed(frames);
  sim::Packetiser after(311);
  Send(1, after.File(NamedFile("AFTER_CUT.lrit", 2000), 900, 100));

  sim::Packetiser unfinished(312);
  auto packets = unfinished.File(NamedFile("UNFINISHED.lrit", 3000), 1000, 100);
  packets.pop_back();
  Send(2, packets);
  Send(2, unfinished.File(NamedFile("NEXT.lrit", 2000), 900, 100));

  EXPECT_EQ(NotWritten(LossCause::Incomplete), 2u);
  ASSERT_EQ(lost.size(), 2u);
  EXPECT_EQ(lost[0].name, "LRIT310_0");
  EXPECT_EQ(lost[1].name, "LRIT312_0");
  EXPECT_EQ(console.count("\nFILE NOT WRITTEN: LRIT310_0 (incomplete)\n"), 1u);
  EXPECT_EQ(Written().count("AFTER_CUT.lrit"), 1u);
  EXPECT_EQ(Written().count("NEXT.lrit"), 1u);
  EXPECT_EQ(Written().count("CUT.lrit"), 0u);
  EXPECT_EQ(Written().count("UNFINISHED.lrit"), 0u);
}

TEST_F(FileStatistics, TheSixteenthFileInProgressFindsNoSlot) {
  // Files begin on 16 channels before any ends: slots 0..14 take 15 of
  // them, the last is refused from its first packet to its last, and told
  // once.
  std::vector<sim::Packetiser> packetisers;
  for (int vc = 0; vc < 16; ++vc) packetisers.emplace_back(uint16_t(500 + vc));
  for (int vc = 0; vc < 16; ++vc)
    mux.Queue(vc, packetisers[size_t(vc)].File(NamedFile("F" + std::to_string(vc) + ".lrit", 3000), 700, 100));
  for (int vc = 0; vc < 16; ++vc) Feed(mux.NextFrame(vc));
  for (int vc = 0; vc < 16; ++vc) Feed(mux.Flush(vc));
  EXPECT_EQ(p->stats.filesCompleted, 15u);
  EXPECT_EQ(p->stats.filesWritten, 15u);
  EXPECT_EQ(NotWritten(LossCause::NoFreeSlot), 1u);
  ASSERT_EQ(lost.size(), 1u);
  EXPECT_EQ(lost[0].name, "LRIT515_0");
  EXPECT_EQ(Written().count("F15.lrit"), 0u);
  EXPECT_EQ(console.count("FILE NOT WRITTEN"), 1u);
}

TEST_F(FileStatistics, WrittenFilesAreCountedAndAnnounced) {
  for (int i = 0; i < 5; ++i) {
    sim::Packetiser pk(uint16_t(600 + i));
    Send(i % 2, pk.File(NamedFile("W" + std::to_string(i) + ".lrit", 100 + 900 * size_t(i)), 800, 100));
  }
  EXPECT_EQ(p->stats.filesCompleted, 5u);
  EXPECT_EQ(p->stats.filesWritten, 5u);
  EXPECT_EQ(writtenOrder.size(), 5u);
  EXPECT_EQ(p->stats.FilesNotWritten(), 0u);
  EXPECT_TRUE(lost.empty());
}

// The whole pages inside [begin, begin + length).
std::pair<uintptr_t, uintptr_t> WholePages(const uint8_t* begin, size_t length) {
  const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
  return {(reinterpret_cast<uintptr_t>(begin) + page - 1) & ~(page - 1),
          (reinterpret_cast<uintptr_t>(begin) + length) & ~(page - 1)};
}

// Memory reused from an earlier processor may be resident already: the
// buffers start out with none of their pages resident.
void DropPages(uint8_t* begin, size_t length) {
  auto [from, to] = WholePages(begin, length);
  madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

// Resident bytes of the whole pages inside [begin, begin + length).
size_t ResidentBytes(const uint8_t* begin, size_t length) {
  const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
  auto [from, to] = WholePages(begin, length);
  std::vector<unsigned char> flags((to - from) / page);
  if (mincore(reinterpret_cast<void*>(from), to - from, flags.data()) != 0) return SIZE_MAX;
  size_t resident = 0;
  for (unsigned char f : flags) resident += (f & 1) ? page : 0;
  return resident;
}

TEST_F(FileStatistics, LargeFilesLeaveTheirBuffersEmptyOfResidentPages) {
  // Rounds of three concurrent 1.5 MB files on three channels, so that
  // three slots and the file buffer each gather a large file over and over.
  const int kRounds = 4;
  DropPages(p->FileBuffer, FILE_BUFFER_SIZE);
  for (int s = 0; s < SLOT_BUFFER_COUNT; ++s) DropPages(p->LRITFile[s], LRIT_FILE_BUFFER_SIZE);
  size_t written = 0;
  size_t worst = 0;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<sim::Packetiser> pk;
    for (int vc = 0; vc < 3; ++vc) pk.emplace_back(uint16_t(700 + vc));
    for (int vc = 0; vc < 3; ++vc)
      mux.Queue(vc, pk[size_t(vc)].File(NamedFile("BIG" + std::to_string(vc) + ".lrit", 1'500'000, uint8_t(round)), 8190, 100));
    while (mux.Pending(0) + mux.Pending(1) + mux.Pending(2) > 0)
      for (int vc = 0; vc < 3; ++vc)
        if (mux.Pending(vc) > 0) Feed(mux.NextFrame(vc));
    written = p->stats.filesWritten;
    size_t resident = ResidentBytes(p->FileBuffer, FILE_BUFFER_SIZE);
    for (int s = 0; s < SLOT_BUFFER_COUNT; ++s) resident += ResidentBytes(p->LRITFile[s], LRIT_FILE_BUFFER_SIZE);
    worst = std::max(worst, resident);
  }
  EXPECT_EQ(written, size_t(3 * kRounds));
  FileMap w = Written();
  EXPECT_EQ(w["BIG2.lrit"], NamedFile("BIG2.lrit", 1'500'000, uint8_t(kRounds - 1)));
  // What stays is the kept start of each buffer used (64 kB) and the last
  // partial page of each file: far below one 1.5 MB file.
  EXPECT_LT(worst, size_t(4 * 80 * 1024)) << "pages of done files stay resident";
}

TEST_F(FileStatistics, SmallFilesCostNoPageRelease) {
  // Below 1 MB nothing is given back: the pages stay for the next file.
  DropPages(p->LRITFile[0], LRIT_FILE_BUFFER_SIZE);
  sim::Packetiser pk(800);
  Send(0, pk.File(NamedFile("SMALL.lrit", 500'000), 8190, 100));
  EXPECT_GE(ResidentBytes(p->LRITFile[0], 500'000), size_t(400'000));
}

}  // namespace
