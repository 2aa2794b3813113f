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

namespace lritrx {
namespace {

const char* kHelp =
    "usage: lritrx receive [INPUT] [options]\n"
    "\n"
    "Streams INPUT (a file, or standard input when '-' or absent) through the\n"
    "receive chain: Viterbi decoder, NRZ-M decoder, frame processor. Writes the\n"
    "LRIT files to DIR/lrit, the EMWIN bulletins to DIR/emwin and the link\n"
    "statistics log to DIR/link.log. The processor's lines go to standard output;\n"
    "a progress line (on a terminal) and a closing summary go to standard error.\n"
    "\n"
    "options:\n"
    "  --format F        soft (one unsigned byte per symbol, 128 = no information;\n"
    "                    the default), soft-i8 (one signed byte per symbol),\n"
    "                    bits (Viterbi-decoded bits, packed), cadu (1024-byte CADUs)\n"
    "  --no-nrzm         skip the NRZ-M decoder (on by default for symbol input)\n"
    "  --nrzm            run the NRZ-M decoder on bits or cadu input\n"
    "  --out DIR         output folder (default ./lrit-out)\n"
    "  --show-incoming   print a line for each incoming named LRIT file\n"
    "  --show-completed  print a line for each LRIT file written\n"
    "  --ber-rate N      statistics line every N frames (default 100)\n"
    "  --stats-json FILE write the summary as JSON to FILE\n"
    "  --scid N          only frames of spacecraft N (0-255) reach the packet layer\n"
    "  --quiet           do not pass the processor's lines to standard output\n"
    "  --strict-sync     drop a locked frame whose sync marker has too many wrong\n"
    "                    bits, as the lock logic is specified (by default such a\n"
    "                    frame goes to Reed-Solomon, which keeps it if it can)\n"
    "  --help            this text\n"
    "\n"
    "exit status: 0 when the input was read to its end, 1 when the input cannot be\n"
    "read or the output cannot be written, 2 for unusable arguments.\n";

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int RunReceive(const Args& args) {
  CommandLine cl(args, {"help", "no-nrzm", "nrzm", "show-incoming", "show-completed", "quiet", "strict-sync"},
                 {"format", "out", "ber-rate", "stats-json", "scid"});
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

  std::FILE* in = input == "-" ? stdin : std::fopen(input.c_str(), "rb");
  if (!in) {
    std::fprintf(stderr, "lritrx receive: cannot read %s: %s\n", input.c_str(), std::strerror(errno));
    return kExitFailure;
  }
  struct Closer {
    std::FILE* f;
    ~Closer() { if (f != stdin) std::fclose(f); }
  } closer{in};

  Sarnavel::Settings settings;
  std::string error;
  if (!PrepareOutput(outDir, settings, error)) {
    std::fprintf(stderr, "lritrx receive: %s\n", error.c_str());
    return kExitFailure;
  }
  ConsoleTap console(cl.Has("quiet") ? nullptr : stdout);
  settings.console = console.stream();
  settings.decodeDespiteMarkerErrors = !cl.Has("strict-sync");
  settings.spacecraftId = int(cl.Integer("scid", -1, 0, 255));

  ReceiveSummary summary;
  summary.input = input;
  summary.format = FormatName(*format);
  settings.fileWritten = [&](const std::string& path) { summary.files.push_back(path); };

  std::unique_ptr<ChainReceiver> chain;
  try {
    chain = std::make_unique<ChainReceiver>(options, settings);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "lritrx receive: not enough memory for the frame processor\n");
    return kExitFailure;
  }

  const bool progress = isatty(STDERR_FILENO);
  auto start = std::chrono::steady_clock::now();
  auto lastProgress = start;
  std::vector<uint8_t> buffer(1 << 16);
  for (;;) {
    size_t n = std::fread(buffer.data(), 1, buffer.size(), in);
    if (n > 0) chain->Feed(buffer.data(), n);
    if (progress && std::chrono::steady_clock::now() - lastProgress > std::chrono::milliseconds(250)) {
      lastProgress = std::chrono::steady_clock::now();
      summary.seconds = Since(start);
      summary.chain = chain->counts();
      summary.link = console.counters();
      std::fprintf(stderr, "\r%s\033[K", ProgressLine(summary).c_str());
    }
    if (n < buffer.size()) break;
  }
  bool readError = std::ferror(in);
  chain->Finish();
  summary.seconds = Since(start);
  summary.chain = chain->counts();
  summary.link = console.counters();
  std::fflush(stdout);
  if (progress) std::fputs("\r\033[K", stderr);
  std::fputs(SummaryText(summary).c_str(), stderr);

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
