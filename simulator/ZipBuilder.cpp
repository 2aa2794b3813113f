#include "simulator/ZipBuilder.h"

#include <zip.h>

#include <ctime>

namespace sim {
namespace {

constexpr time_t kMemberTime = 1798113600;  // 2026-12-24 12:00:00 UTC

}  // namespace

std::vector<uint8_t> BuildZip(const ZipMembers& members) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (!buffer) return {};
  zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  zip_error_fini(&error);
  if (!archive) {
    zip_source_free(buffer);
    return {};
  }
  zip_source_keep(buffer);  // read back after the archive is closed
  bool ok = true;
  for (const auto& [name, bytes] : members) {
    zip_source_t* data = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    zip_int64_t index = data ? zip_file_add(archive, name.c_str(), data, ZIP_FL_ENC_RAW | ZIP_FL_OVERWRITE) : -1;
    if (index < 0) {
      zip_source_free(data);
      ok = false;
      break;
    }
    // A fixed time, so that the same members always make the same bytes.
    zip_file_set_mtime(archive, zip_uint64_t(index), kMemberTime, 0);
  }
  if (!ok) {
    zip_discard(archive);
    zip_source_free(buffer);
    return {};
  }
  std::vector<uint8_t> out;
  if (zip_close(archive) == 0 && zip_source_open(buffer) == 0) {
    uint8_t chunk[65536];
    zip_int64_t n;
    while ((n = zip_source_read(buffer, chunk, sizeof chunk)) > 0) out.insert(out.end(), chunk, chunk + n);
    zip_source_close(buffer);
  } else {
    zip_discard(archive);
  }
  zip_source_free(buffer);
  return out;
}

}  // namespace sim
