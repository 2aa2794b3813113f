// Naming and writing completed EMWIN bulletins.
#include "EmwinStation.h"

namespace {

using sim::Bytes;

// Name as received (12 bytes, possibly with NULs) → file name on disk and
// the lines printed before it is written.
struct NamingCase {
  std::string received;
  std::string stored;
  std::string printed;
};

std::string Completed(const std::string& name) { return "\nEMWIN FILE COMPLETED: " + name + "\n\n"; }
// Two messages in a row, compared to the byte: the first has no blank after its colon but one
// before its line end.
std::string NonStandard(const std::string& name) {
  return "\nNon-Standard File Found:" + name + " \n" + "\nEMWIN NON STANDARD FILE COMPLETED: " +
         name + "\n\n";
}

TEST(EmwinOutput, NamesFollowTheExtensionWithoutRegardToCase) {
  // A ZIS name is stored with its last letter replaced by a capital P, whatever the case of the
  // rest, so .zis becomes .ziP, while the printed line keeps the received name. The last row needs
  // the explicit length 12, or the string would end at its first NUL; it counts as non-standard
  // although its visible text ends in .TXT.
  for (const NamingCase& c : {
           NamingCase{"ZFPOKCSA.TXT", "ZFPOKCSA.TXT", Completed("ZFPOKCSA.TXT")},
           NamingCase{"IMGGOESA.JPG", "IMGGOESA.JPG", Completed("IMGGOESA.JPG")},
           NamingCase{"RADARIMG.gif", "RADARIMG.gif", Completed("RADARIMG.gif")},
           NamingCase{"USERLIST.Uid", "USERLIST.Uid", Completed("USERLIST.Uid")},
           NamingCase{"ARCHIVES.ZIP", "ARCHIVES.ZIP", Completed("ARCHIVES.ZIP")},
           NamingCase{"ARCHIVES.ZIS", "ARCHIVES.ZIP", Completed("ARCHIVES.ZIS")},
           NamingCase{"ARCHIVES.zis", "ARCHIVES.ziP", Completed("ARCHIVES.zis")},
           NamingCase{"SOMEDATA.DAT", "SOMEDATA.DAT", NonStandard("SOMEDATA.DAT")},
           NamingCase{"NOEXTENSION_", "NOEXTENSION_", NonStandard("NOEXTENSION_")},
           NamingCase{std::string("SHORT.TXT\0\0\0", 12), "SHORT.TXT", NonStandard("SHORT.TXT")},
       }) {
    SCOPED_TRACE(c.stored);
    EmwinStation s;
    Bytes content = sim::EmwinText(1500);
    s.FeedAll(sim::EmwinBulletin(c.received, content));
    EXPECT_EQ(s.Printed(), c.printed);
    auto files = s.Written();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[c.stored], sim::EmwinBulletinFile(content));
  }
}

// Received names are outside input: whatever they hold, the file lands
// directly in the EMWIN folder, and the lines show the name as received
// with control characters (and the backslash that marks an escape) escaped.
TEST(EmwinOutput, HostileNamesStayInsideTheFolder) {
  // Separators become '_', after which dots inside a longer name are harmless and stay. A name
  // that is cut at a NUL to just ".." would mean the parent folder, so its dots are replaced too,
  // and an empty name becomes "_".
  for (const NamingCase& c : {
           NamingCase{"../../ab.TXT", ".._.._ab.TXT", Completed("../../ab.TXT")},
           NamingCase{"/etc/pwd.TXT", "_etc_pwd.TXT", Completed("/etc/pwd.TXT")},
           NamingCase{"..\\..\\ab.TXT", ".._.._ab.TXT", Completed("..\\x5c..\\x5cab.TXT")},
           NamingCase{std::string("..\0.../a.TXT", 12), "__", NonStandard("..")},
           NamingCase{std::string("\0PFAKE00.TXT", 12), "_", NonStandard("")},
           NamingCase{"TAB\tNL\nA.TXT", "TAB_NL_A.TXT", Completed("TAB\\x09NL\\x0aA.TXT")},
           NamingCase{"\x1b]2;pwned\a.T", "_]2;pwned_.T", NonStandard("\\x1b]2;pwned\\x07.T")},
       }) {
    // Traced by the stored name, since received ones may hold NULs and control characters.
    SCOPED_TRACE(c.stored);
    EmwinStation s;
    s.FeedAll(sim::EmwinBulletin(c.received, sim::EmwinText(10)));
    EXPECT_EQ(s.Printed(), c.printed);
    // Lists everything below the root, not just the EMWIN folder, so a file that landed beside the
    // folder would show up as an extra entry.
    std::vector<std::string> inRoot, inFolder;
    for (const auto& e : std::filesystem::recursive_directory_iterator(s.root.path()))
      inRoot.push_back(std::filesystem::relative(e.path(), s.root.path()).string());
    EXPECT_EQ(inRoot, (std::vector<std::string>{"emwin", "emwin/" + c.stored}));
  }
}

TEST(EmwinOutput, SecondBulletinOfTheSameNameReplacesTheFirst) {
  EmwinStation s;
  // Shorter than the first bulletin and made with another seed, so bytes left over from the 3000
  // would be noticed.
  Bytes second = sim::EmwinText(1024, 7);
  s.FeedAll(sim::EmwinBulletin("REPLACED.TXT", sim::EmwinText(3000, 3)));
  s.FeedAll(sim::EmwinBulletin("REPLACED.TXT", second));
  EXPECT_EQ(s.Written()["REPLACED.TXT"], second);
}

TEST(EmwinOutput, MissingFolderLosesTheFileAfterItsMessageAndSaysSo) {
  EmwinStation s;
  // Changed before any data is fed; nothing creates this folder, so opening the file must fail.
  s.proc.settings.emwinFolder = (s.root.path() / "absent").string();
  s.FeedAll(sim::EmwinBulletin("NOWHERE0.TXT", sim::EmwinText(10)));
  // The order matters: completion is announced before the write is tried, and the failure line
  // follows with the system's own error text.
  EXPECT_EQ(s.Printed(), Completed("NOWHERE0.TXT") +
                             "\nFILE NOT WRITTEN: NOWHERE0.TXT (write_error: No such file or directory)\n");
  EXPECT_EQ(s.proc.stats.filesWritten, 0u);
  // The loss is counted under its cause, and the file must not count as written as well.
  EXPECT_EQ(s.proc.stats.filesNotWritten[int(Sarnavel::LossCause::WriteError)], 1u);
  // The receiver must not make up for the missing folder by creating it.
  EXPECT_FALSE(std::filesystem::exists(s.root.path() / "absent"));
}

}  // namespace
