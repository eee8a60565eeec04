// Windows virtual-key codes of the keyboard's keys and their names, as the
// key bindings name them ("Escape", "Return", "PageUp", "A", "F10",
// "Numpad7", "Backtick" ...). One table serves the settings' key bindings,
// the overlay keys and the key events.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace rex::ui {

// The virtual-key code of a key name (exact spelling); nullopt for a name
// the table does not know, which matches no key.
std::optional<uint16_t> ParseVirtualKey(std::string_view name);
// The virtual-key code of an SDL scancode; 0 for a key without one. The
// keypad's Enter is Return (13), as on Windows.
uint16_t VirtualKeyOfScancode(int32_t scancode);
// The SDL scancode of a virtual-key code; 0 (SDL_SCANCODE_UNKNOWN) for a
// code without a named key.
int32_t ScancodeOfVirtualKey(uint16_t virtual_key);

}  // namespace rex::ui
