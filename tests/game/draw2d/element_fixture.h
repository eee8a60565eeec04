// Fixture of the screen element tests: the 2D layer's recording queue and a
// screen element of six entries in a heap copy, with two named groups
// ("A": entries 0-1, "B": entries 2-4) and one fan entry (5). Entry i is the
// quad from (100 i + 10, 20) to (100 i + 60, 40) with texels (0, 0) to
// (64, 16), white, texture index i % 2, visible, drawn as a quad.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "console/heap.h"
#include "draw2d_test.h"
#include "element_blocks.h"
#include "game/draw2d/sprite_draw.h"
#include "game/math/math_data.h"
#include "game/screen_elements/hud_widgets.h"
#include "game/screen_elements/screen_element.h"
#include "game/screen_elements/screen_elements_data.h"

namespace vk8test {

class ElementTest : public Draw2dTest {
 protected:
  static constexpr int32_t kEntries = 6;
  static constexpr int32_t kFanEntry = 5;

  void SetUp() override {
    Draw2dTest::SetUp();
    Claim(game::kScreenElementsImageData, game::kScreenElementsImageDataEnd - game::kScreenElementsImageData);
    Claim(game::kFadeStepConstant, 4);
    Claim(game::kWidgetTablesFirst, game::kWidgetTablesEnd - game::kWidgetTablesFirst);
    Claim(game::kRowHeight, 4);
    game::WriteScreenElementImageData();
    game::WriteFadeStepConstant();
    game::WriteHudWidgetTables();
    game::WriteRowHeight();
    InstallRoutines(&game::RegisterScreenElementRoutines);
    texture_records_ = Next(8);
    WriteBE<uint32_t>(texture_records_, 0x7E570000);
    WriteBE<uint32_t>(texture_records_ + 4, 0x7E570001);
    texture_table_ = Next(8);
    WriteBE<uint32_t>(texture_table_, texture_records_);
    WriteBE<uint32_t>(texture_table_ + 4, texture_records_ + 4);
    entries_ = Heap(game::kSpriteEntrySize * kEntries);
    for (int32_t i = 0; i < kEntries; ++i) {
      const uint32_t e = entries_ + game::kSpriteEntrySize * uint32_t(i);
      const float left = 100.0f * float(i) + 10.0f;
      PutFloats(e, {left, left + 50, left + 50, left, 20, 20, 40, 40});
      for (int k = 0; k < 4; ++k) {
        WriteBE<int32_t>(e + 32 + 4 * k, k == 1 || k == 2 ? 64 : 0);
        WriteBE<int32_t>(e + 48 + 4 * k, k >= 2 ? 16 : 0);
      }
      PutFloats(e + 64, {1, 1, 1, 1});
      WriteBE<int32_t>(e + 80, i % 2);
      WriteBE<uint32_t>(e + 84, 1);
      WriteBE<uint32_t>(e + 92, i == kFanEntry ? 1 : 0);
    }
    element_ = Next(sizeof(game::ScreenElement));
    game::InitElementSpriteList(element_, entries_, kEntries, texture_table_);
    names_ = HeapCopy(NamedEntryBlock({{"A", 0, 2}, {"B", 2, 3}}));
    ASSERT_EQ(game::BindElementData(element_, names_.address, names_.size), 0);
  }
  void TearDown() override {
    game::ReleaseElementEntries(element_);
    game::ReleaseElementBuffers(element_);
    for (uint32_t block : heap_) console::free(block);
    Draw2dTest::TearDown();
  }

  struct HeapBlock {
    uint32_t address, size;
  };
  // A zeroed heap block of `size` bytes, freed after the test.
  uint32_t Heap(uint32_t size) {
    const uint32_t block = console::malloc(size == 0 ? 1 : size);
    EXPECT_NE(block, 0u);
    std::memset(rex::GuestToHost(block), 0, size);
    heap_.push_back(block);
    return block;
  }
  HeapBlock HeapCopy(const std::vector<uint8_t>& bytes) {
    const uint32_t block = Heap(uint32_t(bytes.size()));
    if (!bytes.empty()) std::memcpy(rex::GuestToHost(block), bytes.data(), bytes.size());
    return {block, uint32_t(bytes.size())};
  }
  uint32_t Name(const std::string& text) {
    const uint32_t at = Next(uint32_t(text.size()) + 1);
    WriteString(at, text);
    return at;
  }

  rex::GuestRef<game::ScreenElement> Head() const { return game::Element(element_); }
  rex::GuestRef<game::SpriteEntry> Entry(int32_t i) const { return game::ElementEntry(element_, i); }
  // Corners k = 0..3 as {x, y}.
  std::vector<std::array<float, 2>> Quad(int32_t i) const {
    std::vector<std::array<float, 2>> corners;
    for (int k = 0; k < 4; ++k) corners.push_back({float(Entry(i)->x[k]), float(Entry(i)->y[k])});
    return corners;
  }
  std::vector<int32_t> Us(int32_t i) const {
    return {Entry(i)->u[0], Entry(i)->u[1], Entry(i)->u[2], Entry(i)->u[3]};
  }
  std::vector<int32_t> Vs(int32_t i) const {
    return {Entry(i)->v[0], Entry(i)->v[1], Entry(i)->v[2], Entry(i)->v[3]};
  }
  // The raw bytes of all six entries, to show that nothing changed.
  std::vector<uint8_t> EntryBytes() const {
    const uint8_t* p = rex::GuestToHost(entries_);
    return std::vector<uint8_t>(p, p + game::kSpriteEntrySize * kEntries);
  }

  uint32_t element_ = 0, entries_ = 0, texture_table_ = 0, texture_records_ = 0;
  HeapBlock names_{};
  std::vector<uint32_t> heap_;
};

}  // namespace vk8test
