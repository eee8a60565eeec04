// Pictures as PNG files, through libpng's simplified interface.
#include <png.h>

#include <cstdio>
#include <memory>

#include "rex/graphics/frame_renderer.h"

namespace rex::graphics {

bool WritePicturePng(const Picture& picture, const std::filesystem::path& path, std::string& error) {
  if (picture.width == 0 || picture.height == 0 ||
      picture.rgba.size() != size_t{picture.width} * picture.height * 4) {
    error = "the picture is empty";
    return false;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = picture.width;
  image.height = picture.height;
  image.format = PNG_FORMAT_RGBA;
  // Speed over size: a 1280 x 720 picture takes a sixth of the time (about
  // 30 ms in place of 170) for a file a third larger; a capture holds up the
  // drawing (and the game waits for a frame to capture).
  image.flags = PNG_IMAGE_FLAG_FAST;
  const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!file) {
    error = "the file could not be opened for writing";
    return false;
  }
  const bool written = png_image_write_to_stdio(&image, file.get(), 0, picture.rgba.data(),
                                                png_int_32(picture.width * 4), nullptr) != 0;
  if (!written) error = image.message;
  png_image_free(&image);
  return written;
}

}  // namespace rex::graphics
