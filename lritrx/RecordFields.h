#pragma once
// The fields of one header record as name/value pairs, shared by the human
// and the JSON forms of `info`.
#include <string>
#include <vector>

#include "lritrx/LritHeaders.h"

namespace lritrx {

struct Field {
  std::string name;
  std::string value;
  bool number = false;
};

std::vector<Field> RecordFields(const HeaderRecord& record);

}  // namespace lritrx
