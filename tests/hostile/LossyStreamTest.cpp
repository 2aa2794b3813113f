// On a stream that loses and damages CADUs, every LRIT file that is written
// equals one that was sent; on the same stream undamaged, all of them are.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "CapturedConsole.h"
#include "HostileStream.h"
#include "simulator/EmwinBuilder.h"
#include "Sarnavel/Sarnavel.h"
#include "TempFolder.h"

namespace fs = std::filesystem;
using hostile::Bytes;

namespace {

// The EMWIN carriers are in files but not in byName, since Receive reads back only the LRIT
// folder.
struct Sent {
  std::vector<hostile::SentFile> files;
  std::map<std::string, Bytes> byName;  // output name -> bytes
};

// 60 files of 1 to 30,000 bytes, five APIDs on three channels, with EMWIN
// traffic on a fourth.
Sent MakeFiles() {
  std::mt19937 rng(20261222);
  Sent sent;
  for (int i = 0; i < 60; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "LOSSY_%03d.lrit", i);
    size_t size = 1 + rng() % 30000;
    // 3 and 5 share no factor, so every APID turns up on each of the three channels: files 0 and 5
    // both have APID 200, but go out on channels 0 and 2.
    hostile::SentFile f = hostile::TextFile(i % 3, static_cast<uint16_t>(200 + i % 5), name,
                                            sim::RandomBytes(size, rng));
    // Copied before the move below empties f. These are the whole file's bytes, header records
    // included, because the comparison is with the file as written to disk.
    sent.byName[name] = f.bytes;
    sent.files.push_back(std::move(f));
  }
  Bytes bulletins;
  for (int part = 1; part <= 3; ++part) {
    Bytes p = sim::EmwinPacket("LOSSYBUL.TXT", part, 3, Bytes(1024, 'e'));
    bulletins.insert(bulletins.end(), p.begin(), p.end());
  }
  for (const hostile::SentFile& f : hostile::EmwinCarriers(5, 60, bulletins)) sent.files.push_back(f);
  return sent;
}

// Runs the stream through a receiver; returns the LRIT files written, by name.
std::map<std::string, Bytes> Receive(const Bytes& stream) {
  TempFolder root;
  CapturedConsole console;
  Sarnavel::Settings settings;
  settings.lritFolder = root.sub("LRIT").string() + "/";
  settings.emwinFolder = root.sub("EMWIN").string() + "/";
  settings.logPath = (root.path() / "testBER.log").string();
  settings.console = console.stream();
  {
    // The inner scope destroys the receiver before the folder is read, so nothing is still being
    // written when the files are compared.
    Sarnavel::Sarnavel receiver(false, false, 1000, settings);
    std::mt19937 rng(5);
    for (size_t at = 0; at < stream.size();) {
      // Blocks of 1 to 20000 bytes, cut short at the end of the stream, so that CADUs are split at
      // arbitrary places. The fixed seed repeats the same cuts on each run.
      size_t n = std::min<size_t>(1 + rng() % 20000, stream.size() - at);
      receiver.ProcessBuffer(const_cast<uint8_t*>(stream.data() + at), static_cast<int>(n));
      at += n;
    }
  }
  std::map<std::string, Bytes> written;
  for (const fs::directory_entry& e : fs::directory_iterator(root.path() / "LRIT")) {
    std::ifstream in(e.path(), std::ios::binary);
    written[e.path().filename().string()] = Bytes(std::istreambuf_iterator<char>(in), {});
  }
  return written;
}

struct Channel {
  const char* what;
  sim::ZonePadding padding;
  hostile::Damage damage;
};

// For each channel the frames are built once and sent undamaged first. That run shows that the
// frames and the receiver can deliver every file, so a file missing from the later runs is down to
// the damage. The same frames then go through three seeds, each losing or hitting different CADUs.
TEST(LossyStream, EveryWrittenFileIsOneThatWasSent) {
  const Sent sent = MakeFiles();
  const Channel channels[] = {
      {"lost CADUs", sim::ZonePadding::Idle, {0.03, 0, 0}},
      {"uncorrectable CADUs", sim::ZonePadding::Idle, {0, 0.03, 0}},
      {"everything, zero padding", sim::ZonePadding::Zeros, {0.02, 0.02, 0.05}},
  };
  for (const Channel& c : channels) {
    SCOPED_TRACE(c.what);
    sim::Multiplexer mux;
    const std::vector<sim::TransferFrame> frames = hostile::Frames(sent.files, mux, 4000, c.padding);

    std::map<std::string, Bytes> clean = Receive(hostile::Cadus(frames));
    EXPECT_EQ(clean, sent.byName) << "the undamaged stream must give every file, whole";

    for (uint32_t seed : {1u, 2u, 3u}) {
      std::map<std::string, Bytes> written = Receive(hostile::Cadus(frames, c.damage, seed));
      for (const auto& [name, bytes] : written) {
        // Files may be missing here, but a file that was written must bear a sent name and match
        // it byte for byte. A truncated file or one with a gap therefore fails, even if its name
        // is right.
        auto it = sent.byName.find(name);
        if (it == sent.byName.end()) {
          ADD_FAILURE() << "written but never sent: " << name;
        } else {
          // A plain comparison inside EXPECT_TRUE, as EXPECT_EQ would print both byte vectors on
          // failure.
          EXPECT_TRUE(bytes == it->second) << name << " differs from the file sent (seed " << seed << ")";
        }
      }
      // The damage hits some files, and leaves others whole.
      EXPECT_LT(written.size(), sent.byName.size()) << "seed " << seed;
      // With 60 files sent, between 21 and 59 must arrive. Without this lower bound a receiver
      // that wrote nothing would pass the loop above.
      EXPECT_GT(written.size(), sent.byName.size() / 3) << "seed " << seed;
    }
  }
}

}  // namespace
