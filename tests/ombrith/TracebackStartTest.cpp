// Where the traceback starts.
//
// The decoder walks back from state 0 at the newest step, not from the state
// with the best metric. On clean symbols the survivors merge long before the
// emitted bits and the two starts agree; on noise, or on data sent far below
// the code's working point, they often have not merged 58 steps back, so the
// bits emitted depend on the start. A small model of the trellis, kept in 64-bit metrics with every
// decision, gives what each start would emit; every decode path must give
// exactly the state-0 bytes.
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Ombrith/viterbi.h"
#include "simulator/Channel.h"
#include "simulator/CodedLink.h"

namespace {

using Path = viterbi::DecodePath;
using Bytes = std::vector<uint8_t>;

int Parity(unsigned v) { return __builtin_parity(v); }

class TrellisModel {
 public:
  TrellisModel() {
    metric.fill(-99999);
    metric[0] = 0;
  }

  void Step(uint8_t s0, uint8_t s1) {
    const int64_t x = int64_t{s0} - 128, y = int64_t{s1} - 128;
    auto branch = [&](int e) { return ((e & 2) ? x : -x) + ((e & 1) ? y : -y); };
    std::array<int64_t, 64> next{};
    std::array<uint8_t, 64> decided{};
    for (int n = 0; n < 64; ++n) {
      const int p0 = n >> 1, p1 = p0 + 32;
      const unsigned r = static_cast<unsigned>((p0 << 1) | (n & 1));
      const int e = 2 * Parity(r & 0x6D) + Parity(r & 0x4F);
      const int64_t c0 = metric[p0] + branch(e), c1 = metric[p1] + branch(e ^ 3);
      decided[n] = c1 > c0;
      next[n] = c1 > c0 ? c1 : c0;
    }
    metric = next;
    decisions.push_back(decided);
  }

  int BestState() const {
    int best = 0;
    for (int s = 1; s < 64; ++s)
      if (metric[s] > metric[best]) best = s;
    return best;
  }

  // The 8 bytes a traceback from `start` at the newest step emits.
  Bytes Traceback(int start) const {
    int state = start;
    size_t step = decisions.size();
    auto back = [&]() {
      const int d = decisions[--step][state];
      state = (state | (d << 6)) >> 1;
      return d;
    };
    for (int k = 0; k < 58; ++k) back();
    Bytes out(8, 0);
    for (int bit = 63; bit >= 0; --bit)
      if (back()) out[bit / 8] |= static_cast<uint8_t>(0x80 >> (bit % 8));
    return out;
  }

 private:
  std::array<int64_t, 64> metric;
  std::vector<std::array<uint8_t, 64>> decisions;
};

struct Expected {
  std::vector<Bytes> fromStateZero, fromBestState;  // one entry per call from the second
};

Expected Model(const Bytes& symbols) {
  TrellisModel model;
  Expected e;
  for (size_t n = 0; n < symbols.size() / 128; ++n) {
    for (size_t k = 0; k < 128; k += 2) model.Step(symbols[128 * n + k], symbols[128 * n + k + 1]);
    if (n == 0) continue;
    e.fromStateZero.push_back(model.Traceback(0));
    e.fromBestState.push_back(model.Traceback(model.BestState()));
  }
  return e;
}

Bytes RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes bytes(n);
  for (auto& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

// Random data sent at a low Eb/N0: the encoder's state at the end of a call
// is seldom 0, and the noise keeps the survivors apart.
Bytes NoisyCoded(size_t blocks, double ebN0dB, uint32_t seed) {
  sim::Channel channel({.ebN0dB = ebN0dB, .seed = seed});
  return sim::CodedSoftSymbols(RandomBytes(8 * blocks, seed), channel);
}

std::string PathName(const ::testing::TestParamInfo<Path>& info) {
  switch (info.param) {
    case Path::Scalar: return "Scalar";
    case Path::Sse41: return "Sse41";
    case Path::Avx2: return "Avx2";
    case Path::Avx512: return "Avx512";
    case Path::Neon: return "Neon";
  }
  return "Unknown";
}

class TracebackStart : public ::testing::TestWithParam<Path> {
 protected:
  void SetUp() override {
    viterbi probe;
    if (!probe.UsePath(GetParam())) GTEST_SKIP() << "this CPU lacks the instructions of this path";
  }
};

struct Stream {
  const char* name;
  Bytes symbols;
};

TEST_P(TracebackStart, WalksBackFromStateZeroNotFromTheBestState) {
  for (const Stream& stream : {Stream{"uniform noise", RandomBytes(128 * 60, 21)},
                               Stream{"random data at -2 dB", NoisyCoded(60, -2.0, 22)}}) {
    SCOPED_TRACE(stream.name);
    viterbi decoder;
    ASSERT_TRUE(decoder.UsePath(GetParam()));
    const Bytes& symbols = stream.symbols;
    const Expected expected = Model(symbols);
    size_t telling = 0;
    for (size_t i = 0; i < expected.fromStateZero.size(); ++i)
      telling += expected.fromStateZero[i] != expected.fromBestState[i];
    // The stream must tell the two starts apart for the check to mean anything.
    ASSERT_GE(telling, 5u);

    size_t vectorised = 0;
    for (size_t n = 0; n < symbols.size() / 128; ++n) {
      vectorised += decoder.NextBlockIsVectorised();
      Bytes out(8, 0xA5);
      decoder.decode(symbols.data() + 128 * n, out.data());
      if (n > 0) {
        EXPECT_EQ(out, expected.fromStateZero[n - 1]) << "call " << n + 1;
      }
    }
    // Every block but the first runs on the path under test.
    EXPECT_EQ(vectorised, GetParam() == Path::Scalar ? 0 : symbols.size() / 128 - 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, TracebackStart, ::testing::Values(Path::Scalar, Path::Sse41, Path::Avx2, Path::Avx512, Path::Neon),
                         PathName);

}  // namespace
