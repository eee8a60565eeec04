// The front end's screen text set-up: the font's face textures are acquired
// from the font texture list and the font data is loaded into the
// FontSystem with the front end's wrap, size and scroller settings.
// Game thread only.
#pragma once

#include <cstdint>

#include "game/support/data_area.h"
#include "game/support/guest.h"

namespace game {

// The texture group and first texture id of the font's face textures.
inline constexpr uint32_t kScreenTextTextureGroup = 12;
inline constexpr uint32_t kScreenTextTextureId = 0x0A000600;
// The front end's line width of texts, and the face sizes it sets.
inline constexpr int32_t kScreenTextWrapWidth = 967;
inline constexpr int32_t kScreenTextFaceSizes[2] = {32, 24};

// The page table of the font's face textures: word 0 unused, word i + 1
// the texture of face i. It and the font package's globals share the text
// system's data areas.
inline constexpr uint32_t kScreenTextPageTable = kDraw2dDataBlock + 0x100;
inline constexpr uint32_t kScreenTextPageTableWords = 33;
// The package object of the font package, and 1 while it is open.
inline constexpr uint32_t kFontPackageObject = kDraw2dDataBlock + 0x200;
inline constexpr uint32_t kFontPackageOpen = kDraw2dDataBlock + 0x1F0;

// The font package and its two members (image data): until the front-end
// text packages are built, the font and its texture list come from a
// package of their own.
inline constexpr uint32_t kFontPackageName = kDraw2dImageData + 0x100;
inline constexpr uint32_t kFontMemberName = kDraw2dImageData + 0x110;
inline constexpr uint32_t kFontTexturesMemberName = kDraw2dImageData + 0x120;
inline constexpr uint32_t kScreenTextImageDataEnd = kDraw2dImageData + 0x140;
inline constexpr const char* kFontPackageText = "fonts";
inline constexpr const char* kFontMemberText = "font";
inline constexpr const char* kFontTexturesMemberText = "font_textures";

// A texture list: the entry count at +4, 12-byte entries from +8 whose first
// word is the offset of the entry's texture from the list's start.
inline constexpr uint32_t kTextureListCountOffset = 4;
inline constexpr uint32_t kTextureListEntries = 8;
inline constexpr uint32_t kTextureListEntryBytes = 12;

void InitScreenText(uint32_t page_table, uint32_t font_resource, uint32_t texture_list);

// Opens the font package and sets the screen text up from its members;
// false (logged) when the package or a member is missing.
bool LoadScreenTextPackage();
void ReleaseScreenTextPackage();

void WriteFrontEndImageData();

}  // namespace game
