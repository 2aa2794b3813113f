/*
 * Turns the figures of a ReceiveSummary, or bare processor statistics, into text: a progress line,
 * a link line, a line for one lost file and the closing summary. The functions only read what they
 * are given and return strings, so the caller refreshes the figures beforehand and decides where
 * the text goes. The progress line and the summary share the helpers below for rates and failed
 * frames, which keeps their figures in agreement.
 */
#include "lritrx/ReceiveSummary.h"

#include <cstdio>
#include <sstream>

#include "lritrx/monitor/PrintableText.h"
#include "lritrx/monitor/StopSignals.h"

namespace lritrx {
namespace {

using ull = unsigned long long;

// Gives 0 when no time has passed, where the division would print inf or nan.
double PerSecond(double count, double seconds) { return seconds > 0 ? count / seconds : 0; }

// The rate at which the stream was taken in, as symbols (bits for decoded
// input) per second.
double InputRate(const ReceiveSummary& s) {
  // With no symbols counted, the input bytes are taken as packed bits: 1,000,000 bytes in 2
  // seconds give 4,000,000 bits per second.
  double units = s.chain.symbols ? double(s.chain.symbols) : 8.0 * double(s.chain.inputBytes);
  return PerSecond(units, s.seconds);
}

// Sums the causes by index and leaves out Reed-Solomon, which the summary shows by itself; drops
// of 3, 5 and 2 with the 5 being Reed-Solomon give 5.
uint64_t FramesDroppedOtherwise(const Sarnavel::Statistics& st) {
  uint64_t n = 0;
  for (int i = 0; i < Sarnavel::kFrameDropCount; ++i)
    if (i != int(Sarnavel::FrameDrop::ReedSolomon)) n += st.framesDropped[i];
  return n;
}

uint64_t FramesFailedRs(const Sarnavel::Statistics& st) {
  return st.framesDropped[int(Sarnavel::FrameDrop::ReedSolomon)];
}

}  // namespace

std::string LossText(const Sarnavel::FileLoss& loss) {
  // The processor escapes the name; the escape here only keeps a
  // terminal safe should a name come through raw.
  std::string text = EscapeControls(loss.name) + " (" + Sarnavel::LossCauseName(loss.cause);
  if (!loss.detail.empty()) text += ": " + EscapeControls(loss.detail);
  return text + ") in " + PrintableName(loss.folder);
}

std::string LinkLine(const Sarnavel::Statistics& st) {
  // Five counts of up to 20 digits and the 80 characters of wording come to 180, so the line is
  // not cut.
  char line[256];
  std::snprintf(line, sizeof line,
                "link: %llu frames good, %llu failed Reed-Solomon, %llu missing; %llu files "
                "written, %llu not written",
                ull(st.framesGood), ull(FramesFailedRs(st)), ull(st.FramesMissing()),
                ull(st.filesWritten), ull(st.FilesNotWritten()));
  return line;
}

std::string ProgressLine(const ReceiveSummary& s) {
  char line[220];
  std::snprintf(line, sizeof line,
                "%8.1f MB  %6.2f M%s/s  frames %llu (%llu bad, %llu missing)  files %llu (%llu lost)"
                "  resyncs %llu",
                double(s.chain.inputBytes) / 1e6, InputRate(s) / 1e6, s.chain.symbols ? "sym" : "bit",
                ull(s.stats.framesGood), ull(FramesFailedRs(s.stats)), ull(s.stats.FramesMissing()),
                ull(s.stats.filesWritten), ull(s.stats.FilesNotWritten()),
                ull(s.chain.pairingResyncs));
  if (s.demod) return DemodProgress(*s.demod) + "  " + line;
  return line;
}

std::string SummaryText(const ReceiveSummary& s) {
  const Sarnavel::Statistics& st = s.stats;
  std::ostringstream out;
  char line[320];
  out << "lritrx receive: " << PrintableName(s.input) << " (" << s.format << ")";
  if (s.stopSignal) out << ", stopped by " << SignalName(s.stopSignal);
  out << "\n";
  if (s.demod) out << DemodSummary(*s.demod);
  std::snprintf(line, sizeof line, "  input     %llu bytes in %.2f s", ull(s.chain.inputBytes),
                s.seconds);
  out << line;
  if (s.chain.symbols) {
    double rate = InputRate(s);
    // At 927,000 symbols per second this reads 3.2x LRIT, 1.00x HRIT.
    std::snprintf(line, sizeof line, ", %llu symbols, %.2f Msym/s = %.1fx LRIT, %.2fx HRIT",
                  ull(s.chain.symbols), rate / 1e6, rate / kLritSymbolRate, rate / kHritSymbolRate);
    out << line;
  }
  out << "\n";
  std::snprintf(line, sizeof line, "  decoded   %llu bytes; symbol pairing regained %llu times\n",
                ull(s.chain.decodedBytes), ull(s.chain.pairingResyncs));
  out << line;
  // Leaves the line out when nothing was checked, which also keeps the division below from a zero
  // divisor. 50 of 20,000 symbols read as 0.250 %.
  if (s.chain.symbolsChecked) {
    std::snprintf(line, sizeof line, "  viterbi   %llu of %llu symbols corrected (%.3f %%)\n",
                  ull(s.chain.symbolsCorrected), ull(s.chain.symbolsChecked),
                  100.0 * double(s.chain.symbolsCorrected) / double(s.chain.symbolsChecked));
    out << line;
  }
  std::snprintf(line, sizeof line,
                "  frames    %llu found: %llu good (%llu fill), %llu failed Reed-Solomon, "
                "%llu dropped otherwise; %llu bits corrected, %llu missing\n",
                ull(st.codeBlocks), ull(st.framesGood), ull(st.framesFill), ull(FramesFailedRs(st)),
                ull(FramesDroppedOtherwise(st)), ull(st.correctedBits), ull(st.FramesMissing()));
  out << line;
  std::snprintf(line, sizeof line, "  files     %llu written (%llu LRIT, %llu EMWIN), %llu not written\n",
                ull(st.filesWritten), ull(s.lritWritten), ull(s.emwinWritten),
                ull(st.FilesNotWritten()));
  out << line;
  if (!s.lost.empty()) {
    out << "  not written:\n";
    for (const auto& loss : s.lost) out << "    " << LossText(loss) << "\n";
    // The list stops at kListedFiles while lostTold goes on counting: with 10,250 losses, 10,000
    // are listed and this line says 250 more.
    if (s.lostTold > s.lost.size())
      out << "    and " << (s.lostTold - s.lost.size()) << " more (see console.log)\n";
  }
  for (const auto& e : s.hostErrors) out << "  " << e << "\n";
  return out.str();
}

}  // namespace lritrx
