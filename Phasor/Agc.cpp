#include "Phasor/Agc.h"

namespace Phasor {

Agc::Agc(float bandwidth) : agc(agc_crcf_create()) {
  agc_crcf_set_bandwidth(agc, bandwidth);
  agc_crcf_squelch_disable(agc);
}

Agc::~Agc() { agc_crcf_destroy(agc); }

void Agc::Process(Sample* samples, size_t count) {
  if (count > 0) agc_crcf_execute_block(agc, samples, static_cast<unsigned>(count), samples);
}

float Agc::Gain() const { return agc_crcf_get_gain(agc); }

}  // namespace Phasor
