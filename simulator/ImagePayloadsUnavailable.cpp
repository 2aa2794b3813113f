// Stand-ins for a build without libjpeg and giflib (the ARM cross build):
// a pass that asks for compressed image payloads cannot be made there.
#include <stdexcept>

#include "simulator/ImagePayloads.h"

namespace sim {

std::vector<uint8_t> EncodeJpeg(int, int, const std::vector<uint8_t>&, int) {
  throw std::runtime_error("this build has no JPEG encoder");
}

std::vector<uint8_t> EncodeGif(int, int, const std::vector<uint8_t>&, bool) {
  throw std::runtime_error("this build has no GIF encoder");
}

}  // namespace sim
