// The in-game overlays' input: the two overlay keys (vk8_quit_key, default
// Escape; vk8_achievements_key, default F7), Back + Start held for a second
// on any controller (asks whether to quit), and who owns the keyboard and
// the controllers. While an overlay is open its navigation keys are queued
// for it and every controller is hidden from the game, its new presses
// handed to the overlay; overlays take no input in their first 300 ms.
//
// Keys, overlay opening and closing, the queue and the presses' taking run on
// the UI thread; OverlaySeesPad runs on the guest thread that reads a pad.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

namespace rex::ui {
class Window;
class WindowedAppContext;
}  // namespace rex::ui

namespace vk8 {

// The keys' listener hears key events first of all the window's listeners
// (they hear them in ascending order).
inline constexpr int32_t kOverlayKeysOrder = std::numeric_limits<int32_t>::min();

// Controller buttons (the pad's button word).
namespace pad {
inline constexpr uint32_t kDpadUp = 0x0001, kDpadDown = 0x0002, kDpadLeft = 0x0004, kDpadRight = 0x0008;
inline constexpr uint32_t kStart = 0x0010, kBack = 0x0020, kLeftShoulder = 0x0100, kRightShoulder = 0x0200;
inline constexpr uint32_t kA = 0x1000, kB = 0x2000, kX = 0x4000, kY = 0x8000;
}  // namespace pad

// Virtual-key codes the overlays act on.
namespace vkey {
inline constexpr uint16_t kBackspace = 8, kEnter = 13, kEscape = 27, kPageUp = 33, kPageDown = 34, kEnd = 35,
                          kHome = 36, kLeft = 37, kUp = 38, kRight = 39, kDown = 40, kY = 89;
}  // namespace vkey

// The time an overlay has to wait after the first overlay opened before it
// takes input, and how long Back + Start must be held.
inline constexpr int64_t kOverlayArmMs = 300;
inline constexpr int64_t kComboHoldMs = 1000;
// The keys an overlay's queue holds at most; more in one frame are dropped.
inline constexpr size_t kOverlayKeyQueueLimit = 64;
// A stick beyond this (either way) counts as the matching d-pad direction.
inline constexpr int32_t kStickAsDpad = 20000;

// A key that went down while an overlay was open.
struct OverlayKey {
  uint16_t code = 0;    // virtual-key code
  bool repeat = false;  // the key was already down: an auto-repeat
};

// The overlays' clock: the monotonic clock in whole milliseconds and in
// seconds.
int64_t OverlayNowMs();
double OverlayNowSeconds();

// The codes of the two keys' names as they are now (nullopt: a name no key
// has, which matches nothing).
std::optional<uint16_t> QuitKeyCode();
std::optional<uint16_t> AchievementsKeyCode();

// Remembers the window and the context and, with a window, adds the keys'
// listener to it.
void AttachOverlayKeys(rex::ui::Window* window, rex::ui::WindowedAppContext* context);
// Removes the listener from the remembered window, forgets the window,
// drops both actions and sets the overlay count to 0.
void DetachOverlayKeys();

// The actions the keys fire (empty: none).
void SetQuitAction(std::function<void()> action);
void SetAchievementsAction(std::function<void()> action);

// An overlay opened / closed (its destructor): the count of open overlays.
// The first to open starts the 300 ms dead time and drops presses and keys
// gathered before.
void OverlayOpened();
void OverlayClosed();
bool OverlayIsOpen();
// Whether 300 ms passed since the count last left 0.
bool OverlayInputArmed();
// The buttons newly pressed on any controller since the last call, each
// press once.
uint32_t TakePadPresses();
// The buttons held now on the controllers read while an overlay is open.
uint32_t HeldPadButtons();
// The queued keys; the queue is left empty.
std::vector<OverlayKey> TakeOverlayKeys();

// Runs the function later on the UI thread, after the current UI work;
// dropped unrun without an app context.
void RunInUIThread(std::function<void()> function);
// The remembered window (null while detached).
rex::ui::Window* GameWindow();

// Told the state of a pad the game just read (the button word in the low 16
// bits, the left stick): true when an overlay owns the controller and the
// game must see it idle. Drives Back + Start.
bool OverlaySeesPad(uint32_t user_index, uint32_t buttons, int32_t stick_x, int32_t stick_y);

}  // namespace vk8
