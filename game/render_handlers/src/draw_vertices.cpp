/*
 * Replaces a draw state's model matrix and rebuilds modelView from it and the current view,
 * raising matricesChanged. The copy comes first because the multiply reads the stored model, not
 * the argument.
 */
#include "game/render_handlers/draw_vertices.h"

#include <cstddef>
#include <cstring>

#include "game/math/math.h"
#include "game/render_handlers/draw_state.h"
#include "game/support/guest.h"

namespace game {

void TransformDrawVertices(uint32_t draw_state, uint32_t matrix) {
  const uint32_t model = draw_state + uint32_t(offsetof(DrawState, model));
  std::memmove(GuestToHost(model), GuestToHost(matrix), sizeof(Matrix4x4));
  MultiplyMatrix4x4(draw_state + uint32_t(offsetof(DrawState, modelView)), model,
                    draw_state + uint32_t(offsetof(DrawState, view)));
  GuestRef<DrawState>(draw_state)->matricesChanged = 1;
}

}  // namespace game
