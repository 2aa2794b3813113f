#pragma once
// The GK-2A recording of transfer frames, and the LRIT files its packets
// carry, read straight from its packet stream without the receiver.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "simulator/TransferFrame.h"

inline constexpr const char* kRecordedFrames = "xrit-rx-gk2a/gk2a_lrit_vcdu_first1107.bin";

inline std::vector<sim::TransferFrame> ReadFrames(const std::vector<uint8_t>& bytes) {
  std::vector<sim::TransferFrame> frames(bytes.size() / sim::kFrameBytes);
  for (size_t i = 0; i < frames.size(); ++i)
    std::copy_n(bytes.begin() + long(i * sim::kFrameBytes), sim::kFrameBytes, frames[i].begin());
  return frames;
}

// Annotation text -> header records and data of each file whose packets
// are all in the recording. The zero padding after a file's last packet is
// recognised by its first header pointer: packets resume there.
inline std::map<std::string, std::vector<uint8_t>> CarriedFiles(const std::vector<sim::TransferFrame>& frames) {
  std::vector<uint8_t> zones;
  std::vector<size_t> starts;  // stream offsets that first header pointers name
  for (size_t i = 0; i < frames.size(); ++i) {
    const auto& f = frames[i];
    int fhp = ((f[6] & 7) << 8) | f[7];
    if (fhp < sim::kZoneBytes) starts.push_back(i * sim::kZoneBytes + size_t(fhp));
    zones.insert(zones.end(), f.begin() + sim::kZoneOffset, f.end());
  }
  std::map<std::string, std::vector<uint8_t>> files;
  std::map<int, std::vector<uint8_t>> growing;
  std::map<int, std::string> names;
  size_t pos = starts.empty() ? zones.size() : starts[0];
  while (pos + 6 <= zones.size()) {
    const uint8_t* h = &zones[pos];
    int apid = ((h[0] & 7) << 8) | h[1];
    int flags = h[2] >> 6;
    size_t length = ((size_t(h[4]) << 8) | h[5]) + 1;
    if (apid == 0 && h[2] == 0 && h[3] == 0 && h[4] == 0 && h[5] == 0) {  // padding
      auto next = std::upper_bound(starts.begin(), starts.end(), pos);
      if (next == starts.end()) break;
      pos = *next;
      continue;
    }
    if (pos + 6 + length > zones.size()) break;
    std::vector<uint8_t> user(zones.begin() + long(pos + 6), zones.begin() + long(pos + 6 + length - 2));
    if (flags == 1 || flags == 3) {
      growing[apid].assign(user.begin() + 10, user.end());
      for (size_t r = 10; r + 3 <= user.size();) {
        size_t recordLength = (size_t(user[r + 1]) << 8) | user[r + 2];
        if (user[r] == 4) {
          names[apid] = std::string(user.begin() + long(r + 3), user.begin() + long(r + recordLength));
          break;
        }
        if (recordLength < 3) break;
        r += recordLength;
      }
    } else if (growing.count(apid)) {
      growing[apid].insert(growing[apid].end(), user.begin(), user.end());
    }
    if ((flags == 2 || flags == 3) && growing.count(apid)) {
      files[names[apid]] = growing[apid];
      growing.erase(apid);
    }
    pos += 6 + length;
  }
  return files;
}
