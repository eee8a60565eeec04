// What the race HUD's sources share.
#pragma once

#include <cstdint>
#include <cstring>

#include "console/heap.h"
#include "game/draw2d/sprite_draw.h"
#include "game/hud/layout_tables.h"
#include "game/cameras/camera_set.h"
#include "game/hud/race_hud_base.h"
#include "game/race_modes/race_state.h"
#include "game/screen_elements/screen_element.h"
#include "game/screen_elements/screen_layout.h"

namespace game::hud {

// The race state the HUD reads (its own copy of the pointer), 0 while no
// race runs.
inline uint32_t HudRaceState() { return Load<uint32_t>(RaceStateHudPointer()); }

// The element's texture list of the kind and its copy of the data's sprite
// records (as many bytes as the flow stored for the member), the element
// made from them and bound to the data's layout block. A copy that cannot
// be made leaves the element without sprites.
inline void BuildElementFromData(uint32_t hud, uint32_t element, uint32_t kind, const HudElementData& data,
                                 uint32_t textures_word, uint32_t copy_word) {
  const uint32_t textures = LoadHudTextureList(hud, kind);
  Store<uint32_t>(hud + textures_word, textures);
  const uint32_t bytes = data.spriteBytes;
  const uint32_t sprites = data.sprites;
  // Records that would run past the guest space are not read.
  const bool readable = sprites != 0 && uint64_t(sprites) + bytes <= (uint64_t(1) << 32);
  uint32_t copy = readable ? console::OperatorNewForInput(bytes) : 0;
  if (copy != 0 && sprites == 0) {
    console::OperatorDelete(copy);
    copy = 0;
  }
  if (copy != 0) std::memcpy(GuestToHost(copy), GuestToHost(sprites), bytes);
  Store<uint32_t>(hud + copy_word, copy);
  if (element == 0) return;
  InitElementSpriteList(element, copy, copy != 0 ? int32_t(bytes / kSpriteEntrySize) : 0, textures);
  BindElementData(element, data.layout, data.layoutBytes);
}

// operator new of the item, its class table, the member; then the bind
// through the class's slot 0 (skipped for a failed allocation: there is no
// class table to call through).
inline uint32_t NewItem(uint32_t hud, uint32_t size, uint32_t table, uint32_t member) {
  const uint32_t item = console::OperatorNew(size);
  if (item != 0) {
    Store<uint32_t>(item + 4, 0);
    Store<uint32_t>(item, table);
  }
  Store<uint32_t>(hud + member, item);
  return item;
}
inline uint32_t CreateItem(uint32_t hud, uint32_t size, uint32_t table, uint32_t member) {
  const uint32_t item = NewItem(hud, size, table, member);
  if (item != 0) CallGuest(VirtualRoutine(item, kWidgetAttachSlot), item, HudMainElement(hud));
  return item;
}

// operator delete of the member (no destructor), then 0.
inline void FreeMember(uint32_t hud, uint32_t member) {
  const uint32_t item = Load<uint32_t>(hud + member);
  if (item == 0) return;
  console::OperatorDelete(item);
  Store<uint32_t>(hud + member, 0);
}

inline int32_t Find(uint32_t item, uint32_t name) { return FindElementEntryByName(Load<uint32_t>(item + 4), name); }
// `count` consecutive indexes from the entry of `name`, from item word `word`
// (a name not found gives -1, 0, 1, ...).
inline void BindConsecutive(uint32_t item, uint32_t word, uint32_t name, int32_t count) {
  const int32_t e = Find(item, name);
  for (int32_t k = 0; k < count; ++k) Store<int32_t>(item + word + 4 * uint32_t(k), int32_t(uint32_t(e) + uint32_t(k)));
}

// The time of lap k of a local player (split table `table` of the race's
// timing buffer) for a lap time row: the cumulative time at the lap's last
// split less the lap before's (lap 0: the time itself), or -1 without a
// buffer or a split count in range, or past the table.
inline int32_t LapTimeFromSplits(uint32_t buffer, int32_t table, int32_t k) {
  const auto end_of = [&](int32_t lap) -> int32_t {
    if (buffer == 0 || lap < 0 || lap >= kSplitTableLaps) return -1;
    const RaceStateBuffer& b = *GuestRef<RaceStateBuffer>(buffer);
    const int32_t n = b.splitCount;
    if (n < 1 || n > kSplitTableSplits) return -1;
    return b.splitTables[table][lap][n - 1];
  };
  return k == 0 ? end_of(0) : end_of(k) - end_of(k - 1);
}

// The texture group of the screen elements' textures.
inline constexpr uint32_t kHudTextureGroup = 5;
// Race state +1944: the one-view race shows course map B, not A.
inline constexpr uint32_t kMapBWord = offsetof(RaceState, hudSetupWords[6]);
static_assert(kMapBWord == 1944);
// The view flag word's bits of the course map A draw and the HUD draw.
inline constexpr uint32_t kViewFlagMapA = 0x20000;
inline constexpr uint32_t kViewFlagHud = 0x80000;

// The first steps of a race HUD class's reset: the clock, the fade record
// (a second's fade), the fade-in and the class's set-up (slot 0).
inline void BeginRaceHudReset(uint32_t hud) {
  ResetHudClock(hud + uint32_t(offsetof(RaceHudBase, clock)));
  const uint32_t fade = hud + uint32_t(offsetof(RaceHudBase, fade));
  InitElementColourState(fade);
  StartFadeOverlay(fade, kHudFadeLength);
  StartHudFadeIn(hud);
  CallGuest(VirtualRoutine(hud, kRaceHudSetUpSlot), hud);
}

// The draw of a race HUD class: with normal views (race state +748 = 0)
// the class's elements; in the one-view race the race info (game-state byte
// set), course map B (race state +1944), course map A (view bit 0x20000) or
// the elements (view bit 0x80000); then the fade record.
inline void DrawRaceHudOfView(uint32_t hud, void (*elements)(uint32_t hud)) {
  const uint32_t state = HudRaceState();
  if (state == 0 || RaceStateAt(state).presetRun == 0) {
    elements(hud);
  } else if (Load<uint8_t>(kRaceInfoPanelByte) != 0) {
    DrawRaceInfo(hud);
  } else if (Load<int32_t>(state + kMapBWord) != 0) {
    DrawCourseMapB(hud);
  } else if ((Load<uint32_t>(kViewSetupFlags) & kViewFlagMapA) != 0) {
    DrawCourseMapA(hud);
  } else if ((Load<uint32_t>(kViewSetupFlags) & kViewFlagHud) != 0) {
    elements(hud);
  }
  DrawElementIfVisible(hud + uint32_t(offsetof(RaceHudBase, fade)));
}

}  // namespace game::hud
