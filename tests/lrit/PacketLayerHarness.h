#pragma once
// An initialised processor whose packet layer is fed transfer frames
// directly, with its console captured and its LRIT folder a temporary one.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CapturedConsole.h"
#include "Sarnavel/receiver/GoesProcessor.h"
#include "TempFolder.h"
#include "simulator/LritFileBuilder.h"
#include "simulator/Multiplexer.h"
#include "simulator/Packetiser.h"
#include "simulator/TransferFrame.h"

using FileMap = std::map<std::string, std::vector<uint8_t>>;

inline std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Every regular file under `folder`, by path relative to it.
inline FileMap FilesIn(const std::filesystem::path& folder) {
  FileMap files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.is_regular_file())
      files[std::filesystem::relative(entry.path(), folder).string()] = ReadFile(entry.path());
  return files;
}

class PacketLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    Sarnavel::Settings settings;
    settings.console = console.stream();
    settings.lritFolder = lrit.str();
    settings.emwinFolder = lrit.str();
    settings.fileWritten = [this](const std::string& path) {
      writtenOrder.push_back(std::filesystem::path(path).filename().string());
    };
    p = std::make_unique<CGoesProcessor>(settings);
    ASSERT_EQ(p->InitializeProcessor(true, true, 1000), 1);
  }
  void TearDown() override { p->UnInitializeProcessor(); }

  // Hands one frame to the packet layer as the frame handling does.
  void Feed(const sim::TransferFrame& frame) {
    std::memcpy(p->rsDataFrame, frame.data(), frame.size());
    p->currentVcid = frame[1] & 0x3F;
    p->vcduCounter = (uint32_t(frame[2]) << 16) | (uint32_t(frame[3]) << 8) | frame[4];
    p->ExtractPackets();
    CheckInvariants();
  }
  void Feed(const std::vector<sim::TransferFrame>& frames) {
    for (const auto& f : frames) Feed(f);
  }

  // What must hold after every frame, whatever it carried.
  void CheckInvariants() {
    ASSERT_EQ(p->zoneOffset + int64_t(p->zoneBytesLeft), 892);
    std::vector<bool> seen(SLOT_COUNT, false);
    for (int s = 0; s < SLOT_BUFFER_COUNT; ++s) {
      ASSERT_GE(p->lritWritePtr[s], p->LRITFile[s]);
      ASSERT_LE(p->lritWritePtr[s], p->LRITFile[s] + LRIT_FILE_BUFFER_SIZE);
    }
    for (int s = 0; s < SLOT_COUNT; ++s) {
      uint16_t a = p->slotApid[s];
      if (a == FREE_SLOT) continue;
      ASSERT_FALSE(seen[a]) << "APID " << a << " owns two slots";
      seen[a] = true;
    }
  }

  // The slot buffer bytes of one file: its packets, header and data field each.
  static std::vector<uint8_t> Concat(const std::vector<sim::Packet>& packets) {
    std::vector<uint8_t> all;
    for (const auto& pk : packets) all.insert(all.end(), pk.begin(), pk.end());
    return all;
  }

  FileMap Written() { return FilesIn(lrit.path()); }

  std::vector<std::string> writtenOrder;
  CapturedConsole console;
  TempFolder lrit;
  std::unique_ptr<CGoesProcessor> p;
};

// A small annotated file of `dataBytes` patterned bytes.
inline std::vector<uint8_t> NamedFile(const std::string& name, size_t dataBytes, uint8_t seed = 1) {
  std::vector<uint8_t> data(dataBytes);
  for (size_t i = 0; i < dataBytes; ++i) data[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
  return sim::LritFileBuilder().Primary(sim::kImageFile).Annotation(name).Data(data).Build();
}
