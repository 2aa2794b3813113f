#include "lritrx/SymbolFormat.h"

namespace lritrx {

std::optional<SymbolFormat> ParseSymbolFormat(const std::string& name) {
  if (name == "soft") return SymbolFormat::Soft;
  if (name == "soft-i8") return SymbolFormat::SoftI8;
  if (name == "bits") return SymbolFormat::Bits;
  if (name == "cadu") return SymbolFormat::Cadu;
  return std::nullopt;
}

const char* FormatName(SymbolFormat format) {
  switch (format) {
    case SymbolFormat::Soft: return "soft";
    case SymbolFormat::SoftI8: return "soft-i8";
    case SymbolFormat::Bits: return "bits";
    case SymbolFormat::Cadu: return "cadu";
  }
  return "soft";
}

}  // namespace lritrx
