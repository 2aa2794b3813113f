// Naming of products from the header records: which record a field comes
// from, and what a field reads when no record has it.
#include <gtest/gtest.h>

#include "lritrx/LritHeaders.h"
#include "lritrx/products/ProductNames.h"
#include "simulator/LritFileBuilder.h"

namespace {

// An empty annotation or ancillary text means that the record is left out of the file, as is the
// time stamp when timeStamp is false. The path is the full expected result, relative to the output
// folder.
struct NameCase {
  const char* name;
  std::string annotation, ancillary;
  int product;   // -1: no product record
  int subProduct;
  bool timeStamp;
  const char* path;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class ProductNaming : public ::testing::TestWithParam<NameCase> {};

// Builds a file with just the records the case asks for, parses it again and names it, so the test
// covers the way from header bytes to path.
TEST_P(ProductNaming, PathFromTheRecords) {
  const NameCase& c = GetParam();
  sim::LritFileBuilder b;
  b.Primary(0).ImageStructure(8, 2, 2, 0);
  if (!c.annotation.empty()) b.Annotation(c.annotation);
  // The time differs on purpose from the 12:00:20 in the annotations and the ancillary text:
  // 010203Z in a path shows that the stamp was used, 120020Z that a better source came first.
  if (c.timeStamp) b.TimeStamp(25194, 3723456);  // 2026-12-24 01:02:03.456
  if (!c.ancillary.empty())
    b.Record(sim::kAncillaryText, std::vector<uint8_t>(c.ancillary.begin(), c.ancillary.end()));
  if (c.product >= 0) b.Product(uint16_t(c.product), 0, uint16_t(c.subProduct));
  // Four bytes, as the 2 x 2 picture of 8 bits declared above needs.
  b.Data({1, 2, 3, 4});
  auto parsed = lritrx::ParseLritFile(b.Build());
  ASSERT_TRUE(parsed.file) << parsed.error;
  lritrx::ProductIdentity id = lritrx::IdentifyProduct(*parsed.file);
  EXPECT_EQ(lritrx::ImagePath(id, lritrx::ChannelName(id), false, "png"), c.path);
}

// "Mesoscale 2" has to become m2, channel 7 the two-digit ch07, and the fraction of 20.4 seconds
// is dropped.
const std::string kAncillary =
    "Time of frame start = 2026-12-24T12:00:20.4Z;Satellite = G18;Channel = 7;"
    "Region = Mesoscale 2;Segmented = no";

// Annotation times are year, day of year, time and a tenth of a second: s20263652359599 is day 365
// of 2026, 23:59:59 and 9 tenths, cut off and not rounded up into the next year. The sub-product
// gives a channel for product 17 but not for product 6, whose 3 stays "unknown".
INSTANTIATE_TEST_SUITE_P(
    Products, ProductNaming,
    ::testing::Values(
        NameCase{"annotation_full_disk", "OR_ABI-L2-CMIPF-M6C13_G19_s20263581200204_e1_c1.lrit", "", 19,
                 0, true, "images/goes19/fd/ch13/2026-12-24/GOES19_FD_CH13_20261224T120020Z.png"},
        NameCase{"annotation_conus", "OR_ABI-L2-CMIPC-M6C02_G18_s20260010000000_e1_c1.lrit", "", 18, 0,
                 false, "images/goes18/conus/ch02/2026-01-01/GOES18_CONUS_CH02_20260101T000000Z.png"},
        NameCase{"annotation_meso", "OR_ABI-L2-CMIPM1-M6C08_G16_s20263652359599_e1_c1.lrit", "", 16, 0,
                 false, "images/goes16/m1/ch08/2026-12-31/GOES16_M1_CH08_20261231T235959Z.png"},
        // An annotation without the GOES-R fields: the ancillary text has them.
        NameCase{"ancillary", "plain_name.lrit", kAncillary, 18, 0, true,
                 "images/goes18/m2/ch07/2026-12-24/GOES18_M2_CH07_20261224T120020Z.png"},
        NameCase{"time_stamp_only", "plain_name.lrit", "", 6, 3, true,
                 "images/product6/unknown/unknown/2026-12-24/PRODUCT6_UNKNOWN_UNKNOWN_20261224T010203Z.png"},
        // GOES-R imagery numbers its sub-products by channel.
        NameCase{"sub_product_channel", "plain_name.lrit", "", 17, 9, true,
                 "images/goes17/unknown/ch09/2026-12-24/GOES17_UNKNOWN_CH09_20261224T010203Z.png"},
        NameCase{"himawari", "", "", 43, 0, false,
                 "images/himawari/unknown/unknown/undated/HIMAWARI_UNKNOWN_UNKNOWN_UNDATED.png"},
        NameCase{"nothing", "", "", -1, 0, false,
                 "images/unknown/unknown/unknown/undated/UNKNOWN_UNKNOWN_UNKNOWN_UNDATED.png"},
        // A day of year past the year's end is no date.
        NameCase{"bad_day_of_year", "OR_ABI-L2-CMIPF-M6C13_G19_s20269991200204_e1_c1.lrit", "", 19, 0,
                 false, "images/goes19/fd/ch13/undated/GOES19_FD_CH13_UNDATED.png"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProductNames, TimeFromDaysSince1958) {
  // 69224254 ms are 19 h, 13 min and 44.254 s. The stamp text leaves out the milliseconds, so they
  // are checked on their own.
  lritrx::UtcTime t = lritrx::TimeFromDays(22339, 69224254);  // the recorded GOES-16 segment
  EXPECT_EQ(lritrx::StampText(t), "20190301T191344Z");
  EXPECT_EQ(t.millisecond, 254);
  EXPECT_EQ(lritrx::DateFolder(lritrx::TimeFromDays(0, 0)), "1958-01-01");
  // Days count from 0: 730 for 1958 and 1959, then 31 and 29 for the first two months of 1960,
  // make 790 the first of March.
  EXPECT_EQ(lritrx::DateFolder(lritrx::TimeFromDays(790, 0)), "1960-03-01");  // past a leap day
}

// The result has to work as a single path component. Separators and control characters become one
// underscore each and dots stay, except that a name of just ".." would mean the parent folder and
// is replaced whole. An empty name becomes "_", so the path keeps its depth.
TEST(ProductNames, SafeNames) {
  EXPECT_EQ(lritrx::SafeProductName("../../x.txt"), ".._.._x.txt");
  EXPECT_EQ(lritrx::SafeProductName(".."), "__");
  EXPECT_EQ(lritrx::SafeProductName(""), "_");
  // The length 6 counts the characters after escapes are read: three letters, a newline, a
  // backslash and the byte 0x7F.
  EXPECT_EQ(lritrx::SafeProductName(std::string("a\nb\\c\x7f", 6)), "a_b_c_");
}

}  // namespace
