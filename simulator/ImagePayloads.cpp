/*
 * Compresses grey pixels in memory with libjpeg or giflib and returns the complete file as bytes.
 * Both encoders check the pixel count first, then feed the library row by row. libjpeg fills a
 * buffer of its own that is copied at the end, while giflib hands its output to a callback that
 * appends to the result vector.
 */
#include "simulator/ImagePayloads.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <gif_lib.h>
#include <jpeglib.h>

namespace sim {

std::vector<uint8_t> EncodeJpeg(int width, int height, const std::vector<uint8_t>& pixels,
                                int quality) {
  // The sign tests come first because a negative size would turn into a huge one in the casts.
  // Multiplying as size_t keeps large sizes from overflowing int.
  if (width <= 0 || height <= 0 || pixels.size() != size_t(width) * size_t(height))
    throw std::invalid_argument("JPEG: pixels do not match the size");
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  // With a null buffer and size 0 the library allocates the memory itself and sets out and
  // outSize; the caller has to free it.
  jpeg_mem_dest(&cinfo, &out, &outSize);
  cinfo.image_width = JDIMENSION(width);
  cinfo.image_height = JDIMENSION(height);
  cinfo.input_components = 1;
  cinfo.in_color_space = JCS_GRAYSCALE;
  // The defaults depend on the input colour space, so that must be set before this call, and the
  // quality after it.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  // jpeg_write_scanlines advances next_scanline, which ends the loop.
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + size_t(cinfo.next_scanline) * size_t(width));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<uint8_t> bytes(out, out + outSize);
  std::free(out);
  return bytes;
}

namespace {

// giflib takes a returned count other than `length` as a write error.
int AppendToVector(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

}  // namespace

std::vector<uint8_t> EncodeGif(int width, int height, const std::vector<uint8_t>& pixels, bool interlaced) {
  if (width <= 0 || height <= 0 || pixels.size() != size_t(width) * size_t(height))
    throw std::invalid_argument("GIF: pixels do not match the size");
  std::vector<uint8_t> bytes;
  int error = 0;
  GifFileType* gif = EGifOpen(&bytes, AppendToVector, &error);
  if (!gif) throw std::runtime_error("GIF: cannot start the encoder");
  GifColorType grey[256];
  for (int i = 0; i < 256; ++i) grey[i] = GifColorType{GifByteType(i), GifByteType(i), GifByteType(i)};
  ColorMapObject* map = GifMakeMapObject(256, grey);
  bool ok = map && EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK &&
            EGifPutImageDesc(gif, 0, 0, width, height, interlaced, nullptr) == GIF_OK;
  // Rows 0, 8, 16...; then 4, 12...; then 2, 6...; then the odd ones.
  constexpr int kFirstRow[] = {0, 4, 2, 1}, kRowStep[] = {8, 8, 4, 2};
  // The flag in the image descriptor only marks the file as interlaced; the rows must arrive in
  // pass order. For height 10 that is 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
  for (int pass = 0; pass < (interlaced ? 4 : 1); ++pass)
    for (int y = interlaced ? kFirstRow[pass] : 0; ok && y < height; y += interlaced ? kRowStep[pass] : 1)
      ok = EGifPutLine(gif, const_cast<GifPixelType*>(pixels.data() + size_t(y) * size_t(width)), width) ==
           GIF_OK;
  GifFreeMapObject(map);
  // Closing writes the end of the file into `bytes` and releases the encoder, so it also runs
  // after a failed step, before the throw.
  if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
  if (!ok) throw std::runtime_error("GIF: encoding failed");
  return bytes;
}

}  // namespace sim
