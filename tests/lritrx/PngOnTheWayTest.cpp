// Pictures whose PNG is made while their segments come: the same file as
// the whole picture encoded at once, whatever the order of the segments,
// their gaps, repeats, short data and shapes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lritrx/LritHeaders.h"
#include "lritrx/products/ImageGatherer.h"
#include "lritrx/products/PictureEncoding.h"
#include "simulator/LritFileBuilder.h"

namespace {

// Eight whole-width segments of 4 lines fill the height exactly; the half-width case needs
// sixteen.
constexpr int kWidth = 64, kHeight = 32;

// One segment as it arrives: seq counts from 0, and x0, y0 place its top left corner in the
// picture. The headers state columns and lines in full even when rowsSent makes the data shorter.
struct Arrival {
  int seq, x0, y0, columns, lines;
  int rowsSent = -1;  // all
  int bias = 0;       // changes the pixels of a repeat
};

// The total is the number of segments the headers announce; arrivals may hold fewer (a gap) or
// more (a repeat).
struct Case {
  const char* name;
  int bits;
  int total;
  std::vector<Arrival> arrivals;
};

// GoogleTest finds this by the argument's type and prints the case name in place of the raw bytes
// of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Whole-width segments of 4 lines, in the order given.
std::vector<Arrival> Rows(std::initializer_list<int> order) {
  std::vector<Arrival> a;
  for (int s : order) a.push_back({s, 0, s * 4, kWidth, 4});
  return a;
}

// Puts extra before position `at` of the arrival order, not of the picture: position 3 of the
// ordered rows means after segments 0, 1 and 2.
std::vector<Arrival> With(std::vector<Arrival> a, size_t at, Arrival extra) {
  a.insert(a.begin() + std::ptrdiff_t(at), extra);
  return a;
}

std::vector<uint8_t> SegmentFile(const Case& c, const Arrival& a) {
  const int bytes = c.bits > 8 ? 2 : 1;
  std::vector<uint8_t> data;
  const int rows = a.rowsSent < 0 ? a.lines : a.rowsSent;
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < a.columns; ++x) {
      // The value depends on the position in the whole picture, so segments of any shape join into
      // the same image. The bias moves each value by bias * 37: 50 gives 1850, which is 58 modulo
      // 256, so a changed repeat differs in each pixel.
      const unsigned v = (unsigned((a.x0 + x) * 7 + (a.y0 + y) * 13 + a.bias) * 37u) % (1u << c.bits);
      // Samples deeper than 8 bits take two bytes, high byte first.
      if (bytes == 2) data.push_back(uint8_t(v >> 8));
      data.push_back(uint8_t(v));
    }
  // Annotation, product, picture size and total are the same for each arrival of a case, which
  // lets the gatherer put them into one picture.
  return sim::LritFileBuilder()
      .Primary(0)
      .ImageStructure(uint8_t(c.bits), uint16_t(a.columns), uint16_t(a.lines), 0)
      .Annotation("OR_ABI-L2-CMIPF-M6C13_G19_s20263581200204_e1_c1.lrit")
      .Segment(uint16_t(a.seq), 1, uint16_t(c.total), uint16_t(a.x0), uint16_t(a.y0), kWidth, kHeight)
      .Product(19, 0, 13)
      .Data(data)
      .Build();
}

std::vector<lritrx::GatheredImage> Gather(const Case& c, bool onTheWay) {
  lritrx::ImageGatherer gatherer(lritrx::GatherLimits{300000, 4, 1, onTheWay});
  std::vector<lritrx::GatheredImage> done;
  std::vector<std::string> notes;
  for (const Arrival& a : c.arrivals) {
    lritrx::ParseResult parsed = lritrx::ParseLritFile(SegmentFile(c, a));
    EXPECT_TRUE(parsed.file) << parsed.error;
    // EXPECT does not stop the function, and parsed.file is dereferenced next. The empty result
    // then fails the caller's check for one image.
    if (!parsed.file) return {};
    gatherer.Add(*parsed.file, lritrx::IdentifyProduct(*parsed.file), 0, done, notes);
  }
  // Pictures still waiting for a segment, as in the gap cases, come out only here.
  gatherer.Flush(done, notes);
  return done;
}

class PngOnTheWay : public ::testing::TestWithParam<Case> {};

TEST_P(PngOnTheWay, SameFileAsTheWholePicture) {
  const Case& c = GetParam();
  std::vector<lritrx::GatheredImage> early = Gather(c, true), whole = Gather(c, false);
  ASSERT_EQ(early.size(), 1u);
  ASSERT_EQ(whole.size(), 1u);
  // Equal pixels are checked first, so that a difference further down lies in the PNG encoding and
  // not in the gathering.
  EXPECT_EQ(early[0].pixels, whole[0].pixels);
  EXPECT_TRUE(whole[0].png.empty());
  const lritrx::GatheredImage& g = whole[0];
  // The buffer only points at the pixels of whole[0], which must outlive it. A 10-bit picture has
  // two bytes per sample, so it is described as 16 bits deep with 10 in use.
  lritrx::PictureBuffer p{g.width, g.height, 1, g.bytesPerSample * 8, g.bitsPerPixel, g.pixels.data()};
  std::vector<uint8_t> expected;
  std::string error;
  ASSERT_TRUE(lritrx::EncodePng(p, expected, error)) << error;
  EXPECT_FALSE(early[0].png.empty());
  // Compares the encoded bytes, not just the decoded picture, so both ways must also agree in row
  // filters, compression and chunks.
  EXPECT_TRUE(early[0].png == expected);
}

// In "short_data" segment 1 brings rows 4 and 5 of its 4 to 7. In "short_then_whole" it comes
// three times: two rows, then all four with bias 9, then all four unchanged, so rows already taken
// are replaced more than once.
INSTANTIATE_TEST_SUITE_P(
    Products, PngOnTheWay,
    ::testing::Values(
        Case{"in_order", 8, 8, Rows({0, 1, 2, 3, 4, 5, 6, 7})},
        Case{"reversed", 8, 8, Rows({7, 6, 5, 4, 3, 2, 1, 0})},
        Case{"shuffled", 8, 8, Rows({2, 0, 1, 5, 3, 7, 4, 6})},
        Case{"gap", 8, 8, Rows({0, 1, 2, 4, 5, 6, 7})},
        Case{"first_missing", 8, 8, Rows({1, 2, 3, 4, 5, 6, 7})},
        // A segment sent again with other pixels after its rows were taken.
        Case{"repeat_changed", 8, 8, With(Rows({0, 1, 2, 3, 4, 5, 6, 7}), 3, {1, 0, 4, kWidth, 4, -1, 50})},
        Case{"short_data", 8, 8, With(Rows({0, 2, 3, 4, 5, 6, 7}), 1, {1, 0, 4, kWidth, 4, 2})},
        Case{"short_then_whole", 8, 8,
             With(With(Rows({0, 1, 2, 3, 4, 5, 6, 7}), 1, {1, 0, 4, kWidth, 4, 2}), 2, {1, 0, 4, kWidth, 4, -1, 9})},
        Case{"half_width", 8, 16,
             [] {
               std::vector<Arrival> a;
               for (int s = 0; s < 16; ++s) a.push_back({s, (s % 2) * 32, (s / 2) * 4, 32, 4});
               return a;
             }()},
        Case{"deep_in_order", 10, 8, Rows({0, 1, 2, 3, 4, 5, 6, 7})},
        Case{"deep_shuffled", 12, 8, Rows({3, 1, 0, 2, 7, 5, 6, 4})}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
