#pragma once
// JSON text for the program's machine-readable outputs.
#include <string>

namespace lritrx {

// `text` as a JSON string literal; bytes outside printable ASCII are escaped
// so that header texts of any content give valid JSON.
std::string JsonString(const std::string& text);

}  // namespace lritrx
