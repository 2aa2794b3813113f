#include "simulator/Manifest.h"

#include <cstdio>
#include <regex>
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
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::optional<std::string> Field(const std::string& text, const std::string& key,
                                 const std::string& valuePattern) {
  std::smatch m;
  std::regex re("\"" + key + "\"\\s*:\\s*(" + valuePattern + ")");
  if (!std::regex_search(text, m, re)) return std::nullopt;
  return m[1].str();
}

std::string Unquote(const std::string& quoted) {
  std::string out;
  for (size_t i = 1; i + 1 < quoted.size(); ++i) {
    if (quoted[i] == '\\' && i + 2 < quoted.size()) ++i;
    out += quoted[i];
  }
  return out;
}

const char* kString = "\"(?:[^\"\\\\]|\\\\.)*\"";
const char* kNumber = "-?[0-9.eE+-]+|\"inf\"";

}  // namespace

std::string ManifestJson(const Manifest& m) {
  std::ostringstream out;
  out << "{\n";
  out << "  \"format\": " << Quoted(m.format) << ",\n";
  out << "  \"ebn0\": ";
  if (m.ebn0 == m.ebn0 && m.ebn0 < 1e300) out << m.ebn0; else out << "\"inf\"";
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
  auto format = Field(head, "format", kString);
  auto frames = Field(head, "frames", kNumber);
  if (!format || !frames) return std::nullopt;
  m.format = Unquote(*format);
  m.frames = std::stoul(*frames);
  if (auto v = Field(head, "fill_frames", kNumber)) m.fillFrames = std::stoul(*v);
  if (auto v = Field(head, "seed", kNumber)) m.seed = std::stoull(*v);
  if (auto v = Field(head, "slip_every", kNumber)) m.slipEvery = uint32_t(std::stoul(*v));
  if (auto v = Field(head, "ebn0", kNumber)) m.ebn0 = *v == "\"inf\"" ? 1e308 * 10 : std::stod(*v);
  m.inverted = head.find("\"inverted\": true") != std::string::npos;

  std::istringstream lines(json.substr(filesAt));
  std::string line;
  while (std::getline(lines, line)) {
    auto name = Field(line, "name", kString);
    if (!name) continue;
    auto folder = Field(line, "folder", kString);
    auto bytes = Field(line, "bytes", kNumber);
    auto sha = Field(line, "sha256", kString);
    if (!folder || !bytes || !sha) return std::nullopt;
    m.files.push_back({Unquote(*name), Unquote(*folder), std::stoul(*bytes), Unquote(*sha)});
  }
  return m;
}

}  // namespace sim
