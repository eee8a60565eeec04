// Writes image files as the texture loader reads them: DDS files (header and
// texels as given), and small PNG and JPEG files encoded with the system's
// libraries.
#pragma once

#include <cstdint>
#include <vector>

namespace vk8test {

// A little-endian word at `at` of a file.
void PutLE32(std::vector<uint8_t>& file, std::size_t at, uint32_t value);

// A DDS pixel-format code of four characters.
constexpr uint32_t DdsFourCC(const char (&name)[5]) {
  return uint32_t(uint8_t(name[0])) | uint32_t(uint8_t(name[1])) << 8 | uint32_t(uint8_t(name[2])) << 16 |
         uint32_t(uint8_t(name[3])) << 24;
}

// A DDS file: the 128-byte header from these fields, then the texels. By
// default an 8 x 8 2D texture of 32-bit A8R8G8B8 texels (none given).
struct DdsFile {
  uint32_t width = 8, height = 8, depth = 0, mips = 1, caps2 = 0;
  uint32_t pixel_flags = 0x41, fourcc = 0, bits = 32;
  uint32_t masks[4] = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};  // red, green, blue, alpha
  std::vector<uint8_t> texels;

  std::vector<uint8_t> File() const;
};
// DDS cube map bits: the cube flag and all six faces.
inline constexpr uint32_t kDdsCubeAllFaces = 0x200 | 0xFC00;
inline constexpr uint32_t kDdsVolume = 0x200000;

// `size` bytes counting up in steps of 7 from 1 (texels that differ).
std::vector<uint8_t> CountingBytes(std::size_t size);

// A PNG of `width` x `height` texels, four bytes A, R, G, B each. Empty
// when the library refuses.
std::vector<uint8_t> EncodePng(uint32_t width, uint32_t height, const std::vector<uint8_t>& argb);
// A JPEG (quality 100) of `width` x `height` texels of one colour (R, G, B).
std::vector<uint8_t> EncodeJpeg(uint32_t width, uint32_t height, const uint8_t rgb[3]);

}  // namespace vk8test
