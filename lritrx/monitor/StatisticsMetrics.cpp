/*
 * Flattens the receive statistics into a list of named metrics and renders such a list as
 * Prometheus text. The list holds bare names and raw totals; prefixes and suffixes are added when
 * it is formatted, so a metric added to the list needs no change in the formatter here. One name
 * may occur several times, told apart by its label. Nothing is kept between calls.
 */
#include "lritrx/monitor/StatisticsMetrics.h"

#include <set>

namespace lritrx {
namespace {

// The braces fill Metric by position (name, help, kind, label key, label value, value), so the
// order of its fields must stay as it is. An empty label key marks a metric without a label.
Metric Counter(const char* name, const char* help, uint64_t value) {
  return {name, help, Metric::Kind::Counter, "", "", int64_t(value)};
}

Metric Labelled(const char* name, const char* help, const char* key, std::string label, uint64_t value) {
  return {name, help, Metric::Kind::Counter, key, std::move(label), int64_t(value)};
}

}  // namespace

std::vector<Metric> StatisticsMetrics(const Sarnavel::Statistics& s) {
  std::vector<Metric> m = {
      Counter("bytes_searched", "Input bytes handed to the frame processor", s.bytesSearched),
      Counter("code_blocks", "Code blocks cut out at a sync marker", s.codeBlocks),
      Counter("marker_rejected", "Blocks whose sync marker exceeded the error threshold", s.markerRejected),
      Counter("sync_losses", "Times the frame lock was lost", s.syncLosses),
      {"lock_state", "Lock state of the frame search (-1 searching ... 3 locked)", Metric::Kind::Gauge, "",
       "", s.lockState},
      Counter("frames_good", "Frames that passed Reed-Solomon, fill frames included", s.framesGood),
      Counter("frames_fill", "Fill frames (VCID 63)", s.framesFill),
  };
  // A cause with a count of zero is listed as well, so the set of causes does not change from one
  // request to the next.
  for (int i = 0; i < Sarnavel::kFrameDropCount; ++i)
    m.push_back(Labelled("frames_dropped", "Code blocks that did not reach the packet layer", "cause",
                         Sarnavel::FrameDropName(Sarnavel::FrameDrop(i)), s.framesDropped[i]));
  m.push_back(Counter("corrected_symbols", "Code symbols Reed-Solomon corrected", s.correctedSymbols));
  m.push_back(Counter("corrected_bits", "Bits Reed-Solomon changed", s.correctedBits));
  for (int vc = 0; vc < Sarnavel::kVirtualChannelCount; ++vc) {
    const auto& v = s.virtualChannels[vc];
    // A channel with missing frames but no good ones is kept, so vc_frames may be 0; a channel
    // with neither gets no entry.
    if (v.frames == 0 && v.framesMissing == 0) continue;
    m.push_back(Labelled("vc_frames", "Good frames of the virtual channel", "vc", std::to_string(vc), v.frames));
    m.push_back(Labelled("vc_frames_missing", "Gaps in the virtual channel's frame counter", "vc",
                         std::to_string(vc), v.framesMissing));
  }
  m.push_back(Counter("files_completed", "Files whose last packet arrived", s.filesCompleted));
  m.push_back(Counter("files_written", "Files whole on the disk (LRIT and EMWIN)", s.filesWritten));
  for (int i = 0; i < Sarnavel::kLossCauseCount; ++i)
    m.push_back(Labelled("files_not_written", "Files that were not written", "cause",
                         Sarnavel::LossCauseName(Sarnavel::LossCause(i)), s.filesNotWritten[i]));
  m.push_back(Counter("rice_packets_decoded", "Rice-compressed packets expanded", s.ricePacketsDecoded));
  m.push_back(Counter("rice_packets_failed", "Rice-compressed packets that failed", s.ricePacketsFailed));
  m.push_back(Counter("emwin_parts", "EMWIN packets accepted", s.emwinParts));
  m.push_back(Counter("emwin_files", "EMWIN files completed", s.emwinFiles));
  return m;
}

std::string PrometheusText(const std::vector<Metric>& metrics) {
  std::string out;
  std::set<std::string> described;
  for (const Metric& m : metrics) {
    const bool counter = m.kind == Metric::Kind::Counter;
    // Appended piece by piece: GCC 12 misreads "literal" + string at -O3.
    std::string name = "lritrx_";
    name.append(m.name).append(counter ? "_total" : "");
    // The insert succeeds on a name's first occurrence, which is when HELP and TYPE are written;
    // the further causes of frames_dropped add just their value lines.
    if (described.insert(name).second) {
      out.append("# HELP ").append(name).append(" ").append(m.help).append("\n");
      out.append("# TYPE ").append(name).append(counter ? " counter\n" : " gauge\n");
    }
    out += name;
    // A vc_frames counter with label vc, label value 5 and value 12 comes out as
    // lritrx_vc_frames_total{vc="5"} 12.
    if (!m.labelKey.empty()) out.append("{").append(m.labelKey).append("=\"").append(m.labelValue).append("\"}");
    out.append(" ").append(std::to_string(m.value)).append("\n");
  }
  return out;
}

}  // namespace lritrx
