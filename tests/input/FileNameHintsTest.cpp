// Sample rates and frequencies from the names SDR programs give recordings.
#include <gtest/gtest.h>

#include "lritrx/input/FileNameHints.h"

namespace {

// Rate is in samples per second and frequency in Hz; nullopt means that the name must give no
// value.
struct Case {
  const char* name;
  std::optional<double> rate, frequency;
};

TEST(FileNameHints, NamesOfTheSdrPrograms) {
  // A gqrx name must have all its fields to count: without the rate, or with a letter in the date,
  // even the frequency is dropped. In the other names each value stands alone and needs its unit.
  // Zero and 1e999, which is too large for a double, give no rate.
  const std::vector<Case> cases = {
      {"gqrx_20240101_120000_1694100000_2400000_fc.raw", 2.4e6, 1694.1e6},
      {"/data/passes/gqrx_20231224_235959_1694100000_3000000_fc.raw", 3e6, 1694.1e6},
      {"SDRSharp_20240101_120000Z_1694100000Hz_IQ.wav", std::nullopt, 1694.1e6},
      {"goes16_1694.1MHz_2.4Msps.cu8", 2.4e6, 1694.1e6},
      {"hrit-2400ksps.cs16", 2.4e6, std::nullopt},
      {"pass_6000000sps_cs16.raw", 6e6, std::nullopt},
      {"baseband_1694100000Hz_12-00-00_01-01-2024.wav", std::nullopt, 1694.1e6},
      // Lookalikes that give nothing.
      {"gqrx_20240101_120000_1694100000_fc.raw", std::nullopt, std::nullopt},
      {"gqrx_2024x101_120000_1694100000_2400000_fc.raw", std::nullopt, std::nullopt},
      {"pass.raw", std::nullopt, std::nullopt},
      {"Msps.raw", std::nullopt, std::nullopt},
      {"pass_0sps.raw", std::nullopt, std::nullopt},
      {"pass_1e999sps.raw", std::nullopt, std::nullopt},
      {"dir_2.4Msps/pass.raw", std::nullopt, std::nullopt},  // the folder does not name the file
  };
  for (const Case& c : cases) {
    auto hints = lritrx::HintsFromFileName(c.name);
    // Exact equality of optionals: "2.4Msps" must come out as 2400000 to the bit, and a rate of 0
    // does not pass for a missing one.
    EXPECT_EQ(hints.sampleRate, c.rate) << c.name;
    EXPECT_EQ(hints.frequency, c.frequency) << c.name;
  }
}

}  // namespace
