/*
 * Stores the current draw context's address in one global word.
 */
#include "game/render_handlers/draw_context.h"

namespace game {

void SetCurrentDrawContext(uint32_t context) { Store<uint32_t>(kCurrentDrawContextAddress, context); }

}  // namespace game
