#include "lritrx/ReceiveSummary.h"

#include <cstdio>
#include <sstream>

#include "lritrx/Json.h"

namespace lritrx {
namespace {

double PerSecond(double count, double seconds) { return seconds > 0 ? count / seconds : 0; }

// The rate at which the stream was taken in, as symbols (bits for decoded
// input) per second.
double InputRate(const ReceiveSummary& s) {
  double units = s.chain.symbols ? double(s.chain.symbols) : 8.0 * double(s.chain.inputBytes);
  return PerSecond(units, s.seconds);
}

size_t CountIn(const std::vector<std::string>& files, const char* folder) {
  size_t n = 0;
  for (const auto& f : files)
    if (f.find(folder) != std::string::npos) ++n;
  return n;
}

}  // namespace

std::string ProgressLine(const ReceiveSummary& s) {
  char line[200];
  std::snprintf(line, sizeof line,
                "%8.1f MB  %6.2f M%s/s  frames %ld (%ld bad)  files %zu  resyncs %llu",
                double(s.chain.inputBytes) / 1e6, InputRate(s) / 1e6,
                s.chain.symbols ? "sym" : "bit", s.link.totalFrames, s.link.badFrames,
                s.files.size(), static_cast<unsigned long long>(s.chain.pairingResyncs));
  if (s.demod) return DemodProgress(*s.demod) + "  " + line;
  return line;
}

std::string SummaryText(const ReceiveSummary& s) {
  std::ostringstream out;
  char line[256];
  out << "lritrx receive: " << s.input << " (" << s.format << ")\n";
  if (s.demod) out << DemodSummary(*s.demod);
  std::snprintf(line, sizeof line, "  input     %llu bytes in %.2f s",
                static_cast<unsigned long long>(s.chain.inputBytes), s.seconds);
  out << line;
  if (s.chain.symbols) {
    double rate = InputRate(s);
    std::snprintf(line, sizeof line, ", %llu symbols, %.2f Msym/s = %.1fx LRIT, %.2fx HRIT",
                  static_cast<unsigned long long>(s.chain.symbols), rate / 1e6,
                  rate / kLritSymbolRate, rate / kHritSymbolRate);
    out << line;
  }
  out << "\n";
  std::snprintf(line, sizeof line, "  decoded   %llu bytes; symbol pairing regained %llu times\n",
                static_cast<unsigned long long>(s.chain.decodedBytes),
                static_cast<unsigned long long>(s.chain.pairingResyncs));
  out << line;
  if (s.chain.symbolsChecked) {
    std::snprintf(line, sizeof line, "  viterbi   %llu of %llu symbols corrected (%.3f %%)\n",
                  static_cast<unsigned long long>(s.chain.symbolsCorrected),
                  static_cast<unsigned long long>(s.chain.symbolsChecked),
                  100.0 * double(s.chain.symbolsCorrected) / double(s.chain.symbolsChecked));
    out << line;
  }
  std::snprintf(line, sizeof line,
                "  frames    %ld at the last statistics line, %ld with Reed-Solomon errors, "
                "%ld bits corrected, %ld missed\n",
                s.link.totalFrames, s.link.badFrames, s.link.correctedBits, s.link.missedFrames);
  out << line;
  std::snprintf(line, sizeof line, "  files     %zu written (%zu LRIT, %zu EMWIN)\n",
                s.files.size(), CountIn(s.files, "/lrit/"), CountIn(s.files, "/emwin/"));
  out << line;
  return out.str();
}

std::string SummaryJson(const ReceiveSummary& s) {
  std::ostringstream out;
  out << "{\n";
  out << "  \"input\": " << JsonString(s.input) << ",\n";
  out << "  \"format\": " << JsonString(s.format) << ",\n";
  if (s.demod) out << "  \"demodulator\": " << DemodJson(*s.demod) << ",\n";
  out << "  \"seconds\": " << s.seconds << ",\n";
  out << "  \"input_bytes\": " << s.chain.inputBytes << ",\n";
  out << "  \"symbols\": " << s.chain.symbols << ",\n";
  out << "  \"symbols_per_second\": " << (s.chain.symbols ? InputRate(s) : 0) << ",\n";
  out << "  \"decoded_bytes\": " << s.chain.decodedBytes << ",\n";
  out << "  \"pairing_resyncs\": " << s.chain.pairingResyncs << ",\n";
  out << "  \"symbols_checked\": " << s.chain.symbolsChecked << ",\n";
  out << "  \"symbols_corrected\": " << s.chain.symbolsCorrected << ",\n";
  out << "  \"frames\": " << s.link.totalFrames << ",\n";
  out << "  \"bad_frames\": " << s.link.badFrames << ",\n";
  out << "  \"corrected_bits\": " << s.link.correctedBits << ",\n";
  out << "  \"rs_codeword_errors\": " << s.link.rsCodewordErrors << ",\n";
  out << "  \"missed_frames\": " << s.link.missedFrames << ",\n";
  out << "  \"files\": [";
  for (size_t i = 0; i < s.files.size(); ++i)
    out << (i ? ", " : "") << JsonString(s.files[i]);
  out << "]\n}\n";
  return out.str();
}

}  // namespace lritrx
