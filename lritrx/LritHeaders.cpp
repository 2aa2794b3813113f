/*
 * Splits the bytes of an LRIT file into header records and a data field, and decodes the record
 * types it knows. ParseLritFile walks the records in order and hands each to Decode, which fills
 * the matching optional member of LritFile; the raw record is kept as well. The first record has
 * to be the primary header, since it tells where the headers end. The remaining functions derive
 * texts and lengths from the parsed values.
 */
#include "lritrx/LritHeaders.h"

#include <algorithm>
#include <cstdio>

namespace lritrx {
namespace {

// Does no bounds check: callers make sure that at + count lies within the bytes, and count may be
// 8 at most. The bytes 0x01 0x2C give 300.
uint64_t BigEndian(const std::vector<uint8_t>& bytes, size_t at, size_t count) {
  uint64_t value = 0;
  for (size_t i = 0; i < count; ++i) value = value << 8 | bytes[at + i];
  return value;
}

// Offsets count from the start of the payload, after the three bytes of type and length. A payload
// too short for its type leaves the member unset, and a later record of the same type replaces an
// earlier one.
void Decode(LritFile& file, const HeaderRecord& r) {
  const auto& p = r.payload;
  auto be = [&](size_t at, size_t n) { return BigEndian(p, at, n); };
  switch (r.type) {
    case 0:
      if (p.size() >= 13)
        file.primary = PrimaryHeader{p[0], uint32_t(be(1, 4)), be(5, 8)};
      break;
    case 1:
      if (p.size() >= 6)
        file.image = ImageStructure{p[0], uint16_t(be(1, 2)), uint16_t(be(3, 2)), p[5]};
      break;
    case 4:
      file.annotation = std::string(p.begin(), p.end());
      break;
    case 5:
      if (p.size() >= 7) file.time = TimeStamp{uint16_t(be(1, 2)), uint32_t(be(3, 4))};
      break;
    case 7:
      // Takes up to four bytes: the payload 00 05 gives key 5, and anything after the fourth byte
      // is ignored.
      if (p.size() >= 1) file.key = KeyHeader{uint32_t(be(0, std::min<size_t>(p.size(), 4)))};
      break;
    case 128:
      // Type 128 comes in two layouts told apart by size: exactly 4 bytes, or seven 16-bit values
      // in 14 or more. Other sizes set neither member.
      if (p.size() == 4) file.numbering = SegmentNumbering{p[0], p[1], uint16_t(be(2, 2))};
      if (p.size() >= 14)
        file.segment = SegmentIdentification{uint16_t(be(0, 2)), uint16_t(be(2, 2)),
                                             uint16_t(be(4, 2)), uint16_t(be(6, 2)),
                                             uint16_t(be(8, 2)), uint16_t(be(10, 2)),
                                             uint16_t(be(12, 2))};
      break;
    case 129:
      if (p.size() >= 11)
        file.product = ProductIdentification{std::string(p.begin(), p.begin() + 4),
                                             uint16_t(be(4, 2)), uint16_t(be(6, 2)),
                                             uint16_t(be(8, 2)), p[10]};
      break;
    default:
      break;
  }
}

}  // namespace

ParseResult ParseLritFile(const std::vector<uint8_t>& bytes) {
  LritFile file;
  size_t at = 0;
  size_t end = 3;  // until the primary header says how long the headers are
  while (at < end) {
    if (at + 3 > bytes.size()) return {std::nullopt, "header record runs past the end of the file"};
    HeaderRecord r;
    r.type = bytes[at];
    r.length = uint16_t(bytes[at + 1] << 8 | bytes[at + 2]);
    // The length includes the three prefix bytes. Refusing less than 3 keeps the payload range
    // valid and makes sure that the loop advances.
    if (r.length < 3) return {std::nullopt, "header record shorter than its prefix"};
    if (at + r.length > bytes.size())
      return {std::nullopt, "header record runs past the end of the file"};
    r.payload.assign(bytes.begin() + ptrdiff_t(at + 3), bytes.begin() + ptrdiff_t(at + r.length));
    if (at == 0) {
      if (r.type != 0) return {std::nullopt, "the first header record is not a primary header"};
      Decode(file, r);
      if (!file.primary) return {std::nullopt, "primary header too short"};
      // Replaces the provisional 3, so the loop goes on through the remaining records; later
      // records do not move this end.
      end = file.primary->totalHeaderLength;
      if (end > bytes.size()) return {std::nullopt, "total header length exceeds the file"};
    } else {
      Decode(file, r);
    }
    at += r.length;
    file.records.push_back(std::move(r));
  }
  // The data field starts where the last record really ended, which can lie beyond the stated
  // total if that record crosses it.
  file.headerBytes = at;
  file.data.assign(bytes.begin() + ptrdiff_t(at), bytes.end());
  return {std::move(file), ""};
}

std::string UtcText(uint16_t days, uint32_t milliseconds) {
  // Civil date from days since 1958-01-01 (day 0), which is 4383 days
  // before 1970-01-01.
  int64_t z = int64_t(days) - 4383 + 719468;
  // Years are counted from 1 March in eras of 400 years, or 146097 days, which puts the leap day
  // last. For day 0, z is 715085, era 4, yoe 357, doy 306 and mp 10, giving 1 January.
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t y = yoe + era * 400;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  int64_t d = doy - (153 * mp + 2) / 5 + 1;
  int64_t m = mp < 10 ? mp + 3 : mp - 9;
  // January and February belong to the year that began the March before, so 1957 becomes 1958 for
  // day 0.
  if (m <= 2) ++y;
  uint32_t ms = milliseconds;
  char text[64];
  // 86399999 ms print as 23:59:59.999; hours are not wrapped at 24.
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld %02u:%02u:%02u.%03u UTC", (long long)y,
                (long long)m, (long long)d, ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
  return text;
}

std::optional<uint64_t> StatedDataBytes(const LritFile& file) {
  if (!file.primary) return std::nullopt;
  // Rounds up to whole bytes, so 17 bits need 3; written this way, the sum cannot overflow near
  // the 64-bit limit.
  return file.primary->dataFieldBits / 8 + (file.primary->dataFieldBits % 8 != 0);
}

std::string RecordName(uint8_t type) {
  switch (type) {
    case 0: return "primary header";
    case 1: return "image structure";
    case 2: return "image navigation";
    case 3: return "image data function";
    case 4: return "annotation";
    case 5: return "time stamp";
    case 6: return "ancillary text";
    case 7: return "key header";
    case 128: return "image segment identification";
    case 129: return "product identification";
    case 130: return "header structure";
    case 131: return "Rice compression";
    case 132: return "DCS filename";
    default: return "type " + std::to_string(type);
  }
}

}  // namespace lritrx
