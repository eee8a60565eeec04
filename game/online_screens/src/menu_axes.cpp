/*
 * Turns a controller record's held buttons into signed menu steps: each function adds up two
 * button pairs worth 1, 0 or -1, so results run from -2 to 2, and the positive button wins when
 * both are held.
 */
#include "game/online_screens/menu_axes.h"

#include "game/controllers/controller_record.h"

namespace game {

namespace {

int32_t AxisTest(uint32_t held, uint32_t positive, uint32_t negative) {
  if ((held & positive) != 0) return 1;
  if ((held & negative) != 0) return -1;
  return 0;
}
uint32_t Held(uint32_t record) { return GuestRef<ControllerRecord>(record)->channel.held; }

}  // namespace

int32_t PollMenuButtonsA(uint32_t record) {
  const uint32_t held = Held(record);
  return AxisTest(held, 0x10, 0x40) + AxisTest(held, 0x40000, 0x80000);
}

int32_t PollMenuButtonsB(uint32_t record) {
  const uint32_t held = Held(record);
  return AxisTest(held, 0x20, 0x80) + AxisTest(held, 0x20000, 0x10000);
}

}  // namespace game
