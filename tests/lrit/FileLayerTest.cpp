// The file layer: packet CRCs, the header walk, assembly, naming and output
// of a completed file handed over from a slot.
#include <random>

#include "PacketLayerHarness.h"
#include "simulator/RiceEncoder.h"
#include "CaseNames.h"

namespace {

using sim::Bytes;
using sim::LritFileBuilder;
using sim::Packet;

// Drives the file layer without frames or the packet layer. A test builds a file, `Send` cuts it
// into packets, and `Complete` copies them into slot 0 and calls `ProcessLRITfile` in the same
// thread, so results can be checked as soon as it returns. Checks then read the output folder
// through `Written()`, the console text and the fields the processor keeps. Those fields and the
// file counter live on between files of one test, and several tests send two files in a row to see
// what the second one inherits.
class FileLayer : public PacketLayer {
 protected:
  // Hands the gathered bytes over from slot 0 as the packet layer does.
  void Complete(const Bytes& gathered, uint16_t apid = 300) {
    // Nothing here checks the size: the gathered bytes must fit in the slot buffer. The copy does
    // not clear what lay behind them, so the length passed to `ProcessLRITfile` alone marks the
    // end.
    std::memcpy(p->LRITFile[0], gathered.data(), gathered.size());
    // `ProcessLRITfile` is given just a length. Slot and APID reach it through these two members,
    // so they must be set before the call.
    p->APIDindex = 0;
    p->currentApid = apid;
    p->ProcessLRITfile(static_cast<int>(gathered.size()));
    // Advanced after the file, whether it was written or dropped. Default names use the count as
    // it stood during processing: the first file of a test sees 0, the second 1.
    p->apidFileCounter[apid] += 1;
  }
  void Complete(const std::vector<Packet>& packets, uint16_t apid = 300) { Complete(Concat(packets), apid); }
  // One file, cut into packets of at most `maxUserData` bytes.
  void Send(const Bytes& file, size_t maxUserData = 8190, uint16_t apid = 300) {
    sim::Packetiser pk(apid);
    Complete(pk.File(file, maxUserData, 400), apid);
  }
};

Bytes Pattern(size_t n, uint8_t seed = 0) {
  Bytes b(n);
  // The multiplication alone would repeat after 256 bytes. The shifted term breaks that: byte 0 is
  // `seed`, byte 256 is `seed + 2`, so blocks of data that are lost or swapped show up in a
  // comparison.
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 31 + (i >> 7));
  return b;
}

}  // namespace

TEST(PacketCrc, MatchesTheCheckValuesAndAnIndependentCrc) {
  const uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  // 0x29B1 is the published check value of the CCITT CRC-16 with start value 0xFFFF and no final
  // inversion. The empty input on the next line returns that start value untouched.
  EXPECT_EQ(CGoesProcessor::CRC(digits, 9), 0x29B1);
  EXPECT_EQ(CGoesProcessor::CRC(digits, 0), 0xFFFF);
  // A fixed seed gives the same bytes on each run, so a failing length can be reproduced.
  std::mt19937 rng(5);
  for (int len : {1, 2, 7, 8, 16, 17, 255, 1000, 8190}) {
    Bytes b(static_cast<size_t>(len));
    for (auto& x : b) x = static_cast<uint8_t>(rng());
    EXPECT_EQ(CGoesProcessor::CRC(b.data(), len), sim::PacketCrc(b.data(), b.size())) << len;
  }
}

TEST_F(FileLayer, GetReadsBigEndianAndKeepsTheLastFourBytes) {
  uint8_t bytes[] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0, 0, 0, 1, 0, 0, 0, 2};
  // `Get` reads at `parsePtr` and moves it on by the count. The three calls take byte 0, bytes 1
  // and 2, then bytes 3 to 6, with no alignment needed.
  p->parsePtr = bytes;
  EXPECT_EQ(p->Get(1), 0x12);
  EXPECT_EQ(p->Get(2), 0x3456);
  EXPECT_EQ(static_cast<uint32_t>(p->Get(4)), 0x789ABCDEu);
  // Skips the unused 0xF0. The eight bytes hold 1 in the upper word and 2 in the lower; the upper
  // word drops out, so the result is 2, while the pointer still moves the full eight.
  p->parsePtr = bytes + 8;
  EXPECT_EQ(p->Get(8), 2);
  EXPECT_EQ(p->parsePtr, bytes + 16);
}

TEST_F(FileLayer, WrittenFileIsHeaderRecordsAndDataWithoutTransportHeaderOrCrcs) {
  Bytes file = LritFileBuilder()
                   .Primary(0)
                   .ImageStructure(8, 100, 30)
                   .Navigation()
                   .Annotation("WHOLE.lrit")
                   .TimeStamp(1, 2)
                   .Segment(3)
                   .Product(7)
                   .Record(sim::kAncillaryText, Bytes(40, 'a'))
                   .Data(Pattern(3000))
                   .Build();
  // The 700-byte limit spreads the file over several packets, so the comparison below also proves
  // that the pieces are joined without gaps, CRC bytes or the transport header.
  Send(file, 700);
  EXPECT_EQ(Written()["WHOLE.lrit"], file);
  EXPECT_EQ(p->bitsPerPixel, 8);
  EXPECT_EQ(p->imageColumns, 100);
  EXPECT_EQ(console.count("\nINCOMING NEW LRIT FILE: WHOLE.lrit\n\n"), 1u);
  EXPECT_EQ(console.count("\nLRIT FILE COMPLETED: WHOLE.lrit\n\n"), 1u);
}

TEST_F(FileLayer, BadCrcAnywhereDropsTheFileAfterItsIncomingLine) {
  Bytes file = LritFileBuilder().Primary(0).Annotation("BAD.lrit").Data(Pattern(2000)).Build();
  for (size_t bad = 0; bad < 3; ++bad) {
    sim::Packetiser pk(310);
    std::vector<Packet> packets = pk.File(file, 800);
    // The file has 16 + 11 + 2000 = 2027 bytes, which needs three packets of 800. The loop bound
    // above relies on this.
    ASSERT_EQ(packets.size(), 3u);
    // Flips one bit in the last byte, which belongs to the CRC itself, so the data stays intact
    // and the comparison alone must fail.
    packets[bad][packets[bad].size() - 1] ^= 0x01;
    Complete(packets, 310);
  }
  EXPECT_TRUE(Written().empty());
  EXPECT_EQ(console.count("INCOMING NEW LRIT FILE: BAD.lrit"), 2u);  // not when the first packet is bad
  EXPECT_EQ(console.count("COMPLETED"), 0u);
}

TEST_F(FileLayer, RiceParametersDefaultForEveryFileWithoutRecord131) {
  // The first file sets values that all differ from the defaults. If the second file did not reset
  // them, its checks would find 0xB1, 32 and 4.
  Send(LritFileBuilder().Primary(0).Rice(0x00B1, 32, 4).Annotation("R1.lrit").Data(Pattern(10)).Build());
  EXPECT_EQ(p->riceFlags, 0xB1);
  EXPECT_EQ(p->ricePixelsPerBlock, 32);
  EXPECT_EQ(p->riceScanLines, 4);
  Send(LritFileBuilder().Primary(0).Annotation("R2.lrit").Data(Pattern(10)).Build());
  EXPECT_EQ(p->riceFlags, 49);
  EXPECT_EQ(p->ricePixelsPerBlock, 16);
  EXPECT_EQ(p->riceScanLines, 1);
  EXPECT_EQ(Written().size(), 2u);
}

TEST_F(FileLayer, UncompressedProductsAreStoredAsReceived) {
  // Compression 0, or a non-image file announcing Rice: no expansion.
  Bytes a = LritFileBuilder().Primary(0).Product(7, 0).Annotation("RAW0.lrit").Data(Pattern(2000)).Build();
  Bytes b = LritFileBuilder().Primary(2).Product(7, 1).Annotation("RAW1.lrit").Data(Pattern(2000)).Build();
  // Several packets are needed here: expansion concerns the packets after the first, so a file in
  // one packet would pass even if the compression were misjudged.
  Send(a, 500);
  Send(b, 500);
  FileMap w = Written();
  EXPECT_EQ(w["RAW0.lrit"], a);
  EXPECT_EQ(w["RAW1.lrit"], b);
}

// In these cases product 16 adds two digits to the stem and product 7 adds none. The digits are
// the segment plus one, reduced to its last two places: 5 gives 06, 98 gives 99, 99 gives 100 and
// so 00, 899 gives 900 and so 00.
struct NamingCase {
  uint16_t product;
  uint16_t segment;
  const char* written;
};

class Naming : public FileLayer, public ::testing::WithParamInterface<NamingCase> {};

TEST_P(Naming, FollowsProductAndSegment) {
  const NamingCase& c = GetParam();
  // The annotation stands before the segment and product records, so the final name can be settled
  // only after the later records were read.
  Send(LritFileBuilder().Primary(0).Annotation("ABCD.lrit").Segment(c.segment).Product(c.product).Data(Pattern(5)).Build());
  FileMap w = Written();
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w.begin()->first, c.written);
  // The console shows the annotation as received, without the segment digits that the stored name
  // carries.
  EXPECT_EQ(console.count("\nLRIT FILE COMPLETED: ABCD.lrit\n\n"), 1u);
  // Back at 0 after the file, so that its segment cannot leak into the name of the next one.
  EXPECT_EQ(p->segmentSeqNo, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, Naming,
                         ::testing::Values(NamingCase{7, 0, "ABCD.lrit"}, NamingCase{7, 5, "ABCD.lrit"},
                                           NamingCase{16, 0, "ABCD_01.lrit"}, NamingCase{16, 5, "ABCD_06.lrit"},
                                           NamingCase{16, 98, "ABCD_99.lrit"}, NamingCase{16, 99, "ABCD_00.lrit"},
                                           NamingCase{16, 899, "ABCD_00.lrit"}),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores and must be
                           // unique in the suite; product and segment together tell the cases
                           // apart.
                           return "Product" + std::to_string(info.param.product) + "Segment" +
                                  std::to_string(info.param.segment);
                         });

TEST_F(FileLayer, FilesWithoutAnnotationGetTheirDefaultName) {
  Send(LritFileBuilder().Primary(0).Annotation("NAMED.lrit").Data(Pattern(5)).Build());
  // Product 16 with segment 4 would add `_05` to an annotated name. The default name takes no
  // digits: the expected name is plain `LRIT300_1`.
  Send(LritFileBuilder().Primary(0).Segment(4).Product(16).Data(Pattern(6)).Build());
  Send(LritFileBuilder().Primary(0).Data(Pattern(7)).Build());
  // As a signed byte 200 reads as 200 - 256 = -56. The file sent next has an annotation of two
  // characters, too short to serve as a name, so it falls back to the default.
  p->apidFileCounter[300] = 200;
  Send(LritFileBuilder().Primary(0).Annotation("AB").Data(Pattern(8)).Build());
  FileMap w = Written();
  EXPECT_EQ(w.size(), 4u);
  // Data, primary header, segment record and product record: 6 + 16 + 17 + 14 = 53 bytes.
  EXPECT_EQ(w["LRIT300_1"].size(), 6u + 16 + 17 + 14);
  EXPECT_EQ(w["LRIT300_2"].size(), 7u + 16);
  EXPECT_EQ(w.count("LRIT300_-56"), 1u);  // the counter reads as a signed byte
  EXPECT_EQ(console.count("\nLRIT FILE COMPLETED: LRIT300_1\n\n"), 1u);
  EXPECT_EQ(console.count("\nLRIT FILE COMPLETED: LRIT300_-56\n\n"), 1u);
}

TEST_F(FileLayer, EmwinTypeFilesAreNeverWritten) {
  Send(LritFileBuilder().Primary(sim::kEmwinFile).Annotation("EMWIN.lrit").Data(Pattern(1200)).Build());
  // The first file fits in one packet and this one needs several, so both routes are covered.
  Send(LritFileBuilder().Primary(sim::kEmwinFile).Annotation("EMWIN2.lrit").Data(Pattern(3000)).Build(), 1000);
  EXPECT_TRUE(Written().empty());
  EXPECT_EQ(console.count("COMPLETED"), 0u);
}

TEST_F(FileLayer, CompletedLineCanBeTurnedOff) {
  p->showCompleted = false;
  Send(LritFileBuilder().Primary(0).Annotation("QUIET.lrit").Data(Pattern(5)).Build());
  EXPECT_EQ(Written().count("QUIET.lrit"), 1u);
  EXPECT_EQ(console.count("COMPLETED"), 0u);
}

TEST_F(FileLayer, FirstRecordOtherThanPrimaryIsReadAlone) {
  // The second annotation is bait: if the walk went on past the first record, it would replace the
  // name `ALONE.lrit`. The bytes of the unread record are still stored with the rest.
  Bytes file = LritFileBuilder().Annotation("ALONE.lrit").Record(sim::kAnnotation, Bytes{'X', 'Y', 'Z', 'Z', 'Y', 'a', 'b'}).Data(Pattern(50)).Build();
  Send(file);
  EXPECT_EQ(p->fileTypeCode, 130);
  EXPECT_EQ(Written()["ALONE.lrit"], file);
}

TEST_F(FileLayer, AnnotationLengthLimit) {
  Send(LritFileBuilder().Primary(0).Record(sim::kAnnotation, Bytes(5000, 'k')).Data(Pattern(5)).Build());
  EXPECT_EQ(Written().size(), 1u);
  // The different letter matters. With the same text, a file wrongly accepted would overwrite the
  // first one and the count would stay at 1.
  Send(LritFileBuilder().Primary(0).Record(sim::kAnnotation, Bytes(5001, 'm')).Data(Pattern(5)).Build());
  EXPECT_EQ(Written().size(), 1u);
}

// Files the walk must drop: each stays inside what was received.
struct DroppedCase {
  const char* what;
  Bytes file;
};

class DroppedFile : public FileLayer, public ::testing::WithParamInterface<DroppedCase> {};

TEST_P(DroppedFile, WritesNothing) {
  Send(GetParam().file);
  EXPECT_TRUE(Written().empty()) << GetParam().what;
  EXPECT_EQ(console.count("COMPLETED"), 0u);
  // The name in front of the cause differs from case to case, so just the end of the line is
  // matched.
  EXPECT_EQ(console.count(" (header_failure)\n"), 1u) << GetParam().what;
  EXPECT_EQ(p->stats.filesNotWritten[int(Sarnavel::LossCause::HeaderFailure)], 1u);
}

// Each case breaks one length rule. A header of 2000 bytes is announced in a packet holding under
// 100. Lengths 0 and 2 cannot cover a record's own three bytes of type and length, and 0 would
// keep the walk on the spot. A length of 400 leads past the packet, and 5001 bytes of payload
// exceed the limit even for a record whose content is not used.
INSTANTIATE_TEST_SUITE_P(
    Cases, DroppedFile,
    ::testing::Values(
        DroppedCase{"header longer than the packet",
                    LritFileBuilder().Primary(0).TotalHeaderLength(2000).Annotation("LONG.lrit").Data(Pattern(60)).Build()},
        DroppedCase{"record length 0", LritFileBuilder().Primary(0).Record(3, Bytes(20, 1), 0).Data(Pattern(60)).Build()},
        DroppedCase{"record length 2", LritFileBuilder().Primary(0).Record(3, Bytes(20, 1), 2).Data(Pattern(60)).Build()},
        DroppedCase{"record crossing the packet",
                    LritFileBuilder().Primary(0).Annotation("CROSS.lrit").Record(6, Bytes(10, 1), 400).Build()},
        DroppedCase{"over-long uninterpreted record",
                    LritFileBuilder().Primary(0).Record(130, Bytes(5001, 1)).Annotation("OVER.lrit").Data(Pattern(5)).Build()}),
    testnames::ByWhat());

TEST_F(FileLayer, PacketsTooShortOrCutOffDropTheFile) {
  Bytes file = LritFileBuilder().Primary(0).Annotation("SHORT.lrit").Data(Pattern(100)).Build();
  // A first packet whose data field cannot hold transport header and CRC.
  Complete({sim::MakePacket(300, sim::kUnsegmented, 0, Bytes(6, 0))});
  // A packet header cut off at the end of what was gathered.
  sim::Packetiser pk(300);
  Bytes gathered = Concat(pk.File(file));
  // Three of the six bytes of a packet header. 0x012C is 300, so the fragment looks like the start
  // of another packet of the same APID.
  gathered.insert(gathered.end(), {0x01, 0x2C, 0x00});
  Complete(gathered);
  // A data field that runs past the end.
  gathered = Concat(pk.File(file));
  // Takes away the last CRC byte, so the packet's own length points one byte past what was
  // gathered.
  gathered.pop_back();
  Complete(gathered);
  EXPECT_TRUE(Written().empty());
}

TEST_F(FileLayer, LongAnnotationIsCutNotOverflowed) {
  std::string text(200, 'n');
  // The running alphabet replaces the fill, so that a cut at the wrong place gives a different
  // stem.
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
  Send(LritFileBuilder().Primary(0).Annotation(text).Product(7).Data(Pattern(5)).Build());
  std::string stem = text.substr(0, 75);
  EXPECT_EQ(Written().count(stem + ".lrit"), 1u);
  // Reading the field as a C string also checks that it is terminated: 75 characters of stem and 5
  // of extension, then the NUL.
  EXPECT_EQ(std::string(p->lritFileName), stem + ".lrit");
  EXPECT_EQ(console.count("INCOMING NEW LRIT FILE: " + text + "\n"), 1u);
}

TEST_F(FileLayer, AnnotationIsCutAtANul) {
  Send(LritFileBuilder().Primary(0).Record(sim::kAnnotation, Bytes{'N', 'U', 'L', 0, 'x', 'y', 'z', 'w', 'v'}).Data(Pattern(5)).Build());
  EXPECT_EQ(Written().count("NUL.lrit"), 1u);
}

TEST_F(FileLayer, Type214RecordIsPassedOverByItsLength) {
  // The payload starts with 4, the type of an annotation record, followed by a length and a name.
  // A walk that stepped into the record instead of over it would meet that name.
  Bytes file = LritFileBuilder().Primary(0).Record(214, Bytes{4, 0, 12, 'N', 'O', 'T', '.', 'l', 'r', 'i', 't'}).Annotation("REAL.lrit").Data(Pattern(20)).Build();
  Send(file);
  FileMap w = Written();
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w["REAL.lrit"], file);
}

struct HostileNameCase {
  std::string text;     // the annotation
  std::string stored;   // the file name in the folder
  std::string printed;  // as the incoming line shows it
};

class HostileName : public FileLayer, public ::testing::WithParamInterface<HostileNameCase> {};

TEST_P(HostileName, StaysInsideTheFolder) {
  const auto& [text, expected, printed] = GetParam();
  TempFolder root;
  // Two levels below the root, so a name that climbed with `../../` would land in the root, where
  // the listing below still finds it under another path.
  auto inner = root.sub("a/b");
  p->settings.lritFolder = inner.string() + "/";
  Send(LritFileBuilder().Primary(0).Annotation(text).Data(Pattern(5)).Build());
  FileMap all = FilesIn(root.path());
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all.begin()->first, "a/b/" + expected);
  EXPECT_EQ(console.count("INCOMING NEW LRIT FILE: " + printed + "\n"), 1u);
}

// In the stored name slashes, backslashes and control bytes become underscores, while dots stay,
// being harmless without a separator. The printed text keeps slashes but shows backslashes and
// control bytes as hex escapes. In the last case one dot of the six characters is left in front of
// `.lrit`.
INSTANTIATE_TEST_SUITE_P(
    Names, HostileName,
    ::testing::Values(HostileNameCase{"../../x.lrit", ".._.._x.lrit", "../../x.lrit"},
                      HostileNameCase{"/etc/passwd.lrit", "_etc_passwd.lrit", "/etc/passwd.lrit"},
                      HostileNameCase{"..\\..\\y.lrit", ".._.._y.lrit", "..\\x5c..\\x5cy.lrit"},
                      HostileNameCase{"..\x01\n.lrit", "..__.lrit", "..\\x01\\x0a.lrit"},
                      HostileNameCase{"\x1b[2J.lrit", "_[2J.lrit", "\\x1b[2J.lrit"},
                      HostileNameCase{"...../", "..lrit", "...../"}),
    [](const auto& info) { return testnames::Identifier(info.param.stored) + "_" + std::to_string(info.index); });

TEST_F(FileLayer, EmwinFilesPassAtMost836BytesTheyHold) {
  // An unsegmented EMWIN-type file passes the first 836 data bytes it holds,
  // a short one only what it holds; a segmented one passes nothing.
  struct Case {
    size_t dataBytes;
    size_t maxUserData;
    uint32_t passed;
  };
  for (Case c : {Case{2000, 8190, 836}, Case{300, 8190, 300}, Case{3000, 1000, 0}}) {
    // The counter runs on over the files of this test, so each case is measured by its difference.
    uint32_t before = p->emwinBytesWritten;
    Bytes data = Pattern(c.dataBytes, 9);
    Send(LritFileBuilder().Primary(sim::kEmwinFile).Annotation("EM.lrit").Data(data).Build(), c.maxUserData);
    EXPECT_EQ(p->emwinBytesWritten - before, c.passed) << c.dataBytes;
    if (c.passed) {
      // The write pointer stands just behind the last byte passed; stepping back by the count
      // finds the start of this file's data.
      EXPECT_TRUE(std::equal(data.begin(), data.begin() + c.passed, p->emwinWritePtr - c.passed));
    }
  }
  EXPECT_TRUE(Written().empty());
}

namespace {

// Samples of `lines` scan lines of `width`, a smooth pattern of 8 bits.
std::vector<uint32_t> Lines(int width, int lines, uint32_t seed) {
  std::vector<uint32_t> s(static_cast<size_t>(width * lines));
  // Neighbouring samples differ little, apart from small steps down every seventh sample and the
  // wrap at 256, so both the predictor and the coder have something to do.
  for (size_t i = 0; i < s.size(); ++i) s[i] = (seed + i / 3 + (i % 7)) & 0xFF;
  return s;
}

}  // namespace

TEST_F(FileLayer, RiceImageKeepsItsFirstPacketAndExpandsTheOthers) {
  // Two images in a row: one with its own Rice parameters, then one without
  // record 131, which must be decoded with the defaults (options 49, 16
  // pixels per block, 1 scan line per packet), not with what the first left.
  // Each first packet also carries a compressed line as file data: it is
  // stored as it came.
  struct Image {
    const char* name;
    bool record131;
    int pixelsPerBlock;
    int linesPerPacket;
  };
  const int width = 100;
  // The order counts: the image with its own parameters must come first, or nothing would be left
  // over for the second one to pick up by mistake.
  for (Image image : {Image{"OWN.lrit", true, 8, 2}, Image{"DEFAULT.lrit", false, 16, 1}}) {
    sim::RiceImageParameters params{49, 8, image.pixelsPerBlock, width};
    LritFileBuilder header;
    header.Primary(sim::kImageFile).ImageStructure(8, width, uint16_t(4 * image.linesPerPacket), 1).Product(7, 1);
    if (image.record131) header.Rice(49, uint8_t(image.pixelsPerBlock), uint8_t(image.linesPerPacket));
    header.Annotation(image.name).Data(sim::RiceEncodePacket(params, Lines(width, image.linesPerPacket, 3)));
    std::vector<Bytes> pieces{header.Build()};
    // The first packet is expected byte for byte, its compressed line included. Expanded samples
    // are appended only for the three that follow.
    Bytes expected = pieces[0];
    for (uint32_t packet = 0; packet < 3; ++packet) {
      // Each packet has its own seed, 0, 40 or 80, so lines stored in the wrong order would not
      // match.
      auto samples = Lines(width, image.linesPerPacket, packet * 40);
      pieces.push_back(sim::RiceEncodePacket(params, samples));
      Bytes expanded = sim::RiceExpandedBytes(params, samples);
      expected.insert(expected.end(), expanded.begin(), expanded.end());
    }
    sim::Packetiser pk(300);
    // `Pieces` keeps each encoded piece in a packet of its own, as needed here because packets are
    // expanded one by one.
    Complete(pk.Pieces(pieces));
    EXPECT_EQ(Written()[image.name], expected) << image.name;
  }
}

// Filling the assembly buffer up to a last piece that fits or not: either a
// stray first packet, measured with its transport header although that is
// not stored, or one more expansion. Flat lines of the widest image expand
// to kExpandedBytes each.
constexpr int kWidest = 65535;
constexpr int kLinesPerFill = 61;
// 65535 * 61 = 3,997,635 bytes. Both kinds of case use four such expansions in all.
constexpr int64_t kExpandedBytes = int64_t(kWidest) * kLinesPerFill;

struct OverloadCase {
  const char* what;
  bool expansionLast;
  int64_t roomLeft;  // room before the last piece less what it is measured by
};

class AssemblyRoom : public FileLayer, public ::testing::WithParamInterface<OverloadCase> {};

TEST_P(AssemblyRoom, OverloadDropsTheFileAndReleasesTheExpansion) {
  const OverloadCase& c = GetParam();
  SCOPED_TRACE(c.what);
  sim::RiceImageParameters params{49, 8, 16, kWidest};
  LritFileBuilder header;
  header.Primary(sim::kImageFile)
      .ImageStructure(8, kWidest, 5 * kLinesPerFill, 1)
      .Product(7, 1)
      .Rice(49, 16, kLinesPerFill)
      .Annotation("FULL.lrit");
  const int fills = c.expansionLast ? 3 : 4;
  // What the first packet stores sets the room left before the last piece.
  int64_t firstStored = static_cast<int64_t>(header.HeaderLength());
  // Leaves room for exactly one more expansion plus `roomLeft` after three fills. With -1 the last
  // expansion is one byte too long. The result must not be less than the header length, or the
  // unsigned subtraction on the next line would wrap.
  if (c.expansionLast) firstStored = FILE_BUFFER_SIZE - (fills + 1) * kExpandedBytes - c.roomLeft;
  header.Data(Bytes(static_cast<size_t>(firstStored) - header.HeaderLength(), 0x5A));
  std::vector<Bytes> pieces{header.Build()};
  Bytes packed = sim::RiceEncodePacket(params, std::vector<uint32_t>(size_t(kWidest) * kLinesPerFill, 7));
  Bytes expanded = sim::RiceExpandedBytes(params, std::vector<uint32_t>(size_t(kWidest) * kLinesPerFill, 7));
  Bytes expected = pieces[0];
  for (int i = 0; i < fills + (c.expansionLast ? 1 : 0); ++i) {
    pieces.push_back(packed);
    expected.insert(expected.end(), expanded.begin(), expanded.end());
  }
  sim::Packetiser pk(300);
  Bytes gathered = Concat(pk.Pieces(pieces));
  const char* name = "FULL.lrit";
  if (!c.expansionLast) {
    int64_t room = FILE_BUFFER_SIZE - static_cast<int64_t>(expected.size());
    Bytes late = LritFileBuilder().Primary(sim::kImageFile).Annotation("LATE.lrit").Build();
    // Sized so that data plus transport header equals the room less `roomLeft`. With -5 the
    // measured size is five over, although the stored bytes, ten fewer, would end five short of
    // the buffer's end.
    late.resize(static_cast<size_t>(room - c.roomLeft) - sim::kTransportHeaderBytes, 0x33);
    expected.insert(expected.end(), late.begin(), late.end());
    Bytes user = sim::TransportHeader(1, late.size());
    user.insert(user.end(), late.begin(), late.end());
    // Numbered after the file's packets: only the room is at stake here.
    Packet stray = sim::MakePacket(300, sim::kFirstSegment, uint16_t(fills + 1), user);
    gathered.insert(gathered.end(), stray.begin(), stray.end());
    // The stray packet has a header of its own, and its annotation takes over as the name of
    // everything assembled so far.
    name = "LATE.lrit";
  }
  Complete(gathered);
  FileMap w = Written();
  // Checked on both paths: the expansion buffer must be released after a written file as well as
  // after a dropped one.
  EXPECT_EQ(p->riceOutput, nullptr);
  if (c.roomLeft >= 0) {
    EXPECT_EQ(console.count("Overload"), 0u);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_TRUE(w[name] == expected);  // megabytes: not printed on failure
  } else {
    EXPECT_EQ(console.count("TMP Buffer Overload \n"), 1u);
    EXPECT_TRUE(w.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AssemblyRoom,
    ::testing::Values(OverloadCase{"first packet fits only without its transport header", false, -5},
                      OverloadCase{"first packet fills the room", false, 0},
                      OverloadCase{"expansion one byte over the room", true, -1},
                      OverloadCase{"expansion fills the room", true, 0}),
    testnames::ByWhat());

