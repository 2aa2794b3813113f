/*
 * Reads the JSON half of a SigMF recording and extracts what decoding needs: sample layout, sample
 * rate and, if present, the frequency of the first capture. ReadSigMfMeta loads the file up to a
 * size limit and passes the text to ParseSigMfMeta, which checks each field before using it and
 * leaves the datatype string to ParseSigMfDatatype. The path helpers let a caller name either half
 * of the recording, or just their common stem.
 */
#include "lritrx/input/SigMfMeta.h"

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>

namespace lritrx {
namespace {

// 16 MiB. It bounds memory use when a wrong, huge file is given as metadata.
constexpr size_t kMaxMetaBytes = 16u << 20;  // annotations can be many; samples never are

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string Stem(const std::string& path) {
  for (const char* ext : {".sigmf-meta", ".sigmf-data"})
    if (EndsWith(path, ext)) return path.substr(0, path.size() - 11);
  return path;
}

}  // namespace

std::optional<SampleEncoding> ParseSigMfDatatype(const std::string& t) {
  // Complex types only, the shortest being three characters such as "ci8"; real-valued types start
  // with another letter and are refused.
  if (t.size() < 3 || t[0] != 'c') return std::nullopt;
  std::string body = t.substr(1);
  bool big = false;
  // Strips the byte order so that the table below sees only kind and width: "ci16_be" becomes
  // "i16" with `big` set.
  if (EndsWith(body, "_le")) body.resize(body.size() - 3);
  else if (EndsWith(body, "_be")) {
    big = true;
    body.resize(body.size() - 3);
  } else if (body != "i8" && body != "u8") {
    return std::nullopt;  // wider types must say their byte order
  }
  SampleEncoding e;
  if (body == "f32") e = {SampleEncoding::Kind::Float, 4, big};
  else if (body == "f64") e = {SampleEncoding::Kind::Float, 8, big};
  else if (body == "i32") e = {SampleEncoding::Kind::Signed, 4, big};
  else if (body == "i16") e = {SampleEncoding::Kind::Signed, 2, big};
  else if (body == "i8") e = {SampleEncoding::Kind::Signed, 1, false};
  else if (body == "u32") e = {SampleEncoding::Kind::Unsigned, 4, big};
  else if (body == "u16") e = {SampleEncoding::Kind::Unsigned, 2, big};
  else if (body == "u8") e = {SampleEncoding::Kind::Unsigned, 1, false};
  else return std::nullopt;
  if (e.bytes == 1 && t.size() != 3) return std::nullopt;  // "ci8_le" is no SigMF type
  return e;
}

bool ParseSigMfMeta(std::string_view text, SigMfInfo& info, std::string& error) {
  using nlohmann::json;
  // With exceptions off, bad JSON comes back as a discarded value, which must be tested before
  // anything else is asked of it.
  json meta = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (meta.is_discarded()) {
    error = "SigMF metadata is not valid JSON";
    return false;
  }
  if (!meta.is_object() || !meta.contains("global") || !meta["global"].is_object()) {
    error = "SigMF metadata has no global object";
    return false;
  }
  const json& global = meta["global"];
  // Types are checked before each get, because nlohmann's get throws on a mismatch and malformed
  // metadata should end in `error` instead.
  auto type = global.find("core:datatype");
  if (type == global.end() || !type->is_string()) {
    error = "SigMF metadata has no core:datatype";
    return false;
  }
  auto encoding = ParseSigMfDatatype(type->get<std::string>());
  if (!encoding) {
    error = "SigMF datatype '" + type->get<std::string>() +
            "' is not complex I/Q this program reads (cu8, ci8, ci16_le, cf32_le, ...)";
    return false;
  }
  auto rate = global.find("core:sample_rate");
  if (rate == global.end() || !rate->is_number() || !(rate->get<double>() > 0) ||
      !std::isfinite(rate->get<double>())) {
    error = "SigMF metadata has no usable core:sample_rate";
    return false;
  }
  // `info` is written only from here on, after the required fields have passed, so a failed parse
  // leaves it as it was.
  info.encoding = *encoding;
  info.sampleRate = rate->get<double>();
  // Cleared first so that a reused `info` does not keep the frequency of an earlier recording.
  info.frequency.reset();
  auto captures = meta.find("captures");
  // The frequency is optional: a missing or malformed capture is passed over without failing the
  // parse. Later captures are not consulted, so a retuning during the recording is not seen.
  if (captures != meta.end() && captures->is_array() && !captures->empty() &&
      (*captures)[0].is_object()) {
    const json& first = (*captures)[0];
    auto freq = first.find("core:frequency");
    if (freq != first.end() && freq->is_number() && std::isfinite(freq->get<double>()))
      info.frequency = freq->get<double>();
  }
  return true;
}

bool IsSigMfPath(const std::string& path) {
  return EndsWith(path, ".sigmf-meta") || EndsWith(path, ".sigmf-data");
}
std::string SigMfMetaPath(const std::string& path) { return Stem(path) + ".sigmf-meta"; }
std::string SigMfDataPath(const std::string& path) { return Stem(path) + ".sigmf-data"; }

bool ReadSigMfMeta(const std::string& metaPath, SigMfInfo& info, std::string& error) {
  std::ifstream in(metaPath, std::ios::binary);
  if (!in) {
    error = "cannot read " + metaPath;
    return false;
  }
  std::string text;
  char buffer[65536];
  // The last, short block makes read fail while gcount is still positive, hence the second test. A
  // file of 70000 bytes gives 65536, then 4464, then 0, which ends the loop.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, size_t(in.gcount()));
    // Checked after each block, so the text never exceeds the limit by more than one buffer.
    if (text.size() > kMaxMetaBytes) {
      error = metaPath + " is too large for SigMF metadata";
      return false;
    }
  }
  if (!ParseSigMfMeta(text, info, error)) {
    error = metaPath + ": " + error;
    return false;
  }
  return true;
}

}  // namespace lritrx
