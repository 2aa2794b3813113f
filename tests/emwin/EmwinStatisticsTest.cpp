// EMWIN counters: parts accepted into a slot, bulletins completed, and the
// files that reached the folder or not.
#include "EmwinStation.h"

namespace {

using sim::Bytes;

Bytes Concat(std::initializer_list<Bytes> pieces) {
  Bytes all;
  for (const Bytes& p : pieces) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST(EmwinStatistics, PartsAndBulletinsAreCountedAsAccepted) {
  EmwinStation s;
  Bytes data = sim::EmwinText(1024);
  s.FeedAll(Concat({
      sim::EmwinPacket("WHOLE003.TXT", 1, 3, data), sim::EmwinPacket("WHOLE003.TXT", 2, 3, data),
      sim::EmwinPacket("WHOLE003.TXT", 3, 3, data),
      // Part 2 missing: part 3 loses the bulletin and is not taken.
      sim::EmwinPacket("BROKEN03.TXT", 1, 3, data), sim::EmwinPacket("BROKEN03.TXT", 3, 3, data),
      // Without its first part a continuation goes nowhere.
      sim::EmwinPacket("ORPHAN02.TXT", 2, 2, data),
      sim::EmwinPacket("SINGLE01.TXT", 1, 1, data),
  }));
  EXPECT_EQ(s.proc.stats.emwinParts, 5u);
  EXPECT_EQ(s.proc.stats.emwinFiles, 2u);
  EXPECT_EQ(s.proc.stats.filesWritten, 2u);
  EXPECT_EQ(s.Written().size(), 2u);
}

TEST(EmwinStatistics, ABulletinThatCannotBeWrittenIsCompletedButNotWritten) {
  EmwinStation s;
  s.proc.settings.emwinFolder = (s.root.path() / "gone").string();
  s.FeedAll(sim::EmwinBulletin("LOSTBULL.TXT", sim::EmwinText(2000)));
  EXPECT_EQ(s.proc.stats.emwinParts, 2u);
  EXPECT_EQ(s.proc.stats.emwinFiles, 1u);
  EXPECT_EQ(s.proc.stats.filesWritten, 0u);
  EXPECT_EQ(s.proc.stats.filesNotWritten[int(Sarnavel::LossCause::WriteError)], 1u);
}

}  // namespace
