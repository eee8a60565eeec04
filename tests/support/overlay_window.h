// A window of its own for overlay tests: SDL's renderer draws it (headless
// under the dummy video driver) with an overlay layer (ImGui drawer) on top,
// so that dialogs draw as they do in the program.
#pragma once

#include <cstdint>
#include <memory>

#include "rex/ui/imgui_drawer.h"
#include "rex/ui/immediate_drawer.h"
#include "rex/ui/presenter.h"
#include "rex/ui/sdl_windowed_app_context.h"
#include "rex/ui/window.h"

struct ImDrawData;

namespace vk8test {

class OverlayWindow {
 public:
  OverlayWindow(uint32_t width, uint32_t height);
  ~OverlayWindow();
  // Whether the context, the window and the drawer came up.
  bool ok() const { return drawer_ != nullptr; }

  // Draws one frame with the open dialogs.
  void Paint() { presenter_.Paint(); }
  // The last frame's draw lists (in the drawer's Dear ImGui context); null
  // before a frame with a dialog.
  ImDrawData* DrawData() const;

  rex::ui::SDLWindowedAppContext& context() { return context_; }
  rex::ui::Window& window() { return *window_; }
  rex::ui::ImmediateDrawer& immediate() { return immediate_; }
  rex::ui::ImGuiDrawer& drawer() { return *drawer_; }

 private:
  rex::ui::SDLWindowedAppContext context_;
  std::unique_ptr<rex::ui::Window> window_;
  rex::ui::Presenter presenter_;
  rex::ui::ImmediateDrawer immediate_;
  std::unique_ptr<rex::ui::ImGuiDrawer> drawer_;
};

}  // namespace vk8test
