// The scene node calls of the render queue: the colour patch source of a
// context, and the race frame's timer reset.
#include "game/scene/scene_nodes.h"

#include "game/support/guest.h"

namespace game {

uint32_t GetSceneNodeFollower(uint32_t context) { return GuestRef<ResourceContext>(context)->trees; }

// The context has no timer fields of its own: nothing to clear.
void ResetNodeTimer(uint32_t node) { (void)node; }

}  // namespace game
