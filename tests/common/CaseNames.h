#pragma once
// Names for the cases of parametrised tests, so that every registered test
// has a stable, readable name (never the bytes of its parameter).
#include <cctype>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace testnames {

// Letters and digits kept, every other run of characters becomes one '_'.
inline std::string Identifier(std::string_view text) {
  std::string name;
  for (char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c))) name += c;
    else if (!name.empty() && name.back() != '_') name += '_';
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name.empty() ? "case" : name;
}

// For cases with a `what` description.
struct ByWhat {
  template <class Param>
  std::string operator()(const ::testing::TestParamInfo<Param>& info) const {
    return Identifier(info.param.what);
  }
};

}  // namespace testnames
