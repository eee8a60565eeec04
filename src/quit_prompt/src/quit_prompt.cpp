#include "vk8/quit_prompt/quit_prompt.h"

#include <optional>

#include <SDL_scancode.h>
#include <imgui.h>

#include "rex/ui/sdl_windowed_app_context.h"
#include "rex/ui/window.h"
#include "vk8/overlay_keys/overlay_keys.h"

namespace vk8 {
namespace {

struct QuitPrompt {
  rex::ui::ImGuiDrawer* drawer = nullptr;
  std::unique_ptr<QuitDialog> dialog;
};

QuitPrompt& State() {
  static QuitPrompt state;
  return state;
}

void OpenPrompt() {
  auto& state = State();
  if (!state.drawer || state.dialog) return;
  rex::ui::Window* window = state.drawer->window();
  state.dialog = QuitDialog::Ask(state.drawer, [window](bool quit) {
    State().dialog.reset();
    if (quit) window->RequestClose();
  });
}

}  // namespace

// The prompt's key listener comes ahead of the overlay keys', so that the
// quit key (Escape by default) cancels an open prompt instead of asking again.
constexpr int32_t kQuitDialogKeysOrder = kOverlayKeysOrder - 1;

QuitDialog::QuitDialog(rex::ui::ImGuiDrawer* drawer, std::function<void(bool)> answer)
    : ImGuiDialog(drawer), answer_(std::move(answer)) {
  drawer->window()->AddInputListener(this, kQuitDialogKeysOrder);
}

QuitDialog::~QuitDialog() { drawer()->window()->RemoveInputListener(this); }

std::unique_ptr<QuitDialog> QuitDialog::Ask(rex::ui::ImGuiDrawer* drawer, std::function<void(bool quit)> answer) {
  return std::unique_ptr<QuitDialog>(new QuitDialog(drawer, std::move(answer)));
}

void QuitDialog::OnDraw(ImGuiIO& io) {
  if (answered_) return;
  PlaceCentered(io);
  std::optional<bool> choice;
  if (ImGui::Begin("Quit", nullptr,
                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings)) {
    ImGui::TextUnformatted("Quit the game?");
    if (ImGui::Button("Quit")) choice = true;
    ImGui::SameLine();
    if (ImGui::Button("Cancel")) choice = false;
  }
  ImGui::End();
  if (choice) Answer(*choice);
}

void QuitDialog::OnKeyEvent(rex::ui::KeyEvent& e) {
  const int32_t key = e.scancode();
  const bool enter = key == SDL_SCANCODE_RETURN || key == SDL_SCANCODE_KP_ENTER;
  // Releases pass on: the overlay keys track which keys are held.
  if ((!enter && key != SDL_SCANCODE_ESCAPE) || !e.pressed()) return;
  e.set_handled(true);
  if (!e.repeat()) Answer(enter);
}

void QuitDialog::Answer(bool quit) {
  if (answered_) return;
  answered_ = true;
  // Afterwards: the answer may destroy this dialog.
  drawer()->window()->app_context().CallInUIThreadDeferred([answer = answer_, quit] { answer(quit); });
}

void InstallQuitPrompt(rex::ui::ImGuiDrawer* drawer) {
  State().drawer = drawer;
  SetQuitKeyAction(OpenPrompt);
}

void UninstallQuitPrompt() {
  auto& state = State();
  state.dialog.reset();
  state.drawer = nullptr;
}

QuitDialog* OpenQuitPrompt() { return State().dialog.get(); }

}  // namespace vk8
