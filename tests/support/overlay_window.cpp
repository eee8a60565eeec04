/*
 * Brings up an app context, a window and a presenter, then stacks an ImGui drawer on them. The
 * drawer is made last, so a null drawer_ marks a start that stopped early.
 */
#include "overlay_window.h"

#include <imgui.h>

namespace vk8test {

// The drawer's order among the window's listeners and drawers: after the
// program's own (0), as the shell places it.
constexpr int32_t kTestDrawerOrder = 64;

OverlayWindow::OverlayWindow(uint32_t width, uint32_t height) {
  if (!context_.Initialize()) return;
  window_ = rex::ui::Window::Create(context_, "overlay test", width, height);
  if (!window_) return;
  window_->Open();
  window_->SetPresenter(&presenter_);
  immediate_.SetPresenter(&presenter_);
  drawer_ = std::make_unique<rex::ui::ImGuiDrawer>(window_.get(), kTestDrawerOrder, nullptr, nullptr);
  drawer_->SetPresenter(&presenter_);
  drawer_->SetImmediateDrawer(&immediate_);
}

OverlayWindow::~OverlayWindow() {
  drawer_.reset();
  // presenter_ is declared after window_ and so is destroyed before it; the window has to let go
  // of it here.
  if (window_) window_->SetPresenter(nullptr);
  context_.ExecutePendingFunctionsFromUIThread();
}

ImDrawData* OverlayWindow::DrawData() const {
  if (!drawer_) return nullptr;
  ImGuiContext* previous = ImGui::GetCurrentContext();
  // GetDrawData reads the current context, so the drawer's is swapped in and the caller's put
  // back.
  ImGui::SetCurrentContext(drawer_->imgui_context());
  ImDrawData* data = ImGui::GetDrawData();
  ImGui::SetCurrentContext(previous);
  return data;
}

}  // namespace vk8test
