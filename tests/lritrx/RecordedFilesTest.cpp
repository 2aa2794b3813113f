// info and render on real GOES-16 files: a whole segment and the headers of
// all segments of two full-disk images.
#include <gtest/gtest.h>

#include <filesystem>

#include "RunProgram.h"
#include "TempFolder.h"
#include "TestData.h"

namespace {

namespace fs = std::filesystem;

// Runs the real program on recorded data and judges it by exit status, printed text and the
// picture it leaves. Each test gets its own temporary folder, and a non-zero status ends the test
// before the output is examined, showing what the program wrote to standard error.
const char* kSegment =
    "goes16-hrit-lrit/OR_ABI-L2-CMIPF-M3C02_G16_s20190601900310_e20190601911077_c20190601911151."
    "lritseg000";

TEST(RecordedFiles, InfoShowsEveryRecordOfTheSegment) {
  REQUIRE_TEST_DATA(path, kSegment);
  TempFolder tmp;
  ProgramRun run = RunLritrx({"info", path.string()}, tmp.path());
  ASSERT_EQ(run.status, 0) << run.err;
  // Each search starts at the top of the output, so the order of the records is not checked.
  for (const char* record :
       {"[0] primary header", "[130] header structure", "[1] image structure",
        "[2] image navigation", "[3] image data function", "[4] annotation", "[5] time stamp",
        "[6] ancillary text", "[128] image segment identification", "[129] product identification",
        "[131] Rice compression"})
    EXPECT_NE(run.out.find(record), std::string::npos) << record;
  // One segment holds 339 of the image's 5424 lines, so an image takes 5424 / 339 = 16 segments.
  for (const char* field : {"columns: 5424", "lines: 339", "agency: NOAA", "product: 16",
                            "pixels_per_block: 32", "scan_lines_per_packet: 1", "flags_hex: 0x00B1",
                            "max_line: 5424"})
    EXPECT_NE(run.out.find(field), std::string::npos) << field;
}

TEST(RecordedFiles, InfoJsonOfAllHeaders) {
  REQUIRE_TEST_DATA(path, "goes16-hrit-lrit/headers-only");
  TempFolder tmp;
  std::vector<std::string> args = {"info", "--json"};
  for (const auto& e : fs::directory_iterator(path)) args.push_back(e.path().string());
  // Two leading arguments plus 32 files: 16 segments for each of two images.
  ASSERT_EQ(args.size(), 34u);
  ProgramRun run = RunLritrx(args, tmp.path());
  ASSERT_EQ(run.status, 0) << run.err;
  size_t files = 0, riceRecords = 0;
  // Stepping one past each match keeps find from returning the same one forever.
  for (size_t at = 0; (at = run.out.find("\"file\": ", at)) != std::string::npos; ++at) ++files;
  for (size_t at = 0; (at = run.out.find("\"type\": 131,", at)) != std::string::npos; ++at)
    ++riceRecords;
  EXPECT_EQ(files, 32u);
  EXPECT_EQ(riceRecords, 32u);
  EXPECT_EQ(run.out.front(), '[');
  EXPECT_EQ(run.out.substr(run.out.size() - 2), "]\n");
}

TEST(RecordedFiles, SegmentRendersAs5424By339) {
  REQUIRE_TEST_DATA(path, kSegment);
  TempFolder tmp;
  ProgramRun run = RunLritrx({"render", path.string(), "--out", "png"}, tmp.path());
  ASSERT_EQ(run.status, 0) << run.err;
  // The empty braces are the end iterator, so the vector takes every entry in the folder, and a
  // stray second file fails the count.
  auto pngs = std::vector<fs::path>(fs::directory_iterator(tmp.path() / "png"), {});
  ASSERT_EQ(pngs.size(), 1u);
  EXPECT_EQ(PngSize(pngs[0]), std::make_pair(5424, 339));
}

}  // namespace
