#pragma once
// What the SDR programs write into their recordings' names:
//   gqrx   gqrx_20240101_120000_1694100000_2400000_fc.raw   (frequency, rate)
//   SDR#   SDRSharp_20240101_120000Z_1694100000Hz_IQ.wav    (frequency)
//   others ..._2.4Msps_..., ..._2400ksps_..., ..._1694.1MHz_...
// The sample rate is taken from the name when no --sample-rate is given.
#include <optional>
#include <string>

namespace lritrx {

struct FileNameHints {
  std::optional<double> sampleRate;  // samples per second
  std::optional<double> frequency;   // Hz
};

FileNameHints HintsFromFileName(const std::string& path);

}  // namespace lritrx
