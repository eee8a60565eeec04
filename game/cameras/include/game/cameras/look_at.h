// The look-at view matrix of the cameras and of every other view that looks
// from one point at another. Any thread.
#pragma once

#include <cstdint>

namespace game {

// Writes at `out` the right-handed view matrix (16 floats, row by row; row
// vectors) of an eye at `eye` looking at `target` with `up` as the up
// direction; each argument is the address of four floats, the fourth not
// read. BuildBasisFromDirection of eye - target, built in a scratch matrix
// and then copied, so out may be one of the inputs. An eye on the target, or
// an up vector along the view direction, gives non-finite axes.
void BuildLookAtMatrix(uint32_t out, uint32_t eye, uint32_t target, uint32_t up);

}  // namespace game
