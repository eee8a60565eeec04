#include "game/render_handlers/draw_vertices.h"

#include <atomic>
#include <cstring>

#include "game/math/math.h"
#include "game/support/guest.h"
#include "game/support/stand_in.h"

namespace game {

void TransformDrawVertices(uint32_t draw_state, uint32_t matrix) {
  const uint32_t model = draw_state + kDrawStateModel;
  std::memmove(GuestToHost(model), GuestToHost(matrix), sizeof(Matrix4x4));
  MultiplyMatrix4x4(draw_state + kDrawStateModelView, model, draw_state + kDrawStateView);
  Store<uint8_t>(draw_state + kDrawStateMatricesChanged, 1);
}

void UploadViewConstants() {
  static std::atomic<bool> logged{false};
  if (!logged.exchange(true)) LogStandInCall("model shading", "UploadViewConstants: no view constants uploaded");
}

}  // namespace game
