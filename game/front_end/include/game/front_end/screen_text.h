// The front end's screen text set-up: the font's face textures are acquired
// from the font texture list and the font data is loaded into the
// FontSystem with the front end's wrap, size and scroller settings.
// Game thread only.
#pragma once

#include <cstdint>

#include "game/support/guest.h"

namespace game {

// The texture group and first texture id of the font's face textures.
inline constexpr uint32_t kScreenTextTextureGroup = 12;
inline constexpr uint32_t kScreenTextTextureId = 0x0A000600;
// The front end's line width of texts, and the face sizes it sets.
inline constexpr int32_t kScreenTextWrapWidth = 967;
inline constexpr int32_t kScreenTextFaceSizes[2] = {32, 24};

// A texture list: the entry count at +4, 12-byte entries from +8 whose first
// word is the offset of the entry's texture from the list's start.
inline constexpr uint32_t kTextureListCountOffset = 4;
inline constexpr uint32_t kTextureListEntries = 8;
inline constexpr uint32_t kTextureListEntryBytes = 12;

// The most face textures a page table takes (words 1 to 32); a list's
// further entries are skipped (logged).
inline constexpr int32_t kScreenTextFaceLimit = 32;

// Acquires the list's face textures into words 1 to n of the page table
// (word 0 is not written) and loads the font data.
void InitScreenText(uint32_t page_table, uint32_t font_resource, uint32_t texture_list);

}  // namespace game
