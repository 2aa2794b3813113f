#include "lritrx/SymbolFormat.h"

namespace lritrx {

std::optional<SymbolFormat> ParseSymbolFormat(const std::string& name) {
  if (name == "soft") return SymbolFormat::Soft;
  if (name == "soft-i8") return SymbolFormat::SoftI8;
  if (name == "bits") return SymbolFormat::Bits;
  if (name == "cadu") return SymbolFormat::Cadu;
  if (name == "soft-f32") return SymbolFormat::SoftF32;
  if (name == "vcdu") return SymbolFormat::Vcdu;
  if (name == "cadu-plain") return SymbolFormat::CaduPlain;
  return std::nullopt;
}

const char* FormatName(SymbolFormat format) {
  switch (format) {
    case SymbolFormat::Soft: return "soft";
    case SymbolFormat::SoftI8: return "soft-i8";
    case SymbolFormat::Bits: return "bits";
    case SymbolFormat::Cadu: return "cadu";
    case SymbolFormat::SoftF32: return "soft-f32";
    case SymbolFormat::Vcdu: return "vcdu";
    case SymbolFormat::CaduPlain: return "cadu-plain";
  }
  return "soft";
}

}  // namespace lritrx
