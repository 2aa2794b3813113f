#pragma once
// The output layout of a receive run: DIR/lrit/, DIR/emwin/ and the link
// log DIR/link.log, created here (the processor never creates folders).
#include <string>

#include "Sarnavel/Sarnavel.h"

namespace lritrx {

// dir + "/" + name, without doubling a '/' the folder ends in.
std::string JoinFolder(const std::string& dir, const std::string& name);

// Creates the folders and returns the processor settings that point at
// them; an error text in `error` when they cannot be created.
// The product stage's folders below DIR, each a tree of its own (by
// satellite, product, date).
inline constexpr const char* kProductTrees[] = {"images", "text", "admin", "dcs"};

// What the folder holds of the run's outputs, as "lrit/, emwin/, console.log,
// link.log": the log files only where they exist.
std::string OutputListing(const std::string& dir);

bool PrepareOutput(const std::string& dir, Sarnavel::Settings& settings, std::string& error);

}  // namespace lritrx
