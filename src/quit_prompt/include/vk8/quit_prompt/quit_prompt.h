// The quit prompt: the quit key, or Back + Start held for a second, asks
// "Quit Velkaro?" (when vk8_quit_prompt is on). Quitting closes the game
// window, which ends the program; "Keep playing" (the quit key, B) goes back
// to the game; "Achievements" (Y) opens the achievements list. Its keys and
// buttons come through the overlay input, armed 300 ms after it opened; it
// gives up by itself after 30 s. UI thread only.
#pragma once

#include <cstdint>

namespace rex::ui {
class ImGuiDialog;
class ImGuiDrawer;
}  // namespace rex::ui

namespace vk8 {

// The prompt gives up after this long.
inline constexpr int64_t kQuitPromptTimeoutMs = 30'000;

// Remembers the drawer and makes the prompt the quit action.
void InstallQuitPrompt(rex::ui::ImGuiDrawer* drawer);
// Destroys an open prompt and forgets the drawer.
void UninstallQuitPrompt();
// The open prompt, or null.
rex::ui::ImGuiDialog* OpenQuitPrompt();

}  // namespace vk8
