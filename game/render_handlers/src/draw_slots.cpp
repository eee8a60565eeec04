#include "game/render_handlers/draw_slots.h"

#include <cmath>

#include "game/render_handlers/draw_params.h"
#include "game/render_handlers/render_constants.h"
#include "game/support/guest.h"

namespace game {

void SetLightSlot(uint32_t index, uint32_t record) {
  auto slot = GuestRef<LightRecord>(record);
  Store<uint32_t>(kDrawSlotTextures + 8 * index, slot->textureA);
  Store<uint32_t>(kDrawSlotTextures + 8 * index + 4, slot->textureB);
  for (uint32_t k = 0; k < 4; ++k) Store<float>(kDrawSlotVectors + 16 * index + 4 * k, slot->fill[k]);
  const float one = Load<float>(UnitConstant);
  Store<float>(kDrawSlotValues + 8 * index, std::fmaf(slot->slotFloat0, 2.0f, -one));
  Store<float>(kDrawSlotValues + 8 * index + 4, std::fmaf(slot->slotFloat1, 2.0f, -one));
}

}  // namespace game
