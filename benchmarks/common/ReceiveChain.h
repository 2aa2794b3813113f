#pragma once
// The whole receive chain, soft symbols to files, for the benchmarks: the
// simulated pass, one run of the chain in this process, and one run of the
// `lritrx receive` program on the pass as a symbol file.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <benchmark/benchmark.h>

#include "benchmarks/common/ChildProcess.h"
#include "lritrx/ChainReceiver.h"
#include "lritrx/OutputFolders.h"
#include "lritrx/SimulatedPass.h"

namespace bench {

// The default pass at the given Eb/N0, built once per value.
inline const lritrx::SimulatedPass& ChainPass(int ebN0 = 6) {
  static std::map<int, lritrx::SimulatedPass> passes;
  auto it = passes.find(ebN0);
  if (it == passes.end()) {
    lritrx::SimulationOptions options;
    options.channel.ebN0dB = ebN0;
    it = passes.emplace(ebN0, lritrx::Simulate(options)).first;
  }
  return it->second;
}

// A folder of this process for output files; the caller removes it.
inline const std::filesystem::path& ScratchFolder() {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("lrit-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

// The stream through a new chain in the blocks `lritrx receive` reads.
inline void ReceiveInProcess(const std::vector<uint8_t>& stream, const Sarnavel::Settings& settings,
                             bool decodeAhead = false) {
  lritrx::ChainOptions options;
  options.decodeAhead = decodeAhead;
  lritrx::ChainReceiver chain(options, settings);
  constexpr size_t kBlock = 65536;
  for (size_t at = 0; at < stream.size(); at += kBlock)
    chain.Feed(stream.data() + at, std::min(kBlock, stream.size() - at));
  chain.Finish();
}

// Times ReceiveInProcess on `stream` for every iteration of `state`, writing
// into the scratch folder with the console silenced. Returns the number of
// files written in all, or -1 (the state skipped) when the folders could not
// be made.
// `syncFiles` false: files are not flushed to the disk before they take
// their names (lritrx receive --no-fsync), so the disk's latency stays out.
// `decodeAhead`: the decoder on a thread of its own, as `lritrx receive` runs it.
inline long TimeReceiveInProcess(benchmark::State& state, const std::vector<uint8_t>& stream,
                                 bool syncFiles = true, bool decodeAhead = false) {
  Sarnavel::Settings settings;
  settings.syncFiles = syncFiles;
  std::string error;
  if (!lritrx::PrepareOutput((ScratchFolder() / "in-process").string(), settings, error)) {
    state.SkipWithError(error.c_str());
    return -1;
  }
  std::FILE* quiet = std::fopen("/dev/null", "w");
  settings.console = quiet;
  long files = 0;
  settings.fileWritten = [&](const std::string&) { ++files; };
  for (auto _ : state) ReceiveInProcess(stream, settings, decodeAhead);
  std::fclose(quiet);
  return files;
}

// The stream as a symbol file in the scratch folder, written once per
// stream and flushed, so that no write-back of the input competes with the
// program's own writes while it is timed: the recording lies at rest.
inline std::filesystem::path SymbolFile(const std::vector<uint8_t>& stream) {
  static const std::vector<uint8_t>* written = nullptr;
  const auto path = ScratchFolder() / "pass.sym";
  if (written != &stream) {
    {
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(stream.data()), static_cast<std::streamsize>(stream.size()));
    }
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      fsync(fd);
      close(fd);
    }
    written = &stream;
  }
  return path;
}

// `program receive FILE --out DIR --quiet` on the stream as a symbol file.
// `extra` options follow (for example --no-products: the receive chain
// without the product stage's image encoding).
inline ProgramRun RunReceiveProgram(const std::string& program, const std::vector<uint8_t>& stream,
                                    const std::vector<std::string>& extra = {}) {
  const auto symbols = SymbolFile(stream);
  const auto out = ScratchFolder() / "program";
  std::vector<std::string> arguments = {program, "receive", symbols.string(), "--out", out.string(), "--quiet"};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  return RunQuietly(arguments, [&] {
    std::error_code ec;
    std::filesystem::remove_all(out, ec);
  });
}

// The fastest of `attempts` such runs, as the machine's load comes and goes;
// a run that could not start or failed is returned at once.
inline ProgramRun BestReceiveRun(const std::string& program, const std::vector<uint8_t>& stream,
                                 const std::vector<std::string>& extra = {}, int attempts = 3) {
  ProgramRun best;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    const ProgramRun run = RunReceiveProgram(program, stream, extra);
    if (!run.started || run.exitCode != 0) return run;
    if (attempt == 0 || run.seconds < best.seconds) best = run;
  }
  return best;
}

}  // namespace bench
