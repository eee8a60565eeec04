// The path follower calls of the render queue. This build has no path
// followers yet: no scene node has a follower and a follower step writes
// four zeros; each says so in the log ("[stand-in]").
#include "game/scene/scene_nodes.h"

#include "game/support/guest.h"
#include "game/support/stand_in.h"

namespace game {

namespace {

constexpr const char* kService = "path followers";

}  // namespace

void StepPathFollower(uint32_t result, uint32_t, uint32_t, uint32_t) {
  static StandInOnce once;
  once.Log(kService, "StepPathFollower: no path followers yet ([path-followers]); zeros written");
  for (uint32_t i = 0; i < 4; ++i) Store<float>(result + 4 * i, 0.0f);
}

uint32_t GetSceneNodeFollower(uint32_t) {
  static StandInOnce once;
  once.Log(kService, "GetSceneNodeFollower: scene nodes hold no followers yet ([path-followers])");
  return 0;
}

void ResetNodeTimer(uint32_t node) { (void)node; }

}  // namespace game
