/*
 * Turns received files into products under the output folder: pictures, texts, DCS files and EMWIN
 * bulletins. FileArrived sends a file to EmwinArrived or LritArrived by its folder; image segments
 * go to the gatherer, and finished images come back through WriteImages. Time-outs follow
 * streamMs_, the latest time stamp seen, not the wall clock. Outputs pass through Write, which
 * reports them and counts failures. Finish has to be called at the end, or images still being
 * gathered are not written.
 */
#include "lritrx/products/ProductStage.h"

#include <algorithm>
#include <filesystem>

#include "lritrx/FileBytes.h"
#include "lritrx/monitor/TemporaryNames.h"
#include "lritrx/products/ImagePixels.h"
#include "lritrx/products/PictureEncoding.h"
#include "lritrx/products/ProductFile.h"
#include "lritrx/products/ProductNames.h"
#include "lritrx/products/TextProducts.h"
#include "lritrx/products/ZipExtraction.h"

namespace lritrx {
namespace {

namespace fs = std::filesystem;

constexpr int kVisibleChannel = 2, kInfraredChannel = 13;

// 8-bit grey from the stored samples (top 8 bits of deeper ones).
std::vector<uint8_t> Grey8(const GatheredImage& g) {
  // Samples of one byte are copied as they are; deeper ones are stored high byte first. With 10
  // bits the shift is 2, so 600 becomes 150 and 1023 becomes 255. The cap at 255 catches samples
  // larger than their stated depth, which would otherwise wrap.
  if (g.bytesPerSample == 1) return g.pixels;
  std::vector<uint8_t> out(size_t(g.width) * size_t(g.height));
  const int shift = std::max(0, g.bitsPerPixel - 8);
  for (size_t i = 0; i < out.size(); ++i) {
    unsigned v = unsigned(g.pixels[2 * i] << 8 | g.pixels[2 * i + 1]);
    out[i] = uint8_t(std::min(255u, v >> shift));
  }
  return out;
}

// Nearest-neighbour resampling, for pairing channels of other resolutions.
std::vector<uint8_t> Resampled(const std::vector<uint8_t>& grey, int w, int h, int toW, int toH) {
  if (w == toW && h == toH) return grey;
  std::vector<uint8_t> out(size_t(toW) * size_t(toH));
  for (int y = 0; y < toH; ++y)
    for (int x = 0; x < toW; ++x)
      out[size_t(y) * toW + x] = grey[size_t(int64_t(y) * h / toH) * w + size_t(int64_t(x) * w / toW)];
  return out;
}

// Two images pair when satellite, region and start time to the whole second agree, for StampText
// leaves out milliseconds.
std::string PairKey(const ProductIdentity& id) {
  return id.satellite + "/" + id.region + "/" + StampText(id.time);
}

}  // namespace

namespace {

// A null file gives an empty function, which Problem and Write test for before calling. The file
// stays the caller's and must outlive the stage.
ProductStage::LineSink Printer(std::FILE* f) {
  if (!f) return {};
  return [f](const std::string& line) { std::fprintf(f, "%s\n", line.c_str()); };
}

}  // namespace

ProductStage::ProductStage(const ProductOptions& options, std::FILE* lines, std::FILE* problems)
    : ProductStage(options, Printer(lines), Printer(problems)) {}

// A colour table that fails to load does not throw: colours_ stays empty, colour pictures are left
// out and setupError_ says why, so the creator has to look at it. The time-out goes to the
// gatherer in milliseconds, 300 seconds as 300000.
ProductStage::ProductStage(const ProductOptions& options, LineSink lines, LineSink problems)
    : options_(options),
      lines_(std::move(lines)),
      problems_(std::move(problems)),
      filter_(options.emwinFilters),
      gatherer_(GatherLimits{int64_t(options.imageTimeoutSeconds * 1000), options.imagesInProgress,
                             options.minSegments, options.imageFormat != "jpg"}) {
  if (options_.falseColour) {
    std::string error;
    colours_ = ColourTable::Load(FindColourTable(options_.colourTable), error);
    if (!colours_) setupError_ = "false-colour table: " + error;
  }
}

ProductStage::~ProductStage() = default;

size_t ProductStage::RemoveLeftovers(const std::string& outDir) {
  size_t removed = 0;
  // The atomic writer puts its temporary file beside the target, so each subfolder has to be
  // visited and not just the top ones. A missing folder is skipped, and an error while walking
  // ends the walk of that folder only.
  for (const char* folder : {"images", "text", "admin", "dcs", "emwin"}) {
    const fs::path root = fs::path(outDir) / folder;
    std::error_code ec;
    if (!fs::is_directory(root, ec)) continue;
    removed += RemoveLeftoverTemporaries(root.string());
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
      if (it->is_directory(ec) && !it->is_symlink(ec)) removed += RemoveLeftoverTemporaries(it->path().string());
  }
  return removed;
}

void ProductStage::Problem(const std::string& text) {
  if (problems_) problems_("PRODUCT PROBLEM: " + text);
}

void ProductStage::FileArrived(const std::string& path) { FileArrived(path, ReadFileBytes(path)); }

void ProductStage::FileArrived(const std::string& path,
                               const std::optional<std::vector<uint8_t>>& bytes) {
  if (!bytes) {
    Problem("cannot read " + path);
    ++counts_.failures;
    return;
  }
  // The name of the containing folder decides, not the content: a file directly in "emwin" is a
  // bulletin or archive, and the rest are parsed as LRIT.
  if (fs::path(path).parent_path().filename() == "emwin") EmwinArrived(path, *bytes);
  else LritArrived(path, *bytes);
}

void ProductStage::LritArrived(const std::string& path, const std::vector<uint8_t>& bytes) {
  ParseResult parsed = ParseLritFile(bytes);
  if (!parsed.file) return;  // not an LRIT file: nothing to make of it
  LritFile& f = *parsed.file;
  std::vector<GatheredImage> done;
  std::vector<std::string> notes;
  // The clock only moves forward, so a file with an older stamp arriving late cannot turn it back.
  if (auto t = TimeStampOf(f)) streamMs_ = std::max(streamMs_, t->sinceEpochMs);
  const bool image = f.primary && f.primary->fileType == 0 && !IsHritEmwinFile(f) && !IsDcsFile(f);
  if (image) {
    // A segment joins its image before the clock is looked at, so that a
    // segment that comes after a gap still completes it if nothing else
    // moved the clock in between.
    if (std::string why; !UsablePixels(f, why)) notes.push_back(path + ": " + why);
    else gatherer_.Add(f, IdentifyProduct(f), streamMs_, done, notes);
    gatherer_.Advance(streamMs_, done, notes);
    WriteImages(done, notes);
    return;
  }
  // Images idle past the time-out are written before what this file brings.
  gatherer_.Advance(streamMs_, done, notes);
  WriteImages(done, notes);

  // The order of the tests matters for a file that fits several: EMWIN first, then DCS, then text.
  // A file that fits none has still moved the clock. Bulletins are extracted whether or not the
  // archive itself is kept.
  if (IsHritEmwinFile(f)) {
    std::string name = ArchiveName(f);
    if (options_.keepZip) Write("emwin/" + name, f.data, "archive");
    Extract(f.data, name);
  } else if (IsDcsFile(f)) {
    ProductBytes p = DcsProduct(f, bytes);
    if (Write(p.path, p.bytes, "DCS")) ++counts_.dcs;
  } else if (IsTextFile(f)) {
    ProductBytes p = TextProduct(f);
    if (Write(p.path, p.bytes, "text")) ++counts_.texts;
  }
}

// True only for a bulletin the filter refuses that is the very file in this stage's own emwin
// folder. If the comparison fails, for instance because no such file exists there, the answer is
// false.
bool ProductStage::IsUnwantedBulletin(const std::string& path) const {
  const std::string name = fs::path(path).filename().string();
  if (fs::path(path).parent_path().filename() != "emwin" || IsZipName(name) || filter_.Wanted(name)) return false;
  std::error_code ec;
  return fs::equivalent(path, fs::path(options_.outDir) / "emwin" / name, ec);
}

void ProductStage::EmwinArrived(const std::string& path, const std::vector<uint8_t>& bytes) {
  const std::string name = fs::path(path).filename().string();
  const std::string target = fs::path(options_.outDir) / "emwin" / name;
  std::error_code ec;
  // Compares the files themselves, not the spelling of their paths. A file already in its place is
  // not written again, and only such a file may be removed below; an input from elsewhere is left
  // alone.
  const bool inPlace = fs::equivalent(path, target, ec);
  if (IsZipName(name)) {
    // The stream's archives stay as the processor wrote them.
    if (!inPlace) Write("emwin/" + name, bytes, "archive");
    Extract(bytes, name);
    return;
  }
  if (!filter_.Wanted(name)) {
    ++counts_.filteredOut;
    if (inPlace) fs::remove(path, ec);
    return;
  }
  // A bulletin already in place counts like one just written, while a failed write does not count.
  if (inPlace || Write("emwin/" + name, bytes, "bulletin")) ++counts_.bulletins;
}

void ProductStage::Extract(const std::vector<uint8_t>& archive, const std::string& archiveName) {
  ZipContents zip = ReadZipArchive(archive.data(), archive.size(), options_.zipLimitBytes);
  // A refused archive yields no bulletins at all, not even those before the point of refusal.
  if (!zip.refused.empty()) {
    ++counts_.refusedArchives;
    Problem("EMWIN archive " + SafeProductName(archiveName) + " refused: " + zip.refused);
    return;
  }
  ++counts_.archives;
  for (const ZipMember& m : zip.members) {
    if (!filter_.Wanted(m.name)) {
      ++counts_.filteredOut;
      continue;
    }
    if (Write("emwin/" + m.name, m.bytes, "bulletin")) ++counts_.bulletins;
  }
}

void ProductStage::Finish() {
  std::vector<GatheredImage> done;
  std::vector<std::string> notes;
  gatherer_.Flush(done, notes);
  // The images flushed here may still find their partner among the waiting halves, so these are
  // cleared afterwards. A half left alone has already been written as its own channel and just
  // gets no combined picture.
  WriteImages(done, notes);
  visible_.clear();
  infrared_.clear();
}

void ProductStage::WriteImages(std::vector<GatheredImage>& done, std::vector<std::string>& notes) {
  for (const std::string& n : notes) Problem(n);
  for (GatheredImage& g : done) WriteImage(g);
}

// Writes the channel's own picture first, then the colour ones if a table is loaded. A failure of
// the first does not stop the others, since they work from the 8-bit copy.
void ProductStage::WriteImage(GatheredImage& g) {
  const bool jpeg = options_.imageFormat == "jpg";
  const std::string channel = ChannelName(g.id);
  std::string what = g.partial ? "partial image, " + std::to_string(g.segmentsIn) + " of " +
                                     std::to_string(g.segmentsTotal) + " segments"
                               : "image";
  bool ok;
  std::vector<uint8_t> grey8;
  // Has to happen before the samples are released further down. Without JPEG or colour the copy is
  // not needed and not made.
  if (jpeg || colours_) grey8 = Grey8(g);
  if (jpeg)
    ok = WritePicture(ImagePath(g.id, channel, g.partial, "jpg"), g.width, g.height, 1, 8, 8, grey8,
                      what);
  else if (!g.png.empty())
    ok = Write(ImagePath(g.id, channel, g.partial, "png"), g.png, what);
  else
    ok = WritePicture(ImagePath(g.id, channel, g.partial, "png"), g.width, g.height, 1,
                      g.bytesPerSample * 8, g.bitsPerPixel, g.pixels, what);
  g.png = {};
  if (ok) {
    ++counts_.images;
    if (g.partial) ++counts_.partialImages;
  }
  // The full-depth buffer goes now; colour works from the 8-bit copy.
  g.pixels = {};
  // Assigning {} empties the vector but may keep its memory; this asks for the memory to be given
  // back.
  g.pixels.shrink_to_fit();
  if (!colours_ || !g.id.channel) return;
  // The suffix becomes part of folder and file name, so channel 13 goes to ch13-colour beside
  // ch13.
  if (IsInfraredChannel(*g.id.channel)) {
    if (WritePicture(ImagePath(g.id, channel + "-colour", g.partial, jpeg ? "jpg" : "png"), g.width,
                     g.height, 3, 8, 8, colours_->Paint(grey8), "colour image"))
      ++counts_.colourImages;
  }
  if (*g.id.channel == kVisibleChannel || *g.id.channel == kInfraredChannel)
    PairForCombined(g, grey8);
}

// The first of two matching halves waits in visible_ or infrared_ under its key; the second finds
// it there and the combined picture is made at once. So channels 2 and 13 may arrive in either
// order.
void ProductStage::PairForCombined(const GatheredImage& g, const std::vector<uint8_t>& grey8) {
  const bool visible = *g.id.channel == kVisibleChannel;
  const std::string key = PairKey(g.id);
  auto& mine = visible ? visible_ : infrared_;
  auto& other = visible ? infrared_ : visible_;
  auto partner = other.find(key);
  if (partner == other.end()) {
    // The copy of g is small, because WriteImage has already emptied its samples; the 8-bit ones
    // are put in their place. The rising number records the order of arrival for the eviction
    // below.
    Half h{g, ++halves_};
    h.image.pixels = grey8;
    mine[key] = std::move(h);
    // Bounded: the oldest waiting half goes.
    while (visible_.size() + infrared_.size() > options_.imagesInProgress) {
      auto oldest = [](auto& m) {
        return std::min_element(m.begin(), m.end(), [](const auto& a, const auto& b) {
          return a.second.order < b.second.order;
        });
      };
      auto v = oldest(visible_), i = oldest(infrared_);
      // Either map may be empty, in which case its iterator is the end and must not be read. Both
      // cannot be, as the loop runs only while something waits.
      if (i == infrared_.end() || (v != visible_.end() && v->second.order < i->second.order))
        visible_.erase(v);
      else
        infrared_.erase(i);
    }
    return;
  }
  const GatheredImage& vis = visible ? g : partner->second.image;
  const GatheredImage& ir = visible ? partner->second.image : g;
  // The arriving image's own samples are gone by now, so its grey comes from grey8, and the
  // waiting one's from its stored copy.
  const std::vector<uint8_t>& irGrey = visible ? partner->second.image.pixels : grey8;
  const std::vector<uint8_t>& visGrey = visible ? grey8 : partner->second.image.pixels;
  // The visible channel is brought to the infrared size, so the combined picture has the infrared
  // image's width, height and identity. It counts as partial when either half is.
  std::vector<uint8_t> rgb =
      colours_->Combine(Resampled(visGrey, vis.width, vis.height, ir.width, ir.height), irGrey);
  ProductIdentity id = ir.id;
  const bool partial = vis.partial || ir.partial;
  if (WritePicture(ImagePath(id, "fc", partial, options_.imageFormat), ir.width, ir.height, 3, 8, 8,
                   rgb, "false-colour image"))
    ++counts_.colourImages;
  // Comes last because vis, ir and the grey references may point into this entry. It goes even
  // when the picture could not be written.
  other.erase(partner);
}

bool ProductStage::WritePicture(const std::string& relative, int width, int height, int channels,
                                int bitDepth, int significantBits,
                                const std::vector<uint8_t>& pixels, const std::string& what) {
  PictureBuffer p{width, height, channels, bitDepth, significantBits, pixels.data()};
  std::vector<uint8_t> encoded;
  std::string error;
  // The format comes from the options, not from the path, so callers must pass an extension that
  // agrees with it. The encoder reads the pixels through a bare pointer, and the vector has to
  // live until it returns.
  bool ok = options_.imageFormat == "jpg" ? EncodeJpeg(p, options_.jpegQuality, encoded, error)
                                          : EncodePng(p, encoded, error);
  if (!ok) {
    Problem(relative + ": " + error);
    ++counts_.failures;
    return false;
  }
  return Write(relative, encoded, what);
}

// Reports and counts its own failures, so callers add to their product counters on true and do
// nothing on false. The success line is sent only once the file is under its name.
bool ProductStage::Write(const std::string& relative, const std::vector<uint8_t>& bytes,
                         const std::string& what) {
  std::string path = (fs::path(options_.outDir) / relative).string();
  std::string error;
  if (!WriteProductFile(path, bytes.data(), bytes.size(), options_.sync, error)) {
    Problem(error);
    ++counts_.failures;
    return false;
  }
  if (lines_) lines_("PRODUCT WRITTEN: " + relative + " (" + what + ")");
  return true;
}

}  // namespace lritrx

namespace lritrx {

// Must equal the name of the row that ProductOptionRows adds when switchable.
const char* const kNoProductsFlag = "no-products";

// Null has two meanings: with error untouched, products are switched off; with error set, the
// stage could not be set up. The caller should pass an empty error to tell them apart. Unusable
// options leave as UsageError instead.
std::unique_ptr<ProductStage> ReceiveProductStage(const CommandLine& cl, const std::string& outDir,
                                                  bool sync, ProductStage::LineSink lines,
                                                  ProductStage::LineSink problems,
                                                  std::string& error) {
  if (cl.Has(kNoProductsFlag)) return nullptr;
  ProductOptions options = ProductOptionsFrom(cl, outDir);
  // Done before the stage exists, so that none of its own temporary files can be among those
  // removed.
  ProductStage::RemoveLeftovers(outDir);
  options.sync = sync;
  auto stage = std::make_unique<ProductStage>(options, std::move(lines), std::move(problems));
  if (!stage->setupError().empty()) {
    error = stage->setupError();
    return nullptr;
  }
  return stage;
}

}  // namespace lritrx
