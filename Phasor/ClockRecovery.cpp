#include "Phasor/ClockRecovery.h"

#include <vector>

namespace Phasor {

ClockRecovery::ClockRecovery(const MatchedFilter& filter, float loopBandwidth) {
  std::vector<float> taps = filter.Taps();
  sync = symsync_crcf_create(filter.samplesPerSymbol, filter.phases, taps.data(),
                             static_cast<unsigned>(taps.size()));
  symsync_crcf_set_output_rate(sync, 1);
  symsync_crcf_set_lf_bw(sync, loopBandwidth);
}

ClockRecovery::~ClockRecovery() { symsync_crcf_destroy(sync); }

void ClockRecovery::SetLoopBandwidth(float bandwidth) { symsync_crcf_set_lf_bw(sync, bandwidth); }

size_t ClockRecovery::Process(Sample* in, size_t count, Sample* out) {
  unsigned written = 0;
  if (count > 0) symsync_crcf_execute(sync, in, static_cast<unsigned>(count), out, &written);
  return written;
}

}  // namespace Phasor
