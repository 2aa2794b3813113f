/*
 * Settles a file's payload kind from its header records, then from the data's first bytes.
 * DescribePayload asks record 129 first, the image structure record while the kind is still Plain,
 * and the signature only for an Unknown code.
 */
#include "lritrx/PayloadKind.h"

#include "lritrx/PayloadDecoding.h"

namespace lritrx {
namespace {

PayloadDescription FromProductCode(int code) {
  switch (code) {
    case 0: return {Payload::Plain, "none", {}};
    case 1: return {Payload::RiceExpanded, "Rice (stored expanded by the receiver)", {}};
    case 2: return {Payload::Jpeg, "JPEG", {}};
    case 5: return {Payload::Gif, "GIF", {}};
    case 10: return {Payload::Zip, "ZIP", {}};
    default: return {Payload::Unknown, "code " + std::to_string(code) + " of record 129", {}};
  }
}

PayloadDescription FromImageFlag(int flag) {
  switch (flag) {
    case 0: return {Payload::Plain, "none", {}};
    case 2: return {Payload::Jpeg, "JPEG (lossy, image structure record)", {}};
    default: return {Payload::Unknown, "code " + std::to_string(flag) + " of the image structure record", {}};
  }
}

}  // namespace

PayloadDescription DescribePayload(const LritFile& file) {
  PayloadDescription d;
  d.compression = "none";
  if (file.product) d = FromProductCode(file.product->compression);
  if (d.kind == Payload::Plain && file.image && file.image->compression != 0)
    d = FromImageFlag(file.image->compression);
  // Code 7 over data starting FF D8 FF becomes Jpeg with the text "code 7 of record 129, data is
  // JPEG"; a known code is not checked against the data.
  if (d.kind == Payload::Unknown) {
    if (LooksLikeJpeg(file.data)) d.kind = Payload::Jpeg, d.compression += ", data is JPEG";
    else if (LooksLikeGif(file.data)) d.kind = Payload::Gif, d.compression += ", data is GIF";
  }
  // Set last, because the assignments above replace d whole.
  if (file.key) d.key = file.key->key;
  return d;
}

}  // namespace lritrx
