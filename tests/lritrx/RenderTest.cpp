// Segments of one image given together become the whole image, each at its
// start line, with the missing ones black.
#include <gtest/gtest.h>

#include "lritrx/ImageAssembly.h"
#include "lritrx/LritHeaders.h"
#include "simulator/LritFileBuilder.h"

namespace {

constexpr int kColumns = 20, kSegLines = 10, kSegments = 3;

lritrx::ImageSource Segment(int s, uint16_t imageId = 7) {
  std::vector<uint8_t> pixels(kColumns * kSegLines);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(1 + s * 50 + i % 40);
  sim::LritFileBuilder b;
  b.Primary(sim::kImageFile)
      .ImageStructure(8, kColumns, kSegLines)
      .Annotation("seg.lrit")
      .Segment(uint16_t(s), imageId, kSegments, 0, uint16_t(s * kSegLines), kColumns,
               kSegLines * kSegments)
      .Product(16)
      .Data(pixels);
  auto parsed = lritrx::ParseLritFile(b.Build());
  EXPECT_TRUE(parsed.file) << parsed.error;
  return {"out/seg_0" + std::to_string(s + 1) + ".lrit", *parsed.file};
}

TEST(Render, SegmentsAssembledMissingOnesBlack) {
  lritrx::ImageSource first = Segment(0), last = Segment(2);
  lritrx::Assembly a = lritrx::AssemblePictures({last, first});
  ASSERT_EQ(a.pictures.size(), 1u);
  const lritrx::Picture& p = a.pictures[0];
  EXPECT_EQ(p.name, "seg.png");
  ASSERT_EQ(p.width, kColumns);
  ASSERT_EQ(p.height, kSegLines * kSegments);
  for (int y = 0; y < p.height; ++y) {
    int s = y / kSegLines;
    for (int x = 0; x < kColumns; ++x) {
      uint8_t got = p.pixels[size_t(y) * kColumns + x];
      if (s == 1) {
        ASSERT_EQ(got, 0) << x << "," << y;
      } else {
        const auto& src = s == 0 ? first : last;
        ASSERT_EQ(got, src.file.data[size_t(y % kSegLines) * kColumns + x]) << x << "," << y;
      }
    }
  }
}

TEST(Render, SegmentAloneAndOtherImagesApart) {
  // A segment of another image is not pasted into this one; alone, each
  // segment is its own picture.
  lritrx::Assembly a = lritrx::AssemblePictures({Segment(0, 1), Segment(1, 2)});
  ASSERT_EQ(a.pictures.size(), 2u);
  for (const auto& p : a.pictures) EXPECT_EQ(p.height, kSegLines);

  sim::LritFileBuilder text;
  text.Primary(2).Annotation("note.lrit").Data({'h', 'i'});
  auto parsed = lritrx::ParseLritFile(text.Build());
  ASSERT_TRUE(parsed.file);
  lritrx::Assembly b = lritrx::AssemblePictures({{"note.lrit", *parsed.file}});
  EXPECT_TRUE(b.pictures.empty());
  EXPECT_EQ(b.skipped.size(), 1u);
}

TEST(Render, OversizedPicturesRefused) {
  // 65535 x 65535 announced by a segment record: skipped, not allocated.
  lritrx::ImageSource a = Segment(0), b = Segment(1);
  a.file.segment->maxColumn = b.file.segment->maxColumn = 65535;
  a.file.segment->maxLine = b.file.segment->maxLine = 65535;
  lritrx::Assembly assembly = lritrx::AssemblePictures({a, b});
  EXPECT_TRUE(assembly.pictures.empty());
  EXPECT_EQ(assembly.skipped.size(), 2u);
}

TEST(Render, MalformedHeadersRejected) {
  // Hostile or truncated files: a clear error, no read past the end.
  const std::vector<std::vector<uint8_t>> bad = {
      {},
      {1, 0, 16},                                        // first record not a primary header
      {0, 0, 2},                                         // record shorter than its prefix
      {0, 0, 16, 0, 0, 0, 0, 200, 0, 0, 0, 0, 0, 0, 0, 0},  // headers longer than the file
      {0, 0, 16, 0, 0, 0, 0, 19, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 9},  // annotation past the end
  };
  for (const auto& bytes : bad) {
    auto parsed = lritrx::ParseLritFile(bytes);
    EXPECT_FALSE(parsed.file);
    EXPECT_FALSE(parsed.error.empty());
  }
}

}  // namespace
