// DDS image files for tests: a 128-byte header (signature and the 124-byte
// header, little-endian as stored) followed by the texels given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vk8test {

// Stores a little-endian word.
inline void Put32(std::vector<uint8_t>& file, std::size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) file[at + i] = uint8_t(value >> (8 * i));
}

// The second capabilities word's cube-map (all six faces) and volume flags.
inline constexpr uint32_t kDdsCaps2CubeMap = 0x200 | 0xFC00;
inline constexpr uint32_t kDdsCaps2Volume = 0x200000;

struct Dds {
  uint32_t width = 8, height = 8, depth = 0, mips = 1, caps2 = 0;
  uint32_t pixel_flags = 0x41, fourcc = 0, bits = 32;
  uint32_t masks[4] = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};  // red, green, blue, alpha
  std::vector<uint8_t> texels;

  std::vector<uint8_t> File() const {
    std::vector<uint8_t> file(128);
    Put32(file, 0, 0x20534444);
    Put32(file, 4, 124);
    Put32(file, 8, 0x1007 | (mips > 1 ? 0x20000 : 0) | (depth ? 0x800000 : 0));
    Put32(file, 12, height);
    Put32(file, 16, width);
    Put32(file, 24, depth);
    Put32(file, 28, mips);
    Put32(file, 76, 32);
    Put32(file, 80, pixel_flags);
    Put32(file, 84, fourcc);
    Put32(file, 88, bits);
    for (int i = 0; i < 4; ++i) Put32(file, 92 + 4 * i, masks[i]);
    Put32(file, 108, 0x1000);
    Put32(file, 112, caps2);
    file.insert(file.end(), texels.begin(), texels.end());
    return file;
  }
};

inline constexpr uint32_t FourCC(const char (&name)[5]) {
  return uint32_t(uint8_t(name[0])) | uint32_t(uint8_t(name[1])) << 8 | uint32_t(uint8_t(name[2])) << 16 |
         uint32_t(uint8_t(name[3])) << 24;
}

inline std::vector<uint8_t> Counting(std::size_t size) {
  std::vector<uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = uint8_t(i * 7 + 1);
  return bytes;
}

}  // namespace vk8test
