/*
 * Encodes grey or RGB pictures as PNG or JPEG in memory. A PngRowEncoder keeps one libpng writer
 * open between calls: its constructor writes the header, Rows appends rows from the top down, and
 * Finish adds those still lacking and hands over the bytes. EncodePng is the same path with all
 * rows left to Finish. The first failure is remembered in the shared state, after which no more
 * rows are written and Finish returns false.
 */
#include "lritrx/products/PictureEncoding.h"

#include <png.h>
#include <zlib.h>
// jpeglib.h needs size_t and FILE declared first.
#include <cstddef>
#include <cstdio>
#include <csetjmp>
#include <cstdlib>
#include <algorithm>
#include <memory>
#include <jpeglib.h>

namespace lritrx {
namespace {

void AppendPng(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// Memory needs no flushing, but a null pointer would make libpng fall back on its own function,
// which takes the output pointer for a FILE.
void NoFlush(png_structp) {}

}  // namespace

// libpng keeps the address of `out`, so this state must stay where it is; the encoder holds it by
// pointer.
struct PngRowEncoder::State {
  png_structp png = nullptr;
  png_infop info = nullptr;
  PictureBuffer shape;
  size_t rowBytes = 0;
  int rows = 0;
  bool failed = false;
  bool ended = false;
  std::vector<uint8_t> out;
};

namespace {

// libpng reports errors by longjmp: nothing with a destructor lives in the
// frames below that call it.
bool PngStart(PngRowEncoder::State& s) {
  s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  s.info = s.png ? png_create_info_struct(s.png) : nullptr;
  // Whatever was created stays in the state, where the encoder's destructor frees it.
  if (!s.png || !s.info) return false;
  if (setjmp(png_jmpbuf(s.png))) return false;
  const PictureBuffer& p = s.shape;
  png_set_write_fn(s.png, &s.out, AppendPng, NoFlush);
  // Fast settings, one filter: a full disk is written as it arrives, on
  // the receiving computer, and stays lossless. Grey pictures (as sent)
  // are smoothest from pixel to pixel: left differences and run-length
  // deflate make the smallest files of the fast settings and are no slower
  // than a low deflate level. Colour repeats in whole pixels, which only
  // the string matches of ordinary deflate find.
  if (p.channels == 1) {
    png_set_compression_strategy(s.png, Z_RLE);
    png_set_filter(s.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  } else {
    png_set_compression_level(s.png, 2);
    png_set_filter(s.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  }
  png_set_IHDR(s.png, s.info, png_uint_32(p.width), png_uint_32(p.height), p.bitDepth,
               p.channels == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Samples are stored unscaled, so 10-bit data in 16-bit samples is marked as having 10
  // significant bits. The mark must be set before png_write_info, which writes it out.
  if (p.channels == 1 && p.significantBits < p.bitDepth) {
    png_color_8 sig{};
    sig.gray = png_byte(p.significantBits);
    png_set_sBIT(s.png, s.info, &sig);
  }
  png_write_info(s.png, s.info);
  return true;
}

bool PngRows(PngRowEncoder::State& s, const uint8_t* rows, int count) {
  // Set anew in each helper: a jump into PngStart's frame, which has already returned, would be
  // undefined.
  if (setjmp(png_jmpbuf(s.png))) return false;
  for (int y = 0; y < count; ++y) png_write_row(s.png, const_cast<png_bytep>(rows + size_t(y) * s.rowBytes));
  return true;
}

bool PngEnd(PngRowEncoder::State& s) {
  if (setjmp(png_jmpbuf(s.png))) return false;
  png_write_end(s.png, nullptr);
  return true;
}

// `mgr` must stay the first member: JpegFail gets only a pointer to it and casts that back to the
// whole struct.
struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

// libjpeg's own error_exit ends the process; this one returns control to JpegRows, which reports
// failure.
void JpegFail(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1); }

bool JpegRows(const PictureBuffer& p, int quality, unsigned char** mem, unsigned long* size) {
  jpeg_compress_struct cinfo;
  JpegError err;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegFail;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, mem, size);
  cinfo.image_width = JDIMENSION(p.width);
  cinfo.image_height = JDIMENSION(p.height);
  cinfo.input_components = p.channels;
  cinfo.in_color_space = p.channels == 3 ? JCS_RGB : JCS_GRAYSCALE;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  const size_t rowBytes = size_t(p.width) * size_t(p.channels);
  // jpeg_write_scanlines advances next_scanline, which ends the loop.
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(p.pixels + size_t(cinfo.next_scanline) * rowBytes);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

// Sixteen bits are accepted for grey only; colour must have 8 bits per channel.
bool Valid(const PictureBuffer& p) {
  return p.width > 0 && p.height > 0 && p.pixels && (p.channels == 1 || p.channels == 3) &&
         (p.bitDepth == 8 || (p.bitDepth == 16 && p.channels == 1));
}

}  // namespace

PngRowEncoder::PngRowEncoder(const PictureBuffer& shape) : s_(std::make_unique<State>()) {
  s_->shape = shape;
  s_->shape.pixels = nullptr;
  PictureBuffer check = shape;
  // There are no pixels yet, but Valid insists on a pointer. This one only satisfies that test and
  // is never read through.
  const uint8_t one = 0;
  check.pixels = &one;
  // A 16-bit grey row of 5424 pixels takes 10848 bytes.
  s_->rowBytes = size_t(shape.width) * size_t(shape.channels) * size_t(shape.bitDepth / 8);
  // Valid comes first, so libpng is not started with a shape it cannot write.
  s_->failed = !Valid(check) || !PngStart(*s_);
}

PngRowEncoder::~PngRowEncoder() {
  if (s_->png) png_destroy_write_struct(&s_->png, &s_->info);
}

int PngRowEncoder::rowsWritten() const { return s_->rows; }

void PngRowEncoder::Rows(const uint8_t* rows, int count) {
  if (s_->failed || s_->ended) return;
  // Clipped to the rows still lacking: at row 95 of 100, a call with 8 rows writes 5.
  count = std::min(count, s_->shape.height - s_->rows);
  if (count <= 0) return;
  if (!PngRows(*s_, rows, count)) s_->failed = true;
  else s_->rows += count;
}

// `pixels` is the start of the whole picture, not of the remaining rows; those already written are
// skipped here and not read again.
bool PngRowEncoder::Finish(const uint8_t* pixels, std::vector<uint8_t>& out) {
  out.clear();
  if (!s_->failed && !s_->ended) {
    Rows(pixels + size_t(s_->rows) * s_->rowBytes, s_->shape.height - s_->rows);
    // Set only after the call to Rows, which does nothing once the encoder has ended.
    s_->ended = true;
    if (!s_->failed && !PngEnd(*s_)) s_->failed = true;
  }
  if (s_->failed) return false;
  out.swap(s_->out);
  return true;
}

bool EncodePng(const PictureBuffer& picture, std::vector<uint8_t>& out, std::string& error) {
  out.clear();
  if (!Valid(picture)) {
    error = "no picture to encode";
    return false;
  }
  PngRowEncoder encoder(picture);
  if (!encoder.Finish(picture.pixels, out)) {
    error = "PNG encoding failed";
    return false;
  }
  return true;
}

bool EncodeJpeg(const PictureBuffer& picture, int quality, std::vector<uint8_t>& out,
                std::string& error) {
  out.clear();
  // JpegRows counts one byte per sample, so 16-bit grey is refused here although Valid accepts it.
  if (!Valid(picture) || picture.bitDepth != 8) {
    error = "no picture to encode";
    return false;
  }
  // Starting from null makes libjpeg allocate the buffer itself with malloc, so it is released
  // with free once its bytes are copied.
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  bool ok = JpegRows(picture, quality, &mem, &size);
  if (ok) out.assign(mem, mem + size);
  std::free(mem);
  if (!ok) error = "JPEG encoding failed";
  return ok;
}

}  // namespace lritrx
