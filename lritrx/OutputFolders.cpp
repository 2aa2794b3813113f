/*
 * Makes the folders a receive run writes into and reports what stands in them. PrepareOutput fills
 * the settings only once both folders exist, so a failed call leaves them untouched.
 */
#include "lritrx/OutputFolders.h"

#include <filesystem>
#include <iterator>
#include <vector>

namespace lritrx {

std::string JoinFolder(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

std::string OutputListing(const std::string& dir) {
  namespace fs = std::filesystem;
  std::string listing = "lrit/, emwin/";
  std::vector<std::string> names(std::begin(kProductTrees), std::end(kProductTrees));
  for (const char* name : {"console.log", "link.log", "stats.jsonl", "manifest.json", "png"})
    names.push_back(name);
  // Only names found on disk are added, folders with a closing slash; a lookup error counts as
  // absent.
  for (const std::string& name : names) {
    std::error_code ec;
    if (fs::exists(fs::path(dir) / name, ec))
      listing += std::string(", ") + name + (fs::is_directory(fs::path(dir) / name, ec) ? "/" : "");
  }
  return listing;
}

bool PrepareOutput(const std::string& dir, Sarnavel::Settings& settings, std::string& error) {
  namespace fs = std::filesystem;
  fs::path root(dir);
  for (const char* sub : {"lrit", "emwin"}) {
    std::error_code ec;
    fs::create_directories(root / sub, ec);
    // create_directories also returns false for a folder that already exists, so its result is
    // ignored and ec plus is_directory decide.
    if (ec || !fs::is_directory(root / sub)) {
      error = "cannot create output folder " + (root / sub).string() +
              (ec ? ": " + ec.message() : "");
      return false;
    }
  }
  settings.lritFolder = (root / "lrit").string() + "/";
  settings.emwinFolder = (root / "emwin").string() + "/";
  settings.logPath = (root / "link.log").string();
  return true;
}

}  // namespace lritrx
