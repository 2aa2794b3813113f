// The finer rules of packet handling and slot bookkeeping: when a found
// header is handled, which slot a continuation belongs to, which slots age,
// and the part numbers and totals that can never complete a bulletin.
#include "EmwinStation.h"

namespace {

using sim::Bytes;

Bytes Cat(std::initializer_list<Bytes> pieces) {
  Bytes all;
  for (const Bytes& p : pieces) all.insert(all.end(), p.begin(), p.end());
  return all;
}

Bytes Part(const std::string& name, int part, int total) {
  return sim::EmwinPacket(name, part, total, sim::EmwinText(1024, static_cast<uint32_t>(part)));
}

std::string Lost(const std::string& name, int last, int current, int total) {
  return "LOST Portion of File: File " + name + " has missing portions\n\t\t Last Part: " +
         std::to_string(last) + " of " + std::to_string(total) + "\n\t\t Current Part: " +
         std::to_string(current) + " of " + std::to_string(total) + "\n";
}

// Appends exactly these bytes and runs one packet search.
void Append(EmwinStation& s, const Bytes& bytes) {
  s.proc.AppendEmwinBytes(bytes.data(), static_cast<int>(bytes.size()));
  s.proc.ProcessEMWINfile();
}

// A found header waits for its 80 bytes, its 1024 data bytes and six more:
// with one byte short it stays pending, the byte that completes 1110 lets
// it be handled.
TEST(EmwinSlotRules, FoundHeaderWaitsForExactly1110UnreadBytes) {
  EmwinStation s;
  Bytes packet = sim::EmwinPacket("WAITTEST.TXT", 1, 1, sim::EmwinText(1024));
  ASSERT_EQ(packet.size(), 6u + 80 + 1024);
  Append(s, packet);
  EXPECT_EQ(s.proc.emwinHeaderFound, 1);
  Append(s, Bytes(5, 0));  // 1109 unread from the '/'
  EXPECT_EQ(s.proc.emwinHeaderFound, 1);
  EXPECT_EQ(s.Printed(), "");
  Append(s, Bytes(1, 0));  // 1110
  EXPECT_EQ(s.proc.emwinHeaderFound, 0);
  EXPECT_EQ(s.Printed(), "\nEMWIN FILE COMPLETED: WAITTEST.TXT\n\n");
}

// Two bulletins of one name: the first completes in slot 0, which is then
// free but keeps the name; the second's part 2 stops there and is ignored
// although slot 1 of that name is still collecting.
TEST(EmwinSlotRules, ContinuationStopsAtTheFirstSlotOfItsNameEvenWhenFree) {
  EmwinStation s;
  s.FeedAll(Cat({Part("DUPNAMES.TXT", 1, 2), Part("DUPNAMES.TXT", 1, 2), Part("DUPNAMES.TXT", 2, 2),
                 Part("DUPNAMES.TXT", 2, 2)}));
  EXPECT_EQ(s.Printed(), "\nEMWIN FILE COMPLETED: DUPNAMES.TXT\n\n");
  EXPECT_EQ(s.proc.emwinSlot[0].active, 0);
  EXPECT_EQ(s.proc.emwinSlot[1].active, 1);
  EXPECT_EQ(s.proc.emwinSlot[1].lastPart, 1);
}

// Slot 0 is freed while slot 1 still collects: the next first part takes
// slot 0 and its search never reaches slot 1; the one after passes both.
TEST(EmwinSlotRules, SlotBehindAFreeSlotIsNotAged) {
  EmwinStation s;
  s.FeedAll(Cat({Part("FIRSTONE.TXT", 1, 2), Part("WAITING1.TXT", 1, 3), Part("FIRSTONE.TXT", 2, 2)}));
  ASSERT_EQ(s.proc.emwinSlot[0].active, 0);
  ASSERT_EQ(s.proc.emwinSlot[1].age, 0);

  s.FeedAll(Part("REFILLED.TXT", 1, 3));
  EXPECT_EQ(s.proc.emwinSlot[0].active, 1);
  EXPECT_EQ(s.proc.emwinSlot[1].age, 0);

  s.FeedAll(Part("THIRDONE.TXT", 1, 3));
  EXPECT_EQ(s.proc.emwinSlot[0].age, 1);
  EXPECT_EQ(s.proc.emwinSlot[1].age, 1);
  EXPECT_EQ(s.proc.emwinSlot[2].age, 0);
  EXPECT_EQ(s.proc.emwinSlot[2].active, 1);
}

// After the corrupted-header message the header stays found, so the
// packet's data is read as the next header: here it is a valid one.
TEST(EmwinSlotRules, DataAfterACorruptedHeaderIsReadAsAHeader) {
  EmwinStation s;
  Bytes corrupted = sim::EmwinHeader(sim::EmwinHeaderFields{"CORRUPTD.TXT", std::string(20, '1'), "1"});
  Bytes inner = sim::EmwinHeader("INSIDEDA.TXT", 1, 1);
  inner.resize(1024, 'Z');
  s.FeedAll(sim::EmwinPacket(corrupted, inner));
  EXPECT_EQ(s.Printed(), "EMWIN Header is Corrupted\n\nEMWIN FILE COMPLETED: INSIDEDA.TXT\n\n");
  auto files = s.Written();
  EXPECT_EQ(files.count("INSIDEDA.TXT"), 1u);
  EXPECT_EQ(files.count("CORRUPTD.TXT"), 0u);
}

// Part numbers below 1 are continuations that never follow the last part.
TEST(EmwinSlotRules, PartNumbersBelowOneLoseTheBulletin) {
  for (int part : {0, -1, -12}) {
    SCOPED_TRACE(part);
    EmwinStation s;
    s.FeedAll(Cat({Part("LOWPARTS.TXT", 1, 3), Part("LOWPARTS.TXT", part, 3), Part("LOWPARTS.TXT", 2, 3)}));
    EXPECT_EQ(s.Printed(), Lost("LOWPARTS.TXT", 1, part, 3));
    EXPECT_EQ(s.proc.emwinSlot[0].active, 0);
    EXPECT_TRUE(s.Written().empty());
  }
}

// A total of 0 or below, or above the 200 parts a slot holds, is taken as
// given: parts in order are collected, but no part number ever equals it.
TEST(EmwinSlotRules, TotalsThatNoPartCanReachNeverComplete) {
  for (int total : {0, -1, 201}) {
    SCOPED_TRACE(total);
    EmwinStation s;
    s.FeedAll(Cat({Part("ODDTOTAL.TXT", 1, total), Part("ODDTOTAL.TXT", 2, total), Part("ODDTOTAL.TXT", 3, total)}));
    EXPECT_EQ(s.Printed(), "");
    EXPECT_TRUE(s.Written().empty());
    EXPECT_EQ(s.proc.emwinSlot[0].active, 1);
    EXPECT_EQ(s.proc.emwinSlot[0].lastPart, 3);
    EXPECT_EQ(s.proc.emwinSlot[0].totalParts, total);
  }
}

// A slot aged by a later bulletin's search starts from 0 again once its own
// bulletin ends, written or lost.
TEST(EmwinSlotRules, AgeIsClearedWhenABulletinEnds) {
  struct Case {
    int lastPart;
    std::string printed;
  };
  for (const Case& c : {Case{2, "\nEMWIN FILE COMPLETED: AGEDFILE.TXT\n\n"}, Case{3, Lost("AGEDFILE.TXT", 1, 3, 2)}}) {
    SCOPED_TRACE(c.lastPart);
    EmwinStation s;
    s.FeedAll(Cat({Part("AGEDFILE.TXT", 1, 2), Part("PASSESIT.TXT", 1, 3)}));
    ASSERT_EQ(s.proc.emwinSlot[0].age, 1);
    s.FeedAll(Part("AGEDFILE.TXT", c.lastPart, 2));
    EXPECT_EQ(s.Printed(), c.printed);
    EXPECT_EQ(s.proc.emwinSlot[0].active, 0);
    EXPECT_EQ(s.proc.emwinSlot[0].age, 0);
  }
}

}  // namespace
