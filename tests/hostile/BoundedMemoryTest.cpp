// A long stream, past the input buffer's relocation and many times round
// the EMWIN ring: resident memory stops growing once the fixed buffers have
// been used through once.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "HostileStream.h"
#include "simulator/EmwinBuilder.h"
#include "Sarnavel/receiver/GoesProcessor.h"
#include "TempFolder.h"

using hostile::Bytes;

namespace {

// kB of the given /proc/self/status line ("VmRSS", "VmHWM").
long StatusKb(const std::string& key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
  return -1;
}

// About 8 MB of CADUs: LRIT files of up to 60 kB on two channels, EMWIN
// bulletins of one to five parts on a third.
Bytes StreamPool() {
  std::mt19937 rng(77);
  std::vector<hostile::SentFile> files;
  for (int i = 0; i < 200; ++i) {
    std::string name = "LONG_" + std::to_string(i % 40) + ".lrit";
    files.push_back(hostile::TextFile(i % 2, static_cast<uint16_t>(300 + i % 7), name,
                                      sim::RandomBytes(1 + rng() % 60000, rng)));
  }
  Bytes bulletins;
  for (int b = 0; b < 600; ++b) {
    int parts = 1 + b % 5;
    char name[13];
    std::snprintf(name, sizeof name, "BULL%04d.TXT", b % 20);
    for (int part = 1; part <= parts; ++part) {
      Bytes p = sim::EmwinPacket(name, part, parts, sim::RandomBytes(1024, rng));
      bulletins.insert(bulletins.end(), p.begin(), p.end());
    }
  }
  for (const hostile::SentFile& f : hostile::EmwinCarriers(2, 60, bulletins)) files.push_back(f);
  sim::Multiplexer mux;
  return hostile::Cadus(hostile::Frames(files, mux, 8190));
}

TEST(BoundedMemory, LongStreamRunsInTheFixedBuffers) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizers' shadow memory and quarantine make resident memory say
  // nothing about the receiver's; the leak and access checks still run, on a
  // stream just long enough to relocate the input once.
  const size_t phaseBytes = 55'000'000;
  const bool checkResident = false;
#else
  const size_t phaseBytes = 110'000'000;  // past the 100,000,000-byte input buffer
  const bool checkResident = true;
#endif
  TempFolder root;
  Sarnavel::Settings settings;
  settings.lritFolder = root.sub("LRIT").string() + "/";
  settings.emwinFolder = root.sub("EMWIN").string() + "/";
  settings.logPath = (root.path() / "testBER.log").string();
  settings.console = std::fopen("/dev/null", "w");
  ASSERT_NE(settings.console, nullptr);
  int lritFiles = 0, emwinFiles = 0;
  settings.fileWritten = [&](const std::string& path) {
    (path.find("/EMWIN/") != std::string::npos ? emwinFiles : lritFiles) += 1;
  };

  const Bytes pool = StreamPool();
  CGoesProcessor p(settings);
  p.EmwinDataSize = 1'000'000;  // wrapped many times over
  ASSERT_EQ(p.InitializeProcessor(false, false, 1000), 1);

  std::mt19937 rng(3);
  size_t fed = 0, at = 0;
  auto feedUntil = [&](size_t total) {
    while (fed < total) {
      size_t n = std::min<size_t>(1 + rng() % (1 << 20), pool.size() - at);
      p.ProcessLritDataBlock(const_cast<uint8_t*>(pool.data() + at), static_cast<int>(n), 5,
                             settings.logPath.c_str());
      fed += n;
      at = (at + n) % pool.size();
    }
  };
  feedUntil(phaseBytes);
  const long afterFirst = StatusKb("VmRSS");
  const uint32_t emwinAfterFirst = p.emwinBytesWritten;
  feedUntil(2 * phaseBytes);
  const long afterSecond = StatusKb("VmRSS");
  const long peak = StatusKb("VmHWM");
  p.UnInitializeProcessor();
  std::fclose(settings.console);

  std::printf("fed %zu bytes; resident %ld kB after the first half, %ld kB at the end, peak %ld kB\n",
              fed, afterFirst, afterSecond, peak);
  RecordProperty("peak_resident_kB", std::to_string(peak));
  EXPECT_GT(emwinAfterFirst, 1'000'000u) << "the EMWIN ring has wrapped";
  EXPECT_GT(lritFiles, 100);
  EXPECT_GT(emwinFiles, 100);
  if (checkResident) {
    EXPECT_LE(afterSecond, afterFirst + 8 * 1024) << "resident memory kept growing";
  }
}

}  // namespace
