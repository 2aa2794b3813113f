#include "Sarnavel/platform/OutputNames.h"

#include <algorithm>

namespace {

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
