// lritrx info: the header records of LRIT files, for people or as JSON.
#include <cstdio>
#include <sstream>

#include "lritrx/CommandLine.h"
#include "lritrx/Commands.h"
#include "lritrx/FileBytes.h"
#include "lritrx/Json.h"
#include "lritrx/LritHeaders.h"
#include "lritrx/PayloadKind.h"
#include "lritrx/RecordFields.h"

namespace lritrx {
namespace {

// RunInfo prints this with fputs, so a percent sign needs no doubling here.
const char* kHelp =
    "usage: lritrx info FILE... [--json]\n"
    "\n"
    "Shows every header record of each LRIT file (as the receiver writes them:\n"
    "header records, then the data field), field by field, each within its own\n"
    "length; the compression and key of the data field, time stamps in UTC, and a\n"
    "warning when the data field is shorter or longer than the primary header\n"
    "states.\n"
    "\n"
    "options:\n"
    "  --json   one JSON document: an array with one object per file\n"
    "  --help   this text\n";

// Texts of header records may hold line breaks and any bytes: shown on one
// line, escaped, and cut when long.
std::string Printable(const std::string& text, size_t limit = 160) {
  std::string out;
  for (unsigned char c : text) {
    // The limit is tested before each byte and counts escaped characters, so an escape is never
    // split and the text may run up to three characters over. The number in the suffix is the
    // length of the whole original text.
    if (out.size() >= limit) {
      out += "... (" + std::to_string(text.size()) + " bytes)";
      break;
    }
    // The loop variable is unsigned, so bytes from 0x80 up land in the hex branch and print as
    // exactly two digits, such as \xe9.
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

// A data field of another length than the primary header states: the file
// was cut short, or carries more than it says.
std::string LengthWarning(const LritFile& file) {
  // An empty result means there is nothing to warn about: the lengths agree or no length is
  // stated. With 100 bytes stated and 90 present, the text starts "data field shorter than stated:
  // 90 bytes".
  auto stated = StatedDataBytes(file);
  if (!stated || *stated == file.data.size()) return "";
  return std::string("data field ") + (file.data.size() < *stated ? "shorter" : "longer") +
         " than stated: " + std::to_string(file.data.size()) + " bytes, the primary header states " +
         std::to_string(*stated);
}

// Keeps apart a file without a key (none), one whose key is 0 and so not encrypted, and one with
// any other key number.
std::string KeyText(const PayloadDescription& payload) {
  if (!payload.key) return "none";
  if (*payload.key == 0) return "0 (not encrypted)";
  return std::to_string(*payload.key) + " (encrypted)";
}

// Builds the text for one file. size is that of the whole file, so it equals the header bytes plus
// the data field that the same line reports.
std::string Human(const std::string& path, const LritFile& file, size_t size) {
  std::ostringstream out;
  out << path << ": " << size << " bytes, " << file.records.size() << " header records ("
      << file.headerBytes << " bytes), data field " << file.data.size() << " bytes\n";
  PayloadDescription payload = DescribePayload(file);
  out << "  compression: " << payload.compression << "; key: " << KeyText(payload) << "\n";
  // Printed only when a time stamp record was decoded.
  if (file.time) out << "  time: " << UtcText(file.time->days, file.time->milliseconds) << "\n";
  if (std::string warning = LengthWarning(file); !warning.empty())
    out << "  warning: " << warning << "\n";
  for (const HeaderRecord& r : file.records) {
    out << "  [" << int(r.type) << "] " << RecordName(r.type) << ", " << r.length << " bytes\n";
    // Numbers are shown as they are; text comes from the received file and goes through Printable,
    // so that it cannot break the layout or send control characters to the terminal.
    for (const Field& f : RecordFields(r))
      out << "      " << f.name << ": " << (f.number ? f.value : Printable(f.value)) << "\n";
  }
  return out.str();
}

// Returns one object without a trailing comma or line break, because only RunInfo knows whether
// another follows. Key, stated length and warning are left out when absent rather than written as
// null.
std::string Json(const std::string& path, const LritFile& file, size_t size) {
  std::ostringstream out;
  out << "  {\"file\": " << JsonString(path) << ", \"bytes\": " << size
      << ", \"header_bytes\": " << file.headerBytes << ", \"data_bytes\": " << file.data.size();
  PayloadDescription payload = DescribePayload(file);
  out << ", \"compression\": " << JsonString(payload.compression)
      << ", \"encrypted\": " << (payload.Encrypted() ? "true" : "false");
  if (payload.key) out << ", \"key\": " << *payload.key;
  if (auto stated = StatedDataBytes(file)) out << ", \"stated_data_bytes\": " << *stated;
  if (std::string warning = LengthWarning(file); !warning.empty())
    out << ", \"warning\": " << JsonString(warning);
  out << ",\n   \"records\": [\n";
  for (size_t i = 0; i < file.records.size(); ++i) {
    const HeaderRecord& r = file.records[i];
    out << "    {\"type\": " << int(r.type) << ", \"name\": " << JsonString(RecordName(r.type))
        << ", \"length\": " << r.length;
    // Fields go in beside type, name and length in the same object. A value marked as a number is
    // written without quotes, so its text has to be a valid JSON number.
    for (const Field& f : RecordFields(r))
      out << ", " << JsonString(f.name) << ": " << (f.number ? f.value : JsonString(f.value));
    // JSON allows no comma after the last element, hence the look ahead; RunInfo does the same
    // between objects.
    out << "}" << (i + 1 < file.records.size() ? "," : "") << "\n";
  }
  out << "   ]}";
  return out.str();
}

}  // namespace

// Handles the files one by one: one that cannot be read or parsed is reported on standard error
// and skipped, the others are still shown, and the status ends as kExitFailure.
int RunInfo(const Args& args) {
  CommandLine cl(args, {"help", "json"}, {});
  if (cl.Has("help")) {
    std::fputs(kHelp, stdout);
    return kExitOk;
  }
  if (cl.Positional().empty()) throw UsageError("no LRIT file given");
  const bool json = cl.Has("json");
  int status = kExitOk;
  // Collected only for --json, where the separators depend on how many files succeed; plain text
  // is printed as soon as each file is parsed.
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
  // The brackets are printed even when every file failed, so the output is still a valid, empty
  // array.
  if (json) {
    std::fputs("[\n", stdout);
    for (size_t i = 0; i < objects.size(); ++i)
      std::printf("%s%s\n", objects[i].c_str(), i + 1 < objects.size() ? "," : "");
    std::fputs("]\n", stdout);
  }
  return status;
}

}  // namespace lritrx
