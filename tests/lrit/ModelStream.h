#pragma once
// A random downlink of LRIT files on three virtual channels, and the files
// the receiver must write from it: files of 1 byte to a few hundred kB,
// packets of random size (so headers split at every offset), idle packets
// between packets, zero or idle padding at file ends, fill frames.
#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "simulator/LritFileBuilder.h"
#include "simulator/Multiplexer.h"
#include "simulator/Packetiser.h"

struct ModelStream {
  std::vector<sim::TransferFrame> frames;          // in downlink order, fill frames included
  std::map<std::string, std::vector<uint8_t>> files;  // expected output name -> bytes
};

inline ModelStream BuildModelStream(uint32_t seed, int filesPerChannel = 8, size_t largestFile = 300000) {
  std::mt19937 rng(seed);
  auto uniform = [&](size_t lo, size_t hi) { return std::uniform_int_distribution<size_t>(lo, hi)(rng); };
  const int channels[] = {0, 5, 42};

  std::vector<uint16_t> apids;
  for (uint16_t a = 1; a < 0x7FF; ++a)
    if (a != 0x7F8) apids.push_back(a);
  std::shuffle(apids.begin(), apids.end(), rng);
  size_t nextApid = 0;

  struct Pending {
    std::vector<std::vector<sim::Packet>> files;  // packets of each file still to queue
  };
  std::map<int, Pending> todo;
  ModelStream out;

  for (int vc : channels) {
    for (int i = 0; i < filesPerChannel; ++i) {
      // Sizes spread evenly over the orders of magnitude.
      double logSize = std::uniform_real_distribution<double>(0, std::log(double(largestFile)))(rng);
      std::vector<uint8_t> data(static_cast<size_t>(std::exp(logSize)));
      for (auto& b : data) b = static_cast<uint8_t>(rng());
      uint16_t apid = apids[nextApid++];
      sim::LritFileBuilder builder;
      builder.Primary(sim::kImageFile).ImageStructure(8, 100, 10).TimeStamp(uint16_t(i), 5);
      std::string name;
      switch (uniform(0, 3)) {
        case 0:  // no annotation: the default name
          name = "LRIT" + std::to_string(apid) + "_0";
          break;
        case 1: {  // a segment of a segmented product
          uint16_t segment = static_cast<uint16_t>(uniform(0, 120));
          std::string stem = "SEG_" + std::to_string(vc) + "_" + std::to_string(i);
          builder.Annotation(stem + ".lrit").Segment(segment).Product(16);
          name = stem + "_" + std::to_string(segment + 101).substr(1, 2) + ".lrit";
          break;
        }
        default: {
          std::string stem = "FILE_" + std::to_string(vc) + "_" + std::to_string(i);
          builder.Annotation(stem + ".lrit").Product(static_cast<uint16_t>(uniform(0, 15)));
          name = stem + ".lrit";
        }
      }
      builder.Data(data);
      std::vector<uint8_t> file = builder.Build();
      out.files[name] = file;

      sim::Packetiser pk(apid, static_cast<uint16_t>(rng()));
      size_t maxUser = uniform(12, 8190);
      std::vector<sim::Packet> packets = pk.File(file, maxUser, builder.HeaderLength());
      // Idle packets between packets shift every later split.
      std::vector<sim::Packet> withIdle;
      for (auto& packet : packets) {
        if (uniform(0, 4) == 0) withIdle.push_back(sim::MakeIdlePacket(uniform(7, 1500)));
        withIdle.push_back(std::move(packet));
      }
      todo[vc].files.push_back(std::move(withIdle));
    }
  }

  sim::Multiplexer mux(7);
  for (int vc : channels) mux.SetCounter(vc, static_cast<uint32_t>(uniform(0, 0xFFFFFF - 100000)));
  auto busy = [&](int vc) { return mux.Pending(vc) > 0 || !todo[vc].files.empty(); };
  for (;;) {
    std::vector<int> live;
    for (int vc : channels)
      if (busy(vc)) live.push_back(vc);
    if (live.empty()) break;
    if (uniform(0, 9) == 0) out.frames.push_back(mux.FillFrame());
    int vc = live[uniform(0, live.size() - 1)];
    auto& files = todo[vc].files;
    // Either the next file follows at once, or this one ends with padding.
    while (!files.empty() && (mux.Pending(vc) == 0 || (mux.Pending(vc) < sim::kZoneBytes && uniform(0, 1)))) {
      mux.Queue(vc, files.front());
      files.erase(files.begin());
    }
    auto padding = uniform(0, 1) ? sim::ZonePadding::Zeros : sim::ZonePadding::Idle;
    out.frames.push_back(mux.NextFrame(vc, padding));
  }
  return out;
}
