// The rtl_tcp client against a server in the test.
#include <gtest/gtest.h>

#include "RtlTcpServer.h"
#include "lritrx/input/RtlTcpSource.h"
#include "lritrx/input/SampleSource.h"

namespace {

using lritrx::SampleInputOptions;
using lritrx::SampleSource;

std::vector<uint8_t> Ramp(size_t n) {
  std::vector<uint8_t> b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * 13 + 1);
  return b;
}

TEST(RtlTcp, SendsTheSettingsThenReadsTheStream) {
  const std::vector<uint8_t> play = Ramp(100000);
  struct Case {
    std::optional<double> gain;
    std::vector<std::pair<uint8_t, uint32_t>> commands;
  };
  // The order counts: rate, frequency, gain mode, gain. A gain of 40.2 dB goes out in tenths, as
  // 402, after manual mode is set; without a gain, mode 0 is sent and no gain command follows.
  const std::vector<Case> cases = {
      {40.2, {{0x02, 2400000}, {0x01, 1694100000}, {0x03, 1}, {0x04, 402}}},
      {std::nullopt, {{0x02, 2400000}, {0x01, 1694100000}, {0x03, 0}}},
  };
  for (const Case& c : cases) {
    // The server plays only after this many commands, so a client that sent fewer and kept the
    // connection open would get no samples.
    RtlTcpServer server(play, c.commands.size());
    SampleInputOptions o;
    o.rtlTcp = server.address();
    o.sampleRate = 2.4e6;
    o.frequency = 1694.1e6;
    o.gainDb = c.gain;
    std::string error;
    auto source = SampleSource::Open(o, error);
    ASSERT_TRUE(source) << error;
    EXPECT_EQ(source->sampleRate(), 2.4e6);
    std::vector<std::complex<float>> got;
    // The server hangs up after playing, which ends this loop; the end of the stream must not be
    // reported as an error.
    while (source->Read(got)) {
    }
    EXPECT_EQ(source->error(), "");
    ASSERT_EQ(got.size(), play.size() / 2);
    // Every 997th of the 50000 samples is checked. Sample 0 comes from bytes 1 and 14, so its real
    // part is -126.5 / 127.5.
    for (size_t i = 0; i < got.size(); i += 997) {
      EXPECT_FLOAT_EQ(got[i].real(), (play[2 * i] - 127.5f) / 127.5f) << i;
      EXPECT_FLOAT_EQ(got[i].imag(), (play[2 * i + 1] - 127.5f) / 127.5f) << i;
    }
    EXPECT_EQ(server.received(), c.commands);
  }
}

// The greeting has the right length but the wrong first four bytes, so Open must refuse it by
// content.
TEST(RtlTcp, ServerThatIsNoRtlTcp) {
  RtlTcpServer server(Ramp(100), 0, "HTTP");
  SampleInputOptions o;
  o.rtlTcp = server.address();
  std::string error;
  EXPECT_FALSE(SampleSource::Open(o, error));
  EXPECT_NE(error.find("did not greet"), std::string::npos) << error;
}

// The inner scope borrows a port from the system and gives it back. The server's thread waits for
// a connection and is joined when the server is destroyed; after that the listening socket is
// closed and the second Open finds nobody there.
TEST(RtlTcp, NobodyListening) {
  std::string address;
  {
    RtlTcpServer server({}, 0);  // a port that was free a moment ago
    address = server.address();
    SampleInputOptions o;
    o.rtlTcp = address;
    std::string error;
    SampleSource::Open(o, error);  // takes the one connection
  }
  SampleInputOptions o;
  o.rtlTcp = address;
  std::string error;
  EXPECT_FALSE(SampleSource::Open(o, error));
  EXPECT_NE(error.find("cannot connect"), std::string::npos) << error;
}

TEST(RtlTcp, HostAndPort) {
  // An IPv6 address needs brackets to set its colons apart from the port's. Ports run from 1 to
  // 65535 in digits only, so 0, 65536 and 12a4 all fail.
  const std::vector<std::tuple<const char*, bool, const char*, const char*>> cases = {
      {"127.0.0.1:1234", true, "127.0.0.1", "1234"},
      {"sdr.local:1234", true, "sdr.local", "1234"},
      {"[::1]:1234", true, "::1", "1234"},
      {"::1:1234", false, "", ""},
      {"host", false, "", ""},
      {"host:", false, "", ""},
      {":1234", false, "", ""},
      {"host:65536", false, "", ""},
      {"host:0", false, "", ""},
      {"host:12a4", false, "", ""},
  };
  for (const auto& [text, ok, host, port] : cases) {
    std::string h, p;
    EXPECT_EQ(lritrx::ParseHostPort(text, h, p), ok) << text;
    if (ok) {
      EXPECT_EQ(h, host) << text;
      EXPECT_EQ(p, port) << text;
    }
  }
}

}  // namespace
