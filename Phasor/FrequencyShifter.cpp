#include "Phasor/FrequencyShifter.h"

namespace Phasor {

FrequencyShifter::FrequencyShifter() : nco(nco_crcf_create(LIQUID_VCO)) {}

FrequencyShifter::~FrequencyShifter() { nco_crcf_destroy(nco); }

void FrequencyShifter::SetFrequency(float radiansPerSample) { nco_crcf_set_frequency(nco, radiansPerSample); }

float FrequencyShifter::Frequency() const { return nco_crcf_get_frequency(nco); }

void FrequencyShifter::Process(Sample* samples, size_t count) {
  if (count > 0) nco_crcf_mix_block_down(nco, samples, samples, static_cast<unsigned>(count));
}

}  // namespace Phasor
