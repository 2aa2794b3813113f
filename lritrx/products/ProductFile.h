#pragma once
// Every file of the product stage is written through here: a temporary name
// in the destination folder (O_CREAT|O_EXCL|O_NOFOLLOW), the bytes, fsync
// unless turned off, then rename to the final name; the temporary is removed
// on failure, so a reader never sees a half-written product.
#include <cstddef>
#include <string>

namespace lritrx {

// Creates the folders on the way to `path` as needed. False with `error`
// (the system's reason) when the file cannot be written.
bool WriteProductFile(const std::string& path, const void* data, size_t size, bool sync,
                      std::string& error);

}  // namespace lritrx
