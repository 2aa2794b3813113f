/*
 * Turns received names into forms fit for a path or for the console. Cleaning is lossy, so two
 * different names can end up the same, while escaping keeps every byte recoverable.
 */
#include "Sarnavel/platform/OutputNames.h"

#include <algorithm>

namespace {

// Takes an unsigned char because bytes from 0x80 up, as in UTF-8 names, would be negative in a
// signed char and count as control characters.
bool IsUnsafe(unsigned char c) {
  if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) return true;
#if defined(_WIN32)
  if (c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|') return true;
#endif
  return false;
}

}  // namespace

std::string SafeFileName(std::string_view received) {
  std::string name(received);
  for (char& c : name)
    if (IsUnsafe(static_cast<unsigned char>(c))) c = '_';
  if (name.empty()) return "_";
  if (std::all_of(name.begin(), name.end(), [](char c) { return c == '.'; }))
    std::fill(name.begin(), name.end(), '_');
  return name;
}

std::string JoinOutputPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  char last = folder.back();
  if (last == '/' || last == '\\') return folder + name;
  return folder + "/" + name;
}

std::string EscapedName(std::string_view received) {
  static const char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(received.size());
  for (char ch : received) {
    unsigned char c = static_cast<unsigned char>(ch);
    // Backslash is escaped too, so a name holding the literal text \x1b cannot be mistaken for an
    // escaped byte.
    if (c < 0x20 || c == 0x7F || c == '\\') {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}
