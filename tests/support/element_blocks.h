// Screen element data blocks for tests and fuzz seeds: the named-entry
// block (records of name length, name, first entry, entry count, back to
// back) and the texture list block (a word, the count, records of image
// offset, texture id and a word, then the images).
#pragma once

#include <cstdint>
#include <string>
#include <bit>
#include <vector>

#include "table_blocks.h"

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

// The members of a small HUD layout source: 16 sprite entries, named groups
// by the layouts' group names, and kind (keys K0 to K4 of kinds 0 to 4 and
// LONG, a row naming more ids than it holds), colour, rectangle and
// bar-step tables.
struct HudLayoutMembers {
  std::vector<uint8_t> sprites, names, kinds, colours, rects, bars;
  static constexpr int32_t kSprites = 16;
};
inline HudLayoutMembers SampleHudLayoutMembers() {
  HudLayoutMembers m;
  auto put = [](std::vector<uint8_t>& bytes, std::size_t at, uint32_t w) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(w >> (24 - 8 * i));
  };
  auto bits = [](float f) { return std::bit_cast<int32_t>(f); };
  auto rgba = [](uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return int32_t(r << 24 | g << 16 | b << 8 | a); };
  m.sprites.assign(96 * HudLayoutMembers::kSprites + 8, 0);
  for (int32_t i = 0; i < HudLayoutMembers::kSprites; ++i) {
    const std::size_t at = 96 * std::size_t(i);
    const float left = 10.0f * float(i);
    const float corners[8] = {left, left + 8, left + 8, left, 0, 0, 4, 4};
    for (int k = 0; k < 8; ++k) put(m.sprites, at + 4 * k, std::bit_cast<uint32_t>(corners[k]));
    put(m.sprites, at + 76, std::bit_cast<uint32_t>(0.5f));
    put(m.sprites, at + 84, 1);
  }
  m.names = NamedEntryBlock({{"digits", 0, 3}, {"unit", 3, 1}, {"choice", 4, 2}, {"choice1", 6, 2},
                             {"option", 8, 1}, {"flag", 9, 1}, {"rects", 10, 2}, {"rects1", 12, 2},
                             {"slide1", 14, 1}, {"slide2", 15, 1}, {"ticks", 2, 1}, {"lights", 5, 1}});
  TableBlockBuilder kinds(1, 0, 20);
  kinds.Column("key", 5, 0).Column("kind", 1, 4).Column("flag", 1, 5).Column("style", 1, 6).Column("n", 3, 8);
  kinds.Column("id0", 3, 12).Column("id1", 3, 16);
  for (int32_t k = 0; k <= 4; ++k) kinds.Record({"K" + std::to_string(k), k, k == 0 ? 1 : 0, k == 1 ? 1 : 0, 2, 1, 2});
  kinds.Record({"LONG", 0, 0, 0, 9, 5, 6});
  m.kinds = kinds.Build();
  TableBlockBuilder colours(2, 0, 24);
  colours.Column("key", 5, 0).Column("name", 5, 4).Column("offset", 3, 8).Column("count", 3, 12);
  colours.Column("c0", 3, 16).Column("c1", 3, 20);
  colours.Record({"K0", "digits", 2, 3, rgba(255, 0, 0, 255), rgba(0, 255, 0, 255)});
  colours.Record({"K1", "x", 0, 1, 0, 0});
  colours.Record({"K0", "choice1", 2, 2, rgba(0, 0, 255, 0), rgba(255, 255, 255, 255)});
  colours.Record({"K0", "nothing", 0, 2, rgba(51, 102, 153, 204), 0});
  m.colours = colours.Build();
  TableBlockBuilder rects(3, 0, 28);
  rects.Column("key", 5, 0).Column("name", 5, 4).Column("index", 1, 8).Column("l", 3, 12).Column("t", 3, 16);
  rects.Column("r", 3, 20).Column("b", 3, 24);
  for (int32_t d = 0; d < 10; ++d) rects.Record({"K0", "digits", d, 100 + d, 0, 110 + d, 20});
  rects.Record({"K0", "unit", 1, 7, 7, 7, 7});
  rects.Record({"K0", "option", 0, 5, 5, 5, 5});
  rects.Record({"K0", "digits", 30, 9, 9, 9, 9});  // slot 37: ignored
  rects.Record({"K0", "rects", 1, 201, 0, 0, 0});
  rects.Record({"K0", "rects", 0, 200, 0, 0, 0});
  rects.Record({"K0", "rects0", 0, 300, 0, 0, 0});
  rects.Record({"K0", "rects1", 0, 400, 0, 0, 0});
  rects.Record({"K0", "rects1", 7, 401, 0, 0, 0});
  m.rects = rects.Build();
  TableBlockBuilder bars(4, 0, 16);
  bars.Column("key", 5, 0).Column("mode", 1, 4).Column("threshold", 3, 8).Column("step", 3, 12);
  bars.Record({"K1", 0, bits(10), bits(1)});
  bars.Record({"K1", 1, bits(50), bits(5)});
  bars.Record({"K1", 0, bits(30), bits(2)});
  m.bars = bars.Build();
  return m;
}

}  // namespace vk8test
