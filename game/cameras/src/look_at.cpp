/*
 * Makes a 64-byte look-at matrix by handing BuildBasisFromDirection the eye-minus-target
 * direction.
 */
#include "game/cameras/look_at.h"

#include "game/cameras/rotations.h"
#include "game/support/guest.h"
#include "game/support/stack_frame.h"

namespace game {

void BuildLookAtMatrix(uint32_t out, uint32_t eye, uint32_t target, uint32_t up) {
  GuestStackFrame frame;
  const uint32_t backward = frame.Allocate(16);
  const uint32_t scratch = frame.Allocate(64);
  // Points from target to eye; the fourth floats are read and subtracted too.
  for (uint32_t i = 0; i < 16; i += 4) Store<float>(backward + i, Load<float>(eye + i) - Load<float>(target + i));
  BuildBasisFromDirection(scratch, eye, backward, up);
  // Written only after the inputs are read, so out may overlap them.
  for (uint32_t i = 0; i < 64; i += 4) Store<uint32_t>(out + i, Load<uint32_t>(scratch + i));
}

}  // namespace game
