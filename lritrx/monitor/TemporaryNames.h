#pragma once
// Names of files being written: a leading '.' (hidden from the usual
// listings and globs) and a fixed suffix, in the destination folder, so that
// a reader never takes one for a finished file and a later run can tell the
// ones a killed run left behind.
#include <cstdint>
#include <string>

namespace lritrx {

// The suffix every temporary name ends in.
inline constexpr const char* kTemporarySuffix = ".part";

// A temporary name for `finalName` (a plain name, no folder): "." + the
// name (its first 200 bytes) + "." + six letters or digits from `unique` +
// ".part", the form the processor's own temporaries take.
std::string TemporaryNameFor(const std::string& finalName, uint64_t unique);

// True for names of the form TemporaryNameFor gives.
bool IsTemporaryName(const std::string& name);

// Removes the temporaries in `folder` (not below it): regular files and
// links with temporary names. Returns how many went; folders that cannot be
// read are left alone.
size_t RemoveLeftoverTemporaries(const std::string& folder);

}  // namespace lritrx
