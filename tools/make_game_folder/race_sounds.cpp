#include "race_sounds.h"

namespace gamefolder {

std::string RevProfilesMember() {
  std::string bytes;
  for (int32_t p = 0; p < 6; ++p) {
    for (int32_t i = 0; i < 160; ++i) {
      const int32_t rev = 20 + i * (80 + 8 * p) / 160;  // 20 .. about 120 (x 100 rev units)
      bytes.push_back(char(int8_t(rev > 127 ? 127 : rev)));
      bytes.push_back(char(int8_t(40 + i / 8)));
    }
  }
  return bytes;
}

std::string CourseZonesMember(int32_t length) {
  std::string bytes(std::size_t(16 * length), '\0');
  auto at = [&](int32_t layer, int32_t zone) -> char& { return bytes[std::size_t(layer * length + zone)]; };
  for (int32_t z = 0; z < length; ++z) {
    at(6, z) = 0;
    at(7, z) = 1;
    at(8, z) = z % 2 == 0 ? 0 : 8;
    at(9, z) = z % 4 == 0 ? 1 : 8;
    at(10, z) = 30;
    at(11, z) = 20;
    at(12, z) = 1;
    at(13, z) = 2;
    at(14, z) = 5;
    at(15, z) = 5;
  }
  return bytes;
}

}  // namespace gamefolder
