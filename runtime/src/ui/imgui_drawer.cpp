#include "rex/ui/imgui_drawer.h"

#include <algorithm>

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>

#include "rex/ui/immediate_drawer.h"
#include "rex/ui/window.h"

namespace rex::ui {
namespace {

// Dear ImGui lays out a frame from the previous one's sizes: after input,
// two more frames show the result.
constexpr int kSettleFrames = 2;

// Makes a drawer's Dear ImGui context current for a scope.
class ContextScope {
 public:
  explicit ContextScope(ImGuiContext* context) : previous_(ImGui::GetCurrentContext()) {
    ImGui::SetCurrentContext(context);
  }
  ~ContextScope() { ImGui::SetCurrentContext(previous_); }

 private:
  ImGuiContext* previous_;
};

// Dear ImGui makes a context current when none is; a drawer's context is
// current only while the drawer works in it.
ImGuiContext* CreateContextKeepingCurrent() {
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGuiContext* context = ImGui::CreateContext();
  ImGui::SetCurrentContext(previous);
  return context;
}

}  // namespace

ImGuiDialog::ImGuiDialog(ImGuiDrawer* drawer) : drawer_(drawer) {
  if (drawer_) drawer_->AddDialog(this);
}

ImGuiDialog::~ImGuiDialog() {
  if (drawer_) drawer_->RemoveDialog(this);
}

void ImGuiDialog::Close() {
  if (drawer_) {
    drawer_->CloseDialog(this);
  } else {
    delete this;
  }
}

void ImGuiDialog::PlaceCentered(const ImGuiIO& io, float width, float height) const {
  ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Appearing,
                          ImVec2(0.5f, 0.5f));
  if (width > 0 && height > 0) ImGui::SetNextWindowSize(ImVec2(width, height), ImGuiCond_Appearing);
  ImGui::SetNextWindowBgAlpha(drawer_->overlay_style().background_alpha);
}

void ImGuiDialog::PlaceInCorner(const ImGuiIO& io, bool right) const {
  constexpr float kMargin = 10.0f;
  ImVec2 position(right ? io.DisplaySize.x - kMargin : kMargin, kMargin);
  ImGui::SetNextWindowPos(position, ImGuiCond_Always, ImVec2(right ? 1.0f : 0.0f, 0.0f));
  ImGui::SetNextWindowBgAlpha(drawer_->overlay_style().background_alpha);
}

ImGuiDrawer::ImGuiDrawer(Window* window, int32_t order, FontCallback font_callback, StyleCallback style_callback)
    : window_(window), order_(order), context_(CreateContextKeepingCurrent()) {
  ContextScope scope(context_);
  io_ = &ImGui::GetIO();
  io_->IniFilename = nullptr;  // nothing of the overlays is kept on disk
  io_->LogFilename = nullptr;
  if (font_callback) font_callback(*io_->Fonts);
  ImGui::StyleColorsDark();
  if (style_callback) style_callback(ImGui::GetStyle(), overlay_style_);
  ImGui_ImplSDL2_InitForSDLRenderer(window_->sdl_window());
  window_->AddInputListener(this, order_);
}

ImGuiDrawer::~ImGuiDrawer() {
  DestroyClosedDialogs();
  // Dialogs outliving the drawer are cut loose rather than left pointing here.
  for (ImGuiDialog* dialog : dialogs_) dialog->drawer_ = nullptr;
  window_->RemoveInputListener(this);
  SetPresenter(nullptr);
  // Whatever context was current stays so, unless it is this one: Dear ImGui
  // counts every allocation in the current context, so a freed one left
  // current would be written to by the next.
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(context_);
  ShutdownRenderer();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext(context_);
  ImGui::SetCurrentContext(previous == context_ ? nullptr : previous);
}

void ImGuiDrawer::SetPresenter(Presenter* presenter) {
  if (presenter_ == presenter) return;
  if (presenter_) {
    OnRendererLost();
    presenter_->RemoveUIDrawer(this);
  }
  presenter_ = presenter;
  if (presenter_) presenter_->AddUIDrawer(this, order_);
}

void ImGuiDrawer::SetImmediateDrawer(ImmediateDrawer* immediate_drawer) {
  if (immediate_drawer_ != immediate_drawer) OnRendererLost();
  immediate_drawer_ = immediate_drawer;
}

void ImGuiDrawer::AddDialog(ImGuiDialog* dialog) {
  dialogs_.push_back(dialog);
  window_->RequestPaint();
}

void ImGuiDrawer::RemoveDialog(ImGuiDialog* dialog) {
  std::erase(dialogs_, dialog);
  std::erase(closed_, dialog);
  if (dialogs_.empty()) wants_keyboard_.store(false, std::memory_order_release);
  window_->RequestPaint();
}

void ImGuiDrawer::CloseDialog(ImGuiDialog* dialog) {
  if (std::find(closed_.begin(), closed_.end(), dialog) != closed_.end()) return;
  std::erase(dialogs_, dialog);
  closed_.push_back(dialog);
  window_->RequestPaint();
}

void ImGuiDrawer::DestroyClosedDialogs() {
  // A destructor may close or destroy others: one at a time.
  while (!closed_.empty()) {
    ImGuiDialog* dialog = closed_.back();
    closed_.pop_back();
    delete dialog;
  }
}

void ImGuiDrawer::ShutdownRenderer() {
  if (!backend_renderer_) return;
  ImGui_ImplSDLRenderer_Shutdown();
  backend_renderer_ = nullptr;
}

void ImGuiDrawer::OnRendererLost() {
  ContextScope scope(context_);
  ShutdownRenderer();
}

void ImGuiDrawer::Draw(SDL_Renderer* renderer, uint32_t width, uint32_t height) {
  DestroyClosedDialogs();
  if (dialogs_.empty()) return;
  // Draws with the immediate drawer's renderer, which is the presenter's.
  if (!immediate_drawer_ || immediate_drawer_->renderer() != renderer) return;
  ContextScope scope(context_);
  if (backend_renderer_ != renderer) {
    ShutdownRenderer();
    if (!ImGui_ImplSDLRenderer_Init(renderer)) return;
    backend_renderer_ = renderer;
  }
  ImGui_ImplSDLRenderer_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  // A dialog may close another while drawing; closed ones are skipped.
  std::vector<ImGuiDialog*> snapshot = dialogs_;
  for (ImGuiDialog* dialog : snapshot) {
    if (std::find(dialogs_.begin(), dialogs_.end(), dialog) != dialogs_.end()) dialog->OnDraw(*io_);
  }
  ImGui::Render();
  ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
  DestroyClosedDialogs();
  wants_keyboard_.store(!dialogs_.empty() && io_->WantCaptureKeyboard, std::memory_order_release);
  if (settle_frames_ > 0) {
    --settle_frames_;
    window_->RequestPaint();
  }
}

void ImGuiDrawer::ForwardInput(InputEvent& e) {
  if (!e.sdl_event()) return;
  ContextScope scope(context_);
  ImGui_ImplSDL2_ProcessEvent(e.sdl_event());
  if (!dialogs_.empty()) {
    settle_frames_ = kSettleFrames;
    window_->RequestPaint();
  }
}

void ImGuiDrawer::OnKeyEvent(KeyEvent& e) { ForwardInput(e); }
void ImGuiDrawer::OnTextInput(TextInputEvent& e) { ForwardInput(e); }
void ImGuiDrawer::OnMouseEvent(MouseEvent& e) { ForwardInput(e); }

}  // namespace rex::ui
