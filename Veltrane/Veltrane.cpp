/*
 * Passes each buffer to one owned nrzm, whose kept bit links successive calls.
 */
#include "Veltrane/Veltrane.h"

#include "Veltrane/nrzm.h"

namespace Veltrane {

Veltrane::Veltrane() : dec(new nrzm) {}

Veltrane::~Veltrane() { delete dec; }

void Veltrane::Decode(uint8_t* data, int length) { dec->nrzmDecode(data, length); }

}  // namespace Veltrane
