#pragma once
// The pictures an operator pointing a dish looks at: the constellation of
// the demodulated symbols (two tight clusters on the I axis when locked, a
// ring or a cloud when not) and the spectrum of the input (the signal's
// hump, where it sits, how far above the noise).
#include <complex>
#include <string>
#include <vector>

namespace lritrx {

// Symbols scaled so that a clean one sits at +/-1; the picture spans +/-2.
bool WriteConstellationPng(const std::string& path, const std::vector<std::complex<float>>& symbols,
                           std::string& error);
// Power per bin in dB, centred; the picture spans from just above the peak
// to below the noise floor.
bool WriteSpectrumPng(const std::string& path, const std::vector<float>& powerDb, std::string& error);

}  // namespace lritrx
