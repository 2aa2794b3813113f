#pragma once
// What a file's data field holds, as its header records say: raw pixels, a
// Rice-compressed image the receiver stored expanded, a JPEG, GIF or ZIP
// file, or an encrypted payload (record 7 names a key).
#include <cstdint>
#include <optional>
#include <string>

#include "lritrx/LritHeaders.h"

namespace lritrx {

enum class Payload { Plain, RiceExpanded, Jpeg, Gif, Zip, Unknown };

struct PayloadDescription {
  Payload kind = Payload::Plain;
  std::string compression;      // for people: "none", "JPEG", "code 7", ...
  std::optional<uint32_t> key;  // from the key header
  bool Encrypted() const { return key && *key != 0; }
};

// Record 129 decides (NOAA codes: 0 none, 1 Rice, 2 JPEG, 5 GIF, 10 ZIP);
// without it, or when it says none, the image structure record's flag
// (1 lossless, 2 lossy: JPEG). A code this program does not know is taken
// by the data's own signature when it has one.
PayloadDescription DescribePayload(const LritFile& file);

}  // namespace lritrx
