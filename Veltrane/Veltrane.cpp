// Placeholder until the decoder lands.
#include "Veltrane/Veltrane.h"

namespace Veltrane {
Veltrane::Veltrane() : state(nullptr) {}
Veltrane::~Veltrane() = default;
void Veltrane::Decode(uint8_t*, int) {}
}  // namespace Veltrane
