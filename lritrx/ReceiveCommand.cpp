// lritrx receive: the command line. Every option is one row of the table
// below (its name, short letter, value, help and what it sets); the run
// itself is in Reception.cpp.
#include <cstdio>

#include "lritrx/CommandLine.h"
#include "lritrx/Commands.h"
#include "lritrx/ReceiveOptions.h"
#include "lritrx/SymbolFormat.h"
#include "lritrx/input/DemodulatedInput.h"
#include "lritrx/products/ProductOptions.h"

namespace lritrx {
namespace {

// Opens the --help text; RunReceive prints the rows of the option list after it and kExits last.
// The names and figures in it, such as lrit, console.log or every 500th frame, are plain text, so
// a change to the code behind them has to be repeated here by hand.
const char* kIntro =
    "usage: lritrx receive [INPUT] [options]\n"
    "\n"
    "Streams INPUT (a file, or standard input when '-' or absent), or a network\n"
    "stream (--subscribe), of the HRIT or LRIT downlink (GOES-R stations receive\n"
    "HRIT at 927,000 symbols/s, LRIT runs at 293,883) through the receive chain:\n"
    "Viterbi decoder, NRZ-M decoder, frame processor. Writes the\n"
    "LRIT files to DIR/lrit, the EMWIN bulletins to DIR/emwin, the processor's\n"
    "lines to DIR/console.log and, every 500th frame, a link line to DIR/link.log.\n"
    "Each file reaches its folder whole or not at all. Standard output shows a\n"
    "line per file written, lock changes and a link line now and then; each file\n"
    "that could not be written is told on standard error as it happens. A\n"
    "progress line (on a terminal) and a closing summary go to standard error.\n"
    "SIGINT or SIGTERM stops the run cleanly (a second one at once).\n"
    "\n"
    "I/Q samples from an SDR are demodulated on the way in (BPSK: carrier search,\n"
    "carrier and clock recovery), e.g. rtl_sdr -f 1694.1e6 -s 2.4e6 -g 40 - |\n"
    "lritrx receive - --format cu8 --sample-rate 2.4e6\n"
    "\n";

// 130 and 143 follow the shell's convention of 128 plus the signal number: 2 for SIGINT, 15 for
// SIGTERM. RunReception sets them last, so a stopped run that also failed to write a file still
// ends with the signal's status.
const char* kExits =
    "\n"
    "exit status: 0 when the input was read to its end and every file could be\n"
    "written; 1 when the input cannot be read or an output file (LRIT, EMWIN,\n"
    "console log, statistics) could not be written; 2 for unusable arguments;\n"
    "130 or 143 when stopped by SIGINT or SIGTERM.\n";

// Ties what the parser and the help need to know about an option to the code that stores its
// value, so that adding an option means adding one row.
struct ReceiveOption {
  OptionRow row;
  // A plain function pointer, so the lambdas in the table can capture nothing and work from the
  // two arguments alone. RunReceive calls it only for options that were given, which is why a row
  // may dereference cl.Value(...) without a test. An empty body marks an option that is read from
  // the command line elsewhere.
  void (*apply)(ReceiveOptions& o, const CommandLine& cl);
};

// Refuses what lies outside 0.1 to 86400, so 0.05 and 90000 both end in a UsageError. The fallback
// of 0 lies outside as well, so this suits only an option known to be present. The lower bound
// also keeps the period above 0, the value that stands for no interval lines.
double Seconds(const CommandLine& cl, const char* name) {
  double s = cl.Number(name, 0);
  if (s < 0.1 || s > 86400)
    throw UsageError(std::string("--") + name + " needs seconds from 0.1 to 86400");
  return s;
}

const std::vector<ReceiveOption>& Table() {
  // Built on the first call and shared by later ones. The order of the rows is the order handed to
  // the help text and the order in which the apply functions run.
  static std::vector<ReceiveOption> table = {
      {{"format", 'f', "F",
        "soft (one unsigned byte per symbol, 128 = no information;\nthe default), soft-i8 (one "
        "signed byte per symbol),\nsoft-f32 (one little-endian float per symbol, +-1.0\nfull "
        "scale), bits (Viterbi-decoded bits, packed),\ncadu (1024-byte CADUs), cadu-plain (CADUs "
        "already\nderandomised), vcdu (bare 892-byte transfer frames);\n"
        "I/Q samples: cu8 (rtl_sdr), cs8 (hackrf), cs16 (airspy),\ncf32 (gqrx .raw), wav, sigmf "
        "(.wav and .sigmf-meta\ninputs are known by their extension)"},
       [](ReceiveOptions& o, const CommandLine& cl) {
         // The fallback is not reached from RunReceive, which applies this row only when --format
         // was given; without it the format stays as StationChainOptions() set it.
         std::string name = cl.Value("format", "soft");
         // A sample format such as cu8 leaves o.chain.format at its default. RunReception looks at
         // --format again to choose the demodulator, whose output enters the chain as soft
         // symbols.
         if (IsSampleFormatName(name)) return;  // demodulated into soft symbols
         auto format = ParseSymbolFormat(name);
         if (!format)
           throw UsageError("unknown --format '" + name + "'; valid: " + FormatNames() + ", " + kSampleFormatNames);
         o.chain.format = *format;
       }},
      {{"no-nrzm", 0, nullptr, "skip the NRZ-M decoder (on by default for symbol input)"},
       [](ReceiveOptions&, const CommandLine&) {}},
      {{"nrzm", 0, nullptr, "run the NRZ-M decoder on bits or cadu input"},
       [](ReceiveOptions&, const CommandLine&) {}},
      {{"out", 'o', "DIR", "output folder (default ./lrit-out)"},
       [](ReceiveOptions& o, const CommandLine& cl) { o.outDir = *cl.Value("out"); }},
      {{"show-incoming", 0, nullptr, "the processor prints a line for each incoming named file"},
       [](ReceiveOptions& o, const CommandLine&) { o.chain.showIncoming = true; }},
      {{"show-completed", 0, nullptr, "the processor prints a line for each LRIT file written"},
       [](ReceiveOptions& o, const CommandLine&) { o.chain.showCompleted = true; }},
      {{"ber-rate", 0, "N", "the processor's statistics line every N frames (default 100)"},
       [](ReceiveOptions& o, const CommandLine& cl) {
         // The upper limit of 1000000000 is below the 2147483647 a 32-bit int can hold, so the
         // cast loses nothing.
         o.chain.berRate = int(cl.Integer("ber-rate", 100, 1, 1000000000));
       }},
      {{"console", 0, nullptr, "show the processor's lines on standard output (they\nalways go "
                               "to DIR/console.log)"},
       [](ReceiveOptions& o, const CommandLine&) { o.console = true; }},
      {{"quiet", 'q', nullptr, "no per-file, lock or link lines on standard output"},
       [](ReceiveOptions& o, const CommandLine&) { o.quiet = true; }},
      {{"stats-json", 0, "FILE", "write the figures of the run as JSON to FILE at its end\n('-': "
                                 "standard output, the program's own lines\nthen go to standard "
                                 "error)"},
       [](ReceiveOptions& o, const CommandLine& cl) { o.statsJson = cl.Value("stats-json"); }},
      {{"stats-interval", 0, "SECONDS", "append one JSON line of figures every SECONDS to\nthe "
                                        "--stats-log"},
       [](ReceiveOptions& o, const CommandLine& cl) {
         // One option sets two periods: --stats-interval 10 writes a JSON line every 10 seconds
         // and also moves the terminal's link line from every 60 seconds to every 10.
         o.statsSeconds = Seconds(cl, "stats-interval");
         o.linkSeconds = o.statsSeconds;
       }},
      {{"stats-log", 0, "FILE", "where the interval lines go (default DIR/stats.jsonl;\n'-': "
                                "standard output)"},
       [](ReceiveOptions& o, const CommandLine& cl) { o.statsInterval = cl.Value("stats-log"); }},
      {{"no-fsync", 0, nullptr, "do not flush each file to the disk before it takes its\nname "
                                "(faster; a power cut may lose recent files)"},
       [](ReceiveOptions& o, const CommandLine&) { o.syncFiles = false; }},
      {{"strict-sync", 0, nullptr, "drop a locked frame whose sync marker has too many wrong\nbits, "
        "as the standard lock logic does (by default such a\nframe goes to Reed-Solomon, which keeps "
        "it if it can)"},
       [](ReceiveOptions& o, const CommandLine&) { o.strictSync = true; }},
      {{"scid", 0, "N", "only frames of spacecraft N (0-255) reach the packet layer"},
       [](ReceiveOptions& o, const CommandLine& cl) { o.spacecraftId = int(cl.Integer("scid", -1, 0, 255)); }},
      // The network and monitoring ends read their own options (input/ReceiveNetwork,
      // monitor/ReceiveMonitor).
      {{"subscribe", 0, "URL", "read from an nng/nanomsg publisher (tcp://HOST:PORT)\ninstead of "
        "INPUT: --format vcdu (one frame a message,\nby convention port 5004) or soft-i8 (soft "
        "symbols,\nport 5001); reconnects when the publisher restarts"},
       [](ReceiveOptions&, const CommandLine&) {}},
      {{"idle-exit", 0, "S", "with --subscribe, end after S seconds without a message"},
       [](ReceiveOptions&, const CommandLine&) {}},
      {{"publish-frames", 0, "URL", "publish every frame accepted (892-byte VCDUs, fill\nframes "
        "left out) for other programs, e.g. tcp://*:5004"},
       [](ReceiveOptions&, const CommandLine&) {}},
      {{"publish-wait", 0, "S", "wait up to S seconds for a first subscriber before\nreading"},
       [](ReceiveOptions&, const CommandLine&) {}},
      {{"statsd", 0, "HOST:PORT", "send the statistics to statsd over UDP (counters as\nincrements, "
        "lritrx.NAME) every --statsd-interval and at\nthe end"},
       [](ReceiveOptions&, const CommandLine&) {}},
      {{"statsd-interval", 0, "S", "seconds between statsd pushes (default 10)"},
       [](ReceiveOptions&, const CommandLine&) {}},
      {{"metrics", 0, "HOST:PORT", "serve the statistics as Prometheus text at /metrics\n(HOST * "
        "for every interface)"},
       [](ReceiveOptions&, const CommandLine&) {}},
      {{"help", 'h', nullptr, "this text"}, [](ReceiveOptions&, const CommandLine&) {}},
  };
  // The sample path's options, read by its stage in the run; before --help.
  static const bool withDemod = [] {
    // Points at the --help row, which therefore has to stay the last entry of the list above; a
    // row added after it would end up behind the demodulator's options.
    auto at = table.end() - 1;
    // An insertion may move the vector's storage and make the old iterator invalid, so the
    // returned one is used. It points at the new row, and one further is --help again: rows A and
    // B end up as A, B, help.
    for (const OptionRow& row : DemodOptionRows())
      at = table.insert(at, {row, [](ReceiveOptions&, const CommandLine&) {}}) + 1;
    // The value itself is of no use; initialising a static from it makes the insertion run once,
    // where a plain loop would add the rows again on each call.
    return true;
  }();
  (void)withDemod;
  return table;
}

}  // namespace

// Builds one list of options, parses the arguments against it, answers --help, and otherwise turns
// the given options into a ReceiveOptions for RunReception. Unusable combinations leave as a
// UsageError before any input or output is opened.
int RunReceive(const Args& args) {
  // The parser and the help text work from this same list. The product rows have no apply function
  // here; their values stay in the command line, which goes on to RunReception.
  std::vector<OptionRow> rows;
  for (const ReceiveOption& o : Table()) rows.push_back(o.row);
  for (const OptionRow& o : ProductOptionRows(true)) rows.push_back(o);
  CommandLine cl(args, rows);
  // Answered before the checks below, so --help together with two inputs still prints the text.
  if (cl.Has("help")) {
    std::fputs(kIntro, stdout);
    std::fputs(OptionsHelp(rows).c_str(), stdout);
    std::fputs(kExits, stdout);
    return kExitOk;
  }
  if (cl.Positional().size() > 1) throw UsageError("one input at most");
  if (cl.Has("nrzm") && cl.Has("no-nrzm")) throw UsageError("--nrzm and --no-nrzm exclude each other");

  ReceiveOptions options;
  // Runs in the order of the table, not of the command line. An option that was not given leaves
  // the default from ReceiveOptions in place.
  for (const ReceiveOption& o : Table())
    if (cl.Has(o.row.name)) o.apply(options, cl);
  // Has to follow the loop, since it depends on the format chosen there. Symbol input is NRZ-M
  // decoded unless --no-nrzm is given, other input only with --nrzm; so soft with no flag gives
  // true and cadu with no flag gives false.
  options.chain.nrzm = IsSymbols(options.chain.format) ? !cl.Has("no-nrzm") : cl.Has("nrzm");
  // A path alone would have no effect, as RunReception opens the statistics log only for a period
  // above 0.
  if (cl.Has("stats-log") && !cl.Has("stats-interval"))
    throw UsageError("--stats-log needs --stats-interval");
  // Without a positional argument the input stays "-", standard input. With --subscribe the
  // network stream takes precedence and this name is not opened.
  if (!cl.Positional().empty()) options.input = cl.Positional()[0];
  return RunReception(options, cl);
}

}  // namespace lritrx
