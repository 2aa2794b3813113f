#include "lritrx/PayloadDecoding.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>

#include <gif_lib.h>
#include <jpeglib.h>

namespace lritrx {
namespace {

// A full disk is 5424 x 5424: anything far beyond is refused, not allocated.
constexpr uint64_t kMaxPixels = uint64_t(1) << 26;

struct JpegErrors {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void JpegFailed(j_common_ptr cinfo) {
  auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, errors->message);
  std::longjmp(errors->jump, 1);
}

void JpegQuiet(j_common_ptr, int) {}

// Everything libjpeg may leave behind when it jumps out lives here, so that
// no destructor is skipped by the jump.
bool DecodeJpegInto(const std::vector<uint8_t>& bytes, GreyImage& out, JpegErrors& errors,
                    jpeg_decompress_struct& cinfo) {
  if (setjmp(errors.jump)) return false;
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_GRAYSCALE;
  jpeg_calc_output_dimensions(&cinfo);
  if (uint64_t(cinfo.output_width) * cinfo.output_height > kMaxPixels) {
    std::snprintf(errors.message, sizeof errors.message, "picture too large (%u x %u)",
                  cinfo.output_width, cinfo.output_height);
    return false;
  }
  out.width = int(cinfo.output_width);
  out.height = int(cinfo.output_height);
  out.pixels.assign(size_t(out.width) * size_t(out.height), 0);
  jpeg_start_decompress(&cinfo);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = out.pixels.data() + size_t(cinfo.output_scanline) * size_t(out.width);
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  // A damaged or cut-off stream decodes with warnings, its rest filled in
  // grey: not the picture that was sent.
  if (errors.mgr.num_warnings > 0) {
    (*errors.mgr.format_message)(reinterpret_cast<j_common_ptr>(&cinfo), errors.message);
    return false;
  }
  return true;
}

struct GifSource {
  const std::vector<uint8_t>* bytes;
  size_t at = 0;
};

int ReadGifBytes(GifFileType* gif, GifByteType* into, int length) {
  auto* src = static_cast<GifSource*>(gif->UserData);
  size_t n = std::min(size_t(length), src->bytes->size() - src->at);
  if (n > 0) std::memcpy(into, src->bytes->data() + src->at, n);
  src->at += n;
  return int(n);
}

// giflib has no text for some of its failures: DGifSlurp refuses an image
// with no width, or one it cannot allocate, without setting an error code.
std::string GifFailure(int code) {
  const char* text = GifErrorString(code);
  return std::string("GIF data cannot be decoded: ") + (text ? text : "giflib error " + std::to_string(code));
}

// The file's first image, row by row into `raster`; later images are not
// read. Record by record rather than with DGifSlurp, which allocates every
// image at the size its descriptor claims before any of its data is seen.
bool ReadFirstGifImage(GifFileType* gif, std::vector<GifPixelType>& raster, std::string& error) {
  auto failed = [&] {
    error = GifFailure(gif->Error);
    return false;
  };
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) != GIF_OK) return failed();
    if (type == TERMINATE_RECORD_TYPE) {
      error = "GIF data holds no picture";
      return false;
    }
    if (type == EXTENSION_RECORD_TYPE) {
      int extension = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif, &extension, &block) != GIF_OK) return failed();
      while (block)
        if (DGifGetExtensionNext(gif, &block) != GIF_OK) return failed();
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif) != GIF_OK) return failed();
    const GifImageDesc& d = gif->Image;
    if (d.Width <= 0 || d.Height <= 0 || uint64_t(d.Width) * uint64_t(d.Height) > kMaxPixels) {
      error = "GIF image of " + std::to_string(d.Width) + " x " + std::to_string(d.Height) + " pixels refused";
      return false;
    }
    raster.assign(size_t(d.Width) * size_t(d.Height), 0);
    // An interlaced image sends its rows in four passes.
    constexpr int kFirstRow[] = {0, 4, 2, 1}, kRowStep[] = {8, 8, 4, 2};
    const int passes = d.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
      const int first = d.Interlace ? kFirstRow[pass] : 0, step = d.Interlace ? kRowStep[pass] : 1;
      for (int y = first; y < d.Height; y += step)
        if (DGifGetLine(gif, raster.data() + size_t(y) * size_t(d.Width), d.Width) != GIF_OK) return failed();
    }
    return true;
  }
}

}  // namespace

bool LooksLikeJpeg(const std::vector<uint8_t>& b) {
  return b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;
}

bool LooksLikeGif(const std::vector<uint8_t>& b) {
  return b.size() >= 6 && std::memcmp(b.data(), "GIF8", 4) == 0;
}

bool DecodeJpeg(const std::vector<uint8_t>& bytes, GreyImage& out, std::string& error) {
  if (bytes.empty()) {
    error = "no JPEG data";
    return false;
  }
  JpegErrors errors{};
  jpeg_decompress_struct cinfo{};
  cinfo.err = jpeg_std_error(&errors.mgr);
  errors.mgr.error_exit = JpegFailed;
  errors.mgr.emit_message = JpegQuiet;
  bool ok = DecodeJpegInto(bytes, out, errors, cinfo);
  jpeg_destroy_decompress(&cinfo);
  if (!ok) {
    error = std::string("JPEG data cannot be decoded: ") + errors.message;
    out = GreyImage{};
  }
  return ok;
}

bool DecodeGif(const std::vector<uint8_t>& bytes, GreyImage& out, std::string& error) {
  GifSource src{&bytes};
  int code = 0;
  GifFileType* gif = DGifOpen(&src, ReadGifBytes, &code);
  if (!gif) {
    error = GifFailure(code);
    return false;
  }
  std::vector<GifPixelType> raster;
  bool ok = false;
  if (gif->SWidth <= 0 || gif->SHeight <= 0) {
    error = "GIF data holds no picture";
  } else if (uint64_t(gif->SWidth) * uint64_t(gif->SHeight) > kMaxPixels) {
    error = "GIF picture too large";
  } else if (ReadFirstGifImage(gif, raster, error)) {
    const GifImageDesc& d = gif->Image;
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    if (!map) {
      error = "GIF picture without colours";
    } else {
      out.width = gif->SWidth;
      out.height = gif->SHeight;
      out.pixels.assign(size_t(out.width) * size_t(out.height), 0);
      for (int y = 0; y < d.Height; ++y)
        for (int x = 0; x < d.Width; ++x) {
          int cx = d.Left + x, cy = d.Top + y;
          if (cx < 0 || cy < 0 || cx >= out.width || cy >= out.height) continue;
          int index = raster[size_t(y) * size_t(d.Width) + size_t(x)];
          if (index >= map->ColorCount) continue;
          const GifColorType& c = map->Colors[index];
          out.pixels[size_t(cy) * size_t(out.width) + size_t(cx)] =
              uint8_t((c.Red * 299 + c.Green * 587 + c.Blue * 114) / 1000);
        }
      ok = true;
    }
  }
  DGifCloseFile(gif, &code);
  if (!ok) out = GreyImage{};
  return ok;
}

}  // namespace lritrx
