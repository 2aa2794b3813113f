#pragma once
// Pictures to the bytes of a PNG or JPEG file, in memory, so that the
// product writer can put them on disk in one atomic step.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lritrx {

struct PictureBuffer {
  int width = 0, height = 0;
  int channels = 1;        // 1 grey, 3 RGB
  int bitDepth = 8;        // 8, or 16 (grey only, big-endian samples)
  int significantBits = 8; // of the data: 10-bit data in 16-bit samples says 10
  const uint8_t* pixels = nullptr;
};

// A PNG made row by row, top down, as the rows of a picture become final,
// so that most of the deflating is done before its last rows arrive. The
// bytes are those EncodePng gives for the whole picture.
class PngRowEncoder {
 public:
  // The picture's size and form (`pixels` unused).
  explicit PngRowEncoder(const PictureBuffer& shape);
  ~PngRowEncoder();
  PngRowEncoder(const PngRowEncoder&) = delete;
  PngRowEncoder& operator=(const PngRowEncoder&) = delete;

  int rowsWritten() const;
  // The next `count` rows.
  void Rows(const uint8_t* rows, int count);
  // The rest of the rows, taken from the whole picture `pixels`, and the
  // file; false when encoding failed.
  bool Finish(const uint8_t* pixels, std::vector<uint8_t>& out);

  struct State;

 private:
  std::unique_ptr<State> s_;
};

// Lossless: the samples as they are. False with `error` on failure.
bool EncodePng(const PictureBuffer& picture, std::vector<uint8_t>& out, std::string& error);
// 8-bit samples only (16-bit pictures are reduced by the caller).
bool EncodeJpeg(const PictureBuffer& picture, int quality, std::vector<uint8_t>& out,
                std::string& error);

}  // namespace lritrx
