// lritrx products: the product stage over files already received.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <tuple>

#include "lritrx/CommandLine.h"
#include "lritrx/Commands.h"
#include "lritrx/monitor/AtomicFile.h"
#include "lritrx/products/ProductStage.h"

namespace lritrx {
namespace {

const char* kHelp =
    "usage: lritrx products DIR_OR_FILE... --out DIR [options]\n"
    "\n"
    "Makes the products of received files, as 'receive' does while it receives:\n"
    "pictures of whole images under DIR/images, text and administrative messages\n"
    "as .txt under DIR/text and DIR/admin, DCS files under DIR/dcs, EMWIN\n"
    "bulletins (with the members of ZIP archives) under DIR/emwin. A folder\n"
    "stands for the files in it and in its lrit/ and emwin/ folders (the layout\n"
    "'receive' writes); files in a folder named emwin are EMWIN files. Files are\n"
    "taken in the order they were written (modification time, then name).\n"
    "\n"
    "\n";

// Kept apart from kHelp because the option table is printed between the two.
const char* kExits =
    "\n"
    "exit status: 0 when every input could be read and every product written; 1\n"
    "otherwise; 2 for unusable arguments.\n";

struct Input {
  std::string path;
  int64_t mtimeNs = 0;
};

void AddFile(const std::filesystem::path& p, std::vector<Input>& inputs) {
  struct stat st;
  if (::stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  // Seconds and nanoseconds are joined in one number, so files written within the same second
  // still sort by time: 5 s and 20 ns give 5000000020.
  inputs.push_back({p.string(), int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec});
}

// Takes one level only, without descending; RunProducts calls it again for lrit/ and emwin/.
void AddFolder(const std::filesystem::path& dir, std::vector<Input>& inputs) {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    std::string name = e.path().filename().string();
    if (name.empty() || name[0] == '.') continue;  // temporaries of a writer
    if (e.is_regular_file(ec)) AddFile(e.path(), inputs);
  }
}

}  // namespace

// Collects the inputs, sorts them, clears leftovers, then feeds the stage file by file. Missing
// arguments throw UsageError before any input is looked at; later problems are printed and turn
// the status to kExitFailure.
int RunProducts(const Args& args) {
  std::vector<OptionRow> rows = {
      {"out", 'o', "DIR", "where the products go (required)"},
      {"no-fsync", 0, nullptr, "do not flush each product to the disk before it takes its name"},
      {"help", 'h', nullptr, "this text"}};
  for (const OptionRow& o : ProductOptionRows(false)) rows.push_back(o);
  CommandLine cl(args, rows);
  // Answered before the required arguments are checked, so --help works alone.
  if (cl.Has("help")) {
    std::fputs(kHelp, stdout);
    std::fputs(OptionsHelp(rows).c_str(), stdout);
    std::fputs(kExits, stdout);
    return kExitOk;
  }
  if (cl.Positional().empty()) throw UsageError("no received files or folder given");
  auto out = cl.Value("out");
  if (!out || out->empty()) throw UsageError("--out DIR is required");
  ProductOptions options = ProductOptionsFrom(cl, *out);
  options.sync = !cl.Has("no-fsync");
  SetFileSync(options.sync);

  namespace fs = std::filesystem;
  std::vector<Input> inputs;
  int status = kExitOk;
  for (const std::string& arg : cl.Positional()) {
    std::error_code ec;
    if (fs::is_directory(arg, ec)) {
      AddFolder(arg, inputs);
      for (const char* sub : {"lrit", "emwin"})
        if (fs::is_directory(fs::path(arg) / sub, ec)) AddFolder(fs::path(arg) / sub, inputs);
    } else if (fs::is_regular_file(arg, ec)) {
      AddFile(arg, inputs);
    } else {
      // A bad argument costs only the exit status; the remaining ones are still processed.
      std::fprintf(stderr, "lritrx products: cannot read %s\n", arg.c_str());
      status = kExitFailure;
    }
  }
  // One order over all folders, not folder by folder, so lrit/ and emwin/ files interleave by
  // time. On equal times the full path decides: DIR/emwin/b comes before DIR/lrit/a.
  std::stable_sort(inputs.begin(), inputs.end(), [](const Input& a, const Input& b) {
    return std::tie(a.mtimeNs, a.path) < std::tie(b.mtimeNs, b.path);
  });

  // Must come before the stage is made and writes files of its own, so that only an earlier run's
  // files can be removed.
  if (size_t n = ProductStage::RemoveLeftovers(options.outDir))
    std::fprintf(stderr, "lritrx products: removed %zu unfinished file(s) of an earlier run\n", n);
  ProductStage stage(options, stdout, stderr);
  // A constructor returns no value, so the stage reports a failed setup through this text; no file
  // is fed to it then.
  if (!stage.setupError().empty()) {
    std::fprintf(stderr, "lritrx products: %s\n", stage.setupError().c_str());
    return kExitFailure;
  }
  for (const Input& in : inputs) stage.FileArrived(in.path);
  // Comes after the last file and before the totals are printed, so that they include what the
  // stage completes only at the end.
  stage.Finish();
  const ProductCounts& c = stage.counts();
  std::fprintf(stderr,
               "lritrx products: %zu files read; %zu pictures (%zu partial, %zu in colour), "
               "%zu text, %zu DCS, %zu bulletins (%zu archives, %zu refused, %zu filtered out)\n",
               inputs.size(), c.images, c.partialImages, c.colourImages, c.texts, c.dcs,
               c.bulletins, c.archives, c.refusedArchives, c.filteredOut);
  // The summary line leaves failures out; here they set the exit status, and an earlier
  // kExitFailure stays.
  if (c.failures) status = kExitFailure;
  return status;
}

}  // namespace lritrx
