/*
 * Formats one set of demodulator figures in three ways: a short progress line, an indented summary
 * for people, and a JSON object. A separate hint for runs without frames uses the same lock time
 * to tell a signal problem from a wrong symbol rate or mode. A negative `secondsToLock` stands for
 * "never locked" throughout.
 */
#include "lritrx/monitor/DemodReport.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "lritrx/Json.h"
#include "lritrx/ReceiveSummary.h"
#include "lritrx/monitor/PrintableText.h"

namespace lritrx {
namespace {

// `format` must take exactly one double and may carry words around it; the result is cut at 47
// characters.
std::string Signed(double v, const char* format) {
  char text[48];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

}  // namespace

// Es/N0 is shown only while locked; the carrier offset is shown in both states.
std::string DemodProgress(const DemodFigures& d) {
  const Phasor::Status& s = d.status;
  char line[160];
  if (s.locked)
    std::snprintf(line, sizeof line, "locked  carrier %+.1f kHz  Es/N0 %4.1f dB", s.carrierOffsetHz / 1e3, s.esN0Db);
  else
    std::snprintf(line, sizeof line, "searching  carrier %+.1f kHz", s.carrierOffsetHz / 1e3);
  return line;
}

std::string DemodSummary(const DemodFigures& d) {
  const Phasor::Status& s = d.status;
  std::ostringstream out;
  char line[256];
  // Without a positive sample rate the duration is printed as 0.00 rather than divided by zero.
  std::snprintf(line, sizeof line, "  samples   %s: %llu samples (%.2f s of signal), %llu soft symbols\n",
                d.source.c_str(), static_cast<unsigned long long>(s.samples),
                d.sampleRate > 0 ? double(s.samples) / d.sampleRate : 0.0,
                static_cast<unsigned long long>(s.symbols));
  out << line;
  // This tells whether lock was ever reached; the `locked` flag in the next line tells the state
  // at the end, so both "locked 0.500 s into the signal" and "not locked" can appear.
  std::string lock = s.secondsToLock >= 0 ? Signed(s.secondsToLock, "locked %.3f s into the signal") : "never locked";
  std::snprintf(line, sizeof line,
                "  demod     %s, %s at the end; carrier offset %+.0f Hz, Es/N0 %.1f dB, "
                "symbol clock %+.0f ppm; lock lost %llu times\n",
                lock.c_str(), s.locked ? "locked" : "not locked", s.carrierOffsetHz, s.esN0Db,
                s.timingOffsetPpm, static_cast<unsigned long long>(s.lockLosses));
  out << line;
  return out.str();
}

std::string DemodJson(const DemodFigures& d) {
  const Phasor::Status& s = d.status;
  // JSON has no NaN or infinity, so these become null. Six significant digits are kept: 293883
  // stays whole, 1234567 becomes 1.23457e+06.
  auto number = [](double v) { return std::isfinite(v) ? Signed(v, "%.6g") : std::string("null"); };
  std::ostringstream out;
  out << "{\"source\": " << JsonString(d.source) << ", \"sample_rate\": " << number(d.sampleRate)
      << ", \"symbol_rate\": " << number(d.symbolRate) << ", \"sample_bytes\": " << d.sampleBytes
      << ", \"samples\": " << s.samples << ", \"symbols\": " << s.symbols
      << ", \"locked\": " << (s.locked ? "true" : "false")
      << ", \"carrier_offset_hz\": " << number(s.carrierOffsetHz) << ", \"es_n0_db\": " << number(s.esN0Db)
      << ", \"symbol_clock_ppm\": " << number(s.timingOffsetPpm)
      << ", \"seconds_to_lock\": " << number(s.secondsToLock) << ", \"lock_losses\": " << s.lockLosses << "}";
  return out.str();
}

std::string NoFrameFromSamplesHint(const ReceiveSummary& s) {
  std::string hint = "lritrx receive: no frame found in " + PrintableName(s.input) + "; ";
  // `demod` is tested before it is followed; a run without demodulator figures gets the same
  // advice as one that never locked.
  if (!s.demod || s.demod->status.secondsToLock < 0)
    hint += "the demodulator never locked: check --sample-rate, --mode (or --symbol-rate) and --search, "
            "and the signal (--plots DIR shows its spectrum)";
  else
    hint += "the demodulator locked, but the symbols hold no frames: check --mode (or --symbol-rate)";
  return hint + "\n";
}

}  // namespace lritrx
