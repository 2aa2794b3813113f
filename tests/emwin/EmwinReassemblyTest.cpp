// Finding EMWIN packets in the stream and collecting bulletins part by part.
#include "EmwinStation.h"

namespace {

using sim::Bytes;

Bytes Cat(std::initializer_list<Bytes> pieces) {
  Bytes all;
  for (const Bytes& p : pieces) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// One packet whose data tells its part number apart from the others.
Bytes Part(const std::string& name, int part, int total) {
  return sim::EmwinPacket(name, part, total, sim::EmwinText(1024, static_cast<uint32_t>(part)));
}

std::vector<std::string> Names(const std::map<std::string, Bytes>& files) {
  std::vector<std::string> names;
  for (const auto& entry : files) names.push_back(entry.first);
  return names;
}

TEST(EmwinReassembly, OnePartBulletinIsWrittenAndItsSlotFreedAtOnce) {
  EmwinStation s;
  Bytes content = sim::EmwinText(1024);
  s.FeedAll(sim::EmwinBulletin("ONEPARTS.TXT", content));
  EXPECT_EQ(s.Printed(), "\nEMWIN FILE COMPLETED: ONEPARTS.TXT\n\n");
  auto files = s.Written();
  ASSERT_EQ(Names(files), std::vector<std::string>{"ONEPARTS.TXT"});
  EXPECT_EQ(files["ONEPARTS.TXT"], content);
  EXPECT_EQ(s.proc.emwinSlot[0].active, 0);
}

TEST(EmwinReassembly, ThreePartsInOrderAreWrittenTogetherOnTheLast) {
  EmwinStation s;
  Bytes content = sim::EmwinText(2500);
  s.FeedAll(sim::EmwinBulletin("THREEPRT.TXT", content));
  EXPECT_EQ(s.Printed(), "\nEMWIN FILE COMPLETED: THREEPRT.TXT\n\n");
  EXPECT_EQ(s.Written()["THREEPRT.TXT"], sim::EmwinBulletinFile(content));
}

// The name fills all 12 bytes of its buffer: the lines show exactly those.
TEST(EmwinReassembly, GapLosesTheBulletinAndLaterPartsAreIgnored) {
  EmwinStation s;
  s.FeedAll(Cat({Part("GAPPYFIL.TXT", 1, 3), Part("GAPPYFIL.TXT", 3, 3), Part("GAPPYFIL.TXT", 2, 3)}));
  EXPECT_EQ(s.Printed(),
            "LOST Portion of File: File GAPPYFIL.TXT has missing portions\n"
            "\t\t Last Part: 1 of 3\n"
            "\t\t Current Part: 3 of 3\n");
  EXPECT_TRUE(s.Written().empty());
  EXPECT_EQ(s.proc.emwinSlot[0].active, 0);
}

TEST(EmwinReassembly, PartsAboveTheLimitLoseTheBulletin) {
  EmwinStation s;
  Bytes stream;
  for (int part = 1; part <= 201; ++part) stream = Cat({stream, sim::EmwinPacket("LONGFILE.TXT", part, 300, {})});
  s.FeedAll(stream);
  EXPECT_EQ(s.Printed(),
            "LOST Portion of File: File LONGFILE.TXT has missing portions\n"
            "\t\t Last Part: 200 of 300\n"
            "\t\t Current Part: 201 of 300\n");
  EXPECT_TRUE(s.Written().empty());
}

TEST(EmwinReassembly, ContinuationWithoutItsFirstPartIsIgnored) {
  EmwinStation s;
  s.FeedAll(Cat({Part("NOSTARTS.TXT", 2, 3), Part("NOSTARTS.TXT", 3, 3)}));
  EXPECT_EQ(s.Printed(), "");
  EXPECT_TRUE(s.Written().empty());
}

// A zero run that ends exactly where an appended piece ends leaves the '/'
// for the next call, which passes it over as an ordinary byte: that packet
// is missed, the one after it is found. Cut one byte later, both are found.
TEST(EmwinReassembly, ZeroRunEndingAtAPieceEndMissesThatPacket) {
  Bytes filler(836 - 6, 'x');
  Bytes stream = Cat({filler, sim::EmwinBulletin("MISSEDME.TXT", sim::EmwinText(10)),
                      sim::EmwinBulletin("FOUNDAFT.TXT", sim::EmwinText(10))});
  struct Case {
    size_t pieceBytes;
    std::vector<std::string> written;
  };
  for (const Case& c : {Case{836, {"FOUNDAFT.TXT"}}, Case{837, {"FOUNDAFT.TXT", "MISSEDME.TXT"}}}) {
    SCOPED_TRACE(c.pieceBytes);
    EmwinStation s;
    s.FeedAll(stream, c.pieceBytes);
    EXPECT_EQ(Names(s.Written()), c.written);
  }
}

TEST(EmwinReassembly, SearchSkipsBytesBetweenTheZeroRunAndTheSlash) {
  EmwinStation s;
  Bytes header = Cat({Bytes{'J', 'U', 'N', 'K', 0, 'P', 'F'}, sim::EmwinHeader("AFTERJNK.TXT", 1, 1)});
  Bytes content = sim::EmwinText(1024);
  s.FeedAll(sim::EmwinPacket(header, content, 9));
  EXPECT_EQ(s.Written()["AFTERJNK.TXT"], content);
}

TEST(EmwinReassembly, RejectedHeaderIsPassedOverAndTheNextPacketFound) {
  EmwinStation s;
  Bytes bad = sim::EmwinHeader("REJECTED.TXT", 1, 1);
  bad[2] = 'X';
  s.FeedAll(Cat({sim::EmwinPacket(bad, sim::EmwinText(1024)),
                 sim::EmwinBulletin("ACCEPTED.TXT", sim::EmwinText(1024))}));
  EXPECT_EQ(Names(s.Written()), std::vector<std::string>{"ACCEPTED.TXT"});
}

// A number's text (from the blank after "/PN" or "/PT" to its '/') holds at
// most 19 characters. A longer one is reported; the packet's data is then
// read as a header, rejected, and the search goes on to the next packet.
// Huge values saturate: part "99…9" is a continuation of nothing.
TEST(EmwinReassembly, NumberTextsAreReadLikeAtoiWithinTheirLength) {
  struct Case {
    std::string part, total, printed;
    bool written;
  };
  const std::string corrupted = "EMWIN Header is Corrupted\n";
  const std::string completed = "\nEMWIN FILE COMPLETED: NUMBERED.TXT\n\n";
  const std::string longest = std::string(17, '0') + "1";
  for (const Case& c : {
           Case{"1", "1", completed, true},
           Case{"   +1", "  1xyz", completed, true},
           Case{longest, longest, completed, true},
           Case{longest + "0", "1", corrupted, false},
           Case{"1", longest + "0", corrupted, false},
           Case{"99999999999999999", "1", "", false},
           Case{"1", "-99999999999999999", "", false},
       }) {
    SCOPED_TRACE(c.part + " of " + c.total);
    EmwinStation s;
    Bytes header = sim::EmwinHeader(sim::EmwinHeaderFields{"NUMBERED.TXT", c.part, c.total});
    s.FeedAll(Cat({sim::EmwinPacket(header, sim::EmwinText(1024)),
                   sim::EmwinBulletin("NEXTPACK.TXT", sim::EmwinText(1024))}));
    EXPECT_EQ(s.Printed(), c.printed + "\nEMWIN FILE COMPLETED: NEXTPACK.TXT\n\n");
    EXPECT_EQ(s.Written().count("NUMBERED.TXT"), c.written ? 1u : 0u);
  }
}

TEST(EmwinReassembly, SecondFirstPartOpensANewSlotAndLaterPartsGoToTheFirst) {
  EmwinStation s;
  s.FeedAll(Cat({Part("TWICEOPN.TXT", 1, 2), Part("TWICEOPN.TXT", 1, 2), Part("TWICEOPN.TXT", 2, 2)}));
  EXPECT_EQ(s.proc.emwinSlot[0].active, 0);
  EXPECT_EQ(s.proc.emwinSlot[1].active, 1);
  EXPECT_EQ(s.Written()["TWICEOPN.TXT"].size(), 2048u);
}

// Every first part ages the active slots its free-slot search passes, so
// after 50 bulletins have started slot s has age 49 - s. All slots busy: the
// next first part is refused (slot 0 reaches 50), the one after takes
// slot 0 over. The discarded bulletin's later parts find no slot.
TEST(EmwinReassembly, BusySlotsTimeOutWhenTheirAgePassesFifty) {
  EmwinStation s;
  auto waiting = [](int i) { return "WAITNG" + std::to_string(100 + i).substr(1) + ".TXT"; };
  Bytes stream;
  for (int i = 0; i < 50; ++i) stream = Cat({stream, Part(waiting(i), 1, 3)});
  s.FeedAll(Cat({stream, Part("REFUSED0.TXT", 1, 1)}));
  EXPECT_EQ(s.Printed(), "");
  EXPECT_EQ(s.proc.emwinSlot[0].age, 50);
  EXPECT_EQ(s.proc.emwinSlot[49].age, 1);

  s.FeedAll(Cat({Part("TAKEOVER.TXT", 1, 2), Part("TAKEOVER.TXT", 2, 2), Part(waiting(0), 2, 3)}));
  EXPECT_EQ(s.Printed(),
            "TIMEOUT: File WAITNG00.TXT has missing portions: Discard File \n"
            "\nEMWIN FILE COMPLETED: TAKEOVER.TXT\n\n");
  auto files = s.Written();
  ASSERT_EQ(Names(files), std::vector<std::string>{"TAKEOVER.TXT"});
  EXPECT_EQ(files["TAKEOVER.TXT"], Cat({sim::EmwinText(1024, 1), sim::EmwinText(1024, 2)}));
}

// The byte totals are counted modulo 2^32: a station running for months
// goes on finding packets when they wrap.
TEST(EmwinReassembly, ByteTotalsWrapWithoutHarm) {
  EmwinStation s;
  s.proc.emwinBytesWritten = s.proc.emwinBytesConsumed = 0xFFFFFF00u;
  Bytes content = sim::EmwinText(3000);
  s.FeedAll(sim::EmwinBulletin("WRAPTOTL.TXT", content));
  EXPECT_EQ(s.Written()["WRAPTOTL.TXT"], sim::EmwinBulletinFile(content));
  EXPECT_LT(s.proc.emwinBytesWritten, 0x10000u);
}

// However long a run of zeros, its count does not overflow.
TEST(EmwinReassembly, ZeroRunCountStopsAtItsLimit) {
  EmwinStation s;
  s.proc.emwinZeroRun = INT32_MAX - 2;
  Bytes content = sim::EmwinText(1024);
  s.FeedAll(Cat({Bytes(2000, 0), sim::EmwinBulletin("LONGZERO.TXT", content)}));
  EXPECT_EQ(s.Written()["LONGZERO.TXT"], content);
}

// A small ring fed from just before its end: the zero run, the header or
// the data straddle the wrap, and the bulletin still comes out in order.
TEST(EmwinSmallRing, HeaderAndDataAreReadAcrossTheWrap) {
  EmwinStation s(5000);
  Bytes content = sim::EmwinText(2048);
  for (int before : {3, 6, 40, 85, 500, 1109, 1500}) {
    SCOPED_TRACE(before);
    s.proc.emwinReadPtr = s.proc.emwinWritePtr = s.proc.emwinDataEnd - before;
    s.FeedAll(sim::EmwinBulletin("RINGWRAP.TXT", content));
    EXPECT_EQ(s.Written()["RINGWRAP.TXT"], content);
    std::filesystem::remove(s.root.path() / "emwin" / "RINGWRAP.TXT");
    ASSERT_EQ(s.proc.emwinBytesWritten, s.proc.emwinBytesConsumed);
  }
}

TEST(EmwinSmallRing, StreamLongerThanTheRingGoesRoundIt) {
  EmwinStation s(5000);
  auto name = [](int i) { return "CYCLING" + std::to_string(i) + ".TXT"; };
  Bytes stream;
  for (int i = 0; i < 6; ++i) stream = Cat({stream, sim::EmwinBulletin(name(i), sim::EmwinText(1024, i))});
  s.FeedAll(stream, 700);
  auto files = s.Written();
  ASSERT_EQ(files.size(), 6u);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(files[name(i)], sim::EmwinText(1024, i));
}

}  // namespace
