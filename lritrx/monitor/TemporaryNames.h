#pragma once
// Names of files being written: the processor's form (a leading '.', the
// name, a token and the suffix ".part"), in the destination folder, so that
// a reader never takes one for a finished file and a later run can tell
// the ones a killed run left behind.
#include <cstdint>
#include <string>

namespace lritrx {

// True for names of the form the processor's writer gives its temporaries.
bool IsTemporaryName(const std::string& name);

// A temporary name of that form for `finalName` (a plain name, no folder),
// for the files the program writes in pieces: "." + the name (its first
// 200 bytes) + "." + six letters or digits from `token` + ".part".
std::string TemporaryNameFor(const std::string& finalName, uint64_t token);

// Removes the temporaries in `folder` (not below it): regular files and
// links with temporary names. Returns how many went; folders that cannot be
// read are left alone.
size_t RemoveLeftoverTemporaries(const std::string& folder);

// The same in `root` and every folder below it (links to folders are not
// followed), for output trees with folders of their own (by date, product).
size_t RemoveLeftoverTemporariesBelow(const std::string& root);

}  // namespace lritrx
