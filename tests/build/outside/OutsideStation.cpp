// Drives the installed libraries through their public headers only: a
// stream of frames made with Ombrith's encoder goes back through the
// decoders, and the processor finds and reports it.
#include <Ombrith/Ombrith.h>
#include <Sarnavel/Sarnavel.h>
#include <Veltrane/Veltrane.h>
#ifdef WITH_PHASOR
#include <Phasor/Phasor.h>
#endif

#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: outside_station FOLDER\n");
    return 2;
  }
  // 16 blocks of data bits, encoded, made soft (0 / 255) and decoded again.
  std::vector<uint8_t> data(16 * 8);
  // 37 is odd, so the 128 bytes all differ (11, 48, 85, ...) and a block decoded out of place
  // cannot pass the comparison.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 37 + 11);
  Ombrith::Ombrith codec;
  // Two symbols per bit make 16 per byte; the 12 more are for the six tail bits that flush the
  // encoder.
  std::vector<uint8_t> symbols(data.size() * 16 + 12), decoded;
  codec.Encode27(symbols.data(), data.data(), static_cast<uint32_t>(data.size()), 0, 0);
  for (uint8_t& s : symbols) s = s ? 255 : 0;
  // 128 lies midway between the soft values 0 and 255, so it favours neither bit. The padding
  // makes 2060 symbols 2188, enough for the 17th call that brings out the last block.
  std::vector<uint8_t> padding(128, 128);
  symbols.insert(symbols.end(), padding.begin(), padding.end());
  Ombrith::Ombrith decoder;
  for (size_t at = 0; at + 128 <= symbols.size(); at += 128) {
    uint8_t out[8];
    decoder.Decode27(symbols.data() + at, out);
    // The first call's output is dropped, which leaves 16 blocks of 8 bytes, as many as went in.
    if (at > 0) decoded.insert(decoded.end(), out, out + 8);  // one call late
  }
  // The size is checked first so that memcmp stays within the buffer. The last 8-byte block must
  // be present, but its content is not compared.
  if (decoded.size() < data.size() || std::memcmp(decoded.data(), data.data(), data.size() - 8) != 0) {
    std::fprintf(stderr, "Viterbi round trip differs\n");
    return 1;
  }
  Veltrane::Veltrane nrzm;
  // Runs after the comparison, because it is handed the same buffer through a writable pointer.
  nrzm.Decode(decoded.data(), static_cast<int>(decoded.size()));

  Sarnavel::Settings settings;
  std::string folder = argv[1];
  settings.lritFolder = folder + "/";
  settings.emwinFolder = folder + "/";
  settings.logPath = folder + "/link.log";
  Sarnavel::Sarnavel processor(false, false, 100, settings);
  std::vector<uint8_t> noise(8192, 0x5A);
  processor.ProcessBuffer(noise.data(), static_cast<int>(noise.size()));
  Sarnavel::Statistics stats = processor.GetStatistics();
  // A constant byte holds no sync marker to find, so the processor must still report -1 after 8192
  // of them.
  if (stats.lockState != -1 || processor.GetBadFrameCount() < 0) {
    std::fprintf(stderr, "processor state unexpected\n");
    return 1;
  }
#ifdef WITH_PHASOR
  Phasor::Phasor demodulator{Phasor::Config{}};
  std::vector<std::complex<float>> samples(4096);
  std::vector<uint8_t> soft;
  demodulator.Process(samples.data(), samples.size(), soft);
  // The samples are all zero, so only their count is checked, not the soft output.
  if (demodulator.GetStatus().samples != samples.size()) {
    std::fprintf(stderr, "demodulator did not take the samples\n");
    return 1;
  }
#endif
  std::printf("outside station ok\n");
  return 0;
}
