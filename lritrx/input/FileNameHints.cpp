/*
 * Reads a sample rate and a frequency out of a recording's file name. The folder and extension are
 * cut off, then the fixed gqrx layout is tried, since its numbers carry no units and are known
 * only by position. Any other name is split into tokens, and those ending in sps or Hz are read as
 * numbers. A value that is not found stays unset.
 */
#include "lritrx/input/FileNameHints.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace lritrx {
namespace {

// Empty parts are kept, so a doubled separator shifts the positions and changes the part count the
// gqrx check relies on.
std::vector<std::string> Split(const std::string& s, const std::string& separators) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : s) {
    if (separators.find(c) != std::string::npos) {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  parts.push_back(cur);
  return parts;
}

bool AllDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// "2.4Msps" -> 2.4e6 with unit "sps"; nullopt unless the token is a
// positive number followed by an optional k/M/G prefix and `unit`.
std::optional<double> NumberWithUnit(const std::string& token, const std::string& unit) {
  // Lowering the case makes m mean mega, never milli: "1694.1MHz" loses "hz", then "m", and gives
  // 1694.1 times 1e6.
  std::string t = Lower(token);
  if (t.size() <= unit.size() || t.compare(t.size() - unit.size(), unit.size(), unit) != 0)
    return std::nullopt;
  std::string number = t.substr(0, t.size() - unit.size());
  double scale = 1;
  if (!number.empty()) {
    switch (number.back()) {
      case 'k': scale = 1e3; break;
      case 'm': scale = 1e6; break;
      case 'g': scale = 1e9; break;
      default: break;
    }
    if (scale != 1) number.pop_back();
  }
  // strtod would also take signs, leading blanks, "inf" and "nan"; requiring a digit first keeps
  // them out.
  if (number.empty() || !std::isdigit(static_cast<unsigned char>(number[0]))) return std::nullopt;
  char* end = nullptr;
  double v = std::strtod(number.c_str(), &end);
  // Trailing characters spoil the token, so "12abcHz" gives nothing.
  if (*end != '\0' || !(v > 0) || !std::isfinite(v * scale)) return std::nullopt;
  return v * scale;
}

}  // namespace

FileNameHints HintsFromFileName(const std::string& path) {
  FileNameHints hints;
  size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // The extension goes (raw, wav, cf32, sigmf-data), not the dot of "2.4Msps".
  std::string stem = name;
  if (size_t dot = name.find_last_of('.'); dot != std::string::npos && dot + 1 < name.size() &&
                                           std::isalpha(static_cast<unsigned char>(name[dot + 1])))
    stem = name.substr(0, dot);
  std::vector<std::string> parts = Split(stem, "_");
  // gqrx: gqrx_DATE_TIME_FREQUENCY_RATE_fc
  if (parts.size() == 6 && parts[0] == "gqrx" && parts[5] == "fc" && AllDigits(parts[1]) &&
      AllDigits(parts[2]) && AllDigits(parts[3]) && AllDigits(parts[4]) && parts[4].size() < 12 &&
      parts[3].size() < 13) {
    // The length limits in the check above allow at most 12 digits here and 11 for the rate, which
    // a double holds exactly.
    hints.frequency = std::strtod(parts[3].c_str(), nullptr);
    double rate = std::strtod(parts[4].c_str(), nullptr);
    if (rate > 0) hints.sampleRate = rate;
    return hints;
  }
  for (const std::string& token : Split(stem, "_- ")) {
    // The first matching token wins; later ones do not replace it.
    if (!hints.sampleRate) {
      if (auto v = NumberWithUnit(token, "sps")) hints.sampleRate = v;
    }
    if (!hints.frequency)
      if (auto v = NumberWithUnit(token, "hz")) hints.frequency = v;
  }
  return hints;
}

}  // namespace lritrx
