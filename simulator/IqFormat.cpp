#include "simulator/IqFormat.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sim {

size_t IqBytesPerSample(IqFormat format) {
  switch (format) {
    case IqFormat::Cu8:
    case IqFormat::Cs8:
      return 2;
    case IqFormat::Cs16:
      return 4;
    case IqFormat::Cf32:
      return 8;
  }
  return 0;
}

std::optional<IqFormat> IqFormatFromName(std::string_view name) {
  if (name == "cu8") return IqFormat::Cu8;
  if (name == "cs8") return IqFormat::Cs8;
  if (name == "cs16") return IqFormat::Cs16;
  if (name == "cf32") return IqFormat::Cf32;
  return std::nullopt;
}

namespace {
// The limits are tested before lrint, whose result is unspecified for values that do not fit. In
// the default rounding mode halves go to the even number: as cu8, 0.0 becomes 127.5 and then 128.
long Scaled(float v, float scale, float offset, long low, long high) {
  const float x = offset + scale * v;
  if (!(x >= float(low))) return low;  // NaN too
  if (x >= float(high)) return high;
  return std::lrint(x);
}
}  // namespace

void AppendIq(IqFormat format, const std::complex<float>* samples, size_t count, std::vector<uint8_t>& out) {
  const size_t base = out.size();
  // The size per sample must match what the switch below writes, as p is not checked against the
  // end.
  out.resize(base + count * IqBytesPerSample(format));
  uint8_t* p = out.data() + base;
  for (size_t n = 0; n < count; ++n) {
    const float parts[2] = {samples[n].real(), samples[n].imag()};
    for (float v : parts) {
      switch (format) {
        case IqFormat::Cu8:
          *p++ = static_cast<uint8_t>(Scaled(v, 127.5f, 127.5f, 0, 255));
          break;
        case IqFormat::Cs8:
          *p++ = static_cast<uint8_t>(static_cast<int8_t>(Scaled(v, 127.0f, 0.0f, -127, 127)));
          break;
        case IqFormat::Cs16: {
          // The unsigned copy holds the two's complement pattern: -1.0 gives -32767, or 0x8001,
          // written as 01 80.
          const uint16_t u = static_cast<uint16_t>(static_cast<int16_t>(Scaled(v, 32767.0f, 0.0f, -32767, 32767)));
          *p++ = static_cast<uint8_t>(u & 0xff);
          *p++ = static_cast<uint8_t>(u >> 8);
          break;
        }
        case IqFormat::Cf32: {
          uint32_t bits;
          std::memcpy(&bits, &v, 4);
          // Shifting makes the byte order independent of the host: 1.0 is written as 00 00 80 3f.
          for (int b = 0; b < 4; ++b) *p++ = static_cast<uint8_t>(bits >> (8 * b));
          break;
        }
      }
    }
  }
}

}  // namespace sim
