// The network ends of `receive`, through the real program on the loopback
// interface: a receiver publishing its frames, another subscribed to it
// that writes the same files, across a restart of the publisher; soft
// symbols from a publisher of their own; messages of the wrong length.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>

#include "RunProgram.h"
#include "TempFolder.h"
#include "lritrx/input/FramePublisher.h"
#include "simulator/Manifest.h"
#include "simulator/Sha256.h"

namespace {

namespace fs = std::filesystem;

// A TCP port on 127.0.0.1 that nothing listens on just now.
int FreePort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  close(s);
  return port;
}

// Files of the manifest found bit-exact under `outDir`, of how many.
std::pair<size_t, size_t> ExactOfExpected(const fs::path& manifestPath, const fs::path& outDir) {
  auto manifest = sim::ParseManifest(ReadText(manifestPath));
  EXPECT_TRUE(manifest.has_value());
  if (!manifest) return {0, 0};
  size_t exact = 0;
  for (const auto& f : manifest->files) {
    std::string bytes = ReadText(outDir / f.folder / f.name);
    if (bytes.size() == f.bytes &&
        sim::Sha256Hex(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) == f.sha256)
      ++exact;
  }
  return {exact, manifest->files.size()};
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), long(bytes.size()));
}

// The subscriber ends this long after its last message; the publishers
// wait for it (up to 20 s) before they send, so no frame goes out unheard.
const char* kIdleExit = "4";
// Across a restart the second publisher must start and be dialled again
// (at most a second later) within the idle time.
const char* kIdleExitAcrossRestart = "6";

TEST(NetworkStream, PublishedFramesReachASubscriberAcrossAPublisherRestart) {
  TempFolder tmp;
  ASSERT_EQ(RunLritrx({"simulate", "--out", "pass.cadu", "--content", "small", "--format", "cadu"},
                      tmp.path()).status, 0);
  // The pass in two recordings, sent by two publishers one after the other.
  std::string cadus = ReadText(tmp.path() / "pass.cadu");
  size_t half = cadus.size() / 1024 / 2 * 1024;
  WriteBytes(tmp.path() / "first.cadu", cadus.substr(0, half));
  WriteBytes(tmp.path() / "second.cadu", cadus.substr(half));
  const std::string url = "tcp://127.0.0.1:" + std::to_string(FreePort());

  auto subscriber = std::async(std::launch::async, [&] {
    return RunLritrx({"receive", "--subscribe", url, "--format", "vcdu", "--idle-exit",
                      kIdleExitAcrossRestart, "--out", "sub", "--quiet"}, tmp.path());
  });
  for (const char* part : {"first.cadu", "second.cadu"}) {
    ProgramRun p = RunLritrx({"receive", part, "--format", "cadu", "--out", std::string("pub-") + part,
                              "--quiet", "--publish-frames", url, "--publish-wait", "20"},
                             tmp.path());
    ASSERT_EQ(p.status, 0) << p.err;
  }
  ProgramRun s = subscriber.get();
  ASSERT_EQ(s.status, 0) << s.err;
  auto [exact, expected] = ExactOfExpected(tmp.path() / "pass.cadu.json", tmp.path() / "sub");
  EXPECT_GE(expected, 7u);
  EXPECT_EQ(exact, expected) << s.err;
  // Every data frame of the pass once (fill frames are not published).
  auto manifest = sim::ParseManifest(ReadText(tmp.path() / "pass.cadu.json"));
  ASSERT_TRUE(manifest);
  const size_t dataFrames = manifest->frames - manifest->fillFrames;
  EXPECT_NE(s.err.find("  network   " + std::to_string(dataFrames) + " messages (" +
                       std::to_string(dataFrames * 892) + " bytes), 0 dropped"),
            std::string::npos) << s.err;
}

// A soft-symbol publisher (messages of any length) and a frame publisher
// that also sends messages of another length: the subscriber drops those
// whole and keeps its frames aligned.
struct SoftCase {
  const char* name;
  const char* simulateFormat;
  const char* receiveFormat;
  size_t messageBytes;
  bool junk;
};

class Subscribed : public ::testing::TestWithParam<SoftCase> {};

TEST_P(Subscribed, EveryFileBitExact) {
  const SoftCase& c = GetParam();
  TempFolder tmp;
  ASSERT_EQ(RunLritrx({"simulate", "--out", "pass.in", "--content", "small", "--format", c.simulateFormat},
                      tmp.path()).status, 0);
  std::string stream = ReadText(tmp.path() / "pass.in");
  const std::string url = "tcp://127.0.0.1:" + std::to_string(FreePort());
  std::string error;
  auto publisher = lritrx::FramePublisher::Open(url, error);
  ASSERT_TRUE(publisher) << error;
  auto subscriber = std::async(std::launch::async, [&] {
    return RunLritrx({"receive", "--subscribe", url, "--format", c.receiveFormat, "--idle-exit",
                      kIdleExit, "--out", "sub", "--quiet"}, tmp.path());
  });
  ASSERT_TRUE(publisher->WaitForSubscriber(20));
  const std::string junk(100, '\x55');
  for (size_t at = 0; at < stream.size(); at += c.messageBytes) {
    if (c.junk && at % (5 * c.messageBytes) == 0)
      publisher->Publish(reinterpret_cast<const uint8_t*>(junk.data()), junk.size());
    publisher->Publish(reinterpret_cast<const uint8_t*>(stream.data()) + at,
                       std::min(c.messageBytes, stream.size() - at));
  }
  publisher.reset();  // lets the queue drain, then closes
  ProgramRun s = subscriber.get();
  ASSERT_EQ(s.status, 0) << s.err;
  auto [exact, expected] = ExactOfExpected(tmp.path() / "pass.in.json", tmp.path() / "sub");
  EXPECT_GE(expected, 7u);
  EXPECT_EQ(exact, expected) << s.err;
  const size_t junkMessages = c.junk ? (stream.size() / c.messageBytes + 4) / 5 : 0;
  EXPECT_NE(s.err.find(", " + std::to_string(junkMessages) + " dropped: not one frame long"),
            std::string::npos) << s.err;
}

INSTANTIATE_TEST_SUITE_P(Publishers, Subscribed,
                         ::testing::Values(SoftCase{"soft_i8", "soft-i8", "soft-i8", 8192, false},
                                           SoftCase{"vcdu_with_junk", "vcdu", "vcdu", 892, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NetworkStream, FormatsAPublisherDoesNotSendAreRefused) {
  TempFolder tmp;
  ProgramRun r = RunLritrx({"receive", "--subscribe", "tcp://127.0.0.1:1", "--format", "cadu"}, tmp.path());
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--format vcdu"), std::string::npos) << r.err;
  r = RunLritrx({"receive", "--subscribe", "nonsense://x", "--format", "vcdu"}, tmp.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot subscribe to nonsense://x"), std::string::npos) << r.err;
}

}  // namespace
