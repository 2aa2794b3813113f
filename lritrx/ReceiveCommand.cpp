// lritrx receive: a stream of soft symbols (or decoded bits, or CADUs) to
// the files of the pass.
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>

#include "lritrx/ChainReceiver.h"
#include "lritrx/CommandLine.h"
#include "lritrx/Commands.h"
#include "lritrx/ConsoleTap.h"
#include "lritrx/OutputFolders.h"
#include "lritrx/ReceiveSummary.h"
#include "lritrx/input/ReadSome.h"
#include "lritrx/input/ReceiveNetwork.h"
#include "lritrx/monitor/ReceiveMonitor.h"

namespace lritrx {
namespace {

const char* kHelp =
    "usage: lritrx receive [INPUT] [options]\n"
    "\n"
    "Streams INPUT (a file, or standard input when '-' or absent), or a network\n"
    "stream (--subscribe), of the HRIT or LRIT downlink (GOES-R stations receive\n"
    "HRIT at 927,000 symbols/s, LRIT runs at 293,883) through the receive chain:\n"
    "Viterbi decoder, NRZ-M decoder, frame processor. Writes the\n"
    "LRIT files to DIR/lrit, the EMWIN bulletins to DIR/emwin and the link\n"
    "statistics log to DIR/link.log. The processor's lines go to standard output;\n"
    "a progress line (on a terminal) and a closing summary go to standard error.\n"
    "\n"
    "options:\n"
    "  --format F        soft (one unsigned byte per symbol, 128 = no information;\n"
    "                    the default), soft-i8 (one signed byte per symbol),\n"
    "                    soft-f32 (one little-endian float per symbol, +-1.0 full\n"
    "                    scale), bits (Viterbi-decoded bits, packed), cadu (1024-byte\n"
    "                    CADUs), cadu-plain (CADUs already derandomised), vcdu (bare\n"
    "                    892-byte transfer frames)\n"
    "  --no-nrzm         skip the NRZ-M decoder (on by default for symbol input)\n"
    "  --nrzm            run the NRZ-M decoder on bits or cadu input\n"
    "  --out DIR         output folder (default ./lrit-out)\n"
    "  --show-incoming   print a line for each incoming named LRIT file\n"
    "  --show-completed  print a line for each LRIT file written\n"
    "  --ber-rate N      statistics line every N frames (default 100)\n"
    "  --stats-json FILE write the summary as JSON to FILE\n"
    "  --quiet           do not pass the processor's lines to standard output\n"
    "  --subscribe URL   read from an nng/nanomsg publisher (tcp://HOST:PORT) instead\n"
    "                    of INPUT: --format vcdu (one frame a message, by convention\n"
    "                    port 5004) or soft-i8 (soft symbols, port 5001); reconnects\n"
    "                    when the publisher restarts\n"
    "  --idle-exit S     with --subscribe, end after S seconds without a message\n"
    "  --publish-frames URL  publish every frame accepted (892-byte VCDUs, fill\n"
    "                    frames left out) for other programs, e.g. tcp://*:5004\n"
    "  --publish-wait S  wait up to S seconds for a first subscriber before reading\n"
    "  --statsd HOST:PORT  send the statistics to statsd over UDP (counters as\n"
    "                    increments, lritrx.NAME) every --statsd-interval S seconds\n"
    "                    (default 10) and at the end\n"
    "  --metrics HOST:PORT serve the statistics as Prometheus text at /metrics\n"
    "                    (HOST * for every interface)\n"
    "  --help            this text\n"
    "\n"
    "exit status: 0 when the input was read to its end, 1 when the input cannot be\n"
    "read or the output cannot be written, 2 for unusable arguments.\n";

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int RunReceive(const Args& args) {
  CommandLine cl(args, {"help", "no-nrzm", "nrzm", "show-incoming", "show-completed", "quiet"},
                 {"format", "out", "ber-rate", "stats-json", "subscribe", "idle-exit",
                  "publish-frames", "publish-wait", "statsd", "statsd-interval", "metrics"});
  if (cl.Has("help")) {
    std::fputs(kHelp, stdout);
    return kExitOk;
  }
  if (cl.Positional().size() > 1) throw UsageError("one input at most");
  if (cl.Has("nrzm") && cl.Has("no-nrzm")) throw UsageError("--nrzm and --no-nrzm exclude each other");
  auto format = ParseSymbolFormat(cl.Value("format", "soft"));
  if (!format) throw UsageError("unknown --format '" + cl.Value("format", "") + "'");

  ChainOptions options;
  options.format = *format;
  options.nrzm = IsSymbols(*format) ? !cl.Has("no-nrzm") : cl.Has("nrzm");
  options.showIncoming = cl.Has("show-incoming");
  options.showCompleted = cl.Has("show-completed");
  options.berRate = int(cl.Integer("ber-rate", 100, 1, 1000000000));
  std::string input = cl.Positional().empty() ? "-" : cl.Positional()[0];
  std::string outDir = cl.Value("out", "./lrit-out");

  std::unique_ptr<NetworkSubscription> subscription;
  std::string error;
  if (!OpenSubscription(cl, *format, subscription, error)) {
    std::fprintf(stderr, "lritrx receive: %s\n", error.c_str());
    return kExitFailure;
  }
  if (subscription) input = *cl.Value("subscribe");
  std::FILE* in = subscription ? subscription->TakeStream()
                  : input == "-" ? stdin : std::fopen(input.c_str(), "rb");
  if (!in) {
    std::fprintf(stderr, "lritrx receive: cannot read %s: %s\n", input.c_str(), std::strerror(errno));
    return kExitFailure;
  }
  struct Closer {
    std::FILE* f;
    ~Closer() { if (f != stdin) std::fclose(f); }
  } closer{in};

  Sarnavel::Settings settings;
  if (!PrepareOutput(outDir, settings, error)) {
    std::fprintf(stderr, "lritrx receive: %s\n", error.c_str());
    return kExitFailure;
  }
  ConsoleTap console(cl.Has("quiet") ? nullptr : stdout);
  settings.console = console.stream();

  ReceiveSummary summary;
  summary.input = input;
  summary.format = FormatName(*format);
  settings.fileWritten = [&](const std::string& path) { summary.files.push_back(path); };
  std::unique_ptr<FramePublisher> publisher;
  if (!OpenPublisher(cl, settings, publisher, error)) {
    std::fprintf(stderr, "lritrx receive: %s\n", error.c_str());
    return kExitFailure;
  }

  std::unique_ptr<ChainReceiver> chain;
  try {
    chain = std::make_unique<ChainReceiver>(options, settings);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "lritrx receive: not enough memory for the frame processor\n");
    return kExitFailure;
  }

  ReceiveMonitor monitor;
  if (!monitor.Open(cl, error)) {
    std::fprintf(stderr, "lritrx receive: %s\n", error.c_str());
    return kExitFailure;
  }

  const bool progress = isatty(STDERR_FILENO);
  auto start = std::chrono::steady_clock::now();
  auto lastProgress = start;
  std::vector<uint8_t> buffer(1 << 16);
  bool readError = false;
  for (;;) {
    size_t n = ReadSome(in, buffer.data(), buffer.size(), readError);
    if (n > 0) chain->Feed(buffer.data(), n);
    if (monitor.active()) monitor.Update(chain->statistics());
    if (progress && std::chrono::steady_clock::now() - lastProgress > std::chrono::milliseconds(250)) {
      lastProgress = std::chrono::steady_clock::now();
      summary.seconds = Since(start);
      summary.chain = chain->counts();
      summary.link = console.counters();
      std::fprintf(stderr, "\r%s\033[K", ProgressLine(summary).c_str());
    }
    if (n == 0) break;
  }
  chain->Finish();
  monitor.Update(chain->statistics(), true);
  summary.seconds = Since(start);
  summary.chain = chain->counts();
  summary.link = console.counters();
  std::fflush(stdout);
  if (progress) std::fputs("\r\033[K", stderr);
  std::fputs(SummaryText(summary).c_str(), stderr);
  std::fputs(NetworkSummary(subscription.get(), publisher.get()).c_str(), stderr);

  int status = kExitOk;
  if (readError) {
    std::fprintf(stderr, "lritrx receive: error reading %s\n", input.c_str());
    status = kExitFailure;
  }
  if (auto path = cl.Value("stats-json")) {
    std::FILE* json = std::fopen(path->c_str(), "w");
    std::string text = SummaryJson(summary);
    if (!json || std::fwrite(text.data(), 1, text.size(), json) != text.size()) {
      std::fprintf(stderr, "lritrx receive: cannot write %s\n", path->c_str());
      status = kExitFailure;
    }
    if (json) std::fclose(json);
  }
  return status;
}

}  // namespace lritrx
