#include "game/render_handlers/render_forwarders.h"

#include "game/render_handlers/draw_objects.h"
#include "game/render_handlers/draw_params.h"
#include "game/render_handlers/draw_slots.h"
#include "game/support/guest.h"
#include "game/support/stand_in.h"

namespace game {

void ExecDrawCommandA(uint32_t holder, int32_t mode) {
  if (const uint32_t object = Load<uint32_t>(holder); object != 0) SetDrawItemFlags(object, uint32_t(mode));
}

void ExecDrawMeshCommand(float factor) { SetMeshParamScale(factor); }

void ExecSpriteOpF() { ReloadDrawSlots(); }

void ExecSpriteOpE() { ResetDrawParams(); }

void DrawMeshSetA() {
  static StandInOnce once;
  once.Log("mesh drawing", "DrawMeshSetA: no mesh set to reset");
}

void DrawMeshSetB() {
  static StandInOnce once;
  once.Log("mesh drawing", "DrawMeshSetB: no mesh set to reset");
}

}  // namespace game
