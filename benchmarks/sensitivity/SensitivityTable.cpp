// Files recovered from simulated passes at low Eb/N0, with the frame
// processor's marker-error setting off (the standard lock logic) and
// on: the full pass over 12 seeds at 2.0, 2.5, 3.0 and 3.5 dB, through the
// in-process chain of `lritrx receive`. A file counts as recovered when it
// is on the disk with the manifest's bytes; a file written with other bytes
// (or under a name the pass does not have) counts as written wrong, which
// must never happen.
//
//   sensitivity_table [--seeds N] [--small] [--threads N]
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "benchmarks/common/ReceiveChain.h"
#include "lritrx/OutputFolders.h"
#include "simulator/Sha256.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
  size_t sent = 0;
  size_t recovered = 0;
  size_t wrong = 0;
  uint64_t markerRejected = 0;
};

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// One receive of the pass into a fresh folder.
Outcome Receive(const lritrx::SimulatedPass& pass, bool decodeDespiteMarkerErrors, const fs::path& dir) {
  fs::remove_all(dir);
  Sarnavel::Settings settings;
  std::string error;
  if (!lritrx::PrepareOutput(dir.string(), settings, error)) {
    std::fprintf(stderr, "sensitivity_table: %s\n", error.c_str());
    std::exit(1);
  }
  std::FILE* quiet = std::fopen("/dev/null", "w");
  settings.console = quiet;
  settings.syncFiles = false;
  settings.decodeDespiteMarkerErrors = decodeDespiteMarkerErrors;
  std::map<std::string, std::string> expected;  // "folder/name" -> SHA-256
  for (const auto& f : pass.manifest.files) expected[f.folder + "/" + f.name] = f.sha256;
  Outcome out;
  out.sent = pass.manifest.files.size();
  // Each file is checked as it is written: a wrong copy later replaced by a
  // good one still counts.
  settings.fileWritten = [&](const std::string& path) {
    fs::path p(path);
    std::string key = p.parent_path().filename().string() + "/" + p.filename().string();
    auto it = expected.find(key);
    if (it == expected.end() || sim::Sha256Hex(ReadAll(path)) != it->second) {
      ++out.wrong;
      if (std::getenv("SENSITIVITY_VERBOSE"))
        std::fprintf(stderr, "written wrong: %s (Eb/N0 %.1f dB, seed %llu, marker-error setting %s)\n",
                     key.c_str(), pass.manifest.ebn0, static_cast<unsigned long long>(pass.manifest.seed),
                     decodeDespiteMarkerErrors ? "on" : "off");
    }
  };
  bench::ReceiveInProcess(pass.stream, settings);
  std::fclose(quiet);
  for (const auto& f : pass.manifest.files) {
    auto bytes = ReadAll((dir / f.folder / f.name).string());
    if (bytes.size() == f.bytes && sim::Sha256Hex(bytes) == f.sha256) ++out.recovered;
  }
  fs::remove_all(dir);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  int seeds = 12;
  int threads = 4;
  sim::PassContent content = sim::PassContent::Full;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--seeds") && i + 1 < argc) seeds = std::max(1, std::atoi(argv[++i]));
    else if (!std::strcmp(argv[i], "--threads") && i + 1 < argc) threads = std::max(1, std::atoi(argv[++i]));
    else if (!std::strcmp(argv[i], "--small")) content = sim::PassContent::Small;
    else {
      std::fprintf(stderr, "usage: sensitivity_table [--seeds N] [--threads N] [--small]\n");
      return 2;
    }
  }
  const std::vector<double> levels = {2.0, 2.5, 3.0, 3.5};
  struct Job {
    double ebN0;
    int seed;
  };
  std::vector<Job> jobs;
  for (double e : levels)
    for (int s = 1; s <= seeds; ++s) jobs.push_back({e, s});

  // [level][setting]
  std::map<double, Outcome> results[2];
  std::mutex lock;
  std::atomic<size_t> next{0};
  const fs::path root = fs::temp_directory_path() / ("lrit-sensitivity-" + std::to_string(getpid()));
  auto worker = [&](int id) {
    for (size_t j; (j = next++) < jobs.size();) {
      lritrx::SimulationOptions options;
      options.content = content;
      options.channel.ebN0dB = jobs[j].ebN0;
      options.channel.seed = uint64_t(jobs[j].seed);
      const lritrx::SimulatedPass pass = lritrx::Simulate(options);
      for (int setting = 0; setting < 2; ++setting) {
        Outcome o = Receive(pass, setting == 1, root / std::to_string(id));
        std::lock_guard<std::mutex> guard(lock);
        Outcome& sum = results[setting][jobs[j].ebN0];
        sum.sent += o.sent;
        sum.recovered += o.recovered;
        sum.wrong += o.wrong;
      }
    }
  };
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) pool.emplace_back(worker, t);
  for (auto& t : pool) t.join();
  fs::remove_all(root);

  std::printf("Files recovered over %d seeds (%s pass), marker-error setting off (standard lock logic) and on\n\n",
              seeds, content == sim::PassContent::Full ? "full" : "small");
  std::printf("%-8s %8s %14s %14s %12s %12s\n", "Eb/N0", "sent", "recovered off", "recovered on", "wrong off",
              "wrong on");
  bool anyWrong = false;
  for (double e : levels) {
    const Outcome& off = results[0][e];
    const Outcome& on = results[1][e];
    std::printf("%-5.1f dB %8zu %14zu %14zu %12zu %12zu\n", e, off.sent, off.recovered, on.recovered,
                off.wrong, on.wrong);
    anyWrong = anyWrong || off.wrong || on.wrong;
  }
  if (anyWrong) std::printf("\nFILES WRITTEN WRONG\n");
  return anyWrong ? 1 : 0;
}
