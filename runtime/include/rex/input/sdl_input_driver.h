// The host's pads through SDL: up to four SDL game controllers as pads 0..3,
// each taking the first free pad when it arrives, and the keyboard as pad 0,
// always connected and merged with the controller on that pad.
//
// The keys come from the settings mnk_mode (the keyboard used at all) and
// keybind_* (key names per pad input). Default keys: arrows the D-pad; A/D
// left stick x, R/F left stick y; J/L right stick x, I/K right stick y; W
// right trigger, S left trigger; Space A, Backspace B, X X, Y Y; Q left
// shoulder, E right shoulder; C left stick click, V right stick click;
// Return START, Tab BACK.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rex/input/input_system.h"

namespace rex::input {

// With the setting mnk_mouse the mouse is the right stick too: its relative
// motion pushes the stick (kMouseStickPerCount of the stick's travel a
// count), which springs back to the centre (kMouseStickReturnSeconds), past
// a dead zone (kMouseStickDeadZone); while the window has the focus and the
// game the input, the window grabs the mouse (relative mode, no cursor).
//
// Counts a second at which the stick stays fully over, and the time over
// which it comes back to the centre by two thirds once the mouse stops: a
// quick hand movement steers fully, a slow one a little.
inline constexpr double kMouseStickFullSpeed = 1500.0;
inline constexpr double kMouseStickReturnSeconds = 0.05;
inline constexpr double kMouseStickPerCount = 1.0 / (kMouseStickFullSpeed * kMouseStickReturnSeconds);
// The share of the stick's travel a trembling hand moves it without effect.
inline constexpr double kMouseStickDeadZone = 0.1;

// What grabs the mouse for the stick (true) and lets it go (false): SDL's
// relative mouse mode unless given.
using MouseGrab = std::function<void(bool grab)>;

// Starts SDL's game controller subsystem (the keyboard works without it).
// Controllers, keys and the mouse arrive as events from the UI thread's
// message loop.
std::unique_ptr<InputDriver> CreateSdlInputDriver(MouseGrab grab = {});

// The keyboard map the settings give: one entry per key of each keybind_*
// setting (SDL scancode, setting name); empty when mnk_mode is off. Names
// the map does not know are logged and left out.
struct KeyMapEntry {
  int scancode;
  std::string setting;
};
std::vector<KeyMapEntry> KeyMapFromSettings();

}  // namespace rex::input
