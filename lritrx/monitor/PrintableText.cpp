/*
 * Copies text byte by byte, replacing control bytes with a four-character hex escape; the two
 * public functions differ in how they treat tabs and backslashes.
 */
#include "lritrx/monitor/PrintableText.h"

#include <cstdio>

namespace lritrx {
namespace {

std::string Escape(std::string_view text, bool keepTabs, bool backslash) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    bool control = c < 0x20 || c == 0x7F;
    // With `backslash` set, a literal \x1b in the input prints as \x5cx1b, so it cannot pass for
    // an escaped 0x1B byte.
    if ((control && !(keepTabs && c == '\t')) || (backslash && c == '\\')) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02x", c);
      out += escape;
    } else {
      out += char(c);
    }
  }
  return out;
}

}  // namespace

std::string EscapeControls(std::string_view text, bool keepTabs) {
  return Escape(text, keepTabs, false);
}

std::string PrintableName(std::string_view name) { return Escape(name, false, true); }

}  // namespace lritrx
