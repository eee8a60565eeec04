/*
 * Translates between key names, 16-bit virtual key codes and SDL scancodes. Each lookup tries a
 * table of single keys and then works out digits, letters, keypad digits and function keys from
 * the start of their code range. The ranges and the table have to stay in step across the three
 * lookups, or a key bound by name would not match the event it produces.
 */
#include "rex/ui/virtual_keys.h"

#include <SDL_scancode.h>

#include "rex/ui/ui_event.h"

namespace rex::ui {
namespace {

// The lookups take the first match, so a new entry must not repeat a code, scancode or name
// already in the table.
struct NamedKey {
  uint16_t code;
  SDL_Scancode scancode;
  std::string_view name;
};

// The named keys; codes in ranges (digits, letters, keypad digits, F keys)
// are built below.
constexpr NamedKey kFixedKeys[] = {
    {8, SDL_SCANCODE_BACKSPACE, "Backspace"},
    {9, SDL_SCANCODE_TAB, "Tab"},
    {13, SDL_SCANCODE_RETURN, "Return"},
    {20, SDL_SCANCODE_CAPSLOCK, "CapsLock"},
    {27, SDL_SCANCODE_ESCAPE, "Escape"},
    {32, SDL_SCANCODE_SPACE, "Space"},
    {33, SDL_SCANCODE_PAGEUP, "PageUp"},
    {34, SDL_SCANCODE_PAGEDOWN, "PageDown"},
    {35, SDL_SCANCODE_END, "End"},
    {36, SDL_SCANCODE_HOME, "Home"},
    {37, SDL_SCANCODE_LEFT, "Left"},
    {38, SDL_SCANCODE_UP, "Up"},
    {39, SDL_SCANCODE_RIGHT, "Right"},
    {40, SDL_SCANCODE_DOWN, "Down"},
    {45, SDL_SCANCODE_INSERT, "Insert"},
    {46, SDL_SCANCODE_DELETE, "Delete"},
    {106, SDL_SCANCODE_KP_MULTIPLY, "NumpadStar"},
    {107, SDL_SCANCODE_KP_PLUS, "NumpadPlus"},
    {109, SDL_SCANCODE_KP_MINUS, "NumpadMinus"},
    {111, SDL_SCANCODE_KP_DIVIDE, "NumpadSlash"},
    {186, SDL_SCANCODE_SEMICOLON, "Semicolon"},
    {187, SDL_SCANCODE_EQUALS, "Plus"},
    {188, SDL_SCANCODE_COMMA, "Comma"},
    {189, SDL_SCANCODE_MINUS, "Minus"},
    {190, SDL_SCANCODE_PERIOD, "Period"},
    {191, SDL_SCANCODE_SLASH, "Slash"},
    {192, SDL_SCANCODE_GRAVE, "Backtick"},
    {219, SDL_SCANCODE_LEFTBRACKET, "LBracket"},
    {220, SDL_SCANCODE_BACKSLASH, "Backslash"},
    {221, SDL_SCANCODE_RIGHTBRACKET, "RBracket"},
    {222, SDL_SCANCODE_APOSTROPHE, "Quote"},
};

// Starts of the computed ranges: 48 to 57, 65 to 90, 96 to 105 and 112 to 135. None of them
// overlaps a code in the table.
constexpr uint16_t kDigit0 = 48, kLetterA = 65, kNumpad0 = 96, kF1 = 112;
constexpr int kFunctionKeys = 24;

// SDL places 0 after 9, so digit 0 needs a case of its own; digit 3 gives SDL_SCANCODE_1 + 2. The
// keypad is laid out the same way.
SDL_Scancode DigitScancode(int digit) { return digit == 0 ? SDL_SCANCODE_0 : SDL_Scancode(SDL_SCANCODE_1 + digit - 1); }
SDL_Scancode NumpadScancode(int digit) {
  return digit == 0 ? SDL_SCANCODE_KP_0 : SDL_Scancode(SDL_SCANCODE_KP_1 + digit - 1);
}
SDL_Scancode FunctionScancode(int n) {
  // SDL's scancodes for F1 to F12 and F13 to F24 are two separate runs, so n = 13 starts again at
  // SDL_SCANCODE_F13.
  return n <= 12 ? SDL_Scancode(SDL_SCANCODE_F1 + n - 1) : SDL_Scancode(SDL_SCANCODE_F13 + n - 13);
}

// The number spelled by the whole of `digits` (1 or 2 decimal digits); -1
// otherwise.
int SmallNumber(std::string_view digits) {
  if (digits.empty() || digits.size() > 2) return -1;
  int n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace

// Names match exactly, case included: "a" gives nothing, while "A" gives 65.
std::optional<uint16_t> ParseVirtualKey(std::string_view name) {
  for (const NamedKey& key : kFixedKeys)
    if (key.name == name) return key.code;
  if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') return uint16_t(kDigit0 + (name[0] - '0'));
  if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') return uint16_t(kLetterA + (name[0] - 'A'));
  if (name.size() == 7 && name.substr(0, 6) == "Numpad" && name[6] >= '0' && name[6] <= '9')
    return uint16_t(kNumpad0 + (name[6] - '0'));
  // A lone "F" has already been taken as the letter. "F24" gives 112 + 23 = 135; "F05", "F25" and
  // "F1x" are refused.
  if (name.size() >= 2 && name[0] == 'F' && name[1] != '0') {
    const int n = SmallNumber(name.substr(1));
    if (n >= 1 && n <= kFunctionKeys) return uint16_t(kF1 + n - 1);
  }
  return std::nullopt;
}

uint16_t VirtualKeyOfScancode(int32_t scancode) {
  // Both Enter keys report 13. The way back is not symmetrical: ScancodeOfVirtualKey(13) gives the
  // main Return key.
  if (scancode == SDL_SCANCODE_KP_ENTER) return 13;
  for (const NamedKey& key : kFixedKeys)
    if (key.scancode == scancode) return key.code;
  for (int i = 0; i < 10; ++i) {
    if (DigitScancode(i) == scancode) return uint16_t(kDigit0 + i);
    if (NumpadScancode(i) == scancode) return uint16_t(kNumpad0 + i);
  }
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return uint16_t(kLetterA + (scancode - SDL_SCANCODE_A));
  for (int n = 1; n <= kFunctionKeys; ++n)
    if (FunctionScancode(n) == scancode) return uint16_t(kF1 + n - 1);
  // Zero stands for a key without a code; no known key uses it.
  return 0;
}

int32_t ScancodeOfVirtualKey(uint16_t virtual_key) {
  for (const NamedKey& key : kFixedKeys)
    if (key.code == virtual_key) return key.scancode;
  if (virtual_key >= kDigit0 && virtual_key < kDigit0 + 10) return DigitScancode(virtual_key - kDigit0);
  if (virtual_key >= kLetterA && virtual_key < kLetterA + 26) return SDL_SCANCODE_A + (virtual_key - kLetterA);
  if (virtual_key >= kNumpad0 && virtual_key < kNumpad0 + 10) return NumpadScancode(virtual_key - kNumpad0);
  if (virtual_key >= kF1 && virtual_key < kF1 + kFunctionKeys) return FunctionScancode(virtual_key - kF1 + 1);
  return SDL_SCANCODE_UNKNOWN;
}

KeyEvent::KeyEvent(Window* target, const SDL_Event* sdl_event, int32_t scancode, bool pressed, bool repeat)
    : InputEvent(target, sdl_event),
      scancode_(scancode),
      virtual_key_(VirtualKeyOfScancode(scancode)),
      pressed_(pressed),
      repeat_(repeat) {}

}  // namespace rex::ui
