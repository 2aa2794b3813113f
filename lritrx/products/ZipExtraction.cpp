#include "lritrx/products/ZipExtraction.h"

#include <zip.h>

#include <cstdio>
#include <memory>

namespace lritrx {
namespace {

constexpr zip_int64_t kMaxMembers = 10000;

struct ArchiveCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct MemberCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

std::string Printable(const std::string& name) {
  std::string out;
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F || c == '\\') {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += char(c);
    }
  }
  return out;
}

}  // namespace

bool IsSafeMemberName(const std::string& name) {
  // Longer names would not fit a file system's 255 bytes with our temporary
  // suffix; EMWIN names are 8.3.
  if (name.empty() || name == "." || name == ".." || name.size() > 200) return false;
  for (unsigned char c : name)
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) return false;
  return true;
}

size_t ZipArchiveEnd(const uint8_t* data, size_t size) {
  constexpr size_t kEndRecord = 22;
  if (size < kEndRecord) return size;
  const size_t earliest = size > kEndRecord + 65535 + 1024 ? size - kEndRecord - 65535 - 1024 : 0;
  for (size_t at = size - kEndRecord + 1; at-- > earliest;) {
    if (data[at] == 'P' && data[at + 1] == 'K' && data[at + 2] == 5 && data[at + 3] == 6) {
      size_t end = at + kEndRecord + (size_t(data[at + 20]) | size_t(data[at + 21]) << 8);
      return end <= size ? end : size;
    }
  }
  return size;
}

ZipContents ReadZipArchive(const uint8_t* data, size_t size, uint64_t limitBytes) {
  ZipContents out;
  // EMWIN files come in whole 1024-byte parts: what follows the archive's
  // end record is padding.
  size = ZipArchiveEnd(data, size);
  auto refuse = [&](const std::string& why) {
    out.members.clear();
    out.refused = why;
    return out;
  };
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(data, size, 0, &error);
  if (!source) {
    zip_error_fini(&error);
    return refuse("cannot read the archive");
  }
  std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open_from_source(source, ZIP_RDONLY, &error));
  if (!archive) {
    zip_source_free(source);
    zip_error_fini(&error);
    return refuse("not a ZIP archive");
  }
  zip_error_fini(&error);
  zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  if (count < 0 || count > kMaxMembers) return refuse("too many members");
  uint64_t total = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* raw = zip_get_name(archive.get(), zip_uint64_t(i), ZIP_FL_ENC_RAW);
    if (!raw) return refuse("unreadable member name");
    std::string name = raw;
    if (!IsSafeMemberName(name)) return refuse("unsafe member name '" + Printable(name) + "'");
  }
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive.get(), zip_uint64_t(i), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) &&
        st.size > limitBytes - total)
      return refuse("expands beyond " + std::to_string(limitBytes) + " bytes");
    std::unique_ptr<zip_file_t, MemberCloser> member(zip_fopen_index(archive.get(), zip_uint64_t(i), 0));
    if (!member) return refuse("cannot read member '" + Printable(zip_get_name(archive.get(), zip_uint64_t(i), ZIP_FL_ENC_RAW)) + "'");
    ZipMember m;
    m.name = zip_get_name(archive.get(), zip_uint64_t(i), ZIP_FL_ENC_RAW);
    uint8_t chunk[65536];
    for (;;) {
      zip_int64_t n = zip_fread(member.get(), chunk, sizeof chunk);
      if (n < 0) return refuse("damaged member '" + Printable(m.name) + "'");
      if (n == 0) break;
      // The stated sizes are the sender's word: the bytes are counted.
      total += uint64_t(n);
      if (total > limitBytes) return refuse("expands beyond " + std::to_string(limitBytes) + " bytes");
      m.bytes.insert(m.bytes.end(), chunk, chunk + n);
    }
    out.members.push_back(std::move(m));
  }
  return out;
}

}  // namespace lritrx
