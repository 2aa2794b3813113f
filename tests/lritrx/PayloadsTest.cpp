// info and render on what today's broadcasts send: records in other
// services' layouts, time stamps, JPEG and GIF data fields, encrypted files
// (the GK-2A recording), data fields of another length than stated.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "../lrit/RecordedPackets.h"
#include "RunProgram.h"
#include "TempFolder.h"
#include "TestData.h"
#include "lritrx/PayloadDecoding.h"
#include "simulator/ImagePayloads.h"
#include "simulator/LritFileBuilder.h"

namespace {

namespace fs = std::filesystem;
using sim::Bytes;
using sim::LritFileBuilder;

// The stream is a temporary that is gone at the end of the statement, which flushes and closes the
// file; a program started right after the call therefore reads it whole.
void WriteBytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
}

// An 8-bit grey ramp stored row by row, the same on each call so that decoded output can be
// compared with it. Values wrap at 256: in a 40 x 24 picture the last pixel is 39 * 5 + 23 * 3 =
// 264, stored as 8.
Bytes Picture(int w, int h) {
  Bytes pixels(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) pixels[size_t(y) * size_t(w) + size_t(x)] = uint8_t((x * 5 + y * 3) & 0xFF);
  return pixels;
}

// A missing folder counts as 0, because directory_iterator would throw on it and the checks for
// "no picture written" must hold whether or not the program made its output folder.
size_t Count(const fs::path& folder) {
  if (!fs::exists(folder)) return 0;
  return size_t(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// The recording's files carry a key header naming key 112: their data
// fields are encrypted JPEG. info says so; render refuses them.
TEST(Payloads, RecordedEncryptedFilesAreShownAndRefused) {
  REQUIRE_TEST_DATA(path, kRecordedFrames);
  std::string recorded = ReadText(path);
  auto files = CarriedFiles(ReadFrames(Bytes(recorded.begin(), recorded.end())));
  // Ends the test on a mismatch, since paths[0] below needs at least one file. Ten is also the
  // total in "segment 1 of 10", which info must print.
  ASSERT_EQ(files.size(), 10u);
  TempFolder tmp;
  std::vector<std::string> paths;
  for (const auto& [name, bytes] : files) {
    WriteBytes(tmp.path() / name, bytes);
    paths.push_back(name);
  }
  // The texts expected of info belong to segment 1, so the names are sorted to bring it to
  // paths[0] whatever order the files were carried in.
  std::sort(paths.begin(), paths.end());
  ProgramRun info = RunLritrx({"info", paths[0]}, tmp.path());
  ASSERT_EQ(info.status, 0) << info.err;
  // Record lengths include the three bytes of type and length in front of the content, so the 7
  // bytes of the key header leave four for the key itself.
  for (const char* text : {"[128] image segment identification, 7 bytes", "summary: segment 1 of 10, line 1",
                           "[7] key header, 7 bytes", "key: 112 (encrypted)", "compression: JPEG",
                           "time: 2019-07-22 07:50:06", "utc: 2019-07-22 07:50:06"})
    EXPECT_NE(info.out.find(text), std::string::npos) << text << "\n" << info.out;
  EXPECT_EQ(info.out.find("warning"), std::string::npos);

  std::vector<std::string> args = {"render", "--out", "png"};
  args.insert(args.end(), paths.begin(), paths.end());
  ProgramRun render = RunLritrx(args, tmp.path());
  EXPECT_NE(render.status, 0);
  // The message starts with the name as given on the command line. Only the first file's message
  // is looked for; the empty output folder below covers the other files.
  EXPECT_NE(render.err.find(paths[0] + ": encrypted (key header names key 112): cannot be rendered"),
            std::string::npos) << render.err;
  EXPECT_EQ(Count(tmp.path() / "png"), 0u);
}

// The header still names Rice although the stored pixels are already expanded, and info has to
// tell both. The time is expected down to the millisecond.
TEST(Payloads, RecordedGoesSegmentTimeAndCompression) {
  REQUIRE_TEST_DATA(path,
                    "goes16-hrit-lrit/OR_ABI-L2-CMIPF-M3C02_G16_s20190601900310_e20190601911077_"
                    "c20190601911151.lritseg000");
  TempFolder tmp;
  ProgramRun run = RunLritrx({"info", path.string()}, tmp.path());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("compression: Rice (stored expanded by the receiver); key: none"), std::string::npos);
  EXPECT_NE(run.out.find("time: 2019-03-01 19:13:44.254 UTC"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("warning"), std::string::npos);
}

// The headers alone state a data field they do not carry.
TEST(Payloads, InfoWarnsOfDataFieldsOfAnotherLength) {
  TempFolder tmp;
  // DataFieldBits states 160 bits, which info reports as 20 bytes, against 10 carried here and 30
  // in the next file. The third file leaves that call out and must draw no warning, so it relies
  // on Build stating the true length.
  WriteBytes(tmp.path() / "short.lrit",
             LritFileBuilder().Primary(2).Annotation("short.lrit").Data(Bytes(10, 1)).DataFieldBits(20 * 8).Build());
  WriteBytes(tmp.path() / "long.lrit",
             LritFileBuilder().Primary(2).Annotation("long.lrit").Data(Bytes(30, 1)).DataFieldBits(20 * 8).Build());
  WriteBytes(tmp.path() / "exact.lrit", LritFileBuilder().Primary(2).Annotation("exact.lrit").Data(Bytes(20, 1)).Build());
  ProgramRun s = RunLritrx({"info", "short.lrit"}, tmp.path());
  EXPECT_NE(s.out.find("warning: data field shorter than stated: 10 bytes, the primary header states 20"),
            std::string::npos) << s.out;
  // The long case goes through --json, so the warning is checked in both output forms: a plain
  // line above, a quoted field here.
  ProgramRun l = RunLritrx({"info", "long.lrit", "--json"}, tmp.path());
  EXPECT_NE(l.out.find("\"warning\": \"data field longer than stated: 30 bytes, the primary header states 20\""),
            std::string::npos) << l.out;
  EXPECT_EQ(RunLritrx({"info", "exact.lrit"}, tmp.path()).out.find("warning"), std::string::npos);
}

// Record 131 as another service's text, and a GOES record 131 beside it.
TEST(Payloads, InfoShowsRecordsByTheirOwnLength) {
  TempFolder tmp;
  // The last two characters are left out of the record below: 18 remain, and with 3 bytes of type
  // and length that makes the 21 expected. The expected text breaks off right after the semicolon,
  // so a reader using any length but the record's own is caught.
  const std::string text = "COMPRESSION:=JPEG;Q8";
  WriteBytes(tmp.path() / "text131.lrit", LritFileBuilder()
                                               .Primary(0)
                                               .Record(131, Bytes(text.begin(), text.end() - 2))
                                               .Record(5, {0x40, 0, 0, 0, 0, 0, 1})
                                               .Annotation("text131.lrit")
                                               .Build());
  WriteBytes(tmp.path() / "rice.lrit", LritFileBuilder().Primary(0).Rice(0xB1, 32, 1).Annotation("rice.lrit").Build());
  ProgramRun t = RunLritrx({"info", "text131.lrit"}, tmp.path());
  EXPECT_NE(t.out.find("[131] Rice compression, 21 bytes\n      text: COMPRESSION:=JPEG;\n"), std::string::npos) << t.out;
  // Record 5 above is one leading byte, two bytes of days and four of milliseconds: day 0 and 1
  // ms, counted from the start of 1958.
  EXPECT_NE(t.out.find("utc: 1958-01-01 00:00:00.001 UTC"), std::string::npos) << t.out;
  // The same record type in the GOES layout must still be split into its fields; the 32 handed to
  // Rice comes back as pixels_per_block.
  ProgramRun r = RunLritrx({"info", "rice.lrit"}, tmp.path());
  EXPECT_NE(r.out.find("pixels_per_block: 32"), std::string::npos) << r.out;
}

TEST(Payloads, JpegAndGifDecodeToTheirPixels) {
  const int w = 40, h = 24;
  Bytes pixels = Picture(w, h);
  lritrx::GreyImage gif, jpeg;
  std::string error;
  // GIF coding loses nothing, so the pixels must match exactly. Interlacing stores the rows in
  // another order, which the decoder has to undo. Both rounds decode into the same image, so the
  // second result must replace the first, not be added to it.
  for (bool interlaced : {false, true}) {
    ASSERT_TRUE(lritrx::DecodeGif(sim::EncodeGif(w, h, pixels, interlaced), gif, error)) << error;
    EXPECT_EQ(gif.width, w);
    EXPECT_EQ(gif.height, h);
    EXPECT_EQ(gif.pixels, pixels) << "interlaced " << interlaced;
  }
  ASSERT_TRUE(lritrx::DecodeJpeg(sim::EncodeJpeg(w, h, pixels, 95), jpeg, error)) << error;
  // The loop below reads jpeg.pixels at each index of pixels, so a shorter picture has to end the
  // test here.
  ASSERT_EQ(jpeg.pixels.size(), pixels.size());
  int worst = 0;
  for (size_t i = 0; i < pixels.size(); ++i) worst = std::max(worst, std::abs(int(jpeg.pixels[i]) - int(pixels[i])));
  EXPECT_LT(worst, 16);  // lossy, but the picture
}

TEST(Payloads, DamagedCompressedDataIsAnErrorNotAPicture) {
  const int w = 40, h = 24;
  Bytes jpeg = sim::EncodeJpeg(w, h, Picture(w, h));
  Bytes gif = sim::EncodeGif(w, h, Picture(w, h));
  lritrx::GreyImage out;
  std::string error;
  // Nothing at all, only the first 20 bytes, bytes that are no JPEG, and a file without its last
  // 200 bytes. The last one needs an encoding longer than 200 bytes, or the range would end before
  // it begins.
  for (const Bytes& bad : {Bytes{}, Bytes(jpeg.begin(), jpeg.begin() + 20), Bytes(100, 0x55),
                           Bytes(jpeg.begin(), jpeg.end() - 200)}) {
    EXPECT_FALSE(lritrx::DecodeJpeg(bad, out, error));
    EXPECT_FALSE(error.empty());
  }
  // A 16 x 16 screen holding one image of the given size, with no pixel data.
  auto screenWithImage = [](int width, int height) {
    // GIF stores sizes low byte first: 16 becomes 16, 0 and 65535 becomes 0xFF, 0xFF. The image
    // has its own size, apart from the 16 x 16 screen, so a check of the screen alone would let
    // the oversized image through.
    return Bytes{'G', 'I', 'F', '8', '9', 'a', 16, 0, 16, 0, 0, 0, 0, 0x2C, 0, 0, 0, 0,
                 uint8_t(width), uint8_t(width >> 8), uint8_t(height), uint8_t(height >> 8), 0, 2, 0, 0x3B};
  };
  // Here error is the part of the message that has to appear, and what labels a failure. The two
  // size cases must give the size in their message, which tells a refusal by size from a failed
  // decoding.
  const struct {
    const char* what;
    Bytes bytes;
    const char* error;
  } cases[] = {
      {"empty", {}, "GIF data cannot be decoded"},
      {"cut short", Bytes(gif.begin(), gif.begin() + 20), "GIF data cannot be decoded"},
      {"no GIF", Bytes(100, 0x55), "GIF data cannot be decoded"},
      // giflib would refuse this one without an error code of its own
      {"image 0 pixels wide", screenWithImage(0, 16), "GIF image of 0 x 16 pixels refused"},
      // refused before anything of its claimed 4 G pixels is allocated
      {"image far larger than any real one", screenWithImage(65535, 65535), "GIF image of 65535 x 65535 pixels refused"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(lritrx::DecodeGif(c.bytes, out, error)) << c.what;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
  }
}

// Through the program: JPEG and GIF files render at their size; a JPEG
// field that is no JPEG, and a ZIP image, are reported with status 1.
TEST(Payloads, RenderDecodesOrRefuses) {
  TempFolder tmp;
  const int w = 64, h = 48;
  Bytes pixels = Picture(w, h);
  // The JPEG file says so twice, with code 2 in both the image structure and the product record.
  // The GIF file below has 0 in its image structure, so only code 5 of its product record tells
  // how to decode it.
  WriteBytes(tmp.path() / "j.lrit", LritFileBuilder().Primary(0).ImageStructure(8, w, h, 2).Annotation("j.lrit")
                                        .Product(6, 2).Data(sim::EncodeJpeg(w, h, pixels)).Build());
  WriteBytes(tmp.path() / "g.lrit", LritFileBuilder().Primary(0).ImageStructure(8, w, h, 0).Annotation("g.lrit")
                                        .Product(6, 5).Data(sim::EncodeGif(w, h, pixels)).Build());
  ProgramRun ok = RunLritrx({"render", "j.lrit", "g.lrit", "--out", "png"}, tmp.path());
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_EQ(PngSize(tmp.path() / "png/j.png"), std::make_pair(w, h));
  EXPECT_EQ(PngSize(tmp.path() / "png/g.png"), std::make_pair(w, h));

  // There is no product record here, so the image structure's code 2 alone calls for JPEG. The
  // data is exactly 64 * 48 raw bytes: a program falling back to uncompressed pixels would draw a
  // picture, and the test would fail.
  WriteBytes(tmp.path() / "noise.lrit", LritFileBuilder().Primary(0).ImageStructure(8, w, h, 2).Annotation("noise.lrit")
                                            .Data(Picture(w, h)).Build());
  WriteBytes(tmp.path() / "zip.lrit", LritFileBuilder().Primary(0).ImageStructure(8, w, h, 0).Annotation("zip.lrit")
                                          .Product(6, 10).Data(Bytes(200, 'Z')).Build());
  // One run for each file, so that status 1 and the message belong to that file and not to the
  // other. Both runs share the folder, which must stay empty.
  for (const char* name : {"noise", "zip"}) {
    ProgramRun bad = RunLritrx({"render", std::string(name) + ".lrit", "--out", "bad"}, tmp.path());
    EXPECT_EQ(bad.status, 1) << name;
    EXPECT_NE(bad.err.find(std::string(name) + ".lrit: "), std::string::npos) << bad.err;
    EXPECT_EQ(Count(tmp.path() / "bad"), 0u) << name;
  }
}

// The simulator's payloads through the whole chain: every file whole, the
// pictures rendered, the HRIT EMWIN ZIP file written as received.
TEST(Payloads, SimulatedPayloadsComeThroughAndRender) {
  TempFolder tmp;
  ProgramRun d = RunLritrx({"demo", "--content", "small,all", "--out", "demo"}, tmp.path());
  ASSERT_EQ(d.status, 0) << d.out << d.err;
  // The count is fixed, so a change to what the simulator sends for "small,all" has to be followed
  // here.
  EXPECT_NE(d.out.find("files expected   11: 11 bit-exact"), std::string::npos) << d.out;
  for (const char* png : {"sim_jpeg_image.png", "sim_gif_image.png", "sim_other_layout.png"})
    EXPECT_EQ(PngSize(tmp.path() / "demo/png" / png), std::make_pair(64, 48)) << png;
  ProgramRun info = RunLritrx({"info", "demo/lrit/A_EMWIN_BULLETINS_SIM.lrit"}, tmp.path());
  EXPECT_NE(info.out.find("compression: ZIP"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("product: 9"), std::string::npos);
  // The ZIP signature is searched for in the whole file because the LRIT headers come before the
  // archive.
  std::string zip = ReadText(tmp.path() / "demo/lrit/A_EMWIN_BULLETINS_SIM.lrit");
  EXPECT_NE(zip.find("PK\x03\x04"), std::string::npos);
}

}  // namespace
