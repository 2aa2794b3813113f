#pragma once
// liquid-dsp with std::complex<float> as its complex type (the header picks
// it when <complex> comes first).
#include <complex>

#include <liquid/liquid.h>

namespace Phasor {
using Sample = std::complex<float>;
}  // namespace Phasor
