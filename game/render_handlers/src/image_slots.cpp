/*
 * Sets up, refills and releases the light records of an image slot set, each owning two 32 by 32
 * textures and two floats. The set's address is also the base of its record table, so a slot lies
 * at the set plus its index times the record size. InitImageSlotSet constructs every record before
 * it copies the colours and values of the description; UpdateImageSlot then refills one record at
 * a time, and ReleaseImageSlotSet gives the textures back.
 */
#include "game/render_handlers/image_slots.h"

#include <spdlog/spdlog.h>

#include "console/d3d.h"
#include "console/d3d_resources.h"
#include "console/heap.h"
#include "game/graphics_device/render_globals.h"
#include "game/render_handlers/render_constants.h"
#include "game/render_handlers/sky_data.h"
#include "game/render_handlers/sky_textures.h"
#include "game/support/log.h"
#include "handler_internal.h"

namespace game {

namespace {

constexpr uint32_t kSlotEdge = 32;
constexpr uint32_t kSlotFormat = 0x18280186;  // A8R8G8B8
constexpr uint32_t kTexture2D = 3;

rex::GuestRef<ImageSlotSet> Set(uint32_t set) { return GuestRef<ImageSlotSet>(set); }
using handler_internal::LightSlotAddress;

// Zeroing the word makes a second release of the same slot do nothing.
void ReleaseTexture(be<uint32_t>& word) {
  if (word != 0) console::ReleaseResource(word);
  word = 0;
}

}  // namespace

void InitImageSlotSet(uint32_t set, uint32_t description, uint8_t flag) {
  for (uint32_t slot = 0; slot < kImageSlotSetSlots; ++slot) ConstructLightRecord(LightSlotAddress(set, slot));
  auto s = Set(set);
  s->flag = flag;
  const float one = Load<float>(UnitConstant);
  // The description holds colourB from byte 8 and colourA from byte 20, so k = 2 reads bytes 16
  // and 28. It has no fourth component; that comes from UnitConstant.
  for (uint32_t k = 0; k < 3; ++k) {
    s->colourB[k] = Load<float>(description + 8 + 4 * k);
    s->colourA[k] = Load<float>(description + 20 + 4 * k);
  }
  s->colourB[3] = one;
  s->colourA[3] = one;
  s->valueA = Load<float>(description + 44);
  s->valueB = Load<float>(description + 48);
}

void ReleaseImageSlotSet(uint32_t set) {
  for (uint32_t slot = kImageSlotSetSlots; slot-- > 0;) ReleaseImageSlot(LightSlotAddress(set, slot));
}

void UpdateImageSlot(uint32_t set, uint32_t index, uint32_t record, uint32_t block) {
  // LightSlotAddress checks no bounds, so a larger index would reach memory past the record table.
  if (index >= kImageSlotSetSlots) {
    if (auto* log = CoreLogger()) log->warn("[render] image slot set {:08X}: slot {} does not exist; not refilled", set, index);
    return;
  }
  FillLightRecord(LightSlotAddress(set, index), record, block);
}

void ConstructLightRecord(uint32_t record) {
  auto slot = GuestRef<LightRecord>(record);
  const float depth = Load<float>(MeshDepth);
  slot->slotFloat0 = depth;
  slot->slotFloat1 = depth;
  const uint32_t device = GraphicsGlobals()->Device;
  for (be<uint32_t>* texture : {&slot->textureA, &slot->textureB}) {
    *texture = console::CreateTexture(device, kSlotEdge, kSlotEdge, 1, 1, 1, kSlotFormat, 0, kTexture2D);
  }
}

void FillLightRecord(uint32_t record, uint32_t parameters, uint32_t block) {
  auto slot = GuestRef<LightRecord>(record);
  // Works on the two textures ConstructLightRecord stored, so the record must have been
  // constructed first.
  FillImageSlotTextures(slot->textureA, slot->textureB, record + uint32_t(offsetof(LightRecord, fill)), parameters,
                        block);
  auto values = GuestRef<DrawSlotParamRecord>(parameters);
  slot->slotFloat0 = float(values->valueA);
  slot->slotFloat1 = float(values->valueB);
}

void ReleaseImageSlot(uint32_t record) {
  auto slot = GuestRef<LightRecord>(record);
  ReleaseTexture(slot->textureA);
  ReleaseTexture(slot->textureB);
}

void DestroyScatteringParams(uint32_t owner) {
  const uint32_t block = Load<uint32_t>(owner);
  // The owner's first word is the block's address; once cleared below, a repeated call ends here.
  if (block == 0) return;
  console::OperatorDelete(block);
  Store<uint32_t>(owner, 0);
}

}  // namespace game
