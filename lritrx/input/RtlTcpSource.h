#pragma once
// A client of rtl_tcp, the network server of the RTL-SDR dongles. The server
// greets with 12 bytes ("RTL0", tuner type, number of gain steps, both
// 32-bit big-endian), takes commands of 5 bytes (command, 32-bit big-endian
// parameter) and streams cu8 samples.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "lritrx/input/ByteSource.h"

namespace lritrx {

struct RtlTcpSettings {
  std::string host;
  std::string port;
  uint32_t frequencyHz = 1694100000;
  uint32_t sampleRate = 2400000;
  std::optional<double> gainDb;  // absent: the tuner's automatic gain
};

namespace rtltcp {
constexpr uint8_t kSetFrequency = 0x01;
constexpr uint8_t kSetSampleRate = 0x02;
constexpr uint8_t kSetGainMode = 0x03;  // 0 automatic, 1 manual
constexpr uint8_t kSetGain = 0x04;      // tenths of a dB
}  // namespace rtltcp

// "HOST:PORT" or "[V6ADDRESS]:PORT"; false when it is neither.
bool ParseHostPort(const std::string& text, std::string& host, std::string& port);

// Connects, reads the greeting and sends the settings; null with `error`
// set when the server cannot be reached or does not speak rtl_tcp. The
// source then yields the sample stream.
std::unique_ptr<ByteSource> ConnectRtlTcp(const RtlTcpSettings& settings, std::string& error);

}  // namespace lritrx
