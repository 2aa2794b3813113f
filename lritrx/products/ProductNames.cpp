/*
 * Works out which satellite, region, channel and time a received file belongs to, and builds
 * output paths from that. IdentifyProduct parses the annotation with FromAnnotation and the type 6
 * record with FromAncillary, then settles region, channel and time one by one, the annotation
 * winning. Times from every source end in FromEpochMs, so their calendar fields and sinceEpochMs
 * agree. DateFolder, StampText, ChannelName and ImagePath turn the identity into folders and
 * names, while AnnotationStem and SafeProductName work on names taken from received text. Nothing
 * is kept between calls.
 */
#include "lritrx/products/ProductNames.h"

#include <cctype>
#include <cstdio>

namespace lritrx {
namespace {

// Days since 1970-01-01 to the civil date (proleptic Gregorian).
void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  // Counting from 0000-03-01 puts the leap day at the end of the counted year, so one formula
  // covers the month lengths. Day 0 becomes 719468: era 4, day 135080 of the era, year 369 of it,
  // day 306 of that year, mp 10, hence 1 January of 1600 + 369 + 1 = 1970.
  z += 719468;
  // Rounds down for negative day numbers too, where plain division would round towards zero.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = int(doy - (153 * mp + 2) / 5 + 1);
  month = int(mp < 10 ? mp + 3 : mp - 9);
  year = int(yoe + era * 400 + (month <= 2));
}

// The inverse of CivilFromDays, with the same year starting in March. January and February count
// as months 10 and 11 of the year before, hence the subtraction first.
int64_t DaysFromCivil(int year, int month, int day) {
  year -= month <= 2;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yoe = year - era * 400;
  const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// Twelve years of 365 days plus the leap days of 1960, 1964 and 1968: 4380 + 3.
constexpr int64_t k1958 = -4383;  // 1958-01-01 in days since 1970-01-01
constexpr int64_t kDayMs = 86400000;

// Needs ms of 0 or more, as a negative remainder would give negative clock fields. TimeFromDays
// keeps to this by its unsigned input, Civil by refusing years before 1958.
UtcTime FromEpochMs(int64_t ms) {
  UtcTime t;
  t.sinceEpochMs = ms;
  int64_t days = ms / kDayMs, rest = ms % kDayMs;
  CivilFromDays(days + k1958, t.year, t.month, t.day);
  t.hour = int(rest / 3600000);
  t.minute = int(rest / 60000 % 60);
  t.second = int(rest / 1000 % 60);
  t.millisecond = int(rest % 1000);
  return t;
}

std::optional<UtcTime> Civil(int year, int month, int day, int hour, int minute, int second,
                             int millisecond) {
  // The day is checked against 31, not the month's length: 30 February is carried into March,
  // because the fields are rebuilt from the day count. Second 60, a leap second, likewise becomes
  // second 0 of the next minute.
  if (year < 1958 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 ||
      minute > 59 || second > 60 || millisecond > 999)
    return std::nullopt;
  int64_t days = DaysFromCivil(year, month, day) - k1958;
  return FromEpochMs(days * kDayMs + ((hour * 60 + minute) * 60 + second) * 1000LL + millisecond);
}

// Gives the first record of that type, or null. The pointer reaches into file.records, so it holds
// only while the file lives and its records stay unchanged.
const HeaderRecord* FindRecord(const LritFile& file, uint8_t type) {
  for (const HeaderRecord& r : file.records)
    if (r.type == type) return &r;
  return nullptr;
}

// A range running past the end gives false, so callers can probe near the end of a short text.
bool Digits(const std::string& s, size_t at, size_t n) {
  if (at + n > s.size()) return false;
  for (size_t i = at; i < at + n; ++i)
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
  return true;
}

// Call it after Digits has accepted the same range, since std::stoi throws on text without a
// number.
int Number(const std::string& s, size_t at, size_t n) { return std::stoi(s.substr(at, n)); }

// GOES-R names: OR_ABI-L2-CMIPF-M6C13_G19_s20263581200200_e..._c....lrit
// (region F, C, M1, M2; channel after "-M<mode>C"; start time as year, day
// of year, hours, minutes, seconds, tenths).
struct NameFields {
  std::string region;
  std::optional<int> channel;
  std::optional<UtcTime> time;
};

NameFields FromAnnotation(const std::string& text) {
  NameFields f;
  if (size_t at = text.find("CMIP"); at != std::string::npos && at + 4 < text.size()) {
    char r = text[at + 4];
    if (r == 'F') f.region = "fd";
    else if (r == 'C') f.region = "conus";
    else if (r == 'M' && at + 5 < text.size() && (text[at + 5] == '1' || text[at + 5] == '2'))
      f.region = std::string("m") + text[at + 5];
  }
  // Other text may contain "-M" as well, so the search goes on until a digit, 'C' and two digits
  // follow: "-M6C13" gives 13.
  for (size_t at = text.find("-M"); at != std::string::npos; at = text.find("-M", at + 1)) {
    if (Digits(text, at + 2, 1) && at + 3 < text.size() && text[at + 3] == 'C' &&
        Digits(text, at + 4, 2)) {
      f.channel = Number(text, at + 4, 2);
      break;
    }
  }
  for (size_t at = text.find("_s"); at != std::string::npos; at = text.find("_s", at + 1)) {
    // Thirteen digits hold year, day of year, hour, minute and second; a fourteenth, if there, is
    // tenths. "_s20263581200200" reads as 2026, day 358, 12:00:20.0.
    if (!Digits(text, at + 2, 13)) continue;
    int year = Number(text, at + 2, 4), yday = Number(text, at + 6, 3);
    int hour = Number(text, at + 9, 2), minute = Number(text, at + 11, 2),
        second = Number(text, at + 13, 2);
    int tenth = Digits(text, at + 15, 1) ? Number(text, at + 15, 1) : 0;
    if (yday < 1 || yday > 366) continue;
    if (auto jan1 = Civil(year, 1, 1, hour, minute, second, tenth * 100)) {
      // The day of year counts from 1, so day 358 adds 357 days to 1 January and gives 24 December
      // 2026.
      f.time = FromEpochMs(jan1->sinceEpochMs + (yday - 1) * kDayMs);
      break;
    }
  }
  return f;
}

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// "Time of frame start = 2019-03-01T19:00:31.0Z;Satellite = G16;Channel = 2;
// Region = Full Disk;..."
NameFields FromAncillary(const std::string& text) {
  NameFields f;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(';', at);
    if (end == std::string::npos) end = text.size();
    std::string item = text.substr(at, end - at);
    at = end + 1;
    size_t eq = item.find('=');
    // Items without '=' are skipped. The split is at the first '=', so a later one stays in the
    // value.
    if (eq == std::string::npos) continue;
    std::string key = Trim(item.substr(0, eq)), value = Trim(item.substr(eq + 1));
    // The limit of two characters also keeps std::stoi within its range.
    if (key == "Channel" && Digits(value, 0, 1) && value.size() <= 2) {
      f.channel = std::stoi(value);
    } else if (key == "Region") {
      if (value == "Full Disk") f.region = "fd";
      else if (value.rfind("CONUS", 0) == 0 || value.rfind("Continental", 0) == 0) f.region = "conus";
      else if (value.rfind("Mesoscale", 0) == 0)
        f.region = value.back() == '2' ? "m2" : "m1";
    } else if (key == "Time of frame start" && value.size() >= 19 && Digits(value, 0, 4) &&
               value[4] == '-' && Digits(value, 5, 2) && Digits(value, 8, 2) &&
               Digits(value, 11, 2) && Digits(value, 14, 2) && Digits(value, 17, 2)) {
      // Takes the first decimal only: "19:00:31.5Z" gives 500 ms.
      int ms = value.size() > 20 && value[19] == '.' && Digits(value, 20, 1)
                   ? Number(value, 20, 1) * 100
                   : 0;
      f.time = Civil(Number(value, 0, 4), Number(value, 5, 2), Number(value, 8, 2),
                     Number(value, 11, 2), Number(value, 14, 2), Number(value, 17, 2), ms);
    }
  }
  return f;
}

constexpr size_t kMaxStemBytes = 200;

std::string Upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

UtcTime TimeFromDays(uint32_t days, uint32_t millisecondsOfDay) {
  return FromEpochMs(int64_t(days) * kDayMs + millisecondsOfDay);
}

std::optional<UtcTime> TimeStampOf(const LritFile& file) {
  const HeaderRecord* r = FindRecord(file, 5);
  // Two bytes of days and four of milliseconds, high byte first, make six; a longer payload is
  // read as starting with the P field.
  if (!r || r->payload.size() < 6) return std::nullopt;
  size_t at = r->payload.size() >= 7 ? 1 : 0;  // past the P field
  const auto& p = r->payload;
  uint32_t days = uint32_t(p[at] << 8 | p[at + 1]);
  uint32_t ms = uint32_t(p[at + 2]) << 24 | uint32_t(p[at + 3]) << 16 | uint32_t(p[at + 4]) << 8 |
                p[at + 5];
  // A count of a full day or more would spill into the next date, so such a stamp is treated as
  // absent.
  if (ms >= kDayMs) return std::nullopt;
  return TimeFromDays(days, ms);
}

ProductIdentity IdentifyProduct(const LritFile& file) {
  ProductIdentity id;
  if (!file.product) {
    id.satellite = "unknown";
  } else {
    switch (file.product->product) {
      case 13: case 15: case 16: case 17: case 18: case 19:
        id.satellite = "goes" + std::to_string(file.product->product);
        break;
      case 43: id.satellite = "himawari"; break;
      default: id.satellite = "product" + std::to_string(file.product->product); break;
    }
  }
  NameFields a = file.annotation ? FromAnnotation(*file.annotation) : NameFields{};
  NameFields b;
  if (const HeaderRecord* r = FindRecord(file, 6))
    b = FromAncillary(std::string(r->payload.begin(), r->payload.end()));
  // Each field falls back by itself: the region may come from the annotation and the time from the
  // ancillary text.
  id.region = !a.region.empty() ? a.region : !b.region.empty() ? b.region : "unknown";
  id.channel = a.channel ? a.channel : b.channel;
  // GOES-R imagery numbers its sub-products by ABI channel.
  if (!id.channel && file.product && file.product->product >= 16 && file.product->product <= 19 &&
      file.product->subProduct >= 1 && file.product->subProduct <= 16)
    id.channel = file.product->subProduct;
  id.time = a.time ? a.time : b.time ? b.time : TimeStampOf(file);
  return id;
}

std::string DateFolder(const std::optional<UtcTime>& t) {
  if (!t) return "undated";
  char s[32];
  std::snprintf(s, sizeof s, "%04d-%02d-%02d", t->year, t->month, t->day);
  return s;
}

std::string StampText(const std::optional<UtcTime>& t) {
  if (!t) return "UNDATED";
  char s[32];
  std::snprintf(s, sizeof s, "%04d%02d%02dT%02d%02d%02dZ", t->year, t->month, t->day, t->hour,
                t->minute, t->second);
  return s;
}

std::string ChannelName(const ProductIdentity& id) {
  if (!id.channel) return "unknown";
  char s[16];
  std::snprintf(s, sizeof s, "ch%02d", *id.channel);
  return s;
}

std::string ImagePath(const ProductIdentity& id, const std::string& channelName, bool partial,
                      const std::string& extension) {
  // Folders keep the case of the identity while the file name is upper case; a partial image
  // differs from the whole one by its suffix, as in GOES19_FD_CH13_20261224T120020Z_partial.png,
  // so neither overwrites the other.
  std::string name = Upper(id.satellite) + "_" + Upper(id.region) + "_" + Upper(channelName) + "_" +
                     StampText(id.time) + (partial ? "_partial" : "") + "." + extension;
  return "images/" + id.satellite + "/" + id.region + "/" + channelName + "/" + DateFolder(id.time) +
         "/" + name;
}

std::string AnnotationStem(const LritFile& file, const std::string& fallback) {
  if (!file.annotation) return fallback;
  std::string text = *file.annotation;
  while (!text.empty() && (text.back() == '\0' || text.back() == ' ')) text.pop_back();
  // Padding has to go first, or ".lrit" would not be at the end. A text that is only ".lrit" is
  // kept, so the stem does not become empty here.
  if (text.size() > 5 && text.compare(text.size() - 5, 5, ".lrit") == 0) text.resize(text.size() - 5);
  if (text.empty()) return fallback;
  // Within the file systems' 255 bytes a name, with room for an extension.
  if (text.size() > kMaxStemBytes) text.resize(kMaxStemBytes);
  return SafeProductName(text);
}

std::string SafeProductName(const std::string& received) {
  std::string s = received;
  for (char& c : s) {
    unsigned char u = static_cast<unsigned char>(c);
    // Bytes from 0x80 up pass unchanged, which leaves UTF-8 text readable.
    if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) c = '_';
  }
  if (s.empty()) return "_";
  // Names of dots alone, such as "..", mean folders to the file system; here ".." becomes "__".
  if (s.find_first_not_of('.') == std::string::npos)
    for (char& c : s) c = '_';
  return s;
}

}  // namespace lritrx
