// The monitoring ends: the metrics both speak, the statsd lines (as pushed
// over UDP by the real program), and the Prometheus endpoint answering a
// real HTTP request.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "CapturedConsole.h"
#include "RunProgram.h"
#include "TempFolder.h"
#include <future>
#include <thread>

#include "lritrx/ChainReceiver.h"
#include "lritrx/OutputFolders.h"
#include "lritrx/input/FramePublisher.h"
#include "lritrx/monitor/MetricsServer.h"
#include "lritrx/monitor/StatisticsMetrics.h"
#include "lritrx/monitor/StatsdSender.h"
#include "simulator/Manifest.h"

namespace {

using namespace lritrx;

// One snapshot shared by the tests below, which match its figures literally (40 good frames, 31 on
// channel 5), so a change here must be made there too. Fields not set here keep their defaults,
// and the tests rely on that as well: other_spacecraft reads 0 and channel 6 does not appear.
Sarnavel::Statistics SomeStatistics() {
  Sarnavel::Statistics s;
  s.framesGood = 40;
  s.framesFill = 9;
  s.lockState = 3;
  s.framesDropped[int(Sarnavel::FrameDrop::ReedSolomon)] = 2;
  s.virtualChannels[5].frames = 31;
  s.virtualChannels[5].framesMissing = 1;
  s.filesWritten = 7;
  s.filesNotWritten[int(Sarnavel::LossCause::CrcFailure)] = 1;
  return s;
}

// Matches a whole line, not a part of one: "lritrx_frames_good_total 40" is not found in
// "lritrx_frames_good_total 401". The newline put before the text lets its first line match; a
// last line must end in a newline to be found.
bool Has(const std::string& text, const std::string& line) {
  return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

TEST(Metrics, PrometheusTextNamesTypesAndLabels) {
  std::string text = PrometheusText(StatisticsMetrics(SomeStatistics()));
  for (const char* line : {
           "# TYPE lritrx_frames_good_total counter",
           "lritrx_frames_good_total 40",
           "lritrx_frames_fill_total 9",
           "# TYPE lritrx_lock_state gauge",
           "lritrx_lock_state 3",
           "lritrx_frames_dropped_total{cause=\"reed_solomon\"} 2",
           "lritrx_frames_dropped_total{cause=\"other_spacecraft\"} 0",
           "lritrx_vc_frames_total{vc=\"5\"} 31",
           "lritrx_vc_frames_missing_total{vc=\"5\"} 1",
           "lritrx_files_written_total 7",
           "lritrx_files_not_written_total{cause=\"crc_failure\"} 1",
       })
    EXPECT_TRUE(Has(text, line)) << line << "\n" << text;
  // One description per family, however many labels it has; channels that
  // saw nothing are left out.
  size_t at = 0, types = 0;
  while ((at = text.find("# TYPE lritrx_files_not_written_total", at)) != std::string::npos) ++types, ++at;
  // The search resumes one character past each hit, so a repeated description would be counted
  // instead of the same one being found forever.
  EXPECT_EQ(types, 1u);
  EXPECT_EQ(text.find("vc=\"6\""), std::string::npos);
  // Every sample line is NAME[{LABEL}] VALUE.
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // rfind with position 0 can match only at the start of the line, so this is a prefix test; it
    // skips the HELP and TYPE lines.
    if (line.rfind("# ", 0) == 0) continue;
    EXPECT_EQ(line.rfind("lritrx_", 0), 0u) << line;
    EXPECT_NE(line.find(' '), std::string::npos) << line;
  }
}

TEST(Metrics, StatsdSendsCounterIncreasesAndGauges) {
  // Carries what was already sent from one call to the next. Both calls must get the same map, or
  // the second would have nothing to take the increase from.
  std::map<std::string, int64_t> sent;
  Sarnavel::Statistics s = SomeStatistics();
  auto first = StatsdLines(StatisticsMetrics(s), sent);
  auto has = [](const std::vector<std::string>& lines, const std::string& l) {
    return std::find(lines.begin(), lines.end(), l) != lines.end();
  };
  EXPECT_TRUE(has(first, "lritrx.frames_good:40|c"));
  EXPECT_TRUE(has(first, "lritrx.frames_dropped.reed_solomon:2|c"));
  EXPECT_TRUE(has(first, "lritrx.vc_frames.5:31|c"));
  EXPECT_TRUE(has(first, "lritrx.lock_state:3|g"));
  EXPECT_FALSE(has(first, "lritrx.sync_losses:0|c"));  // nothing happened: nothing sent

  s.framesGood += 5;
  s.lockState = -1;
  // The whole list is compared, so counters that stood still must send nothing and the order
  // counts. Good frames went from 40 to 45, hence 5. Statsd reads a signed gauge value as a
  // change: "-1|g" alone would turn the earlier 3 into 2, so the 0 has to come first.
  auto second = StatsdLines(StatisticsMetrics(s), sent);
  // The increase only; a negative gauge is set from zero, not decremented.
  EXPECT_EQ(second, (std::vector<std::string>{"lritrx.lock_state:0|g", "lritrx.lock_state:-1|g",
                                               "lritrx.frames_good:5|c"}));
}

TEST(Metrics, HostAndPort) {
  // An IPv6 host loses its brackets, and its inner colons must not be taken for the one before the
  // port. Ports 0 and 65536 lie just outside the accepted range, and "81x" shows that digits
  // followed by anything else are refused.
  struct Case {
    const char* text;
    bool ok;
    const char* host;
    const char* port;
  } cases[] = {
      {"127.0.0.1:8125", true, "127.0.0.1", "8125"}, {"localhost:9102", true, "localhost", "9102"},
      {"[::1]:8125", true, "::1", "8125"},           {"*:9102", true, "*", "9102"},
      {"127.0.0.1", false, "", ""},                  {":8125", false, "", ""},
      {"host:0", false, "", ""},                     {"host:65536", false, "", ""},
      {"host:81x", false, "", ""},                   {"host:", false, "", ""},
  };
  for (const auto& c : cases) {
    std::string host, port;
    EXPECT_EQ(SplitHostPort(c.text, host, port), c.ok) << c.text;
    // On a refusal only the return value is checked; the empty strings in those rows are not
    // compared.
    if (c.ok) {
      EXPECT_EQ(host + " " + port, std::string(c.host) + " " + c.port) << c.text;
    }
  }
}

// Returns 0 when no port could be had. The type matters because TCP and UDP ports are separate
// sets: one free for one may be taken for the other. The socket is closed again so that the caller
// can bind the port itself.
int FreePort(int type) {
  int s = socket(AF_INET, type, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  // sin_port is still zero here, which asks the system to pick an unused port; getsockname then
  // overwrites the address with the one chosen, in network byte order.
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  close(s);
  return port;
}

// One HTTP/1.1 request on 127.0.0.1; the whole response.
std::string HttpGet(int port, const std::string& path) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(uint16_t(port));
  std::string response;
  // When nothing listens yet the response stays empty, so a caller can simply try again while a
  // server is starting.
  if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    // Asking for the connection to be closed makes the end of the response visible as a recv of 0;
    // on a connection kept open the loop below would sit out its 5 second poll.
    std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    (void)send(s, request.data(), request.size(), MSG_NOSIGNAL);
    pollfd p{s, POLLIN, 0};
    char buffer[4096];
    while (poll(&p, 1, 5000) > 0) {
      ssize_t n = recv(s, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      response.append(buffer, size_t(n));
    }
  }
  close(s);
  return response;
}

TEST(MetricsServer, AnswersAnHttpRequestWithTheLatestSnapshot) {
  const int port = FreePort(SOCK_STREAM);
  std::string error;
  auto server = MetricsServer::Open("127.0.0.1:" + std::to_string(port), error);
  ASSERT_TRUE(server) << error;
  server->Set(SomeStatistics());
  std::string response = HttpGet(port, "/metrics");
  EXPECT_EQ(response.rfind("HTTP/1.1 200", 0), 0u) << response;
  EXPECT_NE(response.find("Content-Type: text/plain; version=0.0.4"), std::string::npos) << response;
  // The blank line ending the headers must be followed directly by the first metric's description.
  EXPECT_NE(response.find("\r\n\r\n# HELP lritrx_"), std::string::npos) << response;
  EXPECT_NE(response.find("\nlritrx_frames_good_total 40\n"), std::string::npos) << response;

  // A second Set must replace the first snapshot: the next request has to show 41, not 40.
  Sarnavel::Statistics later = SomeStatistics();
  later.framesGood = 41;
  server->Set(later);
  EXPECT_NE(HttpGet(port, "/metrics").find("\nlritrx_frames_good_total 41\n"), std::string::npos);
  EXPECT_EQ(HttpGet(port, "/elsewhere").rfind("HTTP/1.1 404", 0), 0u);

  // A second server on the same port is refused with a reason.
  auto second = MetricsServer::Open("127.0.0.1:" + std::to_string(port), error);
  // The first server is still in scope and holds the port.
  EXPECT_FALSE(second);
  EXPECT_NE(error.find("cannot serve metrics on 127.0.0.1:"), std::string::npos) << error;
}

// Statsd lines summed up: a counter's increments added, a gauge's last value.
std::map<std::string, int64_t> StatsdTotals(const std::string& text) {
  std::map<std::string, int64_t> totals;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    size_t colon = line.find(':'), bar = line.find('|');
    if (colon == std::string::npos || bar == std::string::npos || bar < colon) continue;
    std::string name = line.substr(0, colon);
    // For "lritrx.lock_state:-1|g" the colon is at 17 and the bar at 20, so the two characters
    // from 18 on are read: -1.
    int64_t value = std::stoll(line.substr(colon + 1, bar - colon - 1));
    // A gauge overwrites, so the pair 0 and -1 ends at -1; counter steps of 40 and 5 add up to 45.
    // The totals therefore do not depend on how many pushes the figures were spread over.
    if (line.compare(bar, 2, "|g") == 0) totals[name] = value;
    else totals[name] += value;
  }
  return totals;
}

// The figures of the same input received in this process.
std::map<std::string, int64_t> InProcessTotals(const std::filesystem::path& cadus,
                                               const std::filesystem::path& outDir) {
  Sarnavel::Settings settings;
  std::string error;
  // EXPECT rather than ASSERT, since a fatal assertion can only be used in a function returning
  // void.
  EXPECT_TRUE(PrepareOutput(outDir.string(), settings, error)) << error;
  // Declared before the chain, so it is destroyed after it and its stream stays valid for as long
  // as the chain may write to it.
  CapturedConsole quiet;
  settings.console = quiet.stream();
  ChainOptions options;
  options.format = SymbolFormat::Cadu;
  options.nrzm = false;
  ChainReceiver chain(options, settings);
  std::string bytes = ReadText(cadus);
  chain.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  chain.Finish();
  // Starts empty, so the increases sent are the full totals.
  std::map<std::string, int64_t> sent;
  std::string text;
  for (const std::string& line : StatsdLines(StatisticsMetrics(chain.statistics()), sent)) text += line + "\n";
  return StatsdTotals(text);
}

// The real program pushes its statistics to a statsd listener at the end
// of the input: the same figures the library gives for the same input.
TEST(Statsd, ReceivePushesOverUdp) {
  TempFolder tmp;
  ASSERT_EQ(RunLritrx({"simulate", "--out", "pass.cadu", "--content", "small", "--format", "cadu"},
                      tmp.path()).status, 0);
  // Bound before the program starts and kept open, so that the datagrams queue in the socket while
  // the program runs; they are read only after it has exited.
  int listener = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len), 0);
  const std::string where = "127.0.0.1:" + std::to_string(ntohs(a.sin_port));

  ProgramRun r = RunLritrx({"receive", "pass.cadu", "--format", "cadu", "--out", "out", "--quiet",
                            "--statsd", where}, tmp.path());
  ASSERT_EQ(r.status, 0) << r.err;
  std::string received;
  pollfd p{listener, POLLIN, 0};
  char buffer[65536];
  // UDP has no end of stream: half a second without a datagram is taken as the end.
  while (poll(&p, 1, 500) > 0) {
    ssize_t n = recv(listener, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    EXPECT_LE(size_t(n), StatsdSender::kDatagramBytes);
    // The added newline keeps the last line of one datagram from running into the first of the
    // next. It may leave empty lines, which the loop below skips.
    received.append(buffer, size_t(n)).append("\n");
  }
  close(listener);
  ASSERT_FALSE(received.empty());
  std::istringstream lines(received);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) continue;
    EXPECT_EQ(line.rfind("lritrx.", 0), 0u) << line;
    // The size test comes first because size() - 2 would wrap around on a shorter line and make
    // compare throw.
    bool counter = line.size() > 2 && line.compare(line.size() - 2, 2, "|c") == 0;
    bool gauge = line.size() > 2 && line.compare(line.size() - 2, 2, "|g") == 0;
    EXPECT_TRUE(counter || gauge) << line;
  }
  EXPECT_NE(received.find("lritrx.lock_state:"), std::string::npos) << received;
  // A clean pass loses no file.
  EXPECT_EQ(received.find("lritrx.files_not_written"), std::string::npos) << received;
  // The second reception writes to a folder of its own, so it does not meet the files already in
  // "out". Comparing the maps checks names as well as values, in both directions.
  EXPECT_EQ(StatsdTotals(received), InProcessTotals(tmp.path() / "pass.cadu", tmp.path() / "in-process"));

  ProgramRun bad = RunLritrx({"receive", "pass.cadu", "--statsd", "nowhere"}, tmp.path());
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("--statsd needs HOST:PORT"), std::string::npos) << bad.err;
}

// A live receiver (subscribed to frames) serves its figures while it runs.
TEST(MetricsServer, LiveReceiverServesItsFigures) {
  TempFolder tmp;
  ASSERT_EQ(RunLritrx({"simulate", "--out", "pass.vcdu", "--content", "small", "--format", "vcdu"},
                      tmp.path()).status, 0);
  std::string frames = ReadText(tmp.path() / "pass.vcdu");
  const std::string url = "tcp://127.0.0.1:" + std::to_string(FreePort(SOCK_STREAM));
  std::string error;
  auto publisher = FramePublisher::Open(url, error);
  ASSERT_TRUE(publisher) << error;
  const int port = FreePort(SOCK_STREAM);  // after the publisher took its own
  // RunLritrx returns only when the program has ended, so it runs on its own thread while this one
  // publishes and asks for metrics. The lambda holds references to locals declared before the
  // future; the future's destructor waits for the thread, so they outlive it even when an
  // assertion leaves the test early.
  auto receiver = std::async(std::launch::async, [&] {
    return RunLritrx({"receive", "--subscribe", url, "--format", "vcdu", "--idle-exit", "5", "--out",
                      "out", "--quiet", "--metrics", "127.0.0.1:" + std::to_string(port)},
                     tmp.path());
  });
  // Publishing starts only once the receiver is subscribed, so that it gets the pass from its
  // first frame.
  ASSERT_TRUE(publisher->WaitForSubscriber(20));
  // One frame of 892 bytes a call; an incomplete tail would not be sent.
  for (size_t at = 0; at + 892 <= frames.size(); at += 892)
    publisher->Publish(reinterpret_cast<const uint8_t*>(frames.data()) + at, 892);
  // The frames are handled as they come: the endpoint soon shows the lock.
  std::string response;
  // Both conditions are needed: an empty response, from before the endpoint is up, has no -1 in it
  // either. If the tries run out, the checks below fail on the last response and print it.
  for (int i = 0; i < 100; ++i) {
    response = HttpGet(port, "/metrics");
    if (response.find("\nlritrx_lock_state ") != std::string::npos &&
        response.find("\nlritrx_lock_state -1") == std::string::npos)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(response.rfind("HTTP/1.1 200", 0), 0u) << response;
  EXPECT_NE(response.find("\nlritrx_lock_state "), std::string::npos) << response;
  EXPECT_EQ(response.find("\nlritrx_lock_state -1"), std::string::npos) << response;
  // Waits for the program to end by itself through --idle-exit, now that no more frames come.
  ProgramRun r = receiver.get();
  EXPECT_EQ(r.status, 0) << r.err;
}

}  // namespace
