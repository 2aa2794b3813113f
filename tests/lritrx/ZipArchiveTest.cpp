// EMWIN ZIP archives read in memory: members whole, or the archive refused
// with a reason when a member is damaged, encrypted, coded otherwise or
// states less than it holds; the archive builder's fixed bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "lritrx/products/ZipExtraction.h"
#include "simulator/ZipBuilder.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Repeated(size_t n, const std::string& text) {
  Bytes out;
  while (out.size() < n) out.insert(out.end(), text.begin(), text.end());
  out.resize(n);
  return out;
}

const sim::ZipMembers& Members() {
  static const sim::ZipMembers members = {
      {"LONG.TXT", Repeated(20000, "FORECAST FOR TONIGHT. ")},  // deflated
      {"ONE.TXT", {'x'}},                                      // stored: deflating would not shrink it
      {"EMPTY.TXT", {}}};
  return members;
}

// Offsets of the records with `signature` (PK 1 2: central, PK 3 4: local).
std::vector<size_t> Records(const Bytes& zip, uint8_t a, uint8_t b) {
  std::vector<size_t> at;
  for (size_t i = 0; i + 4 <= zip.size(); ++i)
    if (zip[i] == 'P' && zip[i + 1] == 'K' && zip[i + 2] == a && zip[i + 3] == b) at.push_back(i);
  return at;
}

void Put16(Bytes& zip, size_t at, uint16_t v) {
  zip[at] = uint8_t(v);
  zip[at + 1] = uint8_t(v >> 8);
}

TEST(ZipArchive, MembersComeBackWholeDespitePadding) {
  Bytes zip = sim::BuildZip(Members());
  ASSERT_FALSE(zip.empty());
  zip.resize((zip.size() / 1024 + 1) * 1024, 0);  // EMWIN's whole 1024-byte parts
  const lritrx::ZipContents contents = lritrx::ReadZipArchive(zip.data(), zip.size(), lritrx::kDefaultZipLimit);
  ASSERT_EQ(contents.refused, "");
  ASSERT_EQ(contents.members.size(), Members().size());
  for (size_t i = 0; i < Members().size(); ++i) {
    EXPECT_EQ(contents.members[i].name, Members()[i].first);
    EXPECT_EQ(contents.members[i].bytes, Members()[i].second) << Members()[i].first;
  }
}

// Members that inflate to whole multiples of the reader's 64 KiB steps (and
// one byte either side) end where their deflated stream ends.
TEST(ZipArchive, MembersEndingOnTheInflaterStepsComeBackWhole) {
  for (size_t size : {65535u, 65536u, 65537u, 131072u, 3u * 65536u}) {
    const sim::ZipMembers members = {{"STEP.TXT", Repeated(size, "SEVERE THUNDERSTORM WATCH ")}};
    const Bytes zip = sim::BuildZip(members);
    const lritrx::ZipContents contents = lritrx::ReadZipArchive(zip.data(), zip.size(), lritrx::kDefaultZipLimit);
    ASSERT_EQ(contents.refused, "") << size;
    ASSERT_EQ(contents.members.size(), 1u);
    EXPECT_EQ(contents.members[0].bytes, members[0].second) << size;
  }
}

TEST(ZipArchive, BuilderMakesTheSameBytesForTheSameMembers) {
  const Bytes zip = sim::BuildZip(Members());
  EXPECT_EQ(sim::BuildZip(Members()), zip);
  // Deflated at the highest level (flag bits 1-2), the small one stored.
  const std::vector<size_t> local = Records(zip, 3, 4);
  ASSERT_EQ(local.size(), 3u);
  EXPECT_EQ(zip[local[0] + 8], 8);
  EXPECT_EQ(zip[local[0] + 6], 2);
  EXPECT_EQ(zip[local[1] + 8], 0);
  EXPECT_EQ(zip[local[1] + 6], 0);
}

struct Damage {
  const char* name;
  std::function<void(Bytes&)> apply;
  const char* reason;
};

void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

class DamagedArchives : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedArchives, RefusedWithTheReason) {
  Bytes zip = sim::BuildZip(Members());
  ASSERT_FALSE(zip.empty());
  GetParam().apply(zip);
  const lritrx::ZipContents contents = lritrx::ReadZipArchive(zip.data(), zip.size(), lritrx::kDefaultZipLimit);
  EXPECT_EQ(contents.refused, GetParam().reason);
  EXPECT_TRUE(contents.members.empty());
}

// Both copies of a member's field: central directory and local header.
void PutBoth16(Bytes& zip, size_t member, size_t centralAt, size_t localAt, uint16_t v) {
  Put16(zip, Records(zip, 1, 2)[member] + centralAt, v);
  Put16(zip, Records(zip, 3, 4)[member] + localAt, v);
}

INSTANTIATE_TEST_SUITE_P(
    Products, DamagedArchives,
    ::testing::Values(
        Damage{"wrong_crc", [](Bytes& z) { z[Records(z, 1, 2)[0] + 16] ^= 1; z[Records(z, 3, 4)[0] + 14] ^= 1; },
               "damaged member 'LONG.TXT'"},
        Damage{"flipped_deflate_bits",
               [](Bytes& z) { z[Records(z, 3, 4)[0] + 30 + 8 + 20] ^= 0x55; }, "damaged member 'LONG.TXT'"},
        Damage{"stored_byte_changed", [](Bytes& z) { z[Records(z, 3, 4)[1] + 30 + 7] ^= 1; },
               "damaged member 'ONE.TXT'"},
        // Holding more than it states, within the limit.
        Damage{"understated", [](Bytes& z) { PutBoth16(z, 0, 24, 22, 100); }, "damaged member 'LONG.TXT'"},
        Damage{"encrypted", [](Bytes& z) { PutBoth16(z, 0, 8, 6, 3); }, "cannot read member 'LONG.TXT'"},
        Damage{"bzip2_coded", [](Bytes& z) { PutBoth16(z, 0, 10, 8, 12); }, "cannot read member 'LONG.TXT'"},
        Damage{"no_end_record", [](Bytes& z) { z[Records(z, 5, 6)[0] + 3] = 0; }, "not a ZIP archive"},
        Damage{"directory_cut_short", [](Bytes& z) { z.erase(z.begin() + long(Records(z, 1, 2)[2]), z.end() - 22); },
               "not a ZIP archive"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ZipArchive, MembersBeyondTheLimitAreRefusedWhateverTheyState) {
  const Bytes zip = sim::BuildZip(Members());
  EXPECT_EQ(lritrx::ReadZipArchive(zip.data(), zip.size(), 19999).refused, "expands beyond 19999 bytes");
  EXPECT_EQ(lritrx::ReadZipArchive(zip.data(), zip.size(), 20001).refused, "");
  // Stating 100 bytes, the member is still counted as it inflates.
  Bytes understated = zip;
  PutBoth16(understated, 0, 24, 22, 100);
  EXPECT_EQ(lritrx::ReadZipArchive(understated.data(), understated.size(), 1000).refused,
            "expands beyond 1000 bytes");
}

// Nothing at all (an empty file has no bytes to point at) and a bare end
// record are refused like any other non-archive.
TEST(ZipArchive, EmptyInputIsNoArchive) {
  EXPECT_EQ(lritrx::ReadZipArchive(nullptr, 0, lritrx::kDefaultZipLimit).refused, "not a ZIP archive");
  const Bytes endOnly = {'P', 'K', 5, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_TRUE(lritrx::ReadZipArchive(endOnly.data(), endOnly.size(), lritrx::kDefaultZipLimit).members.empty());
}

}  // namespace
