#pragma once
// The raw interleaved I/Q forms SDR programs write, and the conversion of
// complex float samples (full scale +/-1) into them:
//   cu8  unsigned 8-bit (rtl_sdr): round(127.5 + 127.5 x), clamped 0..255;
//        read back as (b - 127.5) / 127.5
//   cs8  signed 8-bit (hackrf): round(127 x), clamped -127..127; read back as b / 128
//   cs16 signed 16-bit little endian (airspy): round(32767 x), clamped
//        -32767..32767; read back as v / 32768
//   cf32 32-bit float little endian (gqrx): x unchanged
// Values beyond full scale clip, as in a real converter.
#include <complex>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace sim {

enum class IqFormat { Cu8, Cs8, Cs16, Cf32 };

size_t IqBytesPerSample(IqFormat format);  // for one complex sample
std::optional<IqFormat> IqFormatFromName(std::string_view name);  // "cu8", "cs8", "cs16", "cf32"

// Appends `count` samples in `format` to `out`.
void AppendIq(IqFormat format, const std::complex<float>* samples, size_t count, std::vector<uint8_t>& out);

}  // namespace sim
