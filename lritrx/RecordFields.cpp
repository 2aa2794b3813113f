/*
 * Splits a header record's payload into named values for display. A layout picked by the record's
 * type and length drives a reader that moves once through the bytes, front to back. Derived values
 * are then added from the fields already read, and bytes that no layout consumed come last as hex.
 * A short or unknown record is not refused: it yields the fields that fit and the remainder raw.
 */
#include "lritrx/RecordFields.h"

#include <cstdio>
#include <optional>

namespace lritrx {
namespace {

// A cursor over bytes it does not own, so the record must outlive it. Unsigned and Text do not
// check bounds: the caller asks Has with the same count first.
class Reader {
 public:
  explicit Reader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  bool Has(size_t n) const { return at_ + n <= bytes_.size(); }
  // Most significant byte first: 01 2C gives 1 * 256 + 44 = 300. Beyond 8 bytes the leading ones
  // would be shifted out.
  uint64_t Unsigned(size_t n) {
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) v = v << 8 | bytes_[at_++];
    return v;
  }
  std::string Text(size_t n) {
    std::string s(bytes_.begin() + ptrdiff_t(at_), bytes_.begin() + ptrdiff_t(at_ + n));
    at_ += n;
    return s;
  }
  std::string Rest() { return Text(bytes_.size() - at_); }

 private:
  const std::vector<uint8_t>& bytes_;
  size_t at_ = 0;
};

struct Layout {
  const char* name;
  int bytes;  // 0: text up to the end of the record; negative: text of -bytes
};

// Empty counts as no text, so a type 131 record of no bytes gets the flags layout and then yields
// no fields.
bool IsText(const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return false;
  for (unsigned char c : bytes)
    if ((c < 0x20 && c != '\n' && c != '\r' && c != '\t') || c >= 0x7F) return false;
  return true;
}

// A record's layout by its own length: records that other services send in
// other layouts (record 128 in 7 bytes, record 131 as a text) are shown as
// what they are.
std::vector<Layout> LayoutOf(const HeaderRecord& record) {
  const size_t n = record.payload.size();
  if (record.type == 128 && n == 4) return {{"segment", 1}, {"total_segments", 1}, {"line", 2}};
  if (record.type == 131 && n != 4 && IsText(record.payload)) return {{"text", 0}};
  // A key shorter than 4 bytes is read at its own length. With no bytes the width is 0, which
  // makes the key an empty text and not a number.
  if (record.type == 7) return {{"key", n >= 4 ? 4 : int(n)}};
  switch (record.type) {
    case 0: return {{"file_type", 1}, {"total_header_length", 4}, {"data_field_bits", 8}};
    case 1: return {{"bits_per_pixel", 1}, {"columns", 2}, {"lines", 2}, {"compression", 1}};
    case 2: return {{"projection", -32}, {"column_scaling", 4}, {"line_scaling", 4},
                    {"column_offset", 4}, {"line_offset", 4}};
    case 3: return {{"data_definition", 0}};
    case 4: return {{"text", 0}};
    case 5: return {{"p_field", 1}, {"days", 2}, {"milliseconds", 4}};
    case 6: return {{"text", 0}};
    case 128: return {{"image_id", 2}, {"sequence", 2}, {"start_column", 2}, {"start_line", 2},
                      {"max_segment", 2}, {"max_column", 2}, {"max_line", 2}};
    case 129: return {{"agency", -4}, {"product", 2}, {"sub_product", 2}, {"parameter", 2},
                      {"compression", 1}};
    case 130: return {{"text", 0}};
    case 131: return {{"flags", 2}, {"pixels_per_block", 1}, {"scan_lines_per_packet", 1}};
    case 132: return {{"text", 0}};
    default: return {};
  }
}

}  // namespace

std::vector<Field> RecordFields(const HeaderRecord& record) {
  std::vector<Field> fields;
  Reader in(record.payload);
  for (const Layout& f : LayoutOf(record)) {
    if (f.bytes == 0) {
      fields.push_back({f.name, in.Rest(), false});
    } else if (f.bytes < 0) {
      // The first field that does not fit ends the walk with its bytes unread, so they show up as
      // raw. An image structure record of 4 bytes gives bits_per_pixel and columns, then one raw
      // byte.
      if (!in.Has(size_t(-f.bytes))) break;
      fields.push_back({f.name, in.Text(size_t(-f.bytes)), false});
    } else {
      if (!in.Has(size_t(f.bytes))) break;
      uint64_t v = in.Unsigned(size_t(f.bytes));
      // Navigation offsets and scalings are signed 32-bit numbers.
      bool isSigned = record.type == 2 && f.bytes == 4;
      // The 32 bits are reinterpreted, not range-checked: FFFFFFFF prints as -1, not 4294967295.
      std::string text = isSigned ? std::to_string(int32_t(uint32_t(v))) : std::to_string(v);
      fields.push_back({f.name, text, true});
    }
  }
  // Finds nothing when the record ended before that field or the field was read as text, so the
  // derived values below must cope with its absence.
  auto numberOf = [&](const char* name) -> std::optional<uint64_t> {
    for (const Field& f : fields)
      if (f.name == name && f.number) return std::stoull(f.value);
    return std::nullopt;
  };
  if (record.type == 5) {
    auto days = numberOf("days"), ms = numberOf("milliseconds");
    if (days && ms) fields.push_back({"utc", UtcText(uint16_t(*days), uint32_t(*ms)), false});
  }
  // The length test guarantees that all three fields of the short layout were read, which makes
  // the fixed indices valid.
  if (record.type == 128 && record.payload.size() == 4)
    fields.push_back({"summary",
                      "segment " + fields[0].value + " of " + fields[1].value + ", line " + fields[2].value,
                      false});
  if (record.type == 7) {
    auto key = numberOf("key");
    fields.push_back({"encrypted", key && *key != 0 ? "yes" : "no", false});
  }
  // The name tells the binary layout from the text one, so stoul is given digits.
  if (record.type == 131 && !fields.empty() && fields[0].name == "flags") {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%04X", unsigned(std::stoul(fields[0].value)));
    fields.push_back({"flags_hex", hex, false});
  }
  // Whatever the layout does not cover, as raw bytes.
  std::string rest = in.Has(1) ? in.Rest() : "";
  if (!rest.empty()) {
    std::string hex;
    char b[4];
    // Unsigned, because a negative char would be widened to ffffff80 and cut to fit the buffer.
    for (unsigned char c : rest) {
      std::snprintf(b, sizeof b, "%02x", c);
      hex += b;
    }
    fields.push_back({"raw", hex, false});
  }
  return fields;
}

}  // namespace lritrx
