#include "lritrx/Render.h"

#include <filesystem>

#include "lritrx/FileBytes.h"
#include "lritrx/ImageAssembly.h"
#include "lritrx/PngWriter.h"

namespace lritrx {

RenderOutcome RenderFiles(const std::vector<std::string>& paths, const std::string& outDir) {
  RenderOutcome outcome;
  std::vector<ImageSource> sources;
  for (const std::string& path : paths) {
    std::string error;
    auto bytes = ReadFileBytes(path, &error);
    if (!bytes) {
      outcome.problems.push_back(error);
      continue;
    }
    ParseResult parsed = ParseLritFile(*bytes);
    if (!parsed.file) {
      outcome.problems.push_back(path + ": " + parsed.error);
      continue;
    }
    sources.push_back({path, std::move(*parsed.file)});
  }
  Assembly assembly = AssemblePictures(sources);
  outcome.skipped = assembly.skipped;
  if (assembly.pictures.empty()) return outcome;

  std::error_code ec;
  std::filesystem::create_directories(outDir, ec);
  if (ec) {
    outcome.problems.push_back("cannot create " + outDir + ": " + ec.message());
    return outcome;
  }
  for (const Picture& p : assembly.pictures) {
    std::string path = (std::filesystem::path(outDir) / p.name).string();
    std::string error;
    if (WriteGreyPng(path, p.width, p.height, p.pixels, error)) outcome.written.push_back(path);
    else outcome.problems.push_back(error);
  }
  return outcome;
}

}  // namespace lritrx
