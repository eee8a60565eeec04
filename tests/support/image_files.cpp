/*
 * Encodes and decodes whole images in memory, with libpng's simplified interface and libjpeg. PNG
 * errors come back as an empty vector, while libjpeg's standard error handler exits the process.
 * PNG input is in A, R, G, B byte order but decoded texels are R, G, B, A, so a round trip
 * reorders the channels.
 */
#include "image_files.h"

#include <cstdio>  // before jpeglib.h, which uses FILE
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

namespace vk8test {

std::vector<uint8_t> EncodePng(uint32_t width, uint32_t height, const std::vector<uint8_t>& argb) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_ARGB;
  png_alloc_size_t size = 0;
  // With no buffer this call only finds the size needed; `argb` must already hold 4 * width *
  // height bytes.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, argb.data(), 0, nullptr)) return {};
  std::vector<uint8_t> file(size);
  if (!png_image_write_to_memory(&image, file.data(), &size, 0, argb.data(), 0, nullptr)) return {};
  file.resize(size);
  return file;
}

std::vector<uint8_t> DecodePng(const std::vector<uint8_t>& file, uint32_t& width, uint32_t& height) {
  width = height = 0;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return {};
  // Set after the header is read, which fills in the file's own format, and before PNG_IMAGE_SIZE,
  // which depends on it: 2 by 3 texels take 24 bytes.
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> texels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, texels.data(), 0, nullptr)) {
    png_image_free(&image);
    return {};
  }
  width = image.width;
  height = image.height;
  return texels;
}

std::vector<uint8_t> EncodeJpeg(uint32_t width, uint32_t height, const uint8_t rgb[3]) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  // The error handler must be in place first, as creating the compressor may already report
  // through it.
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // Needs the input colour space set above, and would reset a quality chosen earlier.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 100, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row(std::size_t{width} * 3);
  for (uint32_t x = 0; x < width; ++x) std::memcpy(&row[3 * x], rgb, 3);
  while (info.next_scanline < info.image_height) {
    JSAMPROW line = row.data();
    jpeg_write_scanlines(&info, &line, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  // Buffer and size are final only after jpeg_finish_compress. The library allocated the buffer
  // with malloc and leaves freeing it to the caller.
  std::vector<uint8_t> file(buffer, buffer + size);
  std::free(buffer);
  return file;
}

}  // namespace vk8test
