#include "hud_layouts.h"

#include <bit>
#include <iterator>
#include <span>
#include <string>

#include "element_blocks.h"
#include "font_atlas.h"
#include "image_files.h"
#include "table_blocks.h"
#include "texture_blocks.h"

namespace gamefolder {

namespace {

void PutWord(std::vector<uint8_t>& bytes, std::size_t at, uint32_t w) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(w >> (24 - 8 * i));
}

// The digits 0 to 9 rasterised into 16 x 20 coverage cells, empty when the
// font cannot be read (the folder's font then stops the folder being
// written).
const std::vector<std::vector<uint8_t>>& DigitCells() {
  static const std::vector<std::vector<uint8_t>> cells = [] {
    std::vector<std::vector<uint8_t>> out;
    std::string problem;
    if (!RasteriseCells(kFontFile, kDigitPixelHeight, "0123456789", kDigitCellWidth, kDigitCellHeight, out, problem)) {
      out.clear();
    }
    return out;
  }();
  return cells;
}

// An atlas: digit cells 16 x 20 along the top (cell d shows the digit d as
// alpha coverage), choice cells under them (the same digits), the bar strip
// of five 128 x 16 rows from texel row 224; `shade` tells the two atlases
// apart.
std::vector<uint8_t> Atlas(uint8_t shade) {
  constexpr uint32_t kSize = 256;
  const std::vector<std::vector<uint8_t>>& digits = DigitCells();
  std::vector<uint8_t> argb(kSize * kSize * 4, 0);
  for (uint32_t y = 0; y < kSize; ++y) {
    for (uint32_t x = 0; x < kSize; ++x) {
      uint8_t* p = &argb[4 * (y * kSize + x)];
      const bool bar = y >= 224 && x < 128;
      uint8_t coverage = bar ? 255 : 0;
      const uint32_t cell = x / kDigitCellWidth;
      if (y < 2 * kDigitCellHeight && cell < digits.size()) {
        coverage = digits[cell][(y % kDigitCellHeight) * kDigitCellWidth + x % kDigitCellWidth];
      }
      p[0] = coverage;
      p[1] = p[2] = p[3] = bar ? uint8_t(255 - (y - 224) * 4) : shade;
    }
  }
  const auto png = vk8test::EncodePng(kSize, kSize, argb);
  return vk8test::ImageFileBlock(png).Bytes(false);
}

int32_t Bits(float f) { return std::bit_cast<int32_t>(f); }

// One w x h sprite at (x, y) showing the atlas's first digit cell, white,
// shown.
void PutSprite(std::vector<uint8_t>& sprites, int32_t entry, float x, float y, float w, float h) {
  const std::size_t at = 96 * std::size_t(entry);
  const float corners[8] = {x, x + w, x + w, x, y, y, y + h, y + h};
  for (int c = 0; c < 8; ++c) PutWord(sprites, at + 4 * c, std::bit_cast<uint32_t>(corners[c]));
  const int32_t texels[8] = {0, 16, 16, 0, 0, 0, 20, 20};
  for (int c = 0; c < 8; ++c) PutWord(sprites, at + 32 + 4 * c, uint32_t(texels[c]));
  for (int c = 0; c < 4; ++c) PutWord(sprites, at + 64 + 4 * c, std::bit_cast<uint32_t>(1.0f));
  PutWord(sprites, at + 84, 1);
}

// An element of named groups in order, 16 x 20 sprites 18 apart (the map
// 128 x 128, markers 8 x 8, the panel's base as wide as its rows).
void MakeGroupElement(std::span<const HudRaceGroup> list, std::vector<uint8_t>& sprites, std::vector<uint8_t>& names) {
  std::vector<vk8test::NamedGroup> groups;
  int32_t entries = 0;
  for (const HudRaceGroup& g : list) {
    groups.push_back({g.name, entries, g.count});
    entries += g.count;
  }
  sprites.assign(96 * std::size_t(entries), 0);
  int32_t entry = 0;
  for (const HudRaceGroup& g : list) {
    const std::string name = g.name;
    const float w = name == "map" ? 128.0f : name == "markers" ? 8.0f : name == "LPBASE" ? 144.0f : 16.0f;
    const float h = name == "map" ? 128.0f : name == "markers" ? 8.0f : 20.0f;
    for (int32_t k = 0; k < g.count; ++k, ++entry) {
      const float x = name == "markers" ? g.x : g.x + 18.0f * float(k);
      PutSprite(sprites, entry, x, g.y, w, h);
    }
  }
  names = vk8test::NamedEntryBlock(groups);
}
int32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return int32_t(r << 24 | g << 16 | b << 8 | a); }

}  // namespace

std::vector<HudLayoutMember> HudLayoutPackage::Members() const {
  return {{"hud_sprites", sprites},       {"hud_names", names},       {"hud_textures", list_all},
          {"hud_textures_a", list_modes02}, {"hud_textures_b", list_mode1}, {"hud_kinds", kinds},
          {"hud_colours", colours},       {"hud_rects", rects},       {"hud_bars", bars},
          {"hud_widget_sprites", widget_sprites}, {"hud_widget_names", widget_names},
          {"hud_course_maps", course_maps}, {"hud_curves", curves}, {"hud_anchors", anchors},
          {"hud_race_sprites", race_hud_sprites}, {"hud_race_names", race_hud_names}};
}

HudLayoutPackage MakeHudLayoutPackage() {
  HudLayoutPackage p;
  // Sixteen sprites at the bottom right of the screen: three digits, a unit
  // sign, two choice cells per mode group, an option, a flag, two rectangle
  // cells per mode group, two slide sprites.
  p.sprites.assign(96 * kHudSprites, 0);
  for (int32_t i = 0; i < kHudSprites; ++i) {
    const std::size_t at = 96 * std::size_t(i);
    const float x = 1000.0f + 16.0f * float(i % 8), y = 600.0f + 24.0f * float(i / 8);
    const float corners[8] = {x, x + 16, x + 16, x, y, y, y + 20, y + 20};
    for (int k = 0; k < 8; ++k) PutWord(p.sprites, at + 4 * k, std::bit_cast<uint32_t>(corners[k]));
    const int32_t texels[8] = {0, 16, 16, 0, 0, 0, 20, 20};
    for (int k = 0; k < 8; ++k) PutWord(p.sprites, at + 32 + 4 * k, uint32_t(texels[k]));
    for (int k = 0; k < 4; ++k) PutWord(p.sprites, at + 64 + 4 * k, std::bit_cast<uint32_t>(1.0f));
    PutWord(p.sprites, at + 80, uint32_t(i % 2));
    PutWord(p.sprites, at + 84, 1);
  }
  p.names = vk8test::NamedEntryBlock({{"digits", 0, 3}, {"unit", 3, 1}, {"choice", 4, 2}, {"choice1", 6, 2},
                                       {"option", 8, 1}, {"flag", 9, 1}, {"rects", 10, 2}, {"rects1", 12, 2},
                                       {"slide1", 14, 1}, {"slide2", 15, 1}, {"ticks", 4, 1}, {"lights", 6, 1}});
  const auto first = Atlas(200), second = Atlas(120);
  p.list_all = vk8test::TextureListBlock({first}, kHudAtlasIds[0]);
  p.list_modes02 = vk8test::TextureListBlock({second}, kHudAtlasIds[1]);
  p.list_mode1 = vk8test::TextureListBlock({second}, kHudAtlasIds[2]);

  vk8test::TableBlockBuilder kinds(1, 0, 20);
  kinds.Column("key", 5, 0).Column("kind", 1, 4).Column("needle2", 1, 5).Column("style", 1, 6).Column("ids", 3, 8);
  kinds.Column("id0", 3, 12).Column("id1", 3, 16);
  for (int32_t k = 0; k < 4; ++k) kinds.Record({kHudLayoutKeys[k], k, 0, k == 1 ? 1 : 0, 2, 1, k == 1 ? 3 : 2});
  p.kinds = kinds.Build();
  vk8test::TableBlockBuilder colours(2, 0, 24);
  colours.Column("key", 5, 0).Column("name", 5, 4).Column("offset", 3, 8).Column("count", 3, 12);
  colours.Column("c0", 3, 16).Column("c1", 3, 20);
  for (int32_t k = 0; k < 4; ++k) {
    colours.Record({kHudLayoutKeys[k], "digits", 0, 3, Rgba(255, 255, 255, 255), Rgba(255, 64, 64, 255)});
    colours.Record({kHudLayoutKeys[k], "unit", 0, 1, Rgba(200, 200, 200, 255), Rgba(255, 200, 0, 255)});
  }
  p.colours = colours.Build();
  vk8test::TableBlockBuilder rects(3, 0, 28);
  rects.Column("key", 5, 0).Column("name", 5, 4).Column("index", 1, 8).Column("left", 3, 12).Column("top", 3, 16);
  rects.Column("right", 3, 20).Column("bottom", 3, 24);
  for (int32_t k = 0; k < 4; ++k) {
    const std::string key = kHudLayoutKeys[k];
    for (int32_t d = 0; d < 10; ++d) rects.Record({key, "digits", d, 16 * d, 0, 16 * d + 16, 20});
    for (int32_t d = 0; d < 8; ++d) rects.Record({key, "choice", d, 16 * d, 20, 16 * d + 16, 40});
    rects.Record({key, "option", 0, 160, 0, 176, 20});
    rects.Record({key, "option", 1, 176, 0, 192, 20});
    rects.Record({key, "unit", 0, 192, 0, 208, 20});
    rects.Record({key, "unit", 1, 208, 0, 224, 20});
    rects.Record({key, "rects", 0, 0, 224, 128, 240});
    rects.Record({key, "rects", 1, 0, 240, 128, 256});
    rects.Record({key, "rects1", 0, 0, 256 - 32, 64, 240});
  }
  p.rects = rects.Build();
  vk8test::TableBlockBuilder bars(4, 0, 16);
  bars.Column("key", 5, 0).Column("mode", 1, 4).Column("threshold", 3, 8).Column("step", 3, 12);
  for (int32_t mode = 0; mode < 3; ++mode) {
    bars.Record({kHudLayoutKeys[1], mode, Bits(50), Bits(25)});
    bars.Record({kHudLayoutKeys[1], mode, Bits(100), Bits(50)});
  }
  p.bars = bars.Build();

  // The widgets' element: each group a row of 16 x 20 sprites (the map a
  // 128 x 128 picture at the top right, markers 8 x 8 on it), texels of the
  // first atlas's digit cells.
  std::vector<vk8test::NamedGroup> groups;
  int32_t entries = 0;
  for (const HudWidgetGroup& g : kHudWidgetGroups) {
    groups.push_back({g.name, entries, g.count});
    entries += g.count;
  }
  p.widget_sprites.assign(96 * std::size_t(entries), 0);
  int32_t entry = 0;
  for (std::size_t gi = 0; gi < std::size(kHudWidgetGroups); ++gi) {
    const HudWidgetGroup& g = kHudWidgetGroups[gi];
    for (int32_t k = 0; k < g.count; ++k, ++entry) {
      const bool map = gi == 0, marker = gi == 1;
      const float w = map ? 128.0f : marker ? 8.0f : 16.0f, h = map ? 128.0f : marker ? 8.0f : 20.0f;
      const float x = map ? 1100.0f : marker ? 1160.0f : 40.0f + 18.0f * float(k % 10);
      const float y = map ? 40.0f : marker ? 100.0f : 200.0f + 60.0f * float(gi) + 22.0f * float(k / 10);
      PutSprite(p.widget_sprites, entry, x, y, w, h);
    }
  }
  p.widget_names = vk8test::NamedEntryBlock(groups);
  MakeGroupElement(kHudRaceGroups, p.race_hud_sprites, p.race_hud_names);
  MakeGroupElement(kHudStatusGroups, p.status_sprites, p.status_names);
  // The course map row: a 2000 x 2000 world on the 128-texel picture, the
  // origin at its centre, not turned.
  vk8test::TableBlockBuilder maps(6, 0, 32);
  maps.Column("code", 5, 0).Column("world1", 3, 4).Column("world2", 3, 8).Column("map1", 3, 12).Column("map2", 3, 16);
  maps.Column("origin1", 3, 20).Column("origin2", 3, 24).Column("rotation", 3, 28);
  maps.Record({kHudCourseCode, Bits(2000), Bits(2000), Bits(128), Bits(128), Bits(64), Bits(64), Bits(0)});
  p.course_maps = maps.Build();

  // The needle layouts' curves: curve A turns the digits' first sprite a
  // half turn over 0 to 8000 (both modes: the engine-speed scale of the
  // cars, which idle at about 1200 and hold about 7600 at full throttle);
  // curve B the flag a quarter turn over 0 to 100 in mode 1 only. Their
  // anchors: the sprites' centres.
  vk8test::TableBlockBuilder curves(7, 0, 24);
  curves.Column("key", 5, 0).Column("selector", 1, 4).Column("curve", 1, 5);
  curves.Column("in0", 3, 8).Column("in1", 3, 12).Column("out0", 3, 16).Column("out1", 3, 20);
  vk8test::TableBlockBuilder anchors(8, 0, 20);
  anchors.Column("key", 5, 0).Column("name", 5, 4).Column("curve", 1, 8).Column("dx", 3, 12).Column("dy", 3, 16);
  for (const int32_t k : {0, 2, 3}) {
    curves.Record({kHudLayoutKeys[k], 2, 0, Bits(0), Bits(8000), Bits(0), Bits(180)});
    curves.Record({kHudLayoutKeys[k], 1, 1, Bits(0), Bits(100), Bits(0), Bits(90)});
    anchors.Record({kHudLayoutKeys[k], "digits", 0, Bits(8), Bits(10)});
    anchors.Record({kHudLayoutKeys[k], "flag", 1, Bits(8), Bits(10)});
  }
  p.curves = curves.Build();
  p.anchors = anchors.Build();
  return p;
}

}  // namespace gamefolder
