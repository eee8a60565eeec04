#include "game/front_end/screen_text.h"

#include <spdlog/spdlog.h>

#include "game/draw2d/font_system.h"
#include "game/scene/texture_registry.h"
#include "game/support/log.h"

namespace game {

void InitScreenText(uint32_t page_table, uint32_t font_resource, uint32_t texture_list) {
  int32_t count = Load<int32_t>(texture_list + kTextureListCountOffset);
  if (count > kScreenTextFaceLimit) {
    if (auto* log = CoreLogger()) {
      log->warn("[text] the font's texture list names {} faces; the first {} are used", count, kScreenTextFaceLimit);
    }
    count = kScreenTextFaceLimit;
  }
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

}  // namespace game
