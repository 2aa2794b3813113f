// The header walk steps over every record by its own length. A known record
// whose length holds its fields is read (also when it is longer, as a later
// revision may make it); one too short for them counts as absent. Either
// way the records after it are still read: the annotation that follows
// names the file.
#include "PacketLayerHarness.h"

namespace {

using sim::Bytes;
using sim::LritFileBuilder;

Bytes Pattern(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 13 + 5);
  return b;
}

Bytes Text(const std::string& s) { return {s.begin(), s.end()}; }

// GOES layouts of the records under test, with values the probes look for.
Bytes ImageStructure() { return {8, 0x00, 0x7B, 0x00, 0x02, 0}; }  // 8 bits, 123 columns
Bytes Navigation() {
  Bytes b = Text("GEOS(-075.0)");
  b.resize(48, ' ');
  return b;
}
Bytes TimeStamp() { return {0x40, 0x5C, 0x6B, 0x02, 0x93, 0x2E, 0x00}; }
Bytes Segment() { return {0, 1, 0, 4, 0, 0, 0, 0, 0, 16, 0, 100, 0x06, 0x40}; }  // segment 4 of 16
Bytes Product() { return {'N', 'O', 'A', 'A', 0, 16, 0, 0, 0, 0, 0}; }  // product 16
Bytes Rice() { return {0x00, 0xB1, 32, 1}; }

Bytes Shorter(Bytes b) {
  b.pop_back();
  return b;
}
Bytes Longer(Bytes b) {
  b.insert(b.end(), {0xEE, 0xEE, 0xEE, 0xEE, 0xEE});
  return b;
}

// What the walk must have made of the record.
enum class Outcome { FieldsRead, FieldsUnread, NoFields };

struct WalkCase {
  const char* what;
  uint8_t type;
  Bytes payload;
  Outcome outcome;
};

void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.what; }

class HeaderWalk : public PacketLayer, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(HeaderWalk, StepsOnByTheRecordLength) {
  const WalkCase& c = GetParam();
  LritFileBuilder b;
  b.Primary(sim::kImageFile)
      .Record(c.type, c.payload)
      .Annotation("AFTER.lrit")
      .Record(sim::kAncillaryText, Text("still read"))
      .Data(Pattern(200));
  Bytes file = b.Build();
  sim::Packetiser pk(300);
  std::vector<uint8_t> gathered = Concat(pk.File(file, 8190, b.HeaderLength()));
  std::memcpy(p->LRITFile[0], gathered.data(), gathered.size());
  p->APIDindex = 0;
  p->currentApid = 300;
  p->ProcessLRITfile(int(gathered.size()));

  bool read = c.outcome == Outcome::FieldsRead;
  // The segment and product records decide the segment digits of the name.
  std::string name = "AFTER.lrit";
  if (read && c.type == sim::kSegmentIdentification) name = "AFTER_05.lrit";
  if (read && c.type == sim::kProductIdentification) name = "AFTER_01.lrit";
  FileMap w = Written();
  ASSERT_EQ(w.size(), 1u) << console.text();
  EXPECT_EQ(w.begin()->first, name);
  EXPECT_EQ(w.begin()->second, file);
  EXPECT_EQ(console.count("FILE NOT WRITTEN"), 0u);
  EXPECT_EQ(p->fileTypeCode, sim::kImageFile);
  switch (c.type) {
    case sim::kImageStructure:
      EXPECT_EQ(p->bitsPerPixel == 8 && p->imageColumns == 123, read);
      break;
    case sim::kSegmentIdentification:
      EXPECT_EQ(p->segmentTotal, read ? 16 : 0);
      break;
    case sim::kProductIdentification:
      EXPECT_EQ(p->productId, read ? 16 : 0);
      break;
    case sim::kRiceCompression:
      if (c.outcome != Outcome::NoFields) {
        EXPECT_EQ(p->riceFlags, read ? 0xB1 : 49);
        EXPECT_EQ(p->ricePixelsPerBlock, read ? 32 : 16);
      }
      break;
    default:
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Records, HeaderWalk,
    ::testing::Values(
        WalkCase{"image structure", 1, ImageStructure(), Outcome::FieldsRead},
        WalkCase{"image structure, shorter", 1, Shorter(ImageStructure()), Outcome::FieldsUnread},
        WalkCase{"image structure, longer", 1, Longer(ImageStructure()), Outcome::FieldsRead},
        WalkCase{"navigation", 2, Navigation(), Outcome::NoFields},
        WalkCase{"navigation, shorter", 2, Bytes(5, 1), Outcome::NoFields},
        WalkCase{"navigation, longer", 2, Longer(Navigation()), Outcome::NoFields},
        WalkCase{"time stamp", 5, TimeStamp(), Outcome::NoFields},
        WalkCase{"time stamp, shorter", 5, Shorter(TimeStamp()), Outcome::NoFields},
        WalkCase{"time stamp, longer", 5, Longer(TimeStamp()), Outcome::NoFields},
        WalkCase{"segment", 128, Segment(), Outcome::FieldsRead},
        WalkCase{"segment, shorter", 128, Shorter(Segment()), Outcome::FieldsUnread},
        WalkCase{"segment, longer", 128, Longer(Segment()), Outcome::FieldsRead},
        // Other services: segment 1 of 10, line 1.
        WalkCase{"segment, 7-byte record", 128, Bytes{1, 10, 0, 1}, Outcome::FieldsUnread},
        WalkCase{"product", 129, Product(), Outcome::FieldsRead},
        WalkCase{"product, shorter", 129, Shorter(Product()), Outcome::FieldsUnread},
        WalkCase{"product, longer", 129, Longer(Product()), Outcome::FieldsRead},
        WalkCase{"Rice", 131, Rice(), Outcome::FieldsRead},
        WalkCase{"Rice, shorter", 131, Shorter(Rice()), Outcome::FieldsUnread},
        WalkCase{"Rice, longer", 131, Longer(Rice()), Outcome::FieldsRead},
        // Other services: a text in a 21-byte record.
        WalkCase{"Rice record as 21-byte text", 131, Text("COMPRESSION:=JPEG;Q8"), Outcome::NoFields}),
    [](const auto& info) { return std::to_string(info.index); });

// The primary header: its fields only when its length holds them. One that
// is too short counts as absent, as if the file began with another record:
// only that record is read, and the file is written under its default name.
TEST_F(PacketLayer, PrimaryHeaderIsReadWithinItsLength) {
  auto send = [&](const Bytes& file) {
    sim::Packetiser pk(300);
    Bytes gathered = Concat(pk.File(file, 8190, 400));
    std::memcpy(p->LRITFile[0], gathered.data(), gathered.size());
    p->APIDindex = 0;
    p->currentApid = 300;
    p->ProcessLRITfile(int(gathered.size()));
    p->apidFileCounter[300] += 1;
  };
  // Longer: four bytes more in the record, counted in the total length.
  Bytes longer = LritFileBuilder().Primary(sim::kImageFile).Annotation("LONGER.lrit").Data(Pattern(30)).Build();
  longer[2] = 20;
  longer.insert(longer.begin() + 16, {9, 9, 9, 9});
  longer[7] = uint8_t(longer[7] + 4);
  send(longer);
  EXPECT_EQ(Written()["LONGER.lrit"], longer);
  EXPECT_TRUE(p->statedLengthKnown);
  // Shorter: the data field length cut off.
  Bytes shorter = {0, 0, 8, 0, 0, 0, 0, 40};
  Bytes rest = LritFileBuilder().Annotation("SHORTER.lrit").Data(Pattern(30)).Build();
  shorter.insert(shorter.end(), rest.begin(), rest.end());
  send(shorter);
  EXPECT_EQ(p->fileTypeCode, 130);
  EXPECT_FALSE(p->statedLengthKnown);
  EXPECT_EQ(Written()["LRIT300_1"], shorter);
}

}  // namespace
