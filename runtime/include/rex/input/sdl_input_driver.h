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

#include <memory>
#include <string>
#include <vector>

#include "rex/input/input_system.h"

namespace rex::input {

// Starts SDL's game controller subsystem (the keyboard works without it).
// Controllers and keys arrive as events from the UI thread's message loop.
std::unique_ptr<InputDriver> CreateSdlInputDriver();

// The keyboard map the settings give: one entry per key of each keybind_*
// setting (SDL scancode, setting name); empty when mnk_mode is off. Names
// the map does not know are logged and left out.
struct KeyMapEntry {
  int scancode;
  std::string setting;
};
std::vector<KeyMapEntry> KeyMapFromSettings();

}  // namespace rex::input
