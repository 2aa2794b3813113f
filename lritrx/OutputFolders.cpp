#include "lritrx/OutputFolders.h"

#include <filesystem>

namespace lritrx {

bool PrepareOutput(const std::string& dir, Sarnavel::Settings& settings, std::string& error) {
  namespace fs = std::filesystem;
  fs::path root(dir);
  for (const char* sub : {"lrit", "emwin"}) {
    std::error_code ec;
    fs::create_directories(root / sub, ec);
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
