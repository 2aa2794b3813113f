// Received names decide output paths: whatever an annotation record or an
// EMWIN header says, every file lands directly inside its output folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "CapturedConsole.h"
#include "HostileStream.h"
#include "simulator/EmwinBuilder.h"
#include "Sarnavel/Sarnavel.h"
#include "TempFolder.h"

namespace fs = std::filesystem;
using hostile::Bytes;

namespace {

// Climbing paths, absolute paths, backslashes, control characters and a very long name. The
// control characters are a separate literal because the c of ctl6 would otherwise be read as part
// of the hex escape. The name with a NUL inside gives its length, 17, since the string would
// otherwise end at the NUL.
const std::vector<std::string> kLritNames = {
    "../../../escape1.lrit",
    "..\\..\\escape2.lrit",
    "/tmp/escape3.lrit",
    "sub/dir/escape4.lrit",
    "C:/LRITtemp/../escape5.lrit",
    std::string("\x01\x1f\x7f" "ctl6.lrit"),
    "../.lrit",
    std::string("../..\0hidden.lrit", 17),
    "....lrit",
    std::string(300, '/') + "long.lrit",
};

// Each name is exactly 12 characters long, the one with the NUL included, so the length is given
// for it.
const std::vector<std::string> kEmwinNames = {
    "../../ab.TXT",
    "..\\..\\cd.TXT",
    "/etc/pwd.TXT",
    "............",
    std::string("..\0abcde.TXT", 12),
    "../../ef.ZIS",
    "/../../../GG",
};

// Sends one file for each name, then walks the whole of root to see where they landed. The walk
// finds files that climbed a few levels; a file that went to an absolute path outside root shows
// up as a missing one in the counts.
TEST(OutputConfinement, NoReceivedNameMovesAFileOutOfItsFolder) {
  TempFolder root;
  // Deep folders, so that a name climbing out of them still lands inside root.
  const fs::path lrit = root.sub("a/b/c/d/LRIT");
  const fs::path emwin = root.sub("a/b/c/d/EMWIN");
  CapturedConsole console;
  Sarnavel::Settings settings;
  settings.lritFolder = lrit.string() + "/";
  settings.emwinFolder = emwin.string();  // no trailing separator: joined with one
  settings.logPath = (root.path() / "testBER.log").string();
  settings.console = console.stream();
  std::vector<std::string> written;
  settings.fileWritten = [&](const std::string& path) { written.push_back(path); };

  std::vector<hostile::SentFile> files;
  // Each file has its own APID, length and fill byte, so they differ in more than the name.
  for (size_t i = 0; i < kLritNames.size(); ++i)
    files.push_back(hostile::TextFile(0, static_cast<uint16_t>(100 + i), kLritNames[i],
                                      Bytes(200 + i, static_cast<uint8_t>('a' + i))));
  Bytes bulletins;
  for (const std::string& name : kEmwinNames) {
    // Part 1 of 1, so that each packet is a complete bulletin and should yield one file.
    Bytes packet = sim::EmwinPacket(name, 1, 1, Bytes(1024, 'x'));
    bulletins.insert(bulletins.end(), packet.begin(), packet.end());
  }
  bulletins.resize(bulletins.size() + 2 * 836, 0);  // the last header needs bytes behind it
  for (const hostile::SentFile& f : hostile::EmwinCarriers(1, 50, bulletins)) files.push_back(f);

  sim::Multiplexer mux;
  Bytes stream = hostile::Cadus(hostile::Frames(files, mux, 8190));
  {
    Sarnavel::Sarnavel receiver(true, true, 100, settings);
    for (size_t at = 0; at < stream.size(); at += 4096)
      receiver.ProcessBuffer(stream.data() + at, static_cast<int>(std::min<size_t>(4096, stream.size() - at)));
  }

  std::set<fs::path> lritFiles, emwinFiles;
  // A name such as ../../../escape1.lrit, if followed as it stands, would end in a/b under root,
  // which this walk covers.
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(root.path())) {
    if (e.is_directory()) continue;
    fs::path parent = e.path().parent_path();
    // The parent must be the output folder itself: a file in LRIT/sub/dir would count as a failure
    // too.
    if (parent == lrit) lritFiles.insert(e.path());
    else if (parent == emwin) emwinFiles.insert(e.path());
    else if (e.path() != root.path() / "testBER.log") ADD_FAILURE() << "file outside the output folders: " << e.path();
  }
  // Names are rewritten, not refused: every file is kept.
  EXPECT_EQ(lritFiles.size(), kLritNames.size());
  EXPECT_EQ(emwinFiles.size(), kEmwinNames.size());
  // The sets above hold distinct paths, so two names rewritten to the same path would leave them
  // short. This counts the callbacks instead, one for each of the 17 files.
  EXPECT_EQ(written.size(), kLritNames.size() + kEmwinNames.size());
  for (const std::string& path : written) {
    fs::path parent = fs::path(path).parent_path();
    // Compares the folders on disk rather than the text of the paths, so a different spelling of
    // the same folder still passes.
    EXPECT_TRUE(fs::equivalent(parent, lrit) || fs::equivalent(parent, emwin)) << path;
  }
}

}  // namespace
