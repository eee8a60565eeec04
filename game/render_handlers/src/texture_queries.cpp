#include "game/render_handlers/texture_queries.h"

#include <cstddef>

#include "console/d3d.h"
#include "console/d3d_resources.h"
#include "game/graphics_device/render_globals.h"
#include "game/support/guest.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

// Where the size queries receive a level description (a SurfaceDescription
// or VolumeDescription): one per calling thread, as both threads ask.
uint32_t DescriptionBuffer() {
  thread_local const uint32_t buffer = rex::memory::AllocateGuestData(sizeof(console::SurfaceDescription));
  return buffer;
}

// The width (`height` false) or height of a level, from the description
// that fits the texture's kind.
uint32_t LevelSize(uint32_t entry, uint32_t level, bool height) {
  const uint32_t texture = Load<uint32_t>(entry);
  if (texture == 0) return 0;
  const uint32_t out = DescriptionBuffer();
  switch (console::GetResourceType(texture)) {
    case console::kResourceTexture:
    case console::kResourceCubeTexture:
      console::GetTextureLevelDesc(texture, level, out);
      return Load<uint32_t>(out + (height ? offsetof(console::SurfaceDescription, Height)
                                          : offsetof(console::SurfaceDescription, Width)));
    case console::kResourceVolumeTexture:
      console::GetVolumeLevelDesc(texture, level, out);
      return Load<uint32_t>(out + (height ? offsetof(console::VolumeDescription, Height)
                                          : offsetof(console::VolumeDescription, Width)));
    default:
      return 0;
  }
}

}  // namespace

void SetTextureForDraw(uint32_t entry, uint32_t sampler) {
  console::SetTexture(GraphicsGlobals()->Device, sampler, Load<uint32_t>(entry));
}

uint32_t GetTextureWidth(uint32_t entry, uint32_t level) { return LevelSize(entry, level, false); }

uint32_t GetTextureHeight(uint32_t entry, uint32_t level) { return LevelSize(entry, level, true); }

}  // namespace game
