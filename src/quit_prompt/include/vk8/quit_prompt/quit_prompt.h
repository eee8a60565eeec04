// The quit prompt: the quit key asks whether to quit; quitting closes the
// window, which ends the program. The prompt answers the mouse (its buttons)
// and the keyboard: Enter quits, Escape cancels.
#pragma once

#include <functional>
#include <memory>

#include "rex/ui/imgui_drawer.h"
#include "rex/ui/window_listener.h"

namespace vk8 {

class QuitDialog final : public rex::ui::ImGuiDialog, public rex::ui::WindowInputListener {
 public:
  ~QuitDialog() override;
  // Shows the question; `answer` gets true for quit, false for cancel, once,
  // on the UI thread after the frame in which the user chose.
  static std::unique_ptr<QuitDialog> Ask(rex::ui::ImGuiDrawer* drawer, std::function<void(bool quit)> answer);

 protected:
  void OnDraw(ImGuiIO& io) override;
  // Enter and the keypad's Enter quit, Escape cancels; the press is handled
  // (the listeners after the prompt's, the quit key's among them, do not see
  // it), its release is not.
  void OnKeyEvent(rex::ui::KeyEvent& e) override;

 private:
  QuitDialog(rex::ui::ImGuiDrawer* drawer, std::function<void(bool)> answer);
  // Delivers the first answer, after the current frame or event.
  void Answer(bool quit);
  std::function<void(bool)> answer_;
  bool answered_ = false;
};

// Remembers the drawer and installs the quit-key action: it opens the
// prompt when none is open. Quit asks the drawer's window to close; cancel
// closes the prompt.
void InstallQuitPrompt(rex::ui::ImGuiDrawer* drawer);
// Closes an open prompt and forgets the drawer.
void UninstallQuitPrompt();
// The open prompt, or null.
QuitDialog* OpenQuitPrompt();

}  // namespace vk8
