// lritrx demod: I/Q samples to a file of soft symbols, for other decoders
// (or a later `lritrx receive`).
#include <unistd.h>

#include <cstdio>

#include "lritrx/monitor/StreamedFile.h"
#include "lritrx/CommandLine.h"
#include "lritrx/Commands.h"
#include "lritrx/SymbolFormat.h"
#include "lritrx/input/DemodulatedInput.h"

namespace lritrx {
namespace {

// Printed in three parts: this text, the option table built from the rows in RunDemod, then
// kExits.
const char* kHelp =
    "usage: lritrx demod INPUT --out FILE [options]\n"
    "\n"
    "Demodulates the I/Q samples of INPUT (a file, or standard input when '-')\n"
    "and writes the soft symbols to FILE ('-': standard output), one byte per\n"
    "symbol. A summary of the demodulator's figures goes to standard error.\n"
    "\n"
    "\n";

const char* kExits =
    "\n"
    "exit status: 0 when the input was read to its end, 1 when it cannot be read\n"
    "or FILE cannot be written, 2 for unusable arguments.\n";

}  // namespace

// Checks all arguments first, then opens the input, then the output, so a mistyped option or
// unreadable input leaves an existing output file alone. Symbols are then copied block by block
// until the demodulator ends or a write fails.
int RunDemod(const Args& args) {
  // The same rows drive both the parser and the help text, so an option added here appears in
  // both.
  std::vector<OptionRow> rows = {
      {"out", 'o', "FILE", "the symbol file (required; '-': standard output)"},
      {"symbols", 0, "S", "soft (unsigned bytes, 128 = no information; the\ndefault) or soft-i8 "
                          "(signed bytes, 0 = no information)"},
      {"format", 'f', "F", "cu8 (rtl_sdr), cs8 (hackrf), cs16 (airspy, little\nendian), cf32 "
                           "(gqrx .raw), wav, sigmf; .wav and\n.sigmf-meta inputs are known by "
                           "their extension"}};
  rows.insert(rows.end(), DemodOptionRows().begin(), DemodOptionRows().end());
  rows.push_back({"help", 'h', nullptr, "this text"});
  CommandLine cl(args, rows);
  if (cl.Has("help")) {
    std::fputs(kHelp, stdout);
    std::fputs(OptionsHelp(rows).c_str(), stdout);
    std::fputs(kExits, stdout);
    return kExitOk;
  }
  if (cl.Positional().size() > 1) throw UsageError("one input at most");
  // No argument means standard input, just as "-" does.
  std::string input = cl.Positional().empty() ? "-" : cl.Positional()[0];
  auto out = cl.Value("out");
  if (!out || out->empty()) throw UsageError("--out FILE is required");
  std::string symbols = cl.Value("symbols", "soft");
  if (symbols != "soft" && symbols != "soft-i8") throw UsageError("--symbols must be soft or soft-i8");
  const bool signedSymbols = symbols == "soft-i8";
  std::string format = cl.Value("format", "");
  if (!format.empty() && !IsSampleFormatName(format))
    throw UsageError("--format must name samples (" + std::string(kSampleFormatNames) + "), not '" + format + "'");
  DemodSettings settings = DemodSettingsFrom(cl, format, input);

  std::string error;
  auto demod = DemodulatedInput::Open(settings, error);
  if (!demod) {
    std::fprintf(stderr, "lritrx demod: %s\n", error.c_str());
    return kExitFailure;
  }
  const bool toStdout = *out == "-";
  // Opened only when the output is a real file; the symbols count as delivered once Commit below
  // succeeds.
  StreamedFile file;
  if (!toStdout && !file.Open(*out, error)) {
    std::fprintf(stderr, "lritrx demod: %s\n", error.c_str());
    return kExitFailure;
  }
  std::vector<uint8_t> buffer(1 << 16);
  bool ok = true;
  while (!demod->ended()) {
    size_t n = demod->Read(buffer.data(), buffer.size());
    // Converted in place, one byte for one byte. The cast keeps the bit pattern, so a signed -1 is
    // stored as 255.
    if (signedSymbols)
      for (size_t i = 0; i < n; ++i) buffer[i] = uint8_t(SignedFromSoft(buffer[i]));
    if (toStdout) {
      // The flush hands each block to a reader on a pipe at once and brings a write error to light
      // here rather than at exit.
      ok = std::fwrite(buffer.data(), 1, n, stdout) == n && std::fflush(stdout) == 0;
      if (!ok) error = "cannot write standard output";
    } else {
      ok = file.Write(buffer.data(), n, error);
    }
    if (!ok) break;
  }
  int status = kExitOk;
  // The demodulator also ends when its source fails, so the reason has to be asked for afterwards.
  // The symbols obtained until then are still committed, but the status says failure.
  if (ok && !demod->source().error().empty()) {
    std::fprintf(stderr, "lritrx demod: %s\n", demod->source().error().c_str());
    status = kExitFailure;
  }
  // Skipped after a failed write. A failing Commit clears ok and is reported by the branch below.
  if (ok && !toStdout) ok = file.Commit(error);
  if (!ok) {
    std::fprintf(stderr, "lritrx demod: %s\n", error.c_str());
    status = kExitFailure;
  }
  // Tried even after an earlier failure, and a failure here sets the status too.
  if (std::string plotError; !demod->WritePlots(plotError)) {
    std::fprintf(stderr, "lritrx demod: %s\n", plotError.c_str());
    status = kExitFailure;
  }
  // Goes to standard error because standard output may be carrying the symbols.
  std::fprintf(stderr, "lritrx demod: %s -> %s (%s)\n%s", input.c_str(), out->c_str(), symbols.c_str(),
               DemodSummary(demod->figures()).c_str());
  return status;
}

}  // namespace lritrx
