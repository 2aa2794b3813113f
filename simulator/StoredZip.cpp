/*
 * Builds the whole archive in memory in one pass. Each member's local header, name and data go to
 * the output while its central directory entry goes to a second buffer, appended once all members
 * are out. CRC and size are known before the header is written, so no data descriptor has to
 * follow the data. Fixed time and date fields make the result depend only on the members and their
 * order.
 */
#include "simulator/StoredZip.h"

#include "simulator/ZipRecords.h"

#include <array>

namespace sim {

uint32_t ZipCrc32(const uint8_t* data, size_t length) {
  // Filled once, on the first call. Entry i is byte i after eight single-bit steps: 128 shifts
  // down to 1 in seven, and the eighth gives 0xEDB88320.
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < length; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

std::vector<uint8_t> StoredZip(const std::vector<ZipMember>& members) {
  std::vector<uint8_t> out, directory;
  for (const ZipMember& m : members) {
    // Must be read before the header is appended, as the directory points at the header itself.
    // After a first member with a 5-byte name and 10 data bytes, the second has offset 30 + 5 + 10
    // = 45.
    const uint32_t offset = uint32_t(out.size());
    const uint32_t crc = ZipCrc32(m.bytes.data(), m.bytes.size());
    const uint32_t size = uint32_t(m.bytes.size());
    Put32(out, 0x04034B50);  // local file header
    Put16(out, 10);          // version needed: 1.0
    Put16(out, 0);           // flags
    Put16(out, 0);           // stored
    Put16(out, kZipMemberTime);
    Put16(out, kZipMemberDate);
    Put32(out, crc);
    Put32(out, size);
    Put32(out, size);
    Put16(out, uint32_t(m.name.size()));
    Put16(out, 0);  // extra field
    out.insert(out.end(), m.name.begin(), m.name.end());
    out.insert(out.end(), m.bytes.begin(), m.bytes.end());

    Put32(directory, 0x02014B50);  // central directory header
    Put16(directory, 20);          // made by
    Put16(directory, 10);
    Put16(directory, 0);
    Put16(directory, 0);
    Put16(directory, kZipMemberTime);
    Put16(directory, kZipMemberDate);
    Put32(directory, crc);
    Put32(directory, size);
    Put32(directory, size);
    Put16(directory, uint32_t(m.name.size()));
    Put16(directory, 0);  // extra
    Put16(directory, 0);  // comment
    Put16(directory, 0);  // disk
    Put16(directory, 0);  // internal attributes
    Put32(directory, 0);  // external attributes
    Put32(directory, offset);
    directory.insert(directory.end(), m.name.begin(), m.name.end());
  }
  const uint32_t directoryOffset = uint32_t(out.size());
  out.insert(out.end(), directory.begin(), directory.end());
  Put32(out, 0x06054B50);  // end of central directory
  Put16(out, 0);
  Put16(out, 0);
  // Entries on this disk, then in total: 16-bit fields, so at most 65535 members. An empty list
  // still gives a valid archive, the 22-byte end record alone.
  Put16(out, uint32_t(members.size()));
  Put16(out, uint32_t(members.size()));
  Put32(out, uint32_t(directory.size()));
  Put32(out, directoryOffset);
  Put16(out, 0);  // comment
  return out;
}

}  // namespace sim
