// Fixture of the layout tests: a ScreenLayout of `entries` sprite entries
// (entry i is the quad from (100 i + 10, 20) to (100 i + 60, 40), texels 0
// to 64 by 0 to 16), its rectangle slots s = {10 s, 20 s, 10 s + 8,
// 20 s + 16} so that every cell shows which slot it came from, and group
// shortcuts made on demand.
#pragma once

#include <cstdint>
#include <vector>

#include "../draw2d/element_fixture.h"
#include "game/data_tables/data_tables.h"
#include "game/data_tables/record_block.h"
#include "game/scene/texture_registry.h"
#include "game/screen_elements/screen_layout.h"

namespace vk8test {

class LayoutTest : public ElementTest {
 protected:
  void SetUp() override {
    ElementTest::SetUp();
    Claim(game::kLayoutLastValue, 4);
    WriteBE<int32_t>(game::kLayoutLastValue, 0);
  }
  void TearDown() override {
    for (uint32_t layout : layouts_) game::ReleaseElementBuffers(layout);
    ElementTest::TearDown();
  }

  // The table reader's class, an empty HUD layout source and a texture
  // registry, for layouts built from data.
  void PrepareLayoutSource() {
    InstallRoutines(&game::RegisterDataTableRoutines);
    Claim(game::kRecordBlockClassTable, 4 * game::kRecordBlockSlotCount);
    game::WriteDataTableClassTables();
    Claim(game::kHudLayoutSource, sizeof(game::HudLayoutSource));
    ASSERT_EQ(game::InitResourceMap(64), 1u);
  }

  uint32_t NewLayout(int32_t entries, uint32_t kind = 0, int32_t mode = 0) {
    const uint32_t sprites = Heap(game::kSpriteEntrySize * uint32_t(entries));
    for (int32_t i = 0; i < entries; ++i) {
      const uint32_t e = sprites + game::kSpriteEntrySize * uint32_t(i);
      const float left = 100.0f * float(i) + 10.0f;
      PutFloats(e, {left, left + 50, left + 50, left, 20, 20, 40, 40});
      for (int k = 0; k < 4; ++k) {
        WriteBE<int32_t>(e + 32 + 4 * k, k == 1 || k == 2 ? 64 : 0);
        WriteBE<int32_t>(e + 48 + 4 * k, k >= 2 ? 16 : 0);
      }
      PutFloats(e + 64, {1, 1, 1, 0.5f});
      WriteBE<uint32_t>(e + 84, 1);
    }
    const uint32_t layout = Next(sizeof(game::ScreenLayout));
    game::InitScreenLayout(layout);
    game::InitElementSpriteList(layout, sprites, entries, texture_table_);
    layouts_.push_back(layout);
    auto l = game::Layout(layout);
    l->kind = kind;
    l->mode = mode;
    for (int32_t s = game::kFirstRectSlot; s <= game::kLastRectSlot; ++s) {
      const uint32_t at = game::LayoutSlot(layout, s);
      WriteBE<int32_t>(at, 10 * s);
      WriteBE<int32_t>(at + 4, 20 * s);
      WriteBE<int32_t>(at + 8, 10 * s + 8);
      WriteBE<int32_t>(at + 12, 20 * s + 16);
    }
    return layout;
  }
  // A NamedEntry {no name, first, count}.
  uint32_t Group(int32_t first, int32_t count) {
    const uint32_t record = Next(sizeof(game::NamedEntry));
    WriteBE<int32_t>(record + 4, first);
    WriteBE<int32_t>(record + 8, count);
    return record;
  }
  static rex::GuestRef<game::SpriteEntry> At(uint32_t layout, int32_t i) { return game::ElementEntry(layout, i); }
  // The slot whose cell an entry shows (its u[0] is 10 x slot), and the
  // shift of its v from that slot's top.
  static int32_t SlotOf(uint32_t layout, int32_t i) { return int32_t(At(layout, i)->u[0]) / 10; }
  static int32_t ShiftOf(uint32_t layout, int32_t i) { return int32_t(At(layout, i)->v[0]) - 20 * SlotOf(layout, i); }
  std::vector<uint8_t> LayoutEntryBytes(uint32_t layout) const {
    const uint8_t* p = rex::GuestToHost(game::Element(layout)->entries);
    return std::vector<uint8_t>(p, p + game::kSpriteEntrySize * uint32_t(int32_t(game::Element(layout)->entryCount)));
  }

  std::vector<uint32_t> layouts_;
};

}  // namespace vk8test
