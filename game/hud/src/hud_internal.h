// What the race HUD's sources share.
#pragma once

#include <cstdint>
#include <cstring>

#include "console/heap.h"
#include "game/draw2d/sprite_draw.h"
#include "game/hud/layout_tables.h"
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

}  // namespace game::hud
