#pragma once
// Text, administrative messages and DCS files as the station keeps them:
//   text (file type 1 or 2): the data field alone, DIR/text/DATE/NAME.txt
//   administrative messages (NOAA product 1): DIR/admin/DATE/NAME.txt
//   DCS (NOAA product 8): the file as received, DIR/dcs/DATE/DCS_TIME.lrit
// NAME is the annotation without ".lrit"; DATE and TIME come from the file
// (annotation, ancillary text, time stamp record).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lritrx/LritHeaders.h"

namespace lritrx {

struct ProductBytes {
  std::string path;  // relative to the output folder
  std::vector<uint8_t> bytes;
};

constexpr uint16_t kAdminProduct = 1;
constexpr uint16_t kDcsProduct = 8;
constexpr uint16_t kHritEmwinProduct = 9;

bool IsTextFile(const LritFile& file);
bool IsDcsFile(const LritFile& file);

ProductBytes TextProduct(const LritFile& file);
ProductBytes DcsProduct(const LritFile& file, const std::vector<uint8_t>& received);

}  // namespace lritrx
