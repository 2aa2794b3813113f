#include "simulator/ZipBuilder.h"

#include "simulator/ZipRecords.h"

#include <zlib.h>

#include <algorithm>

namespace sim {
namespace {

constexpr uint16_t kVersionNeeded = 20;         // 2.0: deflate
constexpr uint16_t kVersionMadeBy = 0x033F;     // Unix, 6.3
constexpr uint32_t kFileAttributes = 0100666u << 16;  // regular file, rw-rw-rw-
constexpr uint16_t kStored = 0, kDeflated = 8;
constexpr uint16_t kMaximumCompression = 2;     // general purpose flag bits 1-2 for level 9
constexpr uint16_t kUtf8Name = 0x0800;          // general purpose flag bit 11
// A member is stored instead when deflating does not make it smaller, as
// long as the deflated bytes fit one 8 KiB output buffer: libzip's rule,
// which made these archives before, so that they keep their bytes.
constexpr size_t kStoreWindow = 8192;

// Raw deflate (no zlib wrapper) at the highest level; false on failure.
bool Deflate(const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
  z_stream z{};
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  out.resize(deflateBound(&z, uLong(in.size())) + 16);
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = uInt(in.size());
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  const int r = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return r == Z_STREAM_END;
}

// Names with bytes above ASCII that read as UTF-8 are marked as such.
bool IsUtf8BeyondAscii(const std::string& name) {
  bool beyond = false;
  for (size_t i = 0; i < name.size();) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    const size_t follow = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 4;
    if (follow > 3 || name.size() - i <= follow) return false;
    for (size_t k = 1; k <= follow; ++k)
      if ((static_cast<unsigned char>(name[i + k]) & 0xC0) != 0x80) return false;
    beyond |= follow > 0;
    i += follow + 1;
  }
  return beyond;
}

struct Entry {
  uint16_t method, flags;
  uint32_t crc, compressed, size, offset;
};

void PutCommonFields(std::vector<uint8_t>& out, const Entry& e, const std::string& name) {
  Put16(out, kVersionNeeded);
  Put16(out, e.flags);
  Put16(out, e.method);
  Put16(out, kZipMemberTime);
  Put16(out, kZipMemberDate);
  Put32(out, e.crc);
  Put32(out, e.compressed);
  Put32(out, e.size);
  Put16(out, uint32_t(name.size()));
  Put16(out, 0);  // extra field
}

}  // namespace

std::vector<uint8_t> BuildZip(const ZipMembers& given) {
  // A name given again replaces the earlier member's bytes in its place.
  ZipMembers members;
  for (const auto& member : given) {
    auto same = std::find_if(members.begin(), members.end(), [&](const auto& m) { return m.first == member.first; });
    if (same == members.end())
      members.push_back(member);
    else
      same->second = member.second;
  }
  std::vector<uint8_t> out;
  std::vector<Entry> entries;
  for (const auto& [name, bytes] : members) {
    if (name.size() > 0xFFFF || bytes.size() > 0xFFFFFFFFu) return {};
    std::vector<uint8_t> packed;
    if (!Deflate(bytes, packed)) return {};
    const bool deflated = packed.size() < bytes.size() || packed.size() >= kStoreWindow;
    const uint16_t flags = uint16_t((deflated ? kMaximumCompression : 0) | (IsUtf8BeyondAscii(name) ? kUtf8Name : 0));
    Entry e{deflated ? kDeflated : kStored, flags, uint32_t(crc32(0, bytes.data(), uInt(bytes.size()))),
            uint32_t(deflated ? packed.size() : bytes.size()), uint32_t(bytes.size()), uint32_t(out.size())};
    Put32(out, 0x04034b50);
    PutCommonFields(out, e, name);
    out.insert(out.end(), name.begin(), name.end());
    const auto& body = deflated ? packed : bytes;
    out.insert(out.end(), body.begin(), body.end());
    entries.push_back(e);
  }
  const uint32_t directory = uint32_t(out.size());
  for (size_t i = 0; i < members.size(); ++i) {
    const std::string& name = members[i].first;
    Put32(out, 0x02014b50);
    Put16(out, kVersionMadeBy);
    PutCommonFields(out, entries[i], name);
    Put16(out, 0);  // comment
    Put16(out, 0);  // disk
    Put16(out, 0);  // internal attributes
    Put32(out, kFileAttributes);
    Put32(out, entries[i].offset);
    out.insert(out.end(), name.begin(), name.end());
  }
  const uint32_t directorySize = uint32_t(out.size()) - directory;
  Put32(out, 0x06054b50);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, uint32_t(members.size()));
  Put16(out, uint32_t(members.size()));
  Put32(out, directorySize);
  Put32(out, directory);
  Put16(out, 0);  // comment
  return out;
}

}  // namespace sim
