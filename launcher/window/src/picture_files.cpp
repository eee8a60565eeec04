// Pictures from files for the layer's bitmaps: PNG (cairo), JPEG (libjpeg)
// and uncompressed BMP of 24 or 32 bits, each at most kMaxPngPixels.
#include <cstdio>
// jpeglib.h needs FILE and size_t first.
#include <jpeglib.h>

#include <csetjmp>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "internal.h"

namespace gdiplus {

namespace {

// Loads a picture file whole into memory, picks a decoder by its leading bytes and builds a bitmap
// from the result. The JPEG and BMP decoders both fill a tightly packed, top-down buffer of four
// bytes per pixel, and check the picture's size before allocating it. Errors inside libjpeg come
// back to DecodeJpeg by a long jump, while other failures are plain return values; either way
// FromFile gives null.
struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// Replaces libjpeg's default handler, which exits the process; an error handler must not return to
// the library. The cast works only while `manager` is the first member of JpegError.
void JpegFailed(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
void JpegQuiet(j_common_ptr, int) {}

// Decodes into `pixels` (blue, green, red, 255 per pixel); false on any error.
bool DecodeJpeg(const std::vector<uint8_t>& bytes, int32_t* w, int32_t* h, std::vector<uint8_t>* pixels) {
  jpeg_decompress_struct info;
  JpegError error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = JpegFailed;
  error.manager.emit_message = JpegQuiet;
  // Has to be set before the first libjpeg call that can fail, since JpegFailed jumps to this
  // point.
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK ||
      static_cast<uint64_t>(info.image_width) * info.image_height > kMaxPngPixels || info.image_width == 0 ||
      info.image_height == 0) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  // Must stand between reading the header, which sets the default output format, and starting the
  // decompression, which uses it.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  *w = static_cast<int32_t>(info.output_width);
  *h = static_cast<int32_t>(info.output_height);
  pixels->assign(static_cast<size_t>(*w) * static_cast<size_t>(*h) * 4, 255);
  std::vector<uint8_t> row(static_cast<size_t>(*w) * 3);
  while (info.output_scanline < info.output_height) {
    // Taken before the read, because jpeg_read_scanlines advances the counter.
    const size_t y = info.output_scanline;
    JSAMPROW rows[1] = {row.data()};
    jpeg_read_scanlines(&info, rows, 1);
    for (int32_t x = 0; x < *w; ++x) {
      uint8_t* p = pixels->data() + (y * static_cast<size_t>(*w) + static_cast<size_t>(x)) * 4;
      // libjpeg delivers red, green, blue, so the order is reversed here. The fourth byte keeps
      // the 255 from the fill.
      p[0] = row[static_cast<size_t>(x) * 3 + 2];
      p[1] = row[static_cast<size_t>(x) * 3 + 1];
      p[2] = row[static_cast<size_t>(x) * 3];
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

// Reads `n` bytes, at most 4, as a little-endian number: 36 00 00 00 (hex) gives 54. The caller
// must make sure they lie inside the buffer.
uint32_t Le(const std::vector<uint8_t>& b, size_t at, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | b[at + static_cast<size_t>(i)];
  return v;
}

// An uncompressed 24- or 32-bit BMP (rows bottom up, or top down with a
// negative height; 32-bit pixels taken as opaque).
bool DecodeBmp(const std::vector<uint8_t>& b, int32_t* w, int32_t* h, std::vector<uint8_t>* pixels) {
  // The minimum size covers the fixed header fields read below, the last of which ends at byte 34.
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return false;
  const uint32_t offset = Le(b, 10, 4), header = Le(b, 14, 4);
  if (header < 40) return false;
  const auto width = static_cast<int32_t>(Le(b, 18, 4)), height = static_cast<int32_t>(Le(b, 22, 4));
  const uint32_t bits = Le(b, 28, 2), compression = Le(b, 30, 4);
  // INT32_MIN is refused because its positive counterpart does not fit the 32-bit height.
  if (width <= 0 || height == 0 || height == INT32_MIN || (bits != 24 && bits != 32) || compression != 0) return false;
  const int64_t rows = height < 0 ? -static_cast<int64_t>(height) : height;
  if (static_cast<uint64_t>(width) * static_cast<uint64_t>(rows) > kMaxPngPixels) return false;
  // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes and occupy 16.
  const uint64_t stride = (static_cast<uint64_t>(width) * bits / 8 + 3) & ~uint64_t{3};
  // The offset is tested first so that the subtraction cannot wrap around.
  if (offset > b.size() || stride * static_cast<uint64_t>(rows) > b.size() - offset) return false;
  *w = width;
  *h = static_cast<int32_t>(rows);
  pixels->assign(static_cast<size_t>(width) * static_cast<size_t>(rows) * 4, 255);
  for (int64_t y = 0; y < rows; ++y) {
    // A positive height means the file's last row is the top of the picture, so output row 0 reads
    // source row `rows - 1`.
    const int64_t source_row = height < 0 ? y : rows - 1 - y;
    const uint8_t* from = b.data() + offset + static_cast<size_t>(source_row) * stride;
    for (int32_t x = 0; x < width; ++x) {
      uint8_t* p = pixels->data() + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
      std::memcpy(p, from + static_cast<size_t>(x) * (bits / 8), 3);
    }
  }
  return true;
}

}  // namespace

Bitmap* Bitmap::FromFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  // A picture file of at most 256 MiB is read whole.
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  // Also catches a failed tellg, which reports -1.
  if (size <= 0 || size > (std::streamoff{256} << 20)) return nullptr;
  in.seekg(0);
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return nullptr;
  if (bytes.size() >= 8 && std::memcmp(bytes.data(), "\x89PNG\r\n\x1A\n", 8) == 0)
    return FromPngBytes(bytes.data(), bytes.size());
  int32_t w = 0, h = 0;
  std::vector<uint8_t> pixels;
  // Whatever is neither PNG nor JPEG goes to DecodeBmp, which checks its own signature.
  const bool jpeg = bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
  if (!(jpeg ? DecodeJpeg(bytes, &w, &h, &pixels) : DecodeBmp(bytes, &w, &h, &pixels))) return nullptr;
  return new Bitmap(w, h, w * 4, PixelFormat::Format32bppRGB, pixels.data());
}

}  // namespace gdiplus
