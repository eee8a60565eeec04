// The overlay layer: Dear ImGui drawn over the window's frames, with the
// dialogs that are open. UI thread only, except WantsKeyboard.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "rex/ui/presenter.h"
#include "rex/ui/window_listener.h"

struct ImFontAtlas;
struct ImGuiContext;
struct ImGuiIO;
struct ImGuiStyle;

namespace rex::system {
struct AchievementEvent;
}

namespace rex::ui {

class ImGuiDrawer;
class ImmediateDrawer;
class Window;

// The overlay dialogs' own look, beside Dear ImGui's style.
struct OverlayStyle {
  float background_alpha = 0.85f;
};

// A dialog drawn by an ImGui drawer while it exists.
class ImGuiDialog {
 public:
  explicit ImGuiDialog(ImGuiDrawer* drawer);
  virtual ~ImGuiDialog();
  ImGuiDialog(const ImGuiDialog&) = delete;
  ImGuiDialog& operator=(const ImGuiDialog&) = delete;

  ImGuiDrawer* drawer() const { return drawer_; }
  // Stops drawing the dialog and destroys it after the drawer's current (or
  // next) frame; without a drawer at once. For dialogs made with new whose
  // only owner is then the drawer.
  void Close();
  // An achievement notice; callable from any thread. Dialogs that show
  // notices override it.
  virtual void OnAchievementEvent(const system::AchievementEvent& event) {}

 protected:
  friend class ImGuiDrawer;
  // Draws the dialog's windows, inside a Dear ImGui frame.
  virtual void OnDraw(ImGuiIO& io) = 0;
  // Places the next window with the overlays' background: centred on the
  // display (with a size when it first appears, unless 0) or in a top corner.
  void PlaceCentered(const ImGuiIO& io, float width = 0, float height = 0) const;
  void PlaceInCorner(const ImGuiIO& io, bool right) const;

 private:
  ImGuiDrawer* drawer_;
};

class ImGuiDrawer final : public WindowInputListener, public UIDrawer {
 public:
  using FontCallback = std::function<void(ImFontAtlas& atlas)>;
  using StyleCallback = std::function<void(ImGuiStyle& style, OverlayStyle& overlay_style)>;

  // Listens to the window's input and, once given a presenter, draws in its
  // frames; `order` places it among both.
  ImGuiDrawer(Window* window, int32_t order, FontCallback font_callback, StyleCallback style_callback);
  ~ImGuiDrawer() override;

  Window* window() const { return window_; }
  void SetPresenter(Presenter* presenter);
  Presenter* presenter() const { return presenter_; }
  void SetImmediateDrawer(ImmediateDrawer* immediate_drawer);
  ImmediateDrawer* immediate_drawer() const { return immediate_drawer_; }

  ImGuiContext* imgui_context() const { return context_; }
  ImGuiIO& io() const { return *io_; }
  const OverlayStyle& overlay_style() const { return overlay_style_; }
  bool HasDialogs() const { return !dialogs_.empty(); }
  // Whether Dear ImGui claimed the keyboard in the last frame drawn with a
  // dialog open. Any thread.
  bool WantsKeyboard() const { return wants_keyboard_.load(std::memory_order_acquire); }

  void Draw(SDL_Renderer* renderer, uint32_t width, uint32_t height) override;
  void OnRendererLost() override;

  void OnKeyEvent(KeyEvent& e) override;
  void OnTextInput(TextInputEvent& e) override;
  void OnMouseEvent(MouseEvent& e) override;

 private:
  friend class ImGuiDialog;
  void AddDialog(ImGuiDialog* dialog);
  void RemoveDialog(ImGuiDialog* dialog);
  void CloseDialog(ImGuiDialog* dialog);
  void DestroyClosedDialogs();
  void ForwardInput(InputEvent& e);
  void ShutdownRenderer();

  Window* window_;
  int32_t order_;
  ImGuiContext* context_;
  ImGuiIO* io_;
  OverlayStyle overlay_style_;
  Presenter* presenter_ = nullptr;
  ImmediateDrawer* immediate_drawer_ = nullptr;
  SDL_Renderer* backend_renderer_ = nullptr;
  std::vector<ImGuiDialog*> dialogs_;
  std::vector<ImGuiDialog*> closed_;  // to destroy after the frame
  // Frames still to draw after input so that Dear ImGui settles.
  int settle_frames_ = 0;
  std::atomic<bool> wants_keyboard_{false};
};

}  // namespace rex::ui
