#pragma once
// The product stage: turns the files the receiver writes into what a
// station keeps (pictures, text, bulletins). Inside `receive` it is driven
// by the processor's notification of each written file; `lritrx products`
// feeds it received files in the order they were written. Both give the
// same products.
//
// The stream clock that times out incomplete images is the latest time
// stamp record (type 5) of the LRIT files seen so far; files without one
// leave it where it is, and the end of the stream finishes every image.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lritrx/LritHeaders.h"
#include "lritrx/products/ColourTable.h"
#include "lritrx/products/EmwinBulletins.h"
#include "lritrx/products/ImageGatherer.h"
#include "lritrx/products/ProductOptions.h"

namespace lritrx {

struct ProductCounts {
  size_t images = 0, partialImages = 0, colourImages = 0;
  size_t texts = 0, dcs = 0, bulletins = 0, archives = 0, refusedArchives = 0;
  size_t filteredOut = 0, failures = 0;
};

class ProductStage {
 public:
  // Each line, without its newline: what was written ("PRODUCT WRITTEN:
  // ..."), and problems ("PRODUCT PROBLEM: ..."). Either may be empty.
  using LineSink = std::function<void(const std::string& line)>;
  ProductStage(const ProductOptions& options, LineSink lines, LineSink problems);
  // The same, printing to streams (null: not printed).
  ProductStage(const ProductOptions& options, std::FILE* lines, std::FILE* problems);
  ~ProductStage();

  // Temporaries a killed run left in the product folders (below `outDir`:
  // images, text, admin, dcs, emwin) are removed; how many.
  static size_t RemoveLeftovers(const std::string& outDir);

  // Empty when the stage is ready; else why it cannot run (colour table).
  const std::string& setupError() const { return setupError_; }

  // A file the receiver wrote (or a received file given to `products`).
  // Files in a folder named "emwin" are EMWIN files, the others LRIT files.
  void FileArrived(const std::string& path);
  // The same with the file's contents read already (nullopt: unreadable).
  void FileArrived(const std::string& path, const std::optional<std::vector<uint8_t>>& bytes);
  // A bulletin the receiver wrote into this stage's own emwin folder that
  // the filter leaves out: such a file is removed where it lies. Reads only
  // the options, so another thread may ask while the stage works.
  bool IsUnwantedBulletin(const std::string& path) const;
  // One such file removed by the caller, counted in order with the rest.
  void FilteredOut() { ++counts_.filteredOut; }
  // The stream ended: images still in progress are written.
  void Finish();

  const ProductCounts& counts() const { return counts_; }

 private:
  void LritArrived(const std::string& path, const std::vector<uint8_t>& bytes);
  void EmwinArrived(const std::string& path, const std::vector<uint8_t>& bytes);
  void Extract(const std::vector<uint8_t>& archive, const std::string& archiveName);
  void WriteImages(std::vector<GatheredImage>& done, std::vector<std::string>& notes);
  void WriteImage(GatheredImage& image);
  void PairForCombined(const GatheredImage& image, const std::vector<uint8_t>& grey8);
  bool Write(const std::string& relative, const std::vector<uint8_t>& bytes,
             const std::string& what);
  bool WritePicture(const std::string& relative, int width, int height, int channels, int bitDepth,
                    int significantBits, const std::vector<uint8_t>& pixels,
                    const std::string& what);
  void Problem(const std::string& text);

  ProductOptions options_;
  LineSink lines_;
  LineSink problems_;
  std::string setupError_;
  std::optional<ColourTable> colours_;
  BulletinFilter filter_;
  ImageGatherer gatherer_;
  int64_t streamMs_ = 0;
  // Visible (ch02) and infrared (ch13) pictures of one time waiting for
  // their partner, as 8-bit grey; the oldest leave first.
  struct Half {
    GatheredImage image;  // pixels: 8-bit grey
    uint64_t order = 0;
  };
  std::map<std::string, Half> visible_, infrared_;
  uint64_t halves_ = 0;
  ProductCounts counts_;
};

}  // namespace lritrx

namespace lritrx {

// The stage as `receive` runs it: null with --no-products; null with
// `error` set when it cannot run.
extern const char* const kNoProductsFlag;
std::unique_ptr<ProductStage> ReceiveProductStage(const CommandLine& cl, const std::string& outDir,
                                                  bool sync, ProductStage::LineSink lines,
                                                  ProductStage::LineSink problems,
                                                  std::string& error);

}  // namespace lritrx
