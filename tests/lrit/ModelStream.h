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

#include <gtest/gtest.h>

#include "simulator/LritFileBuilder.h"
#include "simulator/Multiplexer.h"
#include "simulator/Packetiser.h"

struct ModelStream {
  // Bytes [begin, end) of one channel's packet stream.
  struct Span {
    int vc = -1;
    size_t begin = 0, end = 0;
  };
  std::vector<sim::TransferFrame> frames;          // in downlink order, fill frames included
  std::vector<Span> frameSpans;                    // what each frame carries (fill frames: none)
  std::map<std::string, std::vector<uint8_t>> files;  // expected output name -> bytes
  std::map<std::string, Span> fileSpans;           // where each file's packets are

  // The files all of whose frames are in `received` (one flag per frame):
  // the receiver must write every one of them.
  std::vector<std::string> FilesWhole(const std::vector<bool>& received) const {
    std::vector<std::string> whole;
    for (const auto& [name, span] : fileSpans) {
      bool ok = true;
      for (size_t i = 0; i < frames.size() && ok; ++i) {
        const Span& f = frameSpans[i];
        if (f.vc == span.vc && f.begin < span.end && span.begin < f.end) ok = received[i];
      }
      if (ok) whole.push_back(name);
    }
    return whole;
  }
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
    std::vector<std::string> names;
    size_t streamBytes = 0;  // bytes of the channel's stream so far, padding included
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
      todo[vc].names.push_back(name);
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
    if (uniform(0, 9) == 0) {
      out.frames.push_back(mux.FillFrame());
      out.frameSpans.push_back({});
    }
    int vc = live[uniform(0, live.size() - 1)];
    Pending& c = todo[vc];
    // Either the next file follows at once, or this one ends with padding.
    while (!c.files.empty() && (mux.Pending(vc) == 0 || (mux.Pending(vc) < sim::kZoneBytes && uniform(0, 1)))) {
      ModelStream::Span span{vc, 0, 0};
      for (const auto& packet : c.files.front()) {
        // The file's own packets, not the idle packets before them.
        if (((packet[0] & 7) << 8 | packet[1]) != sim::kIdleApid && span.end == 0) span.begin = c.streamBytes;
        c.streamBytes += packet.size();
        if (((packet[0] & 7) << 8 | packet[1]) != sim::kIdleApid) span.end = c.streamBytes;
      }
      out.fileSpans[c.names.front()] = span;
      mux.Queue(vc, c.files.front());
      c.files.erase(c.files.begin());
      c.names.erase(c.names.begin());
    }
    auto padding = uniform(0, 1) ? sim::ZonePadding::Zeros : sim::ZonePadding::Idle;
    size_t before = mux.Pending(vc);
    size_t start = c.streamBytes - before;
    out.frames.push_back(mux.NextFrame(vc, padding));
    size_t after = mux.Pending(vc);
    size_t idlePadding = after + sim::kZoneBytes > before && padding == sim::ZonePadding::Idle &&
                                 before < size_t(sim::kZoneBytes)
                             ? after + sim::kZoneBytes - before
                             : 0;
    c.streamBytes += idlePadding;
    out.frameSpans.push_back({vc, start, c.streamBytes - after});
  }
  return out;
}

// After a reception that lost or damaged frames: every file whose frames all
// arrived is written, and every file written is one that was sent, byte for
// byte.
inline void ExpectOnlySentFilesAndEveryWholeOne(
    const ModelStream& s, const std::map<std::string, std::vector<uint8_t>>& written,
    const std::vector<bool>& received) {
  for (const std::string& name : s.FilesWhole(received)) EXPECT_EQ(written.count(name), 1u) << name;
  for (const auto& [name, bytes] : written) {
    auto it = s.files.find(name);
    ASSERT_NE(it, s.files.end()) << name;
    EXPECT_TRUE(it->second == bytes) << name;
  }
}
