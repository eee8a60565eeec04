// What the remote-car steps share.
#pragma once

#include <cstdint>

namespace game::remote_internal {

// One move of a remote car from p by e against the course's walls: the
// car's search point follows p, its hit list is refreshed at p, and the wall
// solve runs from p to p + e with `heading` at both ends. Returns true when a
// wall was met, with the correction (started from `clear` on every axis) in
// `fix`.
bool MeetsWall(uint32_t car, const float p[3], const float e[3], float heading, float clear, float fix[3]);

}  // namespace game::remote_internal
