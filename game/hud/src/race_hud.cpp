/*
 * Draws the race's lap counter as text, the current lap over the lap total. UpdateRaceHud gets the
 * number from RaceHudLap, formats it in guest memory and hands it to the font system's text slot
 * before drawing.
 */
#include "game/hud/race_hud.h"

#include <algorithm>

#include <fmt/format.h>

#include "game/car_dynamics/race_car.h"
#include "game/draw2d/font_system.h"
#include "game/race/race_controller.h"
#include "game/race/race_manager.h"
#include "game/support/stack_frame.h"
#include "game/support/stand_in.h"

namespace game {

namespace {

StandInOnce g_hud_note;

// Right edge on x, top on y.
constexpr uint32_t kLapCounterFlags = kAlignRight;

}  // namespace

int32_t RaceHudLap(uint32_t controller) {
  const uint32_t manager = GuestRef<RaceController>(controller)->manager;
  if (manager == 0) return 1;
  const uint32_t car = GuestRef<RaceManager>(manager)->playerCars;
  if (car == 0) return 1;
  const int32_t laps = GuestRef<RaceCar>(car)->tracker.laps;
  // The counter may be below 0 or run past the last lap: -1 and 0 both show 1, and a count equal
  // to the total stays at the total.
  return std::clamp(laps + 1, 1, kRaceHudLapTotal);
}

void UpdateRaceHud(uint32_t controller) {
  g_hud_note.Log("Race HUD", "only the lap counter is drawn");
  const uint32_t font = GetFontSystem();
  // The text buffer belongs to this frame, so the slot is filled and drawn before the frame goes
  // out of scope.
  GuestStackFrame frame;
  const uint32_t text = frame.Allocate(16);
  rex::WriteGuestString(text, fmt::format("{}/{}", RaceHudLap(controller), kRaceHudLapTotal));
  SetTextSlotAscii(font, font + uint32_t(offsetof(FontSystem, slots)), text);
  DrawTextById(font, kLapCounterX, kLapCounterY, 1.0f, 1.0f, 1.0f, 1.0f, 0, kLapCounterFlags, kLapTextId);
}

}  // namespace game
