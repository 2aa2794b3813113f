// The packet layer: packets cut out of the zones of each virtual channel,
// joined across frames and gathered per APID until their file is handed over.
#include "PacketLayerHarness.h"
#include "CaseNames.h"

namespace {

using sim::Packet;

// A frame of channel `vc` whose zone starts with `zone` (rest zero).
sim::TransferFrame Frame(int vc, uint32_t counter, uint16_t fhp, const std::vector<uint8_t>& zone) {
  sim::TransferFrame f = sim::MakeTransferFrame(sim::VcduHeader{1, 0, vc, counter}, fhp, 0);
  std::copy(zone.begin(), zone.begin() + std::min<size_t>(zone.size(), sim::kZoneBytes),
            f.begin() + sim::kZoneOffset);
  return f;
}

std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The file as written: header records and data, which is what a one-file
// packetisation carries after its transport header.
std::vector<uint8_t> FileOf(const std::string& name, size_t dataBytes, uint8_t seed = 1) {
  return NamedFile(name, dataBytes, seed);
}

}  // namespace

TEST_F(PacketLayer, ThreePacketsInOneFrameAreThreeFilesInOrder) {
  sim::Multiplexer mux;
  std::vector<std::vector<uint8_t>> files;
  for (int i = 0; i < 3; ++i) {
    files.push_back(FileOf("F" + std::to_string(i) + ".lrit", 100 + 50 * i, uint8_t(i)));
    sim::Packetiser pk(uint16_t(100 + i));
    mux.Queue(1, pk.File(files.back()));
  }
  sim::TransferFrame f = mux.NextFrame(1);
  ASSERT_EQ(f[7], 0);  // first header pointer 0
  Feed(f);
  EXPECT_EQ(writtenOrder, (std::vector<std::string>{"F0.lrit", "F1.lrit", "F2.lrit"}));
  FileMap w = Written();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(w["F" + std::to_string(i) + ".lrit"], files[size_t(i)]);
    EXPECT_EQ(p->apidFileCounter[100 + i], 1);
  }
  for (int s = 0; s < 3; ++s) EXPECT_EQ(p->slotApid[s], FREE_SLOT);
}

TEST_F(PacketLayer, PacketAcrossFramesIsJoined) {
  // The packet starts 100 bytes before the end of the zone.
  sim::Multiplexer mux;
  mux.Queue(2, sim::MakeIdlePacket(784));
  std::vector<uint8_t> file = FileOf("ACROSS.lrit", 300);
  sim::Packetiser pk(200);
  std::vector<Packet> packets = pk.File(file);
  ASSERT_EQ(packets.size(), 1u);
  mux.Queue(2, packets);
  Feed(mux.NextFrame(2));
  EXPECT_EQ(p->lritWritePtr[0] - p->LRITFile[0], 100);  // header and 94 data bytes
  EXPECT_TRUE(Written().empty());
  Feed(mux.NextFrame(2));
  EXPECT_EQ(Written()["ACROSS.lrit"], file);
}

// A header split after k bytes (k = 6: its last byte ends the zone).
class SplitHeader : public PacketLayer, public ::testing::WithParamInterface<int> {};

TEST_P(SplitHeader, IsCompletedFromTheNextFrame) {
  int k = GetParam();
  sim::Multiplexer mux;
  mux.Queue(3, sim::MakeIdlePacket(size_t(sim::kZoneBytes - k)));
  std::vector<uint8_t> file = FileOf("SPLIT.lrit", 500);
  sim::Packetiser pk(300);
  mux.Queue(3, pk.File(file));
  Feed(mux.NextFrame(3));
  EXPECT_EQ(p->vcState[3].headerBytesHeld, k);
  EXPECT_EQ(p->vcState[3].packetContinues, 1);
  Feed(mux.NextFrame(3));
  EXPECT_EQ(Written()["SPLIT.lrit"], file);
}

INSTANTIATE_TEST_SUITE_P(EveryOffset, SplitHeader, ::testing::Range(1, 7), ::testing::PrintToStringParamName());

TEST_F(PacketLayer, HeaderHeldThroughAFrameWithoutPacketStartKeepsItsFile) {
  // A fresh channel (nothing has continued on it yet): a middle packet's
  // header splits at the end of the zone and its packet fills the next zone.
  std::vector<uint8_t> data(3000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 13);
  std::vector<uint8_t> file =
      sim::LritFileBuilder().Primary(0).Annotation("HELD.lrit").Data(data).Build();
  sim::Packetiser pk(400);
  // The first packet is sized so that the second header starts 3 bytes
  // before the end of the first zone.
  size_t firstFileBytes = sim::kZoneBytes - 3 - 6 - 10 - 2;
  std::vector<std::vector<uint8_t>> pieces{
      {file.begin(), file.begin() + long(firstFileBytes)},
      {file.begin() + long(firstFileBytes), file.begin() + long(firstFileBytes) + 1500},
      {file.begin() + long(firstFileBytes) + 1500, file.end()}};
  sim::Multiplexer mux;
  mux.Queue(4, pk.Pieces(pieces));
  auto frames = mux.Flush(4);
  ASSERT_EQ(frames[1][6] & 7, 7);  // the second frame has no packet start
  Feed(frames);
  EXPECT_EQ(Written()["HELD.lrit"], file);
}

TEST_F(PacketLayer, GapOnOneChannelLeavesTheOthers) {
  sim::Multiplexer mux;
  std::vector<uint8_t> a = FileOf("A.lrit", 3000, 1), b = FileOf("B.lrit", 3000, 2);
  sim::Packetiser pa(10), pb(11);
  mux.Queue(1, pa.File(a, 1000));
  mux.Queue(2, pb.File(b, 1000));
  mux.SetCounter(1, 100);
  auto fa = mux.Flush(1), fb = mux.Flush(2);
  // The first frames of both, then channel 1 jumps.
  Feed(fa[0]);
  Feed(fb[0]);
  fa[1][4] = uint8_t(fa[1][4] + 5);
  for (size_t i = 1; i < std::max(fa.size(), fb.size()); ++i) {
    if (i < fa.size()) Feed(fa[i]);
    if (i < fb.size()) Feed(fb[i]);
  }
  FileMap w = Written();
  EXPECT_EQ(w.count("A.lrit"), 0u);
  EXPECT_EQ(w["B.lrit"], b);
}

TEST_F(PacketLayer, GapFreesOnlyTheSlotItsChannelStillFills) {
  // Channel 1 completes a file in slot 0; channel 2 starts one there; then
  // channel 1's counter jumps.
  sim::Multiplexer mux;
  std::vector<uint8_t> a = FileOf("ONE.lrit", 200, 1), b = FileOf("TWO.lrit", 2500, 2);
  sim::Packetiser pa(20), pb(21);
  mux.SetCounter(1, 100);  // counter 0 would mean "no frame yet"
  mux.Queue(1, pa.File(a));
  mux.Queue(2, pb.File(b, 1000));
  Feed(mux.NextFrame(1));
  auto fb = mux.Flush(2);
  Feed(fb[0]);
  EXPECT_EQ(p->slotApid[0], 21);
  mux.SkipCounter(1, 3);
  Feed(mux.NextFrame(1));
  for (size_t i = 1; i < fb.size(); ++i) Feed(fb[i]);
  FileMap w = Written();
  EXPECT_EQ(w["ONE.lrit"], a);
  EXPECT_EQ(w["TWO.lrit"], b);
}

TEST_F(PacketLayer, SlotsAboveFourteenRefuseEveryPiece) {
  // Forty files in progress at once, one first segment per frame.
  sim::Multiplexer mux;
  for (int i = 0; i < 40; ++i) {
    sim::Packetiser pk(uint16_t(500 + i));
    mux.Queue(5, pk.File(FileOf("M" + std::to_string(i) + ".lrit", 300), 100)[0]);
    Feed(mux.NextFrame(5));
  }
  for (int s = 15; s < 40; ++s)
    EXPECT_EQ(console.count("\n\n TMP Buffer Overload or invalid APIDindex=" + std::to_string(s) + " \n\n"), 1u);
  EXPECT_EQ(console.count("TMP Buffer Overload"), 25u);
  EXPECT_EQ(p->slotApid[15], 515);
  // A continuation of the sixteenth is refused again.
  mux.Queue(5, sim::MakePacket(515, sim::kContinuationSegment, 1, std::vector<uint8_t>(50, 1)));
  Feed(mux.NextFrame(5));
  EXPECT_EQ(console.count("APIDindex=15 "), 2u);
  EXPECT_EQ(p->slotApid[15], 515);
}

// A first header pointer beyond the zone names no packet start.
class PointerBeyondZone : public PacketLayer, public ::testing::WithParamInterface<uint16_t> {};

TEST_P(PointerBeyondZone, IsReadAsNoPacketStart) {
  std::vector<uint8_t> file = FileOf("FAR.lrit", 4000);
  sim::Packetiser pk(30);
  sim::Multiplexer mux;
  mux.Queue(6, pk.File(file));
  auto frames = mux.Flush(6);
  ASSERT_GE(frames.size(), 3u);
  ASSERT_EQ(frames[2][6] & 7, 7);
  sim::WriteMpduHeader(frames[2].data(), GetParam());
  Feed(frames);
  EXPECT_EQ(Written()["FAR.lrit"], file);
}

INSTANTIATE_TEST_SUITE_P(Values, PointerBeyondZone, ::testing::Values(884, 1000, 0x7FE),
                         ::testing::PrintToStringParamName());

TEST_F(PacketLayer, ContinuationNotEndingAtThePointerIsAbandoned) {
  // An 8,000-byte packet begins; the next frame says a packet begins at 10.
  std::vector<uint8_t> big = FileOf("BIG.lrit", 8000), small = FileOf("SMALL.lrit", 50);
  sim::Packetiser pb(40), ps(41);
  Packet bigPacket = pb.File(big)[0];
  ASSERT_GT(bigPacket.size(), 8000u);
  Feed(Frame(7, 1, 0, bigPacket));
  Feed(Frame(7, 2, 10, Cat({std::vector<uint8_t>(10, 0xEE), ps.File(small)[0]})));
  FileMap w = Written();
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w["SMALL.lrit"], small);
  EXPECT_EQ(p->slotApid[0], FREE_SLOT);
}

TEST_F(PacketLayer, IdleHeaderSplitIntoAFrameWithoutPacketStartTakesNothing) {
  std::vector<uint8_t> x = FileOf("X.lrit", 200), y = FileOf("Y.lrit", 200);
  sim::Packetiser px(50), py(51);
  Packet xp = px.File(x)[0];
  Packet idle = sim::MakeIdlePacket(106);  // L = 100
  size_t fillTo = sim::kZoneBytes - 2;      // two idle header bytes end the zone
  Packet pad = sim::MakeIdlePacket(fillTo - xp.size());
  Feed(Frame(8, 1, 0, Cat({xp, pad, {idle[0], idle[1]}})));
  Feed(Frame(8, 2, 0x7FF, Cat({{idle[2], idle[3], idle[4], idle[5]}, std::vector<uint8_t>(880, 0x55)})));
  for (int s = 0; s < 15; ++s) EXPECT_EQ(p->lritWritePtr[s], p->LRITFile[s]);
  EXPECT_EQ(p->vcState[8].packetContinues, 0);
  EXPECT_EQ(p->vcState[8].continuationSlot, NO_CONTINUATION);
  Feed(Frame(8, 3, 0, py.File(y)[0]));
  FileMap w = Written();
  EXPECT_EQ(w.size(), 2u);
  EXPECT_EQ(w["Y.lrit"], y);
}

TEST_F(PacketLayer, IdlePacketsAcrossFramesNeverReachASlot) {
  // An idle header split 2 + 4 completed in a frame where a packet begins,
  // an idle packet spanning a whole zone, one ending exactly at a zone end.
  std::vector<uint8_t> a = FileOf("IA.lrit", 100), b = FileOf("IB.lrit", 100), c = FileOf("IC.lrit", 100);
  sim::Packetiser pa(60), pb(61), pc(62);
  Packet ap = pa.File(a)[0];
  sim::Multiplexer mux;
  mux.Queue(9, {ap, sim::MakeIdlePacket(sim::kZoneBytes - 2 - ap.size()), sim::MakeIdlePacket(106),
                pb.File(b)[0], sim::MakeIdlePacket(2000), pc.File(c)[0]});
  auto frames = mux.Flush(9);
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames[1][7], 104);
  EXPECT_EQ(frames[2][6] & 7, 7);
  for (const auto& f : frames) {
    Feed(f);
    for (int s = 0; s < 15; ++s) EXPECT_EQ(p->lritWritePtr[s], p->LRITFile[s]);
  }
  EXPECT_EQ(p->vcState[9].packetContinues, 0);
  FileMap w = Written();
  EXPECT_EQ(w.size(), 3u);
  EXPECT_EQ(w["IA.lrit"], a);
  EXPECT_EQ(w["IB.lrit"], b);
  EXPECT_EQ(w["IC.lrit"], c);
}

TEST_F(PacketLayer, SlotlessPacketEndingAFileDoesNotLeaveAStaleContinuation) {
  // A's last segment spans frames 1-2, a segment of an APID without slot
  // follows it, and a new file takes the freed slot in frame 3.
  std::vector<uint8_t> a = FileOf("LASTA.lrit", 1500), c = FileOf("NEWC.lrit", 300);
  sim::Packetiser pa(70), pc(72);
  std::vector<Packet> ap = pa.File(a, 700);
  ASSERT_EQ(ap.size(), 3u);
  Packet orphan = sim::MakePacket(71, sim::kContinuationSegment, 9, std::vector<uint8_t>(40, 3));
  sim::Multiplexer mux;
  mux.Queue(10, ap);
  mux.Queue(10, orphan);
  Feed(mux.NextFrame(10));
  Feed(mux.NextFrame(10));
  mux.Queue(10, pc.File(c));
  Feed(mux.NextFrame(10));
  Feed(mux.NextFrame(10));
  FileMap w = Written();
  EXPECT_EQ(writtenOrder, (std::vector<std::string>{"LASTA.lrit", "NEWC.lrit"}));
  EXPECT_EQ(w["LASTA.lrit"], a);
  EXPECT_EQ(w["NEWC.lrit"], c);
}

TEST_F(PacketLayer, PacketsWithoutSlotArePassedOverNotTheRestOfTheFrame) {
  std::vector<uint8_t> c = FileOf("KEPT1.lrit", 80), d = FileOf("KEPT2.lrit", 80);
  sim::Packetiser pc(81), pd(82);
  Packet cont = sim::MakePacket(80, sim::kContinuationSegment, 5, std::vector<uint8_t>(60, 9));
  Packet last = sim::MakePacket(80, sim::kLastSegment, 6, std::vector<uint8_t>(60, 9));
  sim::Multiplexer mux;
  mux.Queue(11, {cont, pc.File(c)[0], last, pd.File(d)[0]});
  Feed(mux.NextFrame(11));
  FileMap w = Written();
  EXPECT_EQ(w.size(), 2u);
  EXPECT_EQ(w["KEPT1.lrit"], c);
  EXPECT_EQ(w["KEPT2.lrit"], d);
  EXPECT_EQ(console.count("Overload"), 0u);
}

TEST_F(PacketLayer, FirstSegmentRestartsItsApidsSlot) {
  // A first segment whose file never ended, then the APID's next file.
  std::vector<uint8_t> stale = FileOf("STALE.lrit", 2000, 1), fresh = FileOf("FRESH.lrit", 2000, 2);
  sim::Packetiser pk(90);
  std::vector<Packet> sp = pk.File(stale, 1000), fp = pk.File(fresh, 1000);
  sim::Multiplexer mux;
  mux.Queue(12, sp[0]);
  mux.Queue(12, fp);
  Feed(mux.Flush(12));
  FileMap w = Written();
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w["FRESH.lrit"], fresh);
}

// Zero padding after a file's last packet, of every length that leaves a
// different pending state at the end of the zone.
class ZeroPadding : public PacketLayer, public ::testing::WithParamInterface<int> {};

TEST_P(ZeroPadding, NeverReachesASlotNorUpsetsTheNextFrame) {
  int padding = GetParam();
  sim::Packetiser px(100), py(101);
  // X fills the zone but for `padding` bytes.
  size_t overhead = sim::LritFileBuilder().Primary(0).Annotation("PADX.lrit").HeaderLength() + 6 + 10 + 2;
  std::vector<uint8_t> x = FileOf("PADX.lrit", sim::kZoneBytes - size_t(padding) - overhead);
  std::vector<uint8_t> y = FileOf("PADY.lrit", 1200);
  sim::Multiplexer mux;
  mux.Queue(13, px.File(x));
  sim::TransferFrame first = mux.NextFrame(13, sim::ZonePadding::Zeros);
  ASSERT_EQ(mux.Pending(13), 0u);
  Feed(first);
  mux.Queue(13, py.File(y));
  Feed(mux.Flush(13, sim::ZonePadding::Zeros));
  FileMap w = Written();
  EXPECT_EQ(w.size(), 2u);
  EXPECT_EQ(w["PADX.lrit"], x);
  EXPECT_EQ(w["PADY.lrit"], y);
  for (int s = 0; s < 15; ++s) EXPECT_EQ(p->lritWritePtr[s], p->LRITFile[s]);
}

INSTANTIATE_TEST_SUITE_P(Lengths, ZeroPadding, ::testing::Values(1, 3, 5, 6, 7, 8, 12, 13, 14, 100, 830),
                         ::testing::PrintToStringParamName());

// Slot 0 filled to its last byte when a zone ends; what the next frame
// brings for it is refused with the message of the step that appends it.
struct FullSlotCase {
  const char* what;
  size_t lastFillerExtra;  // bytes of the filling packet left for the next frame
  size_t headerBytesHeld;  // of the packet after it, at the end of the zone
  std::string console;
};

class FullSlotBuffer : public PacketLayer, public ::testing::WithParamInterface<FullSlotCase> {};

TEST_P(FullSlotBuffer, RefusesWhatNoLongerFits) {
  const FullSlotCase& c = GetParam();
  SCOPED_TRACE(c.what);
  // 244 packets of the largest size and one of 7,752 bytes make 16,000,000.
  constexpr size_t kLargestUserData = sim::kMaxPacketDataField - 2;
  std::vector<std::vector<uint8_t>> pieces{std::vector<uint8_t>(kLargestUserData - sim::kTransportHeaderBytes, 1)};
  for (int i = 0; i < 243; ++i) pieces.emplace_back(kLargestUserData, uint8_t(i));
  pieces.emplace_back(7752 - 8 + c.lastFillerExtra, 2);
  pieces.emplace_back(1000, 3);
  pieces.emplace_back(1000, 4);
  sim::Packetiser pk(300);
  // An idle packet first places the end of the last filled zone.
  constexpr size_t kFrames = 18100;
  sim::Multiplexer mux;
  mux.Queue(1, sim::MakeIdlePacket(kFrames * sim::kZoneBytes - LRIT_FILE_BUFFER_SIZE - c.headerBytesHeld));
  mux.Queue(1, pk.Pieces(pieces));
  for (size_t f = 0; f < kFrames; ++f) Feed(mux.NextFrame(1));
  ASSERT_EQ(p->lritWritePtr[0] - p->LRITFile[0], LRIT_FILE_BUFFER_SIZE);
  ASSERT_EQ(p->vcState[1].headerBytesHeld, int(c.headerBytesHeld));
  const std::string before = console.text();
  ASSERT_EQ(before.find("Overload"), std::string::npos);
  Feed(mux.NextFrame(1));
  // The file is lost, and told so once, with the refusal that lost it.
  const std::string lost = "\nFILE NOT WRITTEN: LRIT300_0 (buffer_overload)\n";
  EXPECT_EQ(console.text().substr(before.size()), c.console + lost);
  EXPECT_EQ(p->stats.filesNotWritten[int(Sarnavel::LossCause::BufferOverload)], 1u);
  EXPECT_EQ(p->lritWritePtr[0] - p->LRITFile[0], LRIT_FILE_BUFFER_SIZE);
  EXPECT_EQ(p->slotApid[0], 300);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FullSlotBuffer,
    ::testing::Values(
        FullSlotCase{"rest of a packet", 500, 0, "TMP Buffer Overload or invalid APIDindex=0 \n"},
        FullSlotCase{"header split 2 + 4", 0, 2, "TMP Buffer Overload or invalid APIDindex=0 \n"},
        FullSlotCase{"header whole at the zone end", 0, 6, "TMP Buffer Overload or invalid APIDindex=0 \n"},
        FullSlotCase{"packet beginning the zone", 0, 0, "\n\n TMP Buffer Overload or invalid APIDindex=0 \n\n"}),
    testnames::ByWhat());

TEST_F(PacketLayer, ApidOfTheFreeMarkerMatchesTheLowestFreeSlot) {
  // 0x7F8 marks a free slot, so a packet of that APID finds the lowest free
  // slot as if it owned it: even segments that began no file are gathered
  // there and handed over. The slot itself stays free.
  sim::Packetiser owner(300);
  std::vector<uint8_t> file = FileOf("OWNER.lrit", 2000);
  sim::Multiplexer mux;
  mux.Queue(1, owner.File(file, 1000));
  Feed(mux.NextFrame(1));
  ASSERT_EQ(p->slotApid[0], 300);

  Packet middle = sim::MakePacket(FREE_SLOT, sim::kContinuationSegment, 0, std::vector<uint8_t>(40, 3));
  Packet last = sim::MakePacket(FREE_SLOT, sim::kLastSegment, 1, std::vector<uint8_t>(30, 4));
  mux.Queue(2, middle);
  Feed(mux.NextFrame(2));
  EXPECT_EQ(p->vcState[2].fileSlot, 1);
  EXPECT_EQ(p->lritWritePtr[1] - p->LRITFile[1], long(middle.size()));
  EXPECT_EQ(p->slotApid[1], FREE_SLOT);
  mux.Queue(2, last);
  Feed(mux.NextFrame(2));
  std::vector<uint8_t> joined(40, 3);
  joined.insert(joined.end(), 30, 4);
  EXPECT_EQ(Written()["LRIT2040_0"], joined);

  Feed(mux.Flush(1));
  EXPECT_EQ(Written()["OWNER.lrit"], file);
}
