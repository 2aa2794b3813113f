// Real packets: the GK-2A recording's LRIT files come out whole, under the
// names their annotation records give. Its header records differ from GOES
// (a 7-byte segment record, a 3757-byte image data function) and its zones
// end in zero padding after each file.
#include <cstdio>

#include "PacketLayerHarness.h"
#include "RecordedPackets.h"
#include "TestData.h"

namespace {

std::vector<std::string> ExpectedNames() {
  std::vector<std::string> names;
  for (int i = 1; i <= 10; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "IMG_FD_047_IR105_20190722_075006_%02d.lrit", i);
    names.push_back(name);
  }
  return names;
}

}  // namespace

TEST_F(PacketLayer, RecordedFramesGiveTheirTenFiles) {
  REQUIRE_TEST_DATA(path, kRecordedFrames);
  std::vector<sim::TransferFrame> frames = ReadFrames(ReadFile(path));
  ASSERT_EQ(frames.size(), 1107u);
  auto carried = CarriedFiles(frames);
  ASSERT_EQ(carried.size(), 10u);
  Feed(frames);
  FileMap w = Written();
  std::vector<std::string> names;
  for (const auto& [name, bytes] : w) names.push_back(name);
  EXPECT_EQ(names, ExpectedNames());
  for (const auto& [name, bytes] : carried) EXPECT_TRUE(w[name] == bytes) << name;
  EXPECT_EQ(console.count("LRIT FILE COMPLETED"), 10u);
}

// Each recorded file states exactly its own size: total header length plus
// the data field length in bits. The receiver's length check passes them
// without a note.
TEST_F(PacketLayer, RecordedFilesStateTheirOwnLength) {
  REQUIRE_TEST_DATA(path, kRecordedFrames);
  std::vector<sim::TransferFrame> frames = ReadFrames(ReadFile(path));
  for (const auto& [name, bytes] : CarriedFiles(frames)) {
    ASSERT_GE(bytes.size(), 16u) << name;
    uint64_t headerLength = 0, bits = 0;
    for (int i = 4; i < 8; ++i) headerLength = headerLength << 8 | bytes[size_t(i)];
    for (int i = 8; i < 16; ++i) bits = bits << 8 | bytes[size_t(i)];
    EXPECT_EQ(headerLength + bits / 8, bytes.size()) << name;
  }
  Feed(frames);
  EXPECT_EQ(Written().size(), 10u);
  EXPECT_EQ(p->stats.filesLongerThanStated, 0u);
  EXPECT_EQ(p->stats.FilesNotWritten(), 0u);
}
