// The game's overlay keys: a window input listener ahead of the
// application's own that fires the quit-key action (vk8_quit_key, default
// Escape) and the achievements-key action (vk8_achievements_key, default F7).
// UI thread only.
#pragma once

#include <functional>

namespace rex::ui {
class Window;
class WindowedAppContext;
}  // namespace rex::ui

namespace vk8 {

// The order of the keys' listener among the window's input listeners: ahead
// of the application's (0).
inline constexpr int kOverlayKeysOrder = -1;

// Remembers the window and the context and, with a window, adds the keys'
// listener to it.
void AttachOverlayKeys(rex::ui::Window* window, rex::ui::WindowedAppContext* context);
// Removes the listener from the remembered window, forgets both, drops both
// actions and clears the keys held.
void DetachOverlayKeys();

// The actions the keys fire (empty: none). A key that fires an action is
// handled: the listeners after it do not see it.
void SetQuitKeyAction(std::function<void()> action);
void SetAchievementsKeyAction(std::function<void()> action);

}  // namespace vk8
