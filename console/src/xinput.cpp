/*
 * Answers controller calls by forwarding them to the runtime's input system and copying its
 * results into guest memory. The two get calls read into a host struct first and touch the guest's
 * struct only after success, so a failed call leaves the guest's output as it was. Status codes of
 * the input system go back to the caller unchanged.
 */
#include "console/xinput.h"

#include "rex/input/input_system.h"
#include "rex/memory.h"

namespace console {
namespace {

void StoreGamepad(XInputGamepad& out, const rex::input::Gamepad& pad) {
  out.buttons = pad.buttons;
  out.left_trigger = pad.left_trigger;
  out.right_trigger = pad.right_trigger;
  out.thumb_lx = pad.thumb_lx;
  out.thumb_ly = pad.thumb_ly;
  out.thumb_rx = pad.thumb_rx;
  out.thumb_ry = pad.thumb_ry;
}

// The runtime's input system; without one, a system with no drivers, so
// every controller reads as not connected.
rex::input::InputSystem& Input() {
  // Built on the first call and kept until the program ends, so the reference returned for it
  // stays valid.
  static rex::input::InputSystem none;
  // Looked up on each call rather than cached, so an input system that is set later is picked up.
  rex::input::InputSystem* current = rex::input::CurrentInputSystem();
  return current ? *current : none;
}

}  // namespace

uint32_t XInputGetState(uint32_t user_index, uint32_t state) {
  // Guest address 0 is null and is refused before the input system is asked.
  if (state == 0) return kXInputBadArguments;
  rex::input::PadReading reading;
  uint32_t status = Input().GetState(user_index, reading);
  if (status != kXInputSuccess) return status;
  rex::GuestRef<XInputState> out(state);
  out->packet_number = reading.packet_number;
  StoreGamepad(out->gamepad, reading.gamepad);
  return kXInputSuccess;
}

uint32_t XInputGetCapabilities(uint32_t user_index, uint32_t flags, uint32_t capabilities) {
  if (capabilities == 0) return kXInputBadArguments;
  rex::input::Capabilities caps;
  uint32_t status = Input().GetCapabilities(user_index, flags, caps);
  if (status != kXInputSuccess) return status;
  rex::GuestRef<XInputCapabilities> out(capabilities);
  out->type = caps.type;
  out->subtype = caps.subtype;
  out->flags = caps.flags;
  StoreGamepad(out->gamepad, caps.gamepad);
  out->left_motor_speed = caps.left_motor_speed;
  out->right_motor_speed = caps.right_motor_speed;
  return kXInputSuccess;
}

uint32_t XInputSetState(uint32_t user_index, uint32_t vibration) {
  if (vibration == 0) return kXInputBadArguments;
  rex::GuestRef<XInputVibration> in(vibration);
  return Input().SetState(user_index, {in->left_motor_speed, in->right_motor_speed});
}

}  // namespace console
