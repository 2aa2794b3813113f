#pragma once
// The input forms `receive` reads and `simulate` writes.
#include <optional>
#include <string>

namespace lritrx {

enum class SymbolFormat {
  Soft,    // one unsigned byte per symbol, 128 = no information
  SoftI8,  // one signed byte per symbol, 0 = no information
  Bits,    // Viterbi-decoded bits, packed, earliest in bit 7
  Cadu,    // 1024-byte CADUs with sync markers
  SoftF32,    // one little-endian float per symbol, sign = bit
  Vcdu,       // bare 892-byte transfer frames
  CaduPlain,  // 1024-byte CADUs, code blocks already derandomised
};

std::optional<SymbolFormat> ParseSymbolFormat(const std::string& name);
const char* FormatName(SymbolFormat format);
// The names ParseSymbolFormat takes, as "soft, soft-i8, ...".
std::string FormatNames();
inline bool IsSymbols(SymbolFormat f) {
  return f == SymbolFormat::Soft || f == SymbolFormat::SoftI8 || f == SymbolFormat::SoftF32;
}

// A signed soft symbol in the offset-binary form of the decoder: -128 is the
// surest zero, 127 the surest one, 0 no information.
inline unsigned char SoftFromSigned(signed char s) { return (unsigned char)(s + 128); }
inline signed char SignedFromSoft(unsigned char u) { return (signed char)(int(u) - 128); }

}  // namespace lritrx
