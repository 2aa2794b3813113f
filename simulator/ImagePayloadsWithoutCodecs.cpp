// The image payload encoders where the build has no JPEG or GIF library
// (the ARM cross build): passes that ask for such payloads cannot be built
// there, and say so.
#include <stdexcept>

#include "simulator/ImagePayloads.h"

namespace sim {

std::vector<uint8_t> EncodeJpeg(int, int, const std::vector<uint8_t>&, int) {
  throw std::runtime_error("simulator built without a JPEG encoder");
}

std::vector<uint8_t> EncodeGif(int, int, const std::vector<uint8_t>&) {
  throw std::runtime_error("simulator built without a GIF encoder");
}

}  // namespace sim
