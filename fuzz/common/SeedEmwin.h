#pragma once
// One EMWIN packet as the broadcast carries it: six zero bytes, the 80-byte
// header "/PF<name>/PN <part>/PT <total>/..." and 1024 data bytes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace fuzz {

inline std::vector<uint8_t> SeedEmwinPacket(const std::string& name12, int part, int total,
                                            const std::vector<uint8_t>& data1024) {
  std::string name = name12;
  name.resize(12, ' ');
  char header[81];
  std::snprintf(header, sizeof header, "/PF%s/PN %-5d/PT %-5d/CS 00000/FR 00000/DL12/22/2026 07:30:00 PM",
                name.c_str(), part, total);
  std::string h(header);
  h.resize(80, ' ');
  std::vector<uint8_t> packet(6, 0);
  packet.insert(packet.end(), h.begin(), h.end());
  std::vector<uint8_t> data = data1024;
  data.resize(1024, 0);
  packet.insert(packet.end(), data.begin(), data.end());
  return packet;
}

}  // namespace fuzz
