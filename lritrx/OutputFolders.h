#pragma once
// The output layout of a receive run: DIR/lrit/, DIR/emwin/ and the link
// log DIR/link.log, created here (the processor never creates folders).
#include <string>

#include "Sarnavel/Sarnavel.h"

namespace lritrx {

// Creates the folders and returns the processor settings that point at
// them; an error text in `error` when they cannot be created.
bool PrepareOutput(const std::string& dir, Sarnavel::Settings& settings, std::string& error);

}  // namespace lritrx
