#pragma once
// Gathers the segments of images as their files arrive (record 128: image
// identifier, sequence number, segment count, start line and column; the
// image structure record: the segment's size and depth). Each image in
// progress holds one buffer of the whole picture; it is handed out, and
// its buffer released, when every segment is in, or, when at least the
// minimum number of segments carried pixels, when
//   - the stream time has run `timeout` past its latest segment,
//   - the next image of the same product (satellite, region, channel) begins,
//   - more images are in progress than allowed (the one idle longest goes),
//   - the stream ends.
// Missing segments stay black and the picture is marked partial.
//
// When asked, each image's PNG is made on the way: the rows final from the
// top down (whole-width segments, none written over afterwards) are
// deflated as their segments come, the rest when the image is handed out
// (all of it there, for an image whose taken rows were written over).
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lritrx/LritHeaders.h"
#include "lritrx/products/PictureEncoding.h"
#include "lritrx/products/ProductNames.h"

namespace lritrx {

struct GatheredImage {
  ProductIdentity id;
  int width = 0, height = 0;
  int bitsPerPixel = 8;     // as the data has it; 1-bit images are spread to 8
  int bytesPerSample = 1;   // 1, or 2 (big-endian samples) above 8 bits
  std::vector<uint8_t> pixels;
  bool partial = false;
  int segmentsIn = 0, segmentsTotal = 1;
  // With `GatherLimits::pngOnTheWay`: the grey PNG of `pixels` (made whole
  // at the end where rows were written over, and for unsegmented images);
  // empty if encoding failed.
  std::vector<uint8_t> png;
};

struct GatherLimits {
  int64_t timeoutMs = 300000;
  size_t maxInProgress = 4;
  int minSegments = 1;
  bool pngOnTheWay = false;
};

class ImageGatherer {
 public:
  explicit ImageGatherer(const GatherLimits& limits);
  ~ImageGatherer();
  ImageGatherer(const ImageGatherer&) = delete;
  ImageGatherer& operator=(const ImageGatherer&) = delete;

  // One image file (file type 0) at stream time `nowMs`. Pictures that are
  // finished by it go to `done`; what was dropped or refused, to `notes`.
  void Add(const LritFile& file, const ProductIdentity& id, int64_t nowMs,
           std::vector<GatheredImage>& done, std::vector<std::string>& notes);
  // The stream time moved on: images idle past the time-out are finished.
  void Advance(int64_t nowMs, std::vector<GatheredImage>& done, std::vector<std::string>& notes);
  // The stream ended: every image in progress is finished.
  void Flush(std::vector<GatheredImage>& done, std::vector<std::string>& notes);

  size_t inProgress() const { return images_.size(); }

 private:
  struct Pending;
  void Finish(std::unique_ptr<Pending> image, std::vector<GatheredImage>& done,
              std::vector<std::string>& notes);
  void FinishWhere(const std::function<bool(const Pending&)>& which,
                   std::vector<GatheredImage>& done, std::vector<std::string>& notes);

  GatherLimits limits_;
  std::vector<std::unique_ptr<Pending>> images_;
  std::deque<std::string> finishedKeys_;  // recent images, to recognise late segments
  uint64_t arrivals_ = 0;
};

}  // namespace lritrx
