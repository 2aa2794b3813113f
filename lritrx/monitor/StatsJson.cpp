/*
 * Builds the JSON report of a receive run as text, in one of two layouts. A small object builder
 * collects members in call order and adds the braces when closed; nested objects and arrays are
 * rendered first and handed in as finished text. One function lists the fields for both layouts,
 * so their counters cannot drift apart; the one-line layout leaves out the file lists.
 */
#include "lritrx/monitor/StatsJson.h"

#include <cstdio>

#include "lritrx/Json.h"
#include "lritrx/monitor/StopSignals.h"

namespace lritrx {
namespace {

// Members of one object, on lines of their own or on one line.
class JsonObject {
 public:
  JsonObject(bool oneLine, int depth) : oneLine_(oneLine), depth_(depth) {}

  // `value` goes in as it stands, so it must already be valid JSON; the other methods quote or
  // format theirs and end up here. Duplicate keys are not checked.
  JsonObject& Raw(const char* key, const std::string& value) {
    text_ += first_ ? "" : ",";
    first_ = false;
    if (!oneLine_) {
      text_ += '\n';
      text_.append(2 * (depth_ + 1), ' ');
    } else if (text_.size() > 1) {
      // A later member finds at least the comma in the text and gets a space after it; the first
      // finds it empty and follows the brace directly.
      text_ += ' ';
    }
    text_ += JsonString(key);
    text_ += ": ";
    text_ += value;
    return *this;
  }
  JsonObject& Number(const char* key, uint64_t v) { return Raw(key, std::to_string(v)); }
  JsonObject& Signed(const char* key, int64_t v) { return Raw(key, std::to_string(v)); }
  JsonObject& Real(const char* key, double v) {
    char text[40];
    // Six significant digits: 1234567.8 becomes 1.23457e+06, which JSON accepts. The longest such
    // text fits well within 40 bytes.
    std::snprintf(text, sizeof text, "%.6g", v);
    return Raw(key, text);
  }
  JsonObject& Text(const char* key, const std::string& v) { return Raw(key, JsonString(v)); }

  std::string Close() const {
    if (first_) return "{}";
    std::string out(1, '{');
    out += text_;
    if (!oneLine_) {
      out += '\n';
      out.append(2 * depth_, ' ');
    }
    out += '}';
    return out;
  }

 private:
  bool oneLine_;
  int depth_;
  bool first_ = true;
  std::string text_;
};

std::string Counters(const ReceiveSummary& s, const std::string& time, bool oneLine) {
  const Sarnavel::Statistics& st = s.stats;
  const int depth = 0;
  JsonObject o(oneLine, depth);
  o.Text("schema", "lritrx-receive-stats").Number("schema_version", kStatsSchemaVersion);
  o.Text("time", time).Text("started", s.started);
  o.Text("input", s.input).Text("format", s.format).Real("seconds", s.seconds);
  // Zero means no signal; the value is then a bare null, so the key is present either way.
  o.Raw("stopped_by", s.stopSignal ? JsonString(SignalName(s.stopSignal)) : "null");
  // Unlike stopped_by, this key is missing when there are no demodulator figures.
  if (s.demod) o.Raw("demodulator", DemodJson(*s.demod));
  // The chain before the processor.
  double rate = s.seconds > 0 ? double(s.chain.symbols) / s.seconds : 0;
  o.Number("input_bytes", s.chain.inputBytes).Number("symbols", s.chain.symbols);
  // The rate is 0 for a run of zero seconds, since a division by zero would print as inf or nan,
  // which JSON does not have.
  o.Real("symbols_per_second", rate).Number("decoded_bytes", s.chain.decodedBytes);
  o.Number("pairing_resyncs", s.chain.pairingResyncs);
  o.Number("symbols_checked", s.chain.symbolsChecked).Number("symbols_corrected", s.chain.symbolsCorrected);
  // The processor.
  o.Number("bytes_searched", st.bytesSearched).Number("frames", st.codeBlocks);
  o.Number("marker_rejected", st.markerRejected).Number("marker_overrides", st.markerOverrides);
  o.Number("sync_losses", st.syncLosses);
  o.Signed("lock_state", st.lockState);
  o.Number("frames_good", st.framesGood).Number("frames_fill", st.framesFill);
  // The Reed-Solomon entry of frames_dropped below, repeated on its own, so it is not a total over
  // the causes.
  o.Number("bad_frames", st.framesDropped[int(Sarnavel::FrameDrop::ReedSolomon)]);
  // Nested objects stay on one line in both layouts, so the depth given here has no effect.
  JsonObject dropped(true, 0);
  for (int i = 0; i < Sarnavel::kFrameDropCount; ++i)
    dropped.Number(Sarnavel::FrameDropName(Sarnavel::FrameDrop(i)), st.framesDropped[i]);
  o.Raw("frames_dropped", dropped.Close());
  o.Number("corrected_symbols", st.correctedSymbols).Number("corrected_bits", st.correctedBits);
  o.Number("missed_frames", st.FramesMissing());
  std::string channels = "[";
  for (int vc = 0; vc < Sarnavel::kVirtualChannelCount; ++vc) {
    const auto& c = st.virtualChannels[vc];
    if (c.frames == 0 && c.framesMissing == 0) continue;
    JsonObject one(true, 0);
    one.Number("vcid", uint64_t(vc)).Number("frames", c.frames).Number("frames_missing", c.framesMissing);
    // Length 1 means that just the opening bracket is there, so the first channel listed gets no
    // comma before it.
    channels += (channels.size() > 1 ? ", " : "") + one.Close();
  }
  o.Raw("virtual_channels", channels + "]");
  o.Number("files_completed", st.filesCompleted).Number("files_written", st.filesWritten);
  o.Number("files_not_written", st.FilesNotWritten());
  JsonObject causes(true, 0);
  for (int i = 0; i < Sarnavel::kLossCauseCount; ++i)
    causes.Number(Sarnavel::LossCauseName(Sarnavel::LossCause(i)), st.filesNotWritten[i]);
  o.Raw("files_not_written_by_cause", causes.Close());
  o.Number("rice_packets_decoded", st.ricePacketsDecoded).Number("rice_packets_failed", st.ricePacketsFailed);
  o.Number("emwin_parts", st.emwinParts).Number("emwin_files", st.emwinFiles);
  if (!oneLine) {
    std::string files = "[";
    for (size_t i = 0; i < s.files.size(); ++i) files += (i ? ", " : "") + JsonString(s.files[i]);
    o.Raw("files", files + "]");
    std::string lost = "[";
    for (size_t i = 0; i < s.lost.size(); ++i) {
      const auto& l = s.lost[i];
      JsonObject one(true, 0);
      one.Text("name", l.name).Text("folder", l.folder).Text("cause", Sarnavel::LossCauseName(l.cause));
      one.Text("detail", l.detail);
      lost += (i ? ", " : "") + one.Close();
    }
    o.Raw("lost_files", lost + "]");
  }
  return o.Close();
}

}  // namespace

std::string StatsJson(const ReceiveSummary& s, const std::string& time) {
  return Counters(s, time, false) + "\n";
}

std::string StatsJsonLine(const ReceiveSummary& s, const std::string& time) {
  return Counters(s, time, true) + "\n";
}

}  // namespace lritrx
