// Random downlinks through the packet and file layers: exactly the files
// sent come out, and with frames lost nothing but files sent comes out.
#include "ModelStream.h"
#include "PacketLayerHarness.h"

namespace {

// The low six bits of the second header byte hold the virtual channel number.
bool IsFill(const sim::TransferFrame& f) { return (f[1] & 0x3F) == sim::kFillVcid; }

}  // namespace

class ModelDownlink : public PacketLayer, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(ModelDownlink, WritesExactlyTheFilesSent) {
  ModelStream s = BuildModelStream(GetParam());
  for (const auto& f : s.frames)
    if (!IsFill(f)) Feed(f);
  FileMap w = Written();
  // Equal counts, with every sent name found below, rule out extra files.
  EXPECT_EQ(w.size(), s.files.size());
  for (const auto& [name, bytes] : s.files) {
    auto it = w.find(name);
    ASSERT_NE(it, w.end()) << name;
    EXPECT_TRUE(it->second == bytes) << name;
  }
  // Each channel sends its files one after another, so at most three are in progress at once.
  EXPECT_EQ(console.count("Overload"), 0u);
}

TEST_P(ModelDownlink, WithFramesLostWritesOnlyFilesSent) {
  // Offset seeds give streams other than those of the test above.
  ModelStream s = BuildModelStream(GetParam() + 1000);
  std::mt19937 rng(GetParam());
  size_t lost = 0;
  std::vector<bool> received(s.frames.size(), true);
  for (size_t i = 0; i < s.frames.size(); ++i) {
    if (IsFill(s.frames[i])) continue;
    if (rng() % 25 == 0) {
      ++lost;
      // Indexed like s.frames, as FilesWhole expects; skipped fill frames stay true and belong to
      // no file.
      received[i] = false;
      continue;
    }
    Feed(s.frames[i]);
  }
  // With nothing lost, the EXPECT_LT below could not hold.
  ASSERT_GT(lost, 0u);
  FileMap w = Written();
  EXPECT_GT(w.size(), 0u);
  EXPECT_LT(w.size(), s.files.size());
  ExpectOnlySentFilesAndEveryWholeOne(s, w, received);
}

// The end is exclusive: seeds 1 to 12.
INSTANTIATE_TEST_SUITE_P(Seeds, ModelDownlink, ::testing::Range(1u, 13u), ::testing::PrintToStringParamName());
