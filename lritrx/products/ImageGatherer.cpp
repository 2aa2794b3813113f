#include "lritrx/products/ImageGatherer.h"

#include <algorithm>
#include <functional>
#include <set>

namespace lritrx {
namespace {

// Sizes come from received headers: a picture larger than any real image
// (a full disk is 5424 x 5424, 29.4 M pixels) is refused rather than
// allocated, so that the images in progress stay within a known bound.
constexpr size_t kMaxPixels = size_t(1) << 25;
constexpr size_t kRememberedImages = 64;

int BytesPerSample(int bits) { return bits > 8 ? 2 : 1; }

// The receiver expands Rice data deeper than 8 bits in the byte order the
// Rice record's options say (16: most significant byte first, as GOES sends).
bool RiceLeastSignificantFirst(const LritFile& f) {
  if (!f.product || f.product->compression != 1) return false;
  for (const HeaderRecord& r : f.records)
    if (r.type == 131 && r.payload.size() >= 2) return ((r.payload[0] << 8 | r.payload[1]) & 16) == 0;
  return false;  // without the record the receiver uses its defaults (49: MSB first)
}

// The segment's rows as the picture stores them, and how many whole rows
// the data held.
std::vector<uint8_t> SegmentRows(const LritFile& f, int columns, int lines, int& rowsHeld) {
  const int bits = f.image->bitsPerPixel, bytes = BytesPerSample(bits);
  std::vector<uint8_t> out(size_t(columns) * size_t(lines) * size_t(bytes), 0);
  if (bits == 1) {
    size_t have = f.data.size() * 8;
    for (size_t i = 0; i < out.size() && i < have; ++i)
      out[i] = (f.data[i / 8] >> (7 - i % 8)) & 1 ? 255 : 0;
    rowsHeld = int(std::min<size_t>(size_t(lines), have / size_t(columns)));
  } else {
    std::copy_n(f.data.begin(), std::min(out.size(), f.data.size()), out.begin());
    if (bytes == 2 && RiceLeastSignificantFirst(f))
      for (size_t i = 0; i + 1 < out.size(); i += 2) std::swap(out[i], out[i + 1]);
    rowsHeld = int(std::min<size_t>(size_t(lines), f.data.size() / (size_t(columns) * bytes)));
  }
  return out;
}

// The grey PNG of the whole picture at once; empty if encoding failed.
void EncodeWhole(GatheredImage& g) {
  std::string error;
  PictureBuffer p{g.width, g.height, 1, g.bytesPerSample * 8, g.bitsPerPixel, g.pixels.data()};
  if (!EncodePng(p, g.png, error)) g.png.clear();
}

std::string ImageName(const ProductIdentity& id) {
  return id.satellite + "/" + id.region + "/" + ChannelName(id) + " " + StampText(id.time);
}

}  // namespace

struct ImageGatherer::Pending {
  std::string key;         // this image
  std::string productKey;  // its product: the next image of it ends this one
  ProductIdentity id;
  int width = 0, height = 0, bits = 8, bytes = 1, total = 1;
  std::vector<uint8_t> pixels;
  std::set<int> whole;     // segments that arrived with all their rows
  std::set<int> touched;   // segments that carried any rows
  int64_t lastMs = 0;
  uint64_t lastArrival = 0;
  // The PNG on the way: rows final so far, and the encoder past them (null
  // once rows it took were written over, or segments are not whole-width).
  std::vector<bool> rowFinal;
  std::unique_ptr<PngRowEncoder> png;
};

ImageGatherer::ImageGatherer(const GatherLimits& limits) : limits_(limits) {}
ImageGatherer::~ImageGatherer() = default;

void ImageGatherer::Add(const LritFile& f, const ProductIdentity& id, int64_t nowMs,
                        std::vector<GatheredImage>& done, std::vector<std::string>& notes) {
  const ImageStructure& is = *f.image;
  const int bits = is.bitsPerPixel == 1 ? 8 : is.bitsPerPixel;
  const bool segmented = f.segment && f.segment->maxSegment > 1;
  int width = is.columns, height = is.lines, total = 1, sequence = 0, x0 = 0, y0 = 0;
  int imageId = 0;
  if (segmented) {
    const SegmentIdentification& s = *f.segment;
    total = s.maxSegment;
    sequence = s.sequence;
    x0 = s.startColumn;
    y0 = s.startLine;
    imageId = s.imageId;
    width = std::max<int>(s.maxColumn, x0 + is.columns);
    height = std::max<int>(s.maxLine, y0 + is.lines);
  }
  if (size_t(width) * size_t(height) > kMaxPixels) {
    notes.push_back("picture too large: " + std::to_string(width) + " x " + std::to_string(height));
    return;
  }
  int rowsHeld = 0;
  std::vector<uint8_t> rows = SegmentRows(f, is.columns, is.lines, rowsHeld);
  if (!segmented) {
    GatheredImage g{id, width, height, bits, BytesPerSample(bits), std::move(rows),
                    rowsHeld < is.lines, rowsHeld > 0 ? 1 : 0, 1, {}};
    if (rowsHeld == 0) {
      notes.push_back("image without pixels: " + ImageName(id));
      return;
    }
    if (limits_.pngOnTheWay) EncodeWhole(g);
    done.push_back(std::move(g));
    return;
  }

  const std::string productKey = std::to_string(f.product ? f.product->product : -1) + "/" +
                                 std::to_string(f.product ? f.product->subProduct : -1) + "/" +
                                 id.satellite + "/" + id.region + "/" + ChannelName(id);
  // The segments of one image share their annotation; time stamp records
  // differ from file to file and are not part of the image's identity.
  const std::string key = productKey + "/" + f.annotation.value_or("") + "/" + std::to_string(imageId) +
                          "/" + std::to_string(width) + "x" + std::to_string(height) + "x" +
                          std::to_string(bits) + "/" + std::to_string(total);
  if (std::find(finishedKeys_.begin(), finishedKeys_.end(), key) != finishedKeys_.end()) {
    notes.push_back("late segment " + std::to_string(sequence + 1) + " of " + ImageName(id) +
                    " dropped: its picture is written");
    return;
  }
  auto it = std::find_if(images_.begin(), images_.end(),
                         [&](const auto& p) { return p->key == key; });
  if (it == images_.end()) {
    // The next image of the same product ends the one before it.
    FinishWhere([&](const Pending& p) { return p.productKey == productKey; }, done, notes);
    while (!images_.empty() && images_.size() >= limits_.maxInProgress) {
      auto idle = std::min_element(images_.begin(), images_.end(), [](const auto& a, const auto& b) {
        return a->lastArrival < b->lastArrival;
      });
      std::unique_ptr<Pending> p = std::move(*idle);
      images_.erase(idle);
      Finish(std::move(p), done, notes);
    }
    auto p = std::make_unique<Pending>();
    p->key = key;
    p->productKey = productKey;
    p->id = id;
    p->width = width;
    p->height = height;
    p->bits = bits;
    p->bytes = BytesPerSample(bits);
    p->total = total;
    p->pixels.assign(size_t(width) * size_t(height) * size_t(p->bytes), 0);
    if (limits_.pngOnTheWay) {
      p->rowFinal.assign(size_t(height), false);
      p->png = std::make_unique<PngRowEncoder>(
          PictureBuffer{width, height, 1, p->bytes * 8, bits, nullptr});
    }
    images_.push_back(std::move(p));
    it = images_.end() - 1;
  }
  Pending& p = **it;
  p.lastMs = nowMs;
  p.lastArrival = ++arrivals_;
  const size_t rowBytes = size_t(is.columns) * size_t(p.bytes);
  for (int y = 0; y < rowsHeld; ++y)
    std::copy_n(rows.begin() + ptrdiff_t(size_t(y) * rowBytes), rowBytes,
                p.pixels.begin() + ptrdiff_t((size_t(y0 + y) * size_t(width) + size_t(x0)) * p.bytes));
  if (p.png && rowsHeld > 0) {
    if (x0 != 0 || is.columns != width || y0 < p.png->rowsWritten()) {
      p.png.reset();  // made whole at the end instead
    } else {
      for (int y = 0; y < rowsHeld; ++y) p.rowFinal[size_t(y0 + y)] = true;
      int from = p.png->rowsWritten(), to = from;
      while (to < height && p.rowFinal[size_t(to)]) ++to;
      p.png->Rows(p.pixels.data() + size_t(from) * size_t(width) * size_t(p.bytes), to - from);
    }
  }
  if (rowsHeld > 0) p.touched.insert(sequence);
  if (rowsHeld == is.lines) p.whole.insert(sequence);
  if (int(p.whole.size()) >= p.total) {
    std::unique_ptr<Pending> mine = std::move(*it);
    images_.erase(it);
    Finish(std::move(mine), done, notes);
  }
}

void ImageGatherer::Advance(int64_t nowMs, std::vector<GatheredImage>& done,
                            std::vector<std::string>& notes) {
  FinishWhere([&](const Pending& p) { return nowMs - p.lastMs > limits_.timeoutMs; }, done, notes);
}

void ImageGatherer::Flush(std::vector<GatheredImage>& done, std::vector<std::string>& notes) {
  FinishWhere([](const Pending&) { return true; }, done, notes);
}

void ImageGatherer::FinishWhere(const std::function<bool(const Pending&)>& which,
                                std::vector<GatheredImage>& done, std::vector<std::string>& notes) {
  // In arrival order of their latest segment, so that the outcome does not
  // depend on where an image sits in the table.
  std::vector<std::unique_ptr<Pending>> leaving;
  for (auto it = images_.begin(); it != images_.end();) {
    if (which(**it)) {
      leaving.push_back(std::move(*it));
      it = images_.erase(it);
    } else {
      ++it;
    }
  }
  std::sort(leaving.begin(), leaving.end(),
            [](const auto& a, const auto& b) { return a->lastArrival < b->lastArrival; });
  for (auto& p : leaving) Finish(std::move(p), done, notes);
}

void ImageGatherer::Finish(std::unique_ptr<Pending> p, std::vector<GatheredImage>& done,
                           std::vector<std::string>& notes) {
  finishedKeys_.push_back(p->key);
  if (finishedKeys_.size() > kRememberedImages) finishedKeys_.pop_front();
  const int in = int(p->whole.size());
  if (int(p->touched.size()) < limits_.minSegments) {
    notes.push_back("image dropped: " + ImageName(p->id) + ", " + std::to_string(p->touched.size()) +
                    " of " + std::to_string(p->total) + " segments carried pixels");
    return;
  }
  GatheredImage g;
  g.id = p->id;
  g.width = p->width;
  g.height = p->height;
  g.bitsPerPixel = p->bits;
  g.bytesPerSample = p->bytes;
  g.pixels = std::move(p->pixels);
  g.partial = in < p->total;
  g.segmentsIn = in;
  g.segmentsTotal = p->total;
  if (limits_.pngOnTheWay) {
    if (!p->png) EncodeWhole(g);
    else if (!p->png->Finish(g.pixels.data(), g.png)) g.png.clear();
  }
  done.push_back(std::move(g));
}

}  // namespace lritrx
