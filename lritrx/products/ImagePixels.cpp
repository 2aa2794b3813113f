/*
 * Checks one image file and, where its data is JPEG or GIF, replaces the data with decoded grey
 * pixels. The header fields are rewritten only once the decoded size has passed its check, so a
 * refused file keeps its old image structure.
 */
#include "lritrx/products/ImagePixels.h"

#include "lritrx/PayloadDecoding.h"
#include "lritrx/PayloadKind.h"

namespace lritrx {

bool UsablePixels(LritFile& f, std::string& why) {
  if (!f.image || f.image->columns == 0 || f.image->lines == 0) {
    why = "image without image structure";
    return false;
  }
  PayloadDescription payload = DescribePayload(f);
  if (payload.Encrypted()) {
    why = "encrypted (key " + std::to_string(*payload.key) + ")";
    return false;
  }
  GreyImage decoded;
  switch (payload.kind) {
    case Payload::Plain:
    case Payload::RiceExpanded:
      // Depths of 1 and 8 to 16 bits pass; 4, for example, is refused. These files return
      // unchanged.
      if (f.image->bitsPerPixel != 1 && (f.image->bitsPerPixel < 8 || f.image->bitsPerPixel > 16)) {
        why = std::to_string(f.image->bitsPerPixel) + " bits per pixel not supported";
        return false;
      }
      return true;
    case Payload::Jpeg:
      if (!DecodeJpeg(f.data, decoded, why)) return false;
      break;
    case Payload::Gif:
      if (!DecodeGif(f.data, decoded, why)) return false;
      break;
    case Payload::Zip:
    case Payload::Unknown:
      why = "data field compressed (" + payload.compression + "): not decoded";
      return false;
  }
  // The structure holds 16-bit sizes: a width of 65536 would wrap to 0.
  if (decoded.width <= 0 || decoded.height <= 0 || decoded.width > 65535 || decoded.height > 65535) {
    why = "decoded picture of unusable size";
    return false;
  }
  // The gatherer cuts rows by these fields, so they must describe the new data.
  f.image->bitsPerPixel = 8;
  f.image->columns = uint16_t(decoded.width);
  f.image->lines = uint16_t(decoded.height);
  f.image->compression = 0;
  if (f.product) f.product->compression = 0;  // the data is now plain pixels
  f.data = std::move(decoded.pixels);
  return true;
}

}  // namespace lritrx
