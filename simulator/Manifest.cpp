/*
 * Writes the manifest as JSON text and reads that same layout back by searching the text, not with
 * a general JSON parser. ManifestJson puts the scalar fields ahead of "files" and each file entry
 * on a line of its own. ParseManifest depends on both: it looks up scalars only in the part before
 * "files" and then takes the entries line by line. A change to the layout on one side therefore
 * needs a matching change on the other.
 */
#include "simulator/Manifest.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>

namespace sim {
namespace {

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      // The escape is six characters and a terminator, seven bytes in all; the test above keeps
      // the value below 0x20, so four hex digits are enough.
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// The value after "key": in `text`: a quoted string (quotes kept, escapes
// as written) or a bare number or word.
std::optional<std::string> Field(const std::string& text, const std::string& key) {
  // The quotes are part of the search, so looking for "frames" does not stop at "fill_frames".
  size_t at = text.find("\"" + key + "\"");
  if (at == std::string::npos) return std::nullopt;
  at = text.find(':', at + key.size() + 2);
  if (at == std::string::npos) return std::nullopt;
  at = text.find_first_not_of(" \t", at + 1);
  if (at == std::string::npos) return std::nullopt;
  size_t end = at;
  if (text[at] == '"') {
    // A backslash takes the next character with it, so an escaped quote does not end the string.
    // Running off the end means the string was never closed, and the field counts as absent.
    for (end = at + 1; end < text.size() && text[end] != '"'; ++end)
      if (text[end] == '\\') ++end;
    if (end >= text.size()) return std::nullopt;
    return text.substr(at, end + 1 - at);
  }
  end = text.find_first_of(",}] \t\n", at);
  return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// Expects the surrounding quotes and drops them by position, along with the backslash of each
// escaped quote or backslash.
std::string Unquote(const std::string& quoted) {
  std::string out;
  for (size_t i = 1; i + 1 < quoted.size(); ++i) {
    if (quoted[i] == '\\' && i + 2 < quoted.size()) ++i;
    out += quoted[i];
  }
  return out;
}

// An absent or empty value is not a number, so callers can pass in the result of Field directly.
bool IsNumber(const std::optional<std::string>& v) {
  return v && !v->empty() && v->find_first_not_of("0123456789.eE+-") == std::string::npos;
}

}  // namespace

std::string ManifestJson(const Manifest& m) {
  std::ostringstream out;
  out << "{\n";
  out << "  \"format\": " << Quoted(m.format) << ",\n";
  out << "  \"ebn0\": ";
  // JSON has no literal for infinity, so a string stands in for it, and ParseManifest turns that
  // string back into infinity.
  if (std::isfinite(m.ebn0)) out << m.ebn0; else out << "\"inf\"";
  out << ",\n";
  out << "  \"seed\": " << m.seed << ",\n";
  out << "  \"inverted\": " << (m.inverted ? "true" : "false") << ",\n";
  out << "  \"slip_every\": " << m.slipEvery << ",\n";
  out << "  \"frames\": " << m.frames << ",\n";
  out << "  \"fill_frames\": " << m.fillFrames << ",\n";
  out << "  \"files\": [\n";
  for (size_t i = 0; i < m.files.size(); ++i) {
    const ManifestFile& f = m.files[i];
    out << "    {\"name\": " << Quoted(f.name) << ", \"folder\": " << Quoted(f.folder)
        << ", \"bytes\": " << f.bytes << ", \"sha256\": " << Quoted(f.sha256) << "}"
        << (i + 1 < m.files.size() ? "," : "") << "\n";
  }
  out << "  ]\n}\n";
  return out.str();
}

std::optional<Manifest> ParseManifest(const std::string& json) {
  Manifest m;
  size_t filesAt = json.find("\"files\"");
  if (filesAt == std::string::npos) return std::nullopt;
  std::string head = json.substr(0, filesAt);
  auto format = Field(head, "format");
  auto frames = Field(head, "frames");
  // Only format and frames are required. The scalars below keep their defaults when they are
  // missing or not numeric.
  if (!format || format->front() != '"' || !IsNumber(frames)) return std::nullopt;
  m.format = Unquote(*format);
  m.frames = std::stoul(*frames);
  if (auto v = Field(head, "fill_frames"); IsNumber(v)) m.fillFrames = std::stoul(*v);
  if (auto v = Field(head, "seed"); IsNumber(v)) m.seed = std::stoull(*v);
  if (auto v = Field(head, "slip_every"); IsNumber(v)) m.slipEvery = uint32_t(std::stoul(*v));
  if (auto v = Field(head, "ebn0")) {
    if (IsNumber(v)) m.ebn0 = std::stod(*v);
    else if (*v == "\"inf\"") m.ebn0 = std::numeric_limits<double>::infinity();
  }
  m.inverted = Field(head, "inverted").value_or("") == "true";

  std::istringstream lines(json.substr(filesAt));
  std::string line;
  while (std::getline(lines, line)) {
    auto name = Field(line, "name");
    if (!name) continue;
    auto folder = Field(line, "folder");
    auto bytes = Field(line, "bytes");
    auto sha = Field(line, "sha256");
    // A line that has a name but lacks another field rejects the whole manifest, so the caller
    // never gets a list that is silently short of a file.
    if (!folder || !IsNumber(bytes) || !sha) return std::nullopt;
    m.files.push_back({Unquote(*name), Unquote(*folder), std::stoul(*bytes), Unquote(*sha)});
  }
  return m;
}

}  // namespace sim
