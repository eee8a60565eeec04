#include "game/front_end/screen_text.h"

#include <spdlog/spdlog.h>

#include "game/draw2d/font_system.h"
#include "game/packages/package_directory.h"
#include "game/packages/package_objects.h"
#include "game/scene/texture_registry.h"
#include "game/support/log.h"

namespace game {

void InitScreenText(uint32_t page_table, uint32_t font_resource, uint32_t texture_list) {
  const int32_t count = Load<int32_t>(texture_list + kTextureListCountOffset);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t entry = texture_list + kTextureListEntries + kTextureListEntryBytes * uint32_t(i);
    const uint32_t texture = AcquireNamedTexture(texture_list + Load<uint32_t>(entry), kScreenTextTextureGroup,
                                                 kScreenTextTextureId + uint32_t(i));
    Store<uint32_t>(page_table + 4 * uint32_t(i + 1), texture);
  }
  const uint32_t font = GetFontSystem();
  LoadFontData(font, font_resource, 0);
  auto f = GuestRef<FontSystem>(font);
  f->faceTextures = page_table + 4;
  f->faceSize[0] = kScreenTextFaceSizes[0];
  f->faceSize[1] = kScreenTextFaceSizes[1];
  f->wordWrap = 1;
  f->wrapWidth = kScreenTextWrapWidth;
  f->verticalClipTop = 170;
  f->verticalClipBottom = 450;
}

bool LoadScreenTextPackage() {
  auto* log = CoreLogger();
  Store<int32_t>(kFontPackageObject, -1);
  if (FindPackageSlot(kFontPackageName) < 0) {
    if (log != nullptr) log->warn("[text] package \"{}\" is not in the package directory: no font", kFontPackageText);
    return false;
  }
  OpenPackage(kFontPackageObject, kFontPackageName, 0, 0);
  ReadPackageMembers(kFontPackageObject, 0);
  const uint32_t font = GetPackageMember(kFontPackageObject, kFontMemberName);
  const uint32_t textures = GetPackageMember(kFontPackageObject, kFontTexturesMemberName);
  if (font == 0 || textures == 0) {
    if (log != nullptr) log->warn("[text] package \"{}\" lacks its font or texture list: no font", kFontPackageText);
    ReleasePackage(kFontPackageObject);
    return false;
  }
  Store<uint32_t>(kFontPackageOpen, 1);
  InitScreenText(kScreenTextPageTable, font, textures);
  return true;
}

void ReleaseScreenTextPackage() {
  if (Load<uint32_t>(kFontPackageOpen) == 0) return;
  ReleasePackage(kFontPackageObject);
  Store<uint32_t>(kFontPackageOpen, 0);
}

void WriteFrontEndImageData() {
  rex::WriteGuestString(kFontPackageName, kFontPackageText);
  rex::WriteGuestString(kFontMemberName, kFontMemberText);
  rex::WriteGuestString(kFontTexturesMemberName, kFontTexturesMemberText);
}

}  // namespace game
