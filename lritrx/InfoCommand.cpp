// lritrx info: the header records of LRIT files, for people or as JSON.
#include <cstdio>
#include <sstream>

#include "lritrx/CommandLine.h"
#include "lritrx/Commands.h"
#include "lritrx/FileBytes.h"
#include "lritrx/Json.h"
#include "lritrx/LritHeaders.h"
#include "lritrx/RecordFields.h"

namespace lritrx {
namespace {

const char* kHelp =
    "usage: lritrx info FILE... [--json]\n"
    "\n"
    "Shows every header record of each LRIT file (as the receiver writes them:\n"
    "header records, then the data field), field by field.\n"
    "\n"
    "options:\n"
    "  --json   one JSON document: an array with one object per file\n"
    "  --help   this text\n";

// Texts of header records may hold line breaks and any bytes: shown on one
// line, escaped, and cut when long.
std::string Printable(const std::string& text, size_t limit = 160) {
  std::string out;
  for (unsigned char c : text) {
    if (out.size() >= limit) {
      out += "... (" + std::to_string(text.size()) + " bytes)";
      break;
    }
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c < 0x20 || c >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else out += char(c);
  }
  return out;
}

std::string Human(const std::string& path, const LritFile& file, size_t size) {
  std::ostringstream out;
  out << path << ": " << size << " bytes, " << file.records.size() << " header records ("
      << file.headerBytes << " bytes), data field " << file.data.size() << " bytes\n";
  for (const HeaderRecord& r : file.records) {
    out << "  [" << int(r.type) << "] " << RecordName(r.type) << ", " << r.length << " bytes\n";
    for (const Field& f : RecordFields(r))
      out << "      " << f.name << ": " << (f.number ? f.value : Printable(f.value)) << "\n";
  }
  return out.str();
}

std::string Json(const std::string& path, const LritFile& file, size_t size) {
  std::ostringstream out;
  out << "  {\"file\": " << JsonString(path) << ", \"bytes\": " << size
      << ", \"header_bytes\": " << file.headerBytes << ", \"data_bytes\": " << file.data.size()
      << ",\n   \"records\": [\n";
  for (size_t i = 0; i < file.records.size(); ++i) {
    const HeaderRecord& r = file.records[i];
    out << "    {\"type\": " << int(r.type) << ", \"name\": " << JsonString(RecordName(r.type))
        << ", \"length\": " << r.length;
    for (const Field& f : RecordFields(r))
      out << ", " << JsonString(f.name) << ": " << (f.number ? f.value : JsonString(f.value));
    out << "}" << (i + 1 < file.records.size() ? "," : "") << "\n";
  }
  out << "   ]}";
  return out.str();
}

}  // namespace

int RunInfo(const Args& args) {
  CommandLine cl(args, {"help", "json"}, {});
  if (cl.Has("help")) {
    std::fputs(kHelp, stdout);
    return kExitOk;
  }
  if (cl.Positional().empty()) throw UsageError("no LRIT file given");
  const bool json = cl.Has("json");
  int status = kExitOk;
  std::vector<std::string> objects;
  for (const std::string& path : cl.Positional()) {
    std::string error;
    auto bytes = ReadFileBytes(path, &error);
    if (!bytes) {
      std::fprintf(stderr, "lritrx info: %s\n", error.c_str());
      status = kExitFailure;
      continue;
    }
    ParseResult parsed = ParseLritFile(*bytes);
    if (!parsed.file) {
      std::fprintf(stderr, "lritrx info: %s: %s\n", path.c_str(), parsed.error.c_str());
      status = kExitFailure;
      continue;
    }
    if (json) objects.push_back(Json(path, *parsed.file, bytes->size()));
    else std::fputs(Human(path, *parsed.file, bytes->size()).c_str(), stdout);
  }
  if (json) {
    std::fputs("[\n", stdout);
    for (size_t i = 0; i < objects.size(); ++i)
      std::printf("%s%s\n", objects[i].c_str(), i + 1 < objects.size() ? "," : "");
    std::fputs("]\n", stdout);
  }
  return status;
}

}  // namespace lritrx
