/*
 * Maps symbol formats to their names and back through one table, which also supplies the list for
 * help texts.
 */
#include "lritrx/SymbolFormat.h"

namespace lritrx {
namespace {

struct NamedFormat {
  const char* name;
  SymbolFormat format;
};

// Every input form by name, in the order the help lists them.
constexpr NamedFormat kFormats[] = {
    {"soft", SymbolFormat::Soft},
    {"soft-i8", SymbolFormat::SoftI8},
    {"soft-f32", SymbolFormat::SoftF32},
    {"bits", SymbolFormat::Bits},
    {"cadu", SymbolFormat::Cadu},
    {"cadu-plain", SymbolFormat::CaduPlain},
    {"vcdu", SymbolFormat::Vcdu},
};

}  // namespace

std::optional<SymbolFormat> ParseSymbolFormat(const std::string& name) {
  // The match is exact, including case; an unknown name gives nullopt.
  for (const NamedFormat& f : kFormats)
    if (name == f.name) return f.format;
  return std::nullopt;
}

const char* FormatName(SymbolFormat format) {
  for (const NamedFormat& f : kFormats)
    if (f.format == format) return f.name;
  // A format without a table row would be reported as "soft", so a new enumerator needs its row.
  return "soft";
}

std::string FormatNames() {
  std::string names;
  for (const NamedFormat& f : kFormats) names += (names.empty() ? "" : ", ") + std::string(f.name);
  return names;
}

}  // namespace lritrx
