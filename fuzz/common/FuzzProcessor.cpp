/*
 * Builds the processor on the first request, snapshots its record as raw bytes and copies that
 * snapshot back on every request, so the buffers are set up once. A callback receives the path of
 * a written file, checks its place and size, keeps its bytes in a process-wide list and deletes
 * it. FreshProcessor empties that list, so results must be read before the next call. A broken
 * rule ends the process through Fail.
 */
#include "fuzz/common/FuzzProcessor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace fuzz {
namespace {

const char* const kLritFolder = "LRIT/";
const char* const kEmwinFolder = "EMWIN/";
const char* const kLogPath = "testBER.log";

// Set in TheInstance before the processor exists, because the write callback compares against
// them.
fs::path lritCanonical;
fs::path emwinCanonical;
std::vector<WrittenFile> written;

// A file may only ever appear directly inside one of the two folders.
void CheckWrittenFile(const std::string& path) {
  std::error_code ec;
  // Resolves symlinks and dot-dot parts first, so a path such as LRIT/../x gets the working
  // directory as its parent and fails the comparison.
  fs::path real = fs::weakly_canonical(path, ec);
  if (ec) Fail("cannot resolve written path " + path);
  fs::path parent = real.parent_path();
  if (parent != lritCanonical && parent != emwinCanonical)
    Fail("file written outside the output folders: " + path);
  if (!fs::is_regular_file(real, ec)) Fail("written path is not a regular file: " + path);
  WrittenFile file{parent == emwinCanonical, real.filename().string(), {}};
  if (std::FILE* f = std::fopen(real.c_str(), "rb")) {
    uint8_t chunk[65536];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
      file.bytes.insert(file.bytes.end(), chunk, chunk + n);
    std::fclose(f);
  }
  // An EMWIN file must hold 1 to 200 blocks of 1024 bytes: 2048 bytes pass, while 0, 1500 and
  // 205824 fail.
  if (file.emwin && (file.bytes.empty() || file.bytes.size() % 1024 != 0 || file.bytes.size() > 200 * 1024))
    Fail("EMWIN file of " + std::to_string(file.bytes.size()) + " bytes: " + path);
  written.push_back(std::move(file));
  // Long runs write millions of files; keep the folders empty.
  fs::remove(real, ec);
}

// The record's received state: every field from the first to the last, all
// plain values and pointers into the buffers allocated once.
uint8_t* StateBegin(CGoesProcessor& p) { return reinterpret_cast<uint8_t*>(&p.unsyncedByteCount); }
// One past lostSync, so the range relies on the declaration order in the class; a field declared
// outside it is not restored between inputs.
uint8_t* StateEnd(CGoesProcessor& p) { return reinterpret_cast<uint8_t*>(&p.lostSync + 1); }

struct Instance {
  CGoesProcessor* processor = nullptr;
  std::vector<uint8_t> initialState;
  int emwinDataSize = 0;
};

Instance& TheInstance(const ProcessorOptions& options) {
  static Instance instance;
  if (instance.processor) {
    // The first call fixes the ring size; a later call asking for another one aborts.
    if (instance.emwinDataSize != options.emwinDataSize) Fail("one processor per process");
    return instance;
  }
  fs::create_directories(kLritFolder);
  fs::create_directories(kEmwinFolder);
  lritCanonical = fs::canonical(kLritFolder);
  emwinCanonical = fs::canonical(kEmwinFolder);

  Sarnavel::Settings settings;
  settings.lritFolder = kLritFolder;
  settings.emwinFolder = kEmwinFolder;
  settings.logPath = kLogPath;
  // Printing to a console would dominate the run time; FUZZ_CONSOLE=1 shows it.
  const char* show = std::getenv("FUZZ_CONSOLE");
  settings.console = (show && *show == '1') ? stdout : std::fopen("/dev/null", "w");
  settings.fileWritten = CheckWrittenFile;

  auto* p = new CGoesProcessor(settings);
  p->EmwinDataSize = options.emwinDataSize;
  if (!p->InitializeProcessor(false, false, 1000)) Fail("processor initialisation failed");
  instance.processor = p;
  instance.emwinDataSize = options.emwinDataSize;
  instance.initialState.assign(StateBegin(*p), StateEnd(*p));
  return instance;
}

}  // namespace

void Fail(const std::string& what) {
  std::fprintf(stderr, "\n==FUZZ INVARIANT== %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

const char* LogPath() { return kLogPath; }

const std::vector<WrittenFile>& Written() { return written; }

CGoesProcessor& FreshProcessor(const ProcessorOptions& options) {
  Instance& instance = TheInstance(options);
  CGoesProcessor& p = *instance.processor;
  written.clear();
  std::memcpy(StateBegin(p), instance.initialState.data(), instance.initialState.size());
  // The record copy restores pointers, not what they lead to, so the slot names are zeroed here.
  for (int s = 0; s < EMWIN_SLOT_COUNT; ++s) {
    std::memset(p.EmwinFileName[s], 0, EMWIN_NAME_SIZE);
    p.emwinSlotNamed[s] = false;
  }
  return p;
}

}  // namespace fuzz
