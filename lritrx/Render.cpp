/*
 * Renders LRIT files to PNG in three stages: every path is read, parsed and decoded to pixels, the
 * results are assembled together, and the finished pictures are written. Failures are collected as
 * texts in the outcome and do not stop the other files, except that an output folder that cannot
 * be created ends the run.
 */
#include "lritrx/Render.h"

#include <filesystem>

#include "lritrx/FileBytes.h"
#include "lritrx/ImageAssembly.h"
#include "lritrx/PayloadDecoding.h"
#include "lritrx/PayloadKind.h"
#include "lritrx/PngWriter.h"

namespace lritrx {
namespace {

// Turns a compressed image data field into pixels. False, with the reason,
// for a payload that cannot be shown: rendering its bytes as pixels would
// only draw noise.
bool PixelsOfPayload(LritFile& file, std::string& reason) {
  if (!file.primary || file.primary->fileType != 0) return true;  // no picture: skipped later
  PayloadDescription payload = DescribePayload(file);
  // Checked before the kind of payload, so that encrypted bytes never reach a decoder.
  if (payload.Encrypted()) {
    reason = "encrypted (key header names key " + std::to_string(*payload.key) +
             "): cannot be rendered";
    return false;
  }
  GreyImage image;
  switch (payload.kind) {
    case Payload::Plain:
    case Payload::RiceExpanded:
      return true;
    case Payload::Jpeg:
      if (!DecodeJpeg(file.data, image, reason)) return false;
      break;
    case Payload::Gif:
      if (!DecodeGif(file.data, image, reason)) return false;
      break;
    case Payload::Zip:
    case Payload::Unknown:
      reason = "data field compressed (" + payload.compression + "): cannot be rendered";
      return false;
  }
  // The structure record holds 16-bit sizes: a width of 65536 would be stored as 0.
  if (image.width > 65535 || image.height > 65535) {
    reason = "decoded picture too large";
    return false;
  }
  // Starts from the file's own structure record, if there is one, and overrides what must agree
  // with the decoded data: one byte per pixel at the decoder's dimensions.
  ImageStructure decoded = file.image.value_or(ImageStructure{});
  decoded.bitsPerPixel = 8;
  decoded.columns = uint16_t(image.width);
  decoded.lines = uint16_t(image.height);
  file.image = decoded;
  file.data = std::move(image.pixels);
  return true;
}

}  // namespace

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
    std::string reason;
    if (!PixelsOfPayload(*parsed.file, reason)) {
      outcome.problems.push_back(path + ": " + reason);
      continue;
    }
    // Kept until all paths are read, since the segments of one image can come from several files.
    sources.push_back({path, std::move(*parsed.file)});
  }
  Assembly assembly = AssemblePictures(sources);
  outcome.skipped = assembly.skipped;
  // Returning here leaves no empty output folder behind when there is nothing to draw.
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
