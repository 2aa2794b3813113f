// The product stage through the real program: simulated GOES-R HRIT passes
// received live, the same files through `lritrx products`, hostile EMWIN
// archives, and the recorded GOES-16 segment.
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "RunProgram.h"
#include "TempFolder.h"
#include "TestData.h"
#include "lritrx/monitor/TemporaryNames.h"
#include "lritrx/products/ColourTable.h"
#include "simulator/ImagePayloads.h"
#include "simulator/LritFileBuilder.h"
#include "simulator/ProductPass.h"
#include "simulator/CaduBuilder.h"
#include "simulator/Multiplexer.h"
#include "simulator/Packetiser.h"
#include "simulator/ZipBuilder.h"

namespace {

namespace fs = std::filesystem;

const std::string kCh13 = "images/goes19/fd/ch13/2026-12-24/GOES19_FD_CH13_20261224T120020Z";
const std::string kCh02 = "images/goes19/fd/ch02/2026-12-24/GOES19_FD_CH02_20261224T120020Z";
constexpr int kSide = 160, kSegmentLines = 10;

struct Picture {
  int width = 0, height = 0, channels = 0;
  std::vector<uint8_t> pixels;
};

// 8-bit grey or RGB, as stored.
Picture ReadPng(const fs::path& path, bool rgb) {
  Picture p;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return p;
  image.format = rgb ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;
  p.pixels.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, p.pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return {};
  }
  p.width = int(image.width);
  p.height = int(image.height);
  p.channels = rgb ? 3 : 1;
  return p;
}

std::vector<uint8_t> Bytes(const fs::path& path) {
  std::string s = ReadText(path);
  return {s.begin(), s.end()};
}

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              std::streamsize(bytes.size()));
}

// Every file in the product folders under `root`, by relative path.
std::map<std::string, std::string> Products(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const char* folder : {"images", "text", "admin", "dcs", "emwin"}) {
    if (!fs::exists(root / folder)) continue;
    for (const auto& e : fs::recursive_directory_iterator(root / folder))
      if (e.is_regular_file()) files[fs::relative(e.path(), root).string()] = ReadText(e.path());
  }
  return files;
}

// Simulates a product pass (CADUs) and receives it into `out`.
ProgramRun ReceivePass(const TempFolder& tmp, const std::vector<std::string>& simulate,
                       const std::vector<std::string>& receive, const std::string& out = "out") {
  std::vector<std::string> s = {"simulate", "--out", "pass.cadu", "--format", "cadu", "--content",
                                "products"};
  s.insert(s.end(), simulate.begin(), simulate.end());
  ProgramRun sim = RunLritrx(s, tmp.path());
  EXPECT_EQ(sim.status, 0) << sim.err;
  std::vector<std::string> r = {"receive", "pass.cadu", "--format", "cadu", "--out", out};
  r.insert(r.end(), receive.begin(), receive.end());
  ProgramRun run = RunLritrx(r, tmp.path());
  EXPECT_EQ(run.status, 0) << run.err;
  return run;
}

struct OrderCase {
  const char* order;
  std::vector<std::string> receive;
  bool partial;
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.order; }

class SegmentOrders : public ::testing::TestWithParam<OrderCase> {};

// One picture per image, whatever order its segments come in; a lost
// segment leaves black rows and a name that says partial.
TEST_P(SegmentOrders, OnePictureEqualToTheData) {
  const OrderCase& c = GetParam();
  TempFolder tmp;
  ProgramRun run = ReceivePass(tmp, {"--image-order", c.order}, c.receive);
  const fs::path out = tmp.path() / "out";
  const std::string name = kCh13 + (c.partial ? "_partial.png" : ".png");
  const std::string other = kCh13 + (c.partial ? ".png" : "_partial.png");
  ASSERT_TRUE(fs::exists(out / name)) << run.out << run.err;
  EXPECT_FALSE(fs::exists(out / other));
  Picture p = ReadPng(out / name, false);
  ASSERT_EQ(p.width, kSide);
  ASSERT_EQ(p.height, kSide);
  std::vector<uint8_t> sent = sim::ProductPassPixels(kSide, 13, 1);
  for (int y = 0; y < kSide; ++y) {
    const bool lost = c.partial && y / kSegmentLines == 7;
    for (int x = 0; x < kSide; ++x) {
      const size_t i = size_t(y) * kSide + x;
      ASSERT_EQ(p.pixels[i], lost ? 0 : sent[i]) << "row " << y << " column " << x;
    }
  }
  // Written once.
  size_t lines = 0;
  for (size_t at = run.out.find("GOES19_FD_CH13_"); at != std::string::npos;
       at = run.out.find("GOES19_FD_CH13_", at + 1))
    ++lines;
  EXPECT_EQ(lines, 1u) << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    Products, SegmentOrders,
    ::testing::Values(OrderCase{"in", {}, false}, OrderCase{"shuffled", {}, false},
                      OrderCase{"interleaved", {}, false}, OrderCase{"lost", {}, true},
                      // The late segment comes 386 s after the one before it:
                      // within a longer time-out it still completes the image.
                      OrderCase{"late", {}, true},
                      OrderCase{"late", {"--image-timeout", "1000"}, false}),
    [](const auto& info) {
      return std::string(info.param.order) + (info.param.receive.empty() ? "" : "_long_timeout");
    });

// The partial picture is written when the stream clock passes the
// time-out (at the administrative message 400 s on), not at the end.
TEST(Products, PartialImageWrittenAtTheTimeOut) {
  TempFolder tmp;
  ProgramRun run = ReceivePass(tmp, {"--image-order", "lost"}, {});
  size_t partial = run.out.find("GOES19_FD_CH13_20261224T120020Z_partial.png");
  size_t admin = run.out.find("admin/2026-12-24/ADMIN_MESSAGE_20261224.txt");
  size_t text = run.out.find("text/2026-12-24/NOAA_GOES_TEXT_20261224.txt");
  ASSERT_NE(partial, std::string::npos) << run.out;
  ASSERT_NE(admin, std::string::npos);
  EXPECT_LT(text, partial);
  EXPECT_LT(partial, admin);
}

// The next image of the same product ends the one before it, long before
// its time-out: the first is written partial as the second begins.
TEST(Products, NextImageOfTheProductEndsTheOneBefore) {
  TempFolder tmp;
  ProgramRun run = ReceivePass(tmp, {"--image-order", "next"}, {"--image-timeout", "3000"});
  size_t first = run.out.find("GOES19_FD_CH13_20261224T120020Z_partial.png");
  size_t second = run.out.find("GOES19_FD_CH13_20261224T120120Z.png");
  size_t text = run.out.find("NOAA_GOES_TEXT_20261224.txt");
  ASSERT_NE(first, std::string::npos) << run.out;
  ASSERT_NE(second, std::string::npos) << run.out;
  EXPECT_LT(first, second);
  EXPECT_LT(second, text);
}

// The general simulated pass: its disk segments carry time stamps a day
// apart and nothing else moves the clock between them, so the disk is one
// whole picture; names it cannot tell read "unknown".
TEST(Products, SegmentsAfterAGapStillCompleteTheirImage) {
  TempFolder tmp;
  ASSERT_EQ(RunLritrx({"simulate", "--out", "pass.cadu", "--content", "small", "--format", "cadu"},
                      tmp.path()).status, 0);
  ProgramRun run = RunLritrx({"receive", "pass.cadu", "--format", "cadu", "--out", "out"}, tmp.path());
  ASSERT_EQ(run.status, 0) << run.err;
  const fs::path disk =
      tmp.path() / "out/images/goes16/unknown/unknown/2015-07-01/GOES16_UNKNOWN_UNKNOWN_20150701T120000Z.png";
  EXPECT_EQ(PngSize(disk), std::make_pair(200, 200)) << run.out;
  EXPECT_EQ(run.out.find("_partial"), std::string::npos) << run.out;
  EXPECT_EQ(ReadText(tmp.path() / "out/admin/2015-07-01/sim_admin_message.txt").rfind("ADMINISTRATIVE MESSAGE", 0), 0u);
}

// Interleaved channels are two images, each whole.
TEST(Products, InterleavedImagesBothWhole) {
  TempFolder tmp;
  ReceivePass(tmp, {"--image-order", "interleaved"}, {});
  Picture ch02 = ReadPng(tmp.path() / "out" / (kCh02 + ".png"), false);
  ASSERT_EQ(ch02.width, kSide);
  EXPECT_EQ(ch02.pixels, sim::ProductPassPixels(kSide, 2, 1));
}

// One image at a time: the second channel's first segment ends the first
// channel's image (partial, one segment), whose later segments are then
// late; the second channel's image comes whole.
TEST(Products, ImagesInProgressBounded) {
  TempFolder tmp;
  ProgramRun run = ReceivePass(tmp, {"--image-order", "interleaved"}, {"--images-in-progress", "1"});
  EXPECT_TRUE(fs::exists(tmp.path() / "out" / (kCh02 + ".png")));
  EXPECT_NE(run.out.find(kCh13 + "_partial.png (partial image, 1 of 16 segments)"), std::string::npos)
      << run.out;
  EXPECT_NE(run.err.find("late segment 2 of goes19/fd/ch13"), std::string::npos) << run.err;
}

struct Satellite {
  const char* product;
  const char* path;
};

class SatelliteNames : public ::testing::TestWithParam<Satellite> {};

TEST_P(SatelliteNames, FolderAndNameFromTheProductNumber) {
  TempFolder tmp;
  ReceivePass(tmp, {"--image-product", GetParam().product}, {});
  EXPECT_TRUE(fs::exists(tmp.path() / "out" / GetParam().path)) << GetParam().path;
}

INSTANTIATE_TEST_SUITE_P(
    Products, SatelliteNames,
    ::testing::Values(
        Satellite{"16", "images/goes16/fd/ch13/2026-12-24/GOES16_FD_CH13_20261224T120020Z.png"},
        Satellite{"18", "images/goes18/fd/ch13/2026-12-24/GOES18_FD_CH13_20261224T120020Z.png"},
        Satellite{"19", "images/goes19/fd/ch13/2026-12-24/GOES19_FD_CH13_20261224T120020Z.png"},
        Satellite{"43", "images/himawari/fd/ch13/2026-12-24/HIMAWARI_FD_CH13_20261224T120020Z.png"},
        Satellite{"77", "images/product77/fd/ch13/2026-12-24/PRODUCT77_FD_CH13_20261224T120020Z.png"}),
    [](const auto& info) { return std::string("product") + info.param.product; });

// `lritrx products` over what receive wrote gives the same products.
TEST(Products, OfflineEqualsLive) {
  // Products other than 16 need the receiver to name their segments apart.
  for (const auto& [order, product] : {std::pair{"interleaved", "16"}, std::pair{"lost", "16"},
                                       std::pair{"interleaved", "19"}, std::pair{"shuffled", "18"}}) {
    TempFolder tmp;
    ReceivePass(tmp, {"--image-order", order, "--image-product", product}, {"--false-colour"});
    ProgramRun off = RunLritrx({"products", "out", "--out", "offline", "--false-colour", "--no-fsync"},
                               tmp.path());
    ASSERT_EQ(off.status, 0) << off.err;
    auto live = Products(tmp.path() / "out"), offline = Products(tmp.path() / "offline");
    EXPECT_GE(live.size(), 9u) << order;
    EXPECT_EQ(live.size(), offline.size()) << order;
    for (const auto& [rel, bytes] : live) {
      auto it = offline.find(rel);
      ASSERT_NE(it, offline.end()) << order << ": " << rel;
      EXPECT_TRUE(it->second == bytes) << order << ": " << rel;
    }
  }
}

// Text and admin messages without their headers; DCS as received; the
// HRIT EMWIN archive's bulletins and the stream's bulletins.
TEST(Products, TextAdminDcsAndBulletins) {
  TempFolder tmp;
  ReceivePass(tmp, {}, {"--keep-zip"});
  const fs::path out = tmp.path() / "out";
  EXPECT_EQ(ReadText(out / "text/2026-12-24/NOAA_GOES_TEXT_20261224.txt"),
            "GOES-R HRIT TEXT PRODUCT\r\nNOTHING TO REPORT.\r\n");
  EXPECT_EQ(ReadText(out / "admin/2026-12-24/ADMIN_MESSAGE_20261224.txt"),
            "ADMINISTRATIVE MESSAGE\r\nHRIT SERVICE NOTICE: NONE.\r\n");
  EXPECT_EQ(ReadText(out / "dcs/2026-12-24/DCS_20261224T120120.745Z.lrit"),
            ReadText(out / "lrit/DCS_26358120100.lrit"));
  for (const auto& [name, content] : sim::ProductPassArchiveBulletins())
    EXPECT_EQ(Bytes(out / "emwin" / name), content) << name;
  for (const auto& [name, content] : sim::ProductPassStreamBulletins())
    EXPECT_TRUE(fs::exists(out / "emwin" / name)) << name;
  // The stream's ZIS archive stays as the processor wrote it, padding and
  // all, and is unpacked beside it.
  for (const auto& [name, content] : sim::ProductPassZisBulletins())
    EXPECT_EQ(Bytes(out / "emwin" / name), content) << name;
  EXPECT_EQ(fs::file_size(out / "emwin/RADUS1SV.ZIP") % 1024, 0u);
  EXPECT_EQ(Bytes(out / "emwin/A_EMWIN_20261224120100.ZIP"),
            sim::BuildZip(sim::ProductPassArchiveBulletins()));
}

TEST(Products, EmwinFiltersKeepOnlyMatchingBulletins) {
  TempFolder tmp;
  ReceivePass(tmp, {}, {"--emwin-filter", "zfp*", "--emwin-filter", "FFW*.TXT"});
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(tmp.path() / "out/emwin"))
    names.insert(e.path().filename().string());
  // The stream's archive stays; what it holds is filtered.
  EXPECT_EQ(names, (std::set<std::string>{"ZFPSFOCA.TXT", "FFWOAXNY.TXT", "RADUS1SV.ZIP"}));
}

// An HRIT EMWIN file (type 2, product 9, compression 10) holding `zip`.
std::vector<uint8_t> HritEmwinFile(const std::vector<uint8_t>& zip) {
  return sim::LritFileBuilder()
      .Primary(2)
      .Annotation("A_EMWIN_HOSTILE.lrit")
      .TimeStamp(sim::kProductPassDay, 1000)
      .Product(9, 10)
      .Data(zip)
      .Build();
}

struct Hostile {
  const char* name;
  sim::ZipMembers members;
  std::vector<std::string> options;
  const char* reason;
  bool understated = false;  // the archive states 100 bytes for each member
};

// Sets every stated uncompressed size (local and central headers) to 100.
void Understate(std::vector<uint8_t>& zip) {
  auto put = [&](size_t at) {
    zip[at] = 100;
    zip[at + 1] = zip[at + 2] = zip[at + 3] = 0;
  };
  for (size_t i = 0; i + 46 <= zip.size(); ++i) {
    if (zip[i] != 'P' || zip[i + 1] != 'K') continue;
    if (zip[i + 2] == 3 && zip[i + 3] == 4) put(i + 22);
    if (zip[i + 2] == 1 && zip[i + 3] == 2) put(i + 24);
  }
}

void PrintTo(const Hostile& c, std::ostream* os) { *os << c.name; }

class HostileArchives : public ::testing::TestWithParam<Hostile> {};

// Refused whole, with the reason; nothing written anywhere.
TEST_P(HostileArchives, RefusedWithoutWriting) {
  const Hostile& c = GetParam();
  TempFolder tmp;
  std::vector<uint8_t> zip = sim::BuildZip(c.members);
  ASSERT_FALSE(zip.empty());
  if (c.understated) Understate(zip);
  fs::create_directories(tmp.path() / "in/deep");
  WriteBytes(tmp.path() / "in/deep/hostile.lrit", HritEmwinFile(zip));
  std::vector<std::string> args = {"products", "in/deep/hostile.lrit", "--out", "in/deep/out"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  ProgramRun run = RunLritrx(args, tmp.path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("EMWIN archive A_EMWIN_HOSTILE.ZIP refused: " + std::string(c.reason)),
            std::string::npos)
      << run.err;
  std::vector<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(tmp.path()))
    if (e.is_regular_file()) files.push_back(fs::relative(e.path(), tmp.path()).string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"in/deep/hostile.lrit", "run.stderr", "run.stdout"}));
  EXPECT_FALSE(fs::exists("/abs_emwin_member"));
}

INSTANTIATE_TEST_SUITE_P(
    Products, HostileArchives,
    ::testing::Values(
        Hostile{"parent", {{"OK.TXT", {'a'}}, {"../x", {'b'}}}, {}, "unsafe member name '../x'"},
        Hostile{"absolute", {{"/abs_emwin_member", {'c'}}}, {}, "unsafe member name '/abs_emwin_member'"},
        Hostile{"long_name", {{std::string(240, 'L'), {'c'}}}, {}, "unsafe member name 'LLLL"},
        Hostile{"subfolder", {{"a/b.TXT", {'c'}}}, {}, "unsafe member name 'a/b.TXT'"},
        // Zeros deflate a thousandfold: 65 MB in an archive of some 64 KB.
        Hostile{"bomb", {{"BOMB.TXT", std::vector<uint8_t>(65u << 20, 0)}}, {}, "expands beyond 67108864 bytes"},
        // The same bomb claiming 100 bytes: the bytes are counted as they come.
        Hostile{"understated_bomb", {{"BOMB.TXT", std::vector<uint8_t>(65u << 20, 0)}}, {},
                "expands beyond 67108864 bytes", true},
        Hostile{"bound", {{"A.TXT", std::vector<uint8_t>(700000, 'a')}, {"B.TXT", std::vector<uint8_t>(700000, 'b')}},
                {"--zip-limit-mb", "1"}, "expands beyond 1048576 bytes"}),
    [](const auto& info) { return std::string(info.param.name); });

// JPEG and GIF data fields are decoded; encrypted data and undecodable
// coding give no picture and a line each.
TEST(Products, CodedImageData) {
  const std::vector<uint8_t> pixels = {0, 40, 80, 120, 160, 200, 240, 255};
  auto image = [](uint8_t compression, uint8_t key, const std::vector<uint8_t>& data, int channel) {
    char annotation[80];
    std::snprintf(annotation, sizeof annotation,
                  "OR_ABI-L2-CMIPF-M6C%02d_G19_s20263581200204_e1_c1.lrit", channel);
    return sim::LritFileBuilder()
        .Primary(0)
        .ImageStructure(8, 4, 2, 0)
        .Record(7, {key, 0, 0, 0, 0, 0, 0, 0})
        .Annotation(annotation)
        .Product(19, compression, uint16_t(channel))
        .Data(data)
        .Build();
  };
  TempFolder tmp;
  WriteBytes(tmp.path() / "plain.lrit", image(0, 0, pixels, 1));
  WriteBytes(tmp.path() / "jpeg.lrit", image(2, 0, sim::EncodeJpeg(4, 2, pixels, 100), 3));
  WriteBytes(tmp.path() / "gif.lrit", image(5, 0, sim::EncodeGif(4, 2, pixels), 4));
  WriteBytes(tmp.path() / "broken.lrit", image(2, 0, {1, 2, 3, 4, 5, 6, 7, 8}, 5));
  WriteBytes(tmp.path() / "encrypted.lrit", image(0, 5, pixels, 6));
  WriteBytes(tmp.path() / "other.lrit", image(7, 0, pixels, 8));
  ProgramRun run = RunLritrx({"products", "plain.lrit", "jpeg.lrit", "gif.lrit", "broken.lrit",
                              "encrypted.lrit", "other.lrit", "--out", "out"}, tmp.path());
  const fs::path dir = tmp.path() / "out/images/goes19/fd";
  const std::string name = "/2026-12-24/GOES19_FD_";
  EXPECT_EQ(ReadPng(dir / ("ch01" + name + "CH01_20261224T120020Z.png"), false).pixels, pixels) << run.err;
  EXPECT_EQ(ReadPng(dir / ("ch04" + name + "CH04_20261224T120020Z.png"), false).pixels, pixels);
  Picture jpeg = ReadPng(dir / ("ch03" + name + "CH03_20261224T120020Z.png"), false);
  ASSERT_EQ(jpeg.pixels.size(), pixels.size());
  for (size_t i = 0; i < pixels.size(); ++i) EXPECT_NEAR(jpeg.pixels[i], pixels[i], 12) << i;
  for (const char* ch : {"ch05", "ch06", "ch08"}) EXPECT_FALSE(fs::exists(dir / ch)) << ch;
  EXPECT_NE(run.err.find("broken.lrit: "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("encrypted.lrit: encrypted (key 83886080)"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("other.lrit: data field compressed (code 7 of record 129): not decoded"), std::string::npos)
      << run.err;
}

// What a killed run was writing deep in the product folders goes at the
// next start; finished products stay.
TEST(Products, LeftoverTemporariesRemoved) {
  TempFolder tmp;
  const fs::path deep = tmp.path() / "out/images/goes19/fd/ch13/2026-12-24";
  fs::create_directories(deep);
  const std::string finished = "GOES19_FD_CH13_20261224T120020Z.png";
  const std::string temporary = lritrx::TemporaryNameFor(finished, 12345);
  WriteBytes(deep / finished, {1});
  WriteBytes(deep / temporary, {2});
  WriteBytes(tmp.path() / "plain.lrit", sim::LritFileBuilder().Primary(2).Data({'t'}).Build());
  ProgramRun run = RunLritrx({"products", "plain.lrit", "--out", "out"}, tmp.path());
  EXPECT_NE(run.err.find("removed 1 unfinished file(s)"), std::string::npos) << run.err;
  EXPECT_TRUE(fs::exists(deep / finished));
  EXPECT_FALSE(fs::exists(deep / temporary));
}

TEST(Products, NotAZipArchiveIsRefused) {
  TempFolder tmp;
  WriteBytes(tmp.path() / "junk.lrit", HritEmwinFile({'P', 'K', 3, 4, 'x', 'y'}));
  ProgramRun run = RunLritrx({"products", "junk.lrit", "--out", "out"}, tmp.path());
  EXPECT_NE(run.err.find("refused: not a ZIP archive"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(tmp.path() / "out/emwin"));
}

// The bundled table: anchors exact, the counts between interpolated.
TEST(FalseColour, BundledTableAnchorsAndInterpolation) {
  std::string error;
  auto table = lritrx::ColourTable::Load(lritrx::FindColourTable(""), error);
  ASSERT_TRUE(table) << error;
  using C = std::array<uint8_t, 3>;
  EXPECT_EQ(table->Colour(0), (C{0, 0, 0}));
  EXPECT_EQ(table->Colour(100), (C{100, 100, 100}));
  EXPECT_EQ(table->Colour(175), (C{175, 175, 175}));
  EXPECT_EQ(table->Colour(176), (C{0, 128, 255}));
  EXPECT_EQ(table->Colour(184), (C{0, 192, 192}));  // half way to 192's 0 255 128
  EXPECT_EQ(table->Colour(240), (C{255, 0, 0}));
  EXPECT_EQ(table->Colour(255), (C{255, 255, 255}));
  EXPECT_EQ(table->visibleBelow(), 176);
}

TEST(FalseColour, TableTextErrors) {
  std::string error;
  for (const char* bad : {"", "# only a comment\n", "10 1 2\n", "300 0 0 0\n", "1 2 3 4 5\n",
                          "visible-below 999\n0 0 0 0\n"})
    EXPECT_FALSE(lritrx::ColourTable::Parse(bad, error)) << bad;
  auto t = lritrx::ColourTable::Parse("10 0 0 0\n20 100 200 50 # two anchors\n", error);
  ASSERT_TRUE(t) << error;
  EXPECT_EQ(t->Colour(0), (std::array<uint8_t, 3>{0, 0, 0}));
  EXPECT_EQ(t->Colour(15), (std::array<uint8_t, 3>{50, 100, 25}));
  EXPECT_EQ(t->Colour(200), (std::array<uint8_t, 3>{100, 200, 50}));
}

// The colour pictures of a received pass, pixel by pixel against the
// table applied to the data sent.
TEST(FalseColour, PicturesFollowTheTable) {
  TempFolder tmp;
  ReceivePass(tmp, {"--image-order", "interleaved"}, {"--false-colour"});
  std::string error;
  auto table = lritrx::ColourTable::Load(lritrx::FindColourTable(""), error);
  ASSERT_TRUE(table) << error;
  std::vector<uint8_t> ir = sim::ProductPassPixels(kSide, 13, 1), vis = sim::ProductPassPixels(kSide, 2, 1);
  Picture painted = ReadPng(tmp.path() / "out/images/goes19/fd/ch13-colour/2026-12-24/"
                                         "GOES19_FD_CH13-COLOUR_20261224T120020Z.png", true);
  Picture combined = ReadPng(tmp.path() / "out/images/goes19/fd/fc/2026-12-24/"
                                          "GOES19_FD_FC_20261224T120020Z.png", true);
  ASSERT_EQ(painted.width, kSide);
  ASSERT_EQ(combined.width, kSide);
  size_t coloured = 0;
  for (size_t i = 0; i < ir.size(); ++i) {
    auto c = table->Colour(ir[i]);
    for (size_t k = 0; k < 3; ++k) {
      ASSERT_EQ(painted.pixels[3 * i + k], c[k]) << i;
      ASSERT_EQ(combined.pixels[3 * i + k], ir[i] < table->visibleBelow() ? vis[i] : c[k]) << i;
    }
    coloured += ir[i] >= table->visibleBelow();
  }
  EXPECT_GT(coloured, 0u);  // both sides of the table are met
  EXPECT_LT(coloured, ir.size());
}

TEST(Products, JpegOnRequest) {
  TempFolder tmp;
  ReceivePass(tmp, {}, {"--image-format", "jpg", "--jpeg-quality", "80"});
  std::string jpg = ReadText(tmp.path() / "out" / (kCh13 + ".jpg"));
  ASSERT_GT(jpg.size(), 100u);
  EXPECT_EQ(uint8_t(jpg[0]), 0xFF);
  EXPECT_EQ(uint8_t(jpg[1]), 0xD8);
}

// Ten bits a pixel: a 16-bit PNG holding the samples as they are, also
// when the Rice options had the receiver expand them least significant
// byte first.
TEST(Products, DeepImageIsSixteenBitPng) {
  std::vector<uint8_t> samples;
  for (int i = 0; i < 12; ++i) {
    uint16_t v = uint16_t(i * 85 + 3);  // up to 938 of 1023
    samples.push_back(uint8_t(v >> 8));
    samples.push_back(uint8_t(v));
  }
  for (bool lsbFirst : {false, true}) {
    TempFolder tmp;
    std::vector<uint8_t> data = samples;
    if (lsbFirst)
      for (size_t i = 0; i < data.size(); i += 2) std::swap(data[i], data[i + 1]);
    sim::LritFileBuilder b;
    b.Primary(0)
        .ImageStructure(10, 4, 3, 1)
        .Annotation("OR_ABI-L2-CMIPC-M6C07_G18_s20263581201170_e1_c1.lrit")
        .Product(18, 1, 7)
        .Rice(lsbFirst ? 0x21 : 0x31, 16, 1)
        .Data(data);
    WriteBytes(tmp.path() / "deep.lrit", b.Build());
    ProgramRun run = RunLritrx({"products", "deep.lrit", "--out", "out"}, tmp.path());
    ASSERT_EQ(run.status, 0) << run.err;
    fs::path png =
        tmp.path() / "out/images/goes18/conus/ch07/2026-12-24/GOES18_CONUS_CH07_20261224T120117Z.png";
    std::string bytes = ReadText(png);
    ASSERT_GT(bytes.size(), 33u) << run.out << run.err;
    EXPECT_EQ(uint8_t(bytes[24]), 16);  // bit depth in IHDR
    // The samples themselves: libpng's low-level reader, without transforms.
    std::FILE* f = std::fopen(png.c_str(), "rb");
    ASSERT_TRUE(f);
    png_structp rd = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(rd);
    png_init_io(rd, f);
    png_read_png(rd, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_bytepp rows = png_get_rows(rd, info);
    std::vector<uint8_t> got;
    for (int y = 0; y < 3; ++y) got.insert(got.end(), rows[y], rows[y] + 8);
    png_destroy_read_struct(&rd, &info, nullptr);
    std::fclose(f);
    EXPECT_EQ(got, samples) << lsbFirst;
  }
}

// The recorded GOES-16 full disk: one whole segment (channel 2) and the
// headers of the other segments. One picture, correctly named, partial,
// the segment's rows as received and the rest black.
TEST(Products, RecordedGoes16FullDisk) {
  REQUIRE_TEST_DATA(data, "goes16-hrit-lrit/headers-only");
  TempFolder tmp;
  ProgramRun run = RunLritrx({"products", data.parent_path().string(), data.string(), "--out", "out",
                              "--no-fsync"}, tmp.path());
  ASSERT_EQ(run.status, 0) << run.err;
  const fs::path png =
      tmp.path() / "out/images/goes16/fd/ch02/2019-03-01/GOES16_FD_CH02_20190301T190031Z_partial.png";
  Picture p = ReadPng(png, false);
  ASSERT_EQ(p.width, 5424) << run.out << run.err;
  ASSERT_EQ(p.height, 5424);
  std::string segment = ReadText(data.parent_path() /
                                 "OR_ABI-L2-CMIPF-M3C02_G16_s20190601900310_e20190601911077_c20190601911151.lritseg000");
  const size_t segmentBytes = 5424u * 339u;
  ASSERT_GE(segment.size(), segmentBytes);
  EXPECT_TRUE(std::equal(p.pixels.begin(), p.pixels.begin() + segmentBytes,
                         reinterpret_cast<const uint8_t*>(segment.data()) + segment.size() - segmentBytes));
  EXPECT_TRUE(std::all_of(p.pixels.begin() + segmentBytes, p.pixels.end(), [](uint8_t v) { return v == 0; }));
  // Channel 14 came as headers only: no pixels, no picture, and a line
  // that says so.
  EXPECT_FALSE(fs::exists(tmp.path() / "out/images/goes16/fd/ch14"));
  EXPECT_NE(run.err.find("goes16/fd/ch14 20190301T190031Z, 0 of 16 segments carried pixels"),
            std::string::npos) << run.err;
}

// Two files under one name, the second written right after the first,
// then many more files, all while the stage is still busy with a large
// picture: each file makes the product of its own contents, in the order
// the files came.
TEST(Products, FilesComingFasterThanTheStageKeepTheirContentsAndOrder) {
  sim::Multiplexer mux(42);
  sim::Packetiser images(100), others(200);
  auto send = [&](sim::Packetiser& p, const sim::LritFileBuilder& b) {
    mux.Queue(0, p.File(b.Build(), 8190, b.HeaderLength()));
  };
  auto text = [&](const std::string& name, int day, const std::string& body) {
    send(others, sim::LritFileBuilder()
                     .Primary(2)
                     .Annotation(name + ".lrit")
                     .TimeStamp(uint16_t(sim::kProductPassDay + day), sim::kProductPassStartMs)
                     .Data(std::vector<uint8_t>(body.begin(), body.end())));
  };
  constexpr int kBig = 1000;
  send(images, sim::LritFileBuilder()
                   .Primary(0)
                   .ImageStructure(8, kBig, kBig, 0)
                   .Annotation("OR_ABI-L2-CMIPF-M6C13_G19_s20263581200204_e1_c1.lrit")
                   .TimeStamp(sim::kProductPassDay, sim::kProductPassStartMs)
                   .Product(19, 0, 13)
                   .Data(sim::ProductPassPixels(kBig, 13, 1)));
  // product path -> contents, in the order sent
  std::vector<std::pair<std::string, std::string>> expected = {
      {"text/2026-12-24/SAME_NAME.txt", "FIRST DAY\r\n"},
      {"text/2026-12-25/SAME_NAME.txt", "SECOND DAY, LONGER\r\n"}};
  for (int i = 0; i < 150; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "TEXT_%03d", i);
    expected.push_back({"text/2026-12-24/" + std::string(name) + ".txt", "TEXT NUMBER " + std::to_string(i) + "\r\n"});
  }
  for (size_t i = 0; i < expected.size(); ++i) {
    const std::string& path = expected[i].first;
    text(fs::path(path).stem().string(), i == 1 ? 1 : 0, expected[i].second);
  }
  std::vector<sim::TransferFrame> frames = mux.Flush(0);
  for (int i = 0; i < 4; ++i) frames.push_back(mux.FillFrame());
  TempFolder tmp;
  WriteBytes(tmp.path() / "pass.cadu", sim::BuildCaduStream(frames));
  ProgramRun run = RunLritrx({"receive", "pass.cadu", "--format", "cadu", "--out", "out", "--no-fsync"},
                             tmp.path());
  ASSERT_EQ(run.status, 0) << run.err;
  size_t at = 0;
  for (const auto& [path, contents] : expected) {
    EXPECT_EQ(ReadText(tmp.path() / "out" / path), contents) << path;
    size_t line = run.out.find("PRODUCT WRITTEN: " + path + " (text)", at);
    EXPECT_NE(line, std::string::npos) << path << " not told, or out of order";
    if (line != std::string::npos) at = line;
  }
  EXPECT_EQ(ReadPng(tmp.path() / "out/images/goes19/fd/ch13/2026-12-24/GOES19_FD_CH13_20261224T120020Z.png",
                    false).pixels,
            sim::ProductPassPixels(kBig, 13, 1));
}

// Products that cannot be written fail the run as any other file: a line
// each, the summary, exit status 1; the other products still come.
TEST(Products, ProductWriteFailureFailsTheReception) {
  TempFolder tmp;
  ASSERT_EQ(RunLritrx({"simulate", "--out", "pass.cadu", "--format", "cadu", "--content", "products"},
                      tmp.path()).status, 0);
  fs::create_directories(tmp.path() / "out");
  WriteBytes(tmp.path() / "out/images", {'x'});  // no folder can be made below it
  ProgramRun run = RunLritrx({"receive", "pass.cadu", "--format", "cadu", "--out", "out", "--no-fsync"},
                             tmp.path());
  EXPECT_EQ(run.status, 1) << run.err;
  size_t problems = 0, from = 0;
  const std::string line = "PRODUCT PROBLEM: cannot create folder out/images/goes19/fd/ch13/2026-12-24: ";
  while ((from = run.err.find(line, from)) != std::string::npos) {
    ++problems;
    from += line.size();
  }
  EXPECT_EQ(problems, 1u) << run.err;
  EXPECT_NE(run.err.find("  output    out: "), std::string::npos) << run.err;
  EXPECT_EQ(ReadText(tmp.path() / "out/text/2026-12-24/NOAA_GOES_TEXT_20261224.txt"),
            "GOES-R HRIT TEXT PRODUCT\r\nNOTHING TO REPORT.\r\n");
}

}  // namespace
