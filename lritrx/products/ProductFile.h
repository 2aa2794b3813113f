#pragma once
// Every file of the product stage is written through here: the folders on
// the way are made, then the program's atomic writer (temporary name in the
// destination folder, O_CREAT|O_EXCL|O_NOFOLLOW, fsync unless turned off,
// rename) puts the bytes under their name.
#include <cstddef>
#include <string>

namespace lritrx {

// Creates the folders on the way to `path` as needed. False with `error`
// (the system's reason) when the file cannot be written.
bool WriteProductFile(const std::string& path, const void* data, size_t size, bool sync,
                      std::string& error);

}  // namespace lritrx
