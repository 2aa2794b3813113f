// Segments of one image share its annotation. Every file whose segment
// record announces more than one segment is named with its segment digits,
// whatever its product (NOAA numbers imagery by satellite: 16 to 19, 43
// relayed Himawari); product 16 and unsegmented files keep today's names.
#include "PacketLayerHarness.h"

namespace {

using sim::Bytes;
using sim::LritFileBuilder;

class SegmentNaming : public PacketLayer {
 protected:
  void Send(const Bytes& file) {
    sim::Packetiser pk(400);
    Bytes gathered = Concat(pk.File(file, 8190, 400));
    std::memcpy(p->LRITFile[0], gathered.data(), gathered.size());
    p->APIDindex = 0;
    p->currentApid = 400;
    p->ProcessLRITfile(static_cast<int>(gathered.size()));
  }
  static Bytes Segment(uint16_t product, uint16_t segment, uint16_t segments) {
    Bytes data(300, static_cast<uint8_t>(product * 16 + segment));
    return LritFileBuilder()
        .Primary(sim::kImageFile)
        .ImageStructure(8, 30, 10)
        .Annotation("OR_ABI-L2-CMIPF-M6C13_FD.lrit")
        .Segment(segment, 1, segments)
        .Product(product)
        .Data(data)
        .Build();
  }
};

TEST_F(SegmentNaming, SixteenSegmentsOfEveryImagerLandApart) {
  for (uint16_t product : {16, 18, 19, 43}) {
    SCOPED_TRACE(product);
    TempFolder out;
    p->settings.lritFolder = out.str();
    const std::string completed = "\nLRIT FILE COMPLETED: OR_ABI-L2-CMIPF-M6C13_FD.lrit\n\n";
    const size_t before = console.count(completed);
    std::map<std::string, Bytes> expected;
    for (uint16_t s = 0; s < 16; ++s) {
      Bytes file = Segment(product, s, 16);
      char digits[8];
      std::snprintf(digits, sizeof digits, "_%02d", s + 1);
      expected["OR_ABI-L2-CMIPF-M6C13_FD" + std::string(digits) + ".lrit"] = file;
      Send(file);
    }
    EXPECT_EQ(FilesIn(out.path()), expected);
    EXPECT_EQ(console.count(completed) - before, 16u);  // the line shows the name without digits
  }
}

TEST_F(SegmentNaming, ProductSixteenAndUnsegmentedFilesKeepTheirNames) {
  struct Case {
    Bytes file;
    const char* name;
  };
  const Case cases[] = {
      // Product 16 always has its digits, with or without a segment record.
      {Segment(16, 4, 1), "OR_ABI-L2-CMIPF-M6C13_FD_05.lrit"},
      {LritFileBuilder().Primary(0).Annotation("NOSEG.lrit").Product(16).Data(Bytes(9, 1)).Build(), "NOSEG_01.lrit"},
      // Other products: one segment announced, or no segment record.
      {LritFileBuilder().Primary(0).Annotation("ONE.lrit").Segment(0, 1, 1).Product(18).Data(Bytes(9, 2)).Build(), "ONE.lrit"},
      {LritFileBuilder().Primary(0).Annotation("PLAIN.lrit").Product(19).Data(Bytes(9, 3)).Build(), "PLAIN.lrit"},
  };
  for (const Case& c : cases) {
    TempFolder out;
    p->settings.lritFolder = out.str();
    Send(c.file);
    FileMap w = FilesIn(out.path());
    ASSERT_EQ(w.size(), 1u) << c.name;
    EXPECT_EQ(w.begin()->first, c.name);
  }
}

}  // namespace
