// Screen element data blocks for tests and fuzz seeds: the named-entry
// block (records of name length, name, first entry, entry count, back to
// back) and the texture list block (a word, the count, records of image
// offset, texture id and a word, then the images).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vk8test {

struct NamedGroup {
  std::string name;
  int32_t first, count;
};

inline void AppendBE32(std::vector<uint8_t>& bytes, uint32_t w) {
  for (int s = 24; s >= 0; s -= 8) bytes.push_back(uint8_t(w >> s));
}

inline std::vector<uint8_t> NamedEntryBlock(const std::vector<NamedGroup>& groups) {
  std::vector<uint8_t> bytes;
  for (const NamedGroup& g : groups) {
    AppendBE32(bytes, uint32_t(g.name.size()));
    bytes.insert(bytes.end(), g.name.begin(), g.name.end());
    AppendBE32(bytes, uint32_t(g.first));
    AppendBE32(bytes, uint32_t(g.count));
  }
  return bytes;
}

// A texture list of the images, texture ids first_id, first_id + 1, ...
inline std::vector<uint8_t> TextureListBlock(const std::vector<std::vector<uint8_t>>& images, uint32_t first_id) {
  std::vector<uint8_t> bytes;
  AppendBE32(bytes, 0);
  AppendBE32(bytes, uint32_t(images.size()));
  uint32_t offset = 8 + 12 * uint32_t(images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    AppendBE32(bytes, offset);
    AppendBE32(bytes, first_id + uint32_t(i));
    AppendBE32(bytes, 0);
    offset += uint32_t(images[i].size());
  }
  for (const auto& image : images) bytes.insert(bytes.end(), image.begin(), image.end());
  return bytes;
}

}  // namespace vk8test
