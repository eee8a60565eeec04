// What the render queue needs of the scene nodes and path followers.
//
// This build has no scene nodes or path followers yet: no scene node has a
// follower, a follower step writes four zeros and the node operation does
// nothing; each says so in the log ("[stand-in]").
#pragma once

#include <cstdint>

namespace game {

// Steps a path follower with the four-float input; four floats to `result`.
void StepPathFollower(uint32_t result, uint32_t follower, uint32_t unused, uint32_t input);
void ForwardNodeOpE(uint32_t node, uint32_t a, uint32_t b, uint32_t flag);
// The path follower that a scene node object holds, or 0.
uint32_t GetSceneNodeFollower(uint32_t node);

}  // namespace game
