#pragma once
// An initialised processor with a small EMWIN ring, its console captured and
// its EMWIN folder a fresh one inside a temporary root, fed the way the file layer feeds
// it: each piece appended, then one packet search.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "CapturedConsole.h"
#include "Sarnavel/receiver/GoesProcessor.h"
#include "TempFolder.h"
#include "simulator/EmwinBuilder.h"

class EmwinStation {
 public:
  static constexpr int kRingBytes = 1 << 20;

  explicit EmwinStation(int ringBytes = kRingBytes) {
    proc.settings.console = console.stream();
    proc.settings.emwinFolder = (root.path() / "emwin").string() + "/";
    std::filesystem::create_directories(root.path() / "emwin");
    proc.EmwinDataSize = ringBytes;
    EXPECT_EQ(proc.InitializeProcessor(false, false, 100), 1);
    initLength = console.text().size();
  }
  ~EmwinStation() { proc.UnInitializeProcessor(); }

  // Appends the stream in pieces of `pieceBytes` (the last one zero-padded),
  // running the search after each, then lets pending headers be handled.
  void Feed(const sim::Bytes& stream, size_t pieceBytes = sim::kEmwinPieceBytes) {
    for (const sim::Bytes& piece : sim::CutEmwinPieces(stream, pieceBytes)) {
      proc.AppendEmwinBytes(piece.data(), static_cast<int>(piece.size()));
      proc.ProcessEMWINfile();
    }
  }
  // Feeds the stream followed by a piece of zeros, so that the last packet's
  // header has the bytes it waits for, and runs the search until it settles.
  void FeedAll(const sim::Bytes& stream, size_t pieceBytes = sim::kEmwinPieceBytes) {
    sim::Bytes padded = stream;
    padded.resize(stream.size() + pieceBytes, 0);
    Feed(padded, pieceBytes);
    for (int i = 0; i < 8; ++i) proc.ProcessEMWINfile();
  }

  // What the processor printed after its initialisation line.
  std::string Printed() { return console.text().substr(initLength); }

  // Files in the EMWIN folder: name → contents.
  std::map<std::string, sim::Bytes> Written() const {
    std::map<std::string, sim::Bytes> files;
    for (const auto& entry : std::filesystem::directory_iterator(root.path() / "emwin")) {
      std::FILE* f = std::fopen(entry.path().c_str(), "rb");
      sim::Bytes data;
      for (int c; (c = std::fgetc(f)) != EOF;) data.push_back(static_cast<uint8_t>(c));
      std::fclose(f);
      files[entry.path().filename().string()] = data;
    }
    return files;
  }

  EmwinStation(const EmwinStation&) = delete;
  EmwinStation& operator=(const EmwinStation&) = delete;

  CapturedConsole console;
  TempFolder root;
  CGoesProcessor proc;
  size_t initLength = 0;
};
