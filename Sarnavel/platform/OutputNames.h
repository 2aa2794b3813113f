#pragma once
// Received file names are outside input: these make any of them safe to use
// as one file name inside an output folder, keeping it readable.
#include <string>
#include <string_view>

// Replaces path separators, control characters (and, on Windows, ':' and the
// other reserved characters) with '_'. An empty name becomes "_", a name of
// dots only gets '_' for each dot, so no result is "." or "..".
std::string SafeFileName(std::string_view received);

// folder + name, adding a '/' when the folder lacks one.
std::string JoinOutputPath(const std::string& folder, const std::string& name);

// The name as it may be printed: control characters, DEL and backslash as
// \xNN escapes, so that a received name cannot drive a terminal.
std::string EscapedName(std::string_view received);
