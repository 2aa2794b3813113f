#pragma once
// Text from the link (file names, header texts) made safe to print: control
// characters and DEL as \xNN, so that a received name cannot drive a
// terminal.
#include <string>
#include <string_view>

namespace lritrx {

// Escapes control characters and DEL; tabs too unless `keepTabs`.
std::string EscapeControls(std::string_view text, bool keepTabs = false);

// A name as the program prints it: control characters, DEL and the
// backslash escaped, the form the processor's own lines use.
std::string PrintableName(std::string_view name);

}  // namespace lritrx
