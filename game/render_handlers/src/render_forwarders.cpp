/*
 * Forwards draw commands to the draw-item, mesh and slot routines, and keeps the global text scale
 * in a guest word.
 */
#include "game/render_handlers/render_forwarders.h"

#include "game/render_handlers/draw_objects.h"
#include "game/render_handlers/draw_params.h"
#include "game/render_handlers/draw_slots.h"
#include "game/support/guest.h"
#include "rex/memory/guest_heap.h"

namespace game {

void ExecDrawCommandA(uint32_t holder, int32_t mode) {
  // A holder whose word is zero has no object yet, and the command is dropped.
  if (const uint32_t object = Load<uint32_t>(holder); object != 0) SetDrawItemFlags(object, uint32_t(mode));
}

void ExecDrawMeshCommand(float factor) { SetMeshParamScale(factor); }

void ExecSpriteOpF() { ReloadDrawSlots(); }

void ExecSpriteOpE() { ResetDrawParams(); }

namespace {
uint32_t TextScaleWord() {
  // Allocated on first use with 1.0 stored in it, so GetTextScale returns 1.0 until a scale is
  // set.
  static const uint32_t word = [] {
    const uint32_t at = rex::memory::AllocateGuestData(4);
    Store<float>(at, 1.0f);
    return at;
  }();
  return word;
}
}  // namespace

void SetTextScale(float scale) { Store<float>(TextScaleWord(), scale); }
float GetTextScale() { return Load<float>(TextScaleWord()); }

}  // namespace game
