// SigMF metadata: what recorders write, and metadata built to hurt.
#include <gtest/gtest.h>

#include "lritrx/input/SigMfMeta.h"

namespace {

using lritrx::SampleEncoding;

TEST(SigMfMeta, DatatypesOfComplexSamples) {
  // An encoding is given as kind, bytes per component and whether it is big-endian, so ci16_be
  // becomes Signed, 2, true. A one-byte type has no byte order, which is why ci8 is accepted and
  // ci8_le is not. The last two names end before a full type and must give nullopt too.
  const std::vector<std::pair<const char*, std::optional<SampleEncoding>>> cases = {
      {"cu8", lritrx::kCu8},
      {"ci8", lritrx::kCs8},
      {"ci16_le", lritrx::kCs16},
      {"ci16_be", SampleEncoding{SampleEncoding::Kind::Signed, 2, true}},
      {"cf32_le", lritrx::kCf32},
      {"cf64_be", SampleEncoding{SampleEncoding::Kind::Float, 8, true}},
      {"cu16_le", SampleEncoding{SampleEncoding::Kind::Unsigned, 2, false}},
      {"ci32_le", SampleEncoding{SampleEncoding::Kind::Signed, 4, false}},
      {"rf32_le", std::nullopt},  // real samples are no I/Q
      {"cf32", std::nullopt},     // wider types must say their byte order
      {"ci8_le", std::nullopt},
      {"cf16_le", std::nullopt},
      {"c", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [name, want] : cases) EXPECT_EQ(lritrx::ParseSigMfDatatype(name), want) << name;
}

// The rate is written once as an integer and once with an exponent, and both forms must be read.
TEST(SigMfMeta, ReadsRateTypeAndFrequency) {
  lritrx::SigMfInfo info;
  std::string error;
  ASSERT_TRUE(lritrx::ParseSigMfMeta(R"({"global": {"core:datatype": "ci16_le", "core:sample_rate": 3000000,
      "core:version": "1.0.0"}, "captures": [{"core:sample_start": 0, "core:frequency": 1694100000}],
      "annotations": []})", info, error)) << error;
  EXPECT_EQ(info.encoding, lritrx::kCs16);
  EXPECT_EQ(info.sampleRate, 3e6);
  EXPECT_EQ(info.frequency, 1694100000.0);

  // `info` is used again on purpose and still holds the first text's frequency. This text has no
  // captures, so the parser must clear the old value for the last check to pass.
  ASSERT_TRUE(lritrx::ParseSigMfMeta(R"({"global": {"core:datatype": "cf32_le", "core:sample_rate": 2.5e6}})",
                                     info, error)) << error;
  EXPECT_EQ(info.sampleRate, 2.5e6);
  EXPECT_FALSE(info.frequency);
}

TEST(SigMfMeta, HostileMetadataRefusedWithAReason) {
  // These brackets never close, so the text is invalid however deep a parser goes. It must be
  // refused without using up the stack.
  std::string deep(100000, '[');
  // Rows go from broken JSON to sound JSON with unusable values. A datatype of 7 is reported like
  // a missing one. Rates of 0 and -2 parse but are refused as rates, while 1e999 is beyond the
  // range of a double and counts as invalid JSON.
  const std::vector<std::pair<std::string, const char*>> cases = {
      {"", "not valid JSON"},
      {"{\"global\": {", "not valid JSON"},
      {deep, "not valid JSON"},
      {"[1, 2]", "no global"},
      {R"({"global": 5})", "no global"},
      {R"({"global": {"core:sample_rate": 1e6}})", "no core:datatype"},
      {R"({"global": {"core:datatype": 7, "core:sample_rate": 1e6}})", "no core:datatype"},
      {R"({"global": {"core:datatype": "rf32_le", "core:sample_rate": 1e6}})", "not complex"},
      {R"({"global": {"core:datatype": "cf32_le"}})", "core:sample_rate"},
      {R"({"global": {"core:datatype": "cf32_le", "core:sample_rate": "fast"}})", "core:sample_rate"},
      {R"({"global": {"core:datatype": "cf32_le", "core:sample_rate": -2}})", "core:sample_rate"},
      {R"({"global": {"core:datatype": "cf32_le", "core:sample_rate": 0}})", "core:sample_rate"},
      {R"({"global": {"core:datatype": "cf32_le", "core:sample_rate": 1e999}})", "not valid JSON"},
  };
  for (const auto& [text, message] : cases) {
    lritrx::SigMfInfo info;
    std::string error;
    // Only the first 80 characters are printed, or a failure would dump all 100000 brackets.
    EXPECT_FALSE(lritrx::ParseSigMfMeta(text, info, error)) << text.substr(0, 80);
    EXPECT_NE(error.find(message), std::string::npos) << text.substr(0, 80) << ": " << error;
  }
  // Deep nesting where nothing is read: parsed and freed without recursion.
  std::string nested = R"({"global": {"core:datatype": "cu8", "core:sample_rate": 1e6}, "annotations": )" +
                       std::string(200000, '[') + std::string(200000, ']') + "}";
  {
    lritrx::SigMfInfo info;
    std::string error;
    // Unlike `deep`, these 200000 arrays are closed and the text is valid, so depth alone must not
    // cause a refusal.
    EXPECT_TRUE(lritrx::ParseSigMfMeta(nested, info, error)) << error;
  }
  // A capture list of the wrong shape only loses the frequency.
  lritrx::SigMfInfo info;
  std::string error;
  // The first capture is an array instead of an object. The 5 in the second one must not be taken
  // in its place, so the frequency stays empty.
  EXPECT_TRUE(lritrx::ParseSigMfMeta(
      R"({"global": {"core:datatype": "cu8", "core:sample_rate": 1e6}, "captures": [[1], {"core:frequency": 5}]})",
      info, error));
  EXPECT_FALSE(info.frequency);
  // Here captures is an object where a list belongs. The call must still succeed, because rate and
  // datatype are enough.
  EXPECT_TRUE(lritrx::ParseSigMfMeta(
      R"({"global": {"core:datatype": "cu8", "core:sample_rate": 1e6}, "captures": {"core:frequency": "x"}})",
      info, error));
  EXPECT_FALSE(info.frequency);
}

// The folder and base name are kept and only the ending is exchanged. A bare .sigmf is neither of
// the two files, so it does not count.
TEST(SigMfMeta, PathsOfTheTwoFiles) {
  EXPECT_EQ(lritrx::SigMfMetaPath("a/pass.sigmf-data"), "a/pass.sigmf-meta");
  EXPECT_EQ(lritrx::SigMfDataPath("a/pass.sigmf-meta"), "a/pass.sigmf-data");
  EXPECT_TRUE(lritrx::IsSigMfPath("pass.sigmf-meta"));
  EXPECT_FALSE(lritrx::IsSigMfPath("pass.sigmf"));
}

}  // namespace
