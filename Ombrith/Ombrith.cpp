// Placeholder until the codec lands.
#include "Ombrith/Ombrith.h"

namespace Ombrith {
Ombrith::Ombrith() : state(nullptr) {}
Ombrith::~Ombrith() = default;
void Ombrith::Decode27(const uint8_t*, uint8_t*) {}
void Ombrith::Encode27(uint8_t*, const uint8_t*, uint32_t, uint32_t, uint32_t) {}
}  // namespace Ombrith
