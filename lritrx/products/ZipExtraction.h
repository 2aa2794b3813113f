#pragma once
// The members of a ZIP archive of EMWIN bulletins, read in memory with
// minizip (the archive's records) and zlib (deflated members). An archive
// is taken whole or not at all: it is refused when any member name could
// lead out of the bulletin folder (absolute, "..", a separator, control
// characters), when its members expand beyond the limit (zip bombs) or
// when a member is encrypted, coded otherwise than stored or deflated, or
// damaged; nothing of a refused archive is written.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lritrx {

struct ZipMember {
  std::string name;
  std::vector<uint8_t> bytes;
};

struct ZipContents {
  std::vector<ZipMember> members;
  std::string refused;  // why the archive is refused; empty when it is taken
};

constexpr uint64_t kDefaultZipLimit = 64ull << 20;

ZipContents ReadZipArchive(const uint8_t* data, size_t size, uint64_t limitBytes);

// Where the archive ends: just after its end-of-central-directory record
// (and comment); `size` when there is none.
size_t ZipArchiveEnd(const uint8_t* data, size_t size);

// True when `name` is one plain file name: not empty, ".", "..", no '/',
// '\\', control character or DEL.
bool IsSafeMemberName(const std::string& name);

}  // namespace lritrx
