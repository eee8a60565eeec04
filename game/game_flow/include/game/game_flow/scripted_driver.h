// [stand-in] The demo's driver of the player cars (scripted play): it drives
// them as a player would, through their pads. At a race's set-up it takes
// each player car that reads a player's pad as it races (its input
// recorder records a controller record served by a pad, one car a pad);
// after each step of the cars it works out the controls the game's own
// automatic driver gives the car (AutoDriveControls) and holds them on the
// scripted pad as the default controller layout reads them: the steering
// on the left stick, the throttle on the right trigger, the brake on the
// left one. A car it cannot take is left to the automatic driver through
// its input lock. Its pads are let go at the next race's set-up and in the
// front end; it presses nothing once the scripted pad has yielded to the
// player: the player's keys then drive the car.
#pragma once

#include <cstdint>

#include "rex/input/gamepad.h"

namespace game {

// Forgets the cars taken and lets their pads go: at each race's set-up and
// once a frame of the front end (whose races it does not drive).
void LetGoScriptedDriverPads();
// Takes the player car for the driver; false when it cannot (no scripted
// pad, the pad has yielded, the car plays back recorded input or reads no
// pad, or another car of the race reads that pad).
bool TakeScriptedDriverCar(uint32_t car);
// After a step of the race's cars: each taken car's controls on its pad.
void PressScriptedDriverControls();

// The pad state whose reading (through the default layout's left stick
// and triggers, the car's dead zones and scales) gives the car control
// word `control`'s steering, throttle notch and brake level; `invert`
// as the input recorder's (the steering is negated when recorded).
rex::input::Gamepad PadForCarControls(uint32_t control, bool invert);

}  // namespace game
