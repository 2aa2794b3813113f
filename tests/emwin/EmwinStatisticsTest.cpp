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

Bytes Part(const std::string& name, int part, int total) {
  return sim::EmwinPacket(name, part, total, sim::EmwinText(1024, static_cast<uint32_t>(part)));
}

std::string Waiting(int i) { return "WAITNG" + std::to_string(100 + i).substr(1) + ".TXT"; }

// Fifty bulletins waiting in every slot, one refused for want of a slot,
// then one that times the oldest out.
Bytes SlotsRunOut() {
  Bytes stream;
  for (int i = 0; i < 50; ++i) stream = Concat({stream, Part(Waiting(i), 1, 3)});
  return Concat({stream, Part("REFUSED0.TXT", 1, 1), Part("TAKEOVER.TXT", 1, 1)});
}

// A bulletin given up is told as not written, under its cause, with the
// console's own line for it unchanged.
TEST(EmwinStatistics, BulletinsGivenUpAreToldAsNotWritten) {
  struct Case {
    const char* name;
    Bytes stream;
    std::vector<std::string> told;  // "NAME cause: detail", in order
  };
  const Case cases[] = {
      {"a part missing", Concat({Part("BROKEN03.TXT", 1, 3), Part("BROKEN03.TXT", 3, 3)}),
       {"BROKEN03.TXT incomplete: part 3 of 3 after part 1 of 3"}},
      {"parts past the limit",
       [] {
         Bytes stream;
         for (int part = 1; part <= 201; ++part) stream = Concat({stream, sim::EmwinPacket("LONGFILE.TXT", part, 300, {})});
         return stream;
       }(),
       {"LONGFILE.TXT incomplete: part 201 of 300 after part 200 of 300"}},
      {"slots run out", SlotsRunOut(),
       {"REFUSED0.TXT no_free_slot: ", "WAITNG00.TXT incomplete: timed out after part 1 of 3"}},
      {"whole bulletins", Concat({Part("WHOLE002.TXT", 1, 2), Part("WHOLE002.TXT", 2, 2)}), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EmwinStation s;
    std::vector<std::string> told;
    s.proc.settings.fileNotWritten = [&](const Sarnavel::FileLoss& loss) {
      EXPECT_EQ(loss.folder, s.proc.settings.emwinFolder);
      told.push_back(loss.name + " " + Sarnavel::LossCauseName(loss.cause) + ": " + loss.detail);
    };
    s.FeedAll(c.stream);
    EXPECT_EQ(told, c.told);
    EXPECT_EQ(s.proc.stats.FilesNotWritten(), c.told.size());
    EXPECT_EQ(s.Printed().find("FILE NOT WRITTEN"), std::string::npos);
  }
}

}  // namespace
