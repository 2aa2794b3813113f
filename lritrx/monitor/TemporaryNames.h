#pragma once
// Names of files being written: the processor's form (a leading '.', the
// name, a token and the suffix ".part"), in the destination folder, so that
// a reader never takes one for a finished file and a later run can tell
// the ones a killed run left behind.
#include <string>

namespace lritrx {

// True for names of the form the processor's writer gives its temporaries.
bool IsTemporaryName(const std::string& name);

// Removes the temporaries in `folder` (not below it): regular files and
// links with temporary names. Returns how many went; folders that cannot be
// read are left alone.
size_t RemoveLeftoverTemporaries(const std::string& folder);

}  // namespace lritrx
