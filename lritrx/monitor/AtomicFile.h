#pragma once
// Every file the station program writes reaches the disk through here:
// written under a temporary name in its destination folder (created with
// O_CREAT | O_EXCL | O_NOFOLLOW), flushed to the disk, closed, then renamed
// onto its final name. A reader sees the earlier file or the whole new one,
// never a part; on any failure the temporary is removed and the final name
// is left as it was.
#include <cstddef>
#include <string>

namespace lritrx {

// Whether files are flushed to the disk (fsync) before they take their
// final name; on by default.
void SetFileSync(bool sync);
bool FileSync();

// False on failure, with `error` as "cannot write PATH: <the system's reason>".
bool WriteFileAtomically(const std::string& path, const void* data, size_t size,
                         std::string& error);

}  // namespace lritrx
