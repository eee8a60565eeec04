/*
 * Draws a prompt each frame and turns its input into one of three outcomes: close the window, open
 * the achievements list, or return to the game. Ask creates the dialog and raises the overlay
 * count; OnDraw gathers pad presses, queued keys and mouse clicks into three flags and acts on
 * them after drawing; the destructor gives the count back. The shared state holds the drawer and
 * the one open dialog, and Ask declines while there is one.
 */
#include "vk8/quit_prompt/quit_prompt.h"

#include <algorithm>
#include <cstdint>

#include <imgui.h>
#include <spdlog/spdlog.h>

#include "rex/cvar.h"
#include "rex/host_flags.h"
#include "rex/host_routines.h"
#include "rex/ui/imgui_drawer.h"
#include "rex/ui/window.h"
#include "vk8/achievements/achievements.h"
#include "vk8/overlay_keys/overlay_keys.h"

namespace vk8 {
namespace {

rex::cvar::Flag<bool> g_quit_prompt{true};
rex::cvar::FlagRegistrar g_quit_prompt_flag = rex::RegisterHostFlag(g_quit_prompt.Entry(
    "vk8_quit_prompt", "VK8", "Esc, or Back + Start held for a second, asks whether to quit the game."));

const ImVec4 kAccent(0.749f, 0.961f, 0.18f, 1);
const ImVec4 kAccentHovered(0.816f, 0.98f, 0.345f, 1);
const ImVec4 kDark(0.086f, 0.098f, 0.114f, 1);
const ImVec4 kDimText(0.62f, 0.66f, 0.68f, 1);
const ImVec4 kButton(0.2f, 0.23f, 0.26f, 1);
const ImVec4 kButtonHovered(0.27f, 0.31f, 0.34f, 1);
const ImVec4 kWhite(1, 1, 1, 1);

constexpr float kButtonWidth = 250;
constexpr float kButtonFont = 19;

void Log(const char* line) {
  if (auto* log = rex::HostLog()) SPDLOG_LOGGER_INFO(log, "{}", line);
}

// The window's texts at a font size (Dear ImGui 1.86 scales the one font).
void SetFontSize(float size) { ImGui::SetWindowFontScale(size / ImGui::GetFont()->FontSize); }
void Text(float size, const char* text) {
  SetFontSize(size);
  ImGui::TextUnformatted(text);
}
void DimText(float size, const char* text) {
  ImGui::PushStyleColor(ImGuiCol_Text, kDimText);
  Text(size, text);
  ImGui::PopStyleColor();
}
void PushGreyButton() {
  ImGui::PushStyleColor(ImGuiCol_Button, kButton);
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, kButtonHovered);
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, kButtonHovered);
}
bool Button(float x, const char* label, float width) {
  SetFontSize(kButtonFont * x);
  return ImGui::Button(label, ImVec2(width, 0));
}

class QuitDialog final : public rex::ui::ImGuiDialog {
 public:
  explicit QuitDialog(rex::ui::ImGuiDrawer* drawer) : ImGuiDialog(drawer) {}
  ~QuitDialog() override;

  int64_t opened_ms = 0;
  // Once set, the prompt stays up with its buttons disabled and ignores further choices, the
  // timeout included.
  bool closing = false;

 protected:
  void OnDraw(ImGuiIO& io) override;
};

struct QuitPrompt {
  rex::ui::ImGuiDrawer* drawer = nullptr;
  QuitDialog* open = nullptr;
};

QuitPrompt& State() {
  static QuitPrompt state;
  return state;
}

QuitDialog::~QuitDialog() {
  // Pairs with OverlayOpened in Ask; without it the game would stay cut off from the controllers.
  OverlayClosed();
  if (State().open == this) State().open = nullptr;
}

void QuitDialog::OnDraw(ImGuiIO& io) {
  // Sizes are written for a display 720 high: 1080 gives 1.5, and anything under 480 stays at
  // 0.667.
  const float x = std::max(io.DisplaySize.y, 480.0f) / 720.0f;
  const bool armed = OverlayInputArmed();
  // Taken even while unarmed, as the keys are below, so early input is thrown away and does not
  // act later.
  const uint32_t presses = TakePadPresses();
  const std::optional<uint16_t> quit_key = QuitKeyCode(), achievements_key = AchievementsKeyCode();
  const std::vector<OverlayKey> keys = TakeOverlayKeys();
  bool cancel = false, quit = false, achievements = false;
  if (armed) {
    cancel = presses & pad::kB;
    quit = presses & pad::kA;
    achievements = presses & pad::kY;
    for (const OverlayKey& key : keys) {
      if (key.repeat) continue;
      // The quit key is tested first: bound to Enter or Y, it goes back to the game instead of
      // quitting or opening the list.
      if (quit_key && key.code == *quit_key) {
        cancel = true;
      } else if (key.code == vkey::kEnter) {
        quit = true;
      } else if ((achievements_key && key.code == *achievements_key) || key.code == vkey::kY) {
        achievements = true;
      }
    }
  }
  // Works unarmed too, and only as a cancel, so a quit chosen in the same frame still wins.
  if (OverlayNowMs() - opened_ms >= kQuitPromptTimeoutMs) cancel = true;

  // The background list lies under the Dear ImGui windows, so this dims the game and not the
  // prompt.
  ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), io.DisplaySize, IM_COL32(8, 10, 12, 165));
  ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Always,
                          ImVec2(0.5f, 0.5f));
  // Seven style variables and two colours are pushed before Begin; the pops after End must match.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(30 * x, 24 * x));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 10 * x);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(20 * x, 11 * x));
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 6 * x);
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(16 * x, 12 * x));
  ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(kDark.x, kDark.y, kDark.z, 0.97f));
  ImGui::PushStyleColor(ImGuiCol_Text, kWhite);
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
                                 ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                                 ImGuiWindowFlags_NoNav;
  if (ImGui::Begin("##vk8_quit", nullptr, flags)) {
    Text(30 * x, "Quit Velkaro?");
    const ImVec2 bar = ImGui::GetCursorScreenPos();
    // Draw-list shapes take no layout space, so the Dummy after it reserves the bar's 4 units and
    // 4 more below.
    ImGui::GetWindowDrawList()->AddRectFilled(bar, ImVec2(bar.x + 96 * x, bar.y + 4 * x),
                                              ImGui::ColorConvertFloat4ToU32(kAccent));
    ImGui::Dummy(ImVec2(96 * x, 8 * x));
    DimText(19 * x, closing ? "Closing the game..." : "Anything since your last save will be lost.");
    ImGui::Dummy(ImVec2(1, 6 * x));
    ImGui::BeginDisabled(closing);
    bool clicked_quit, clicked_keep, clicked_achievements;
    // A group makes button and hint one item, so SameLine puts the second pair beside the first.
    ImGui::BeginGroup();
    ImGui::PushStyleColor(ImGuiCol_Button, kAccent);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, kAccentHovered);
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, kAccentHovered);
    ImGui::PushStyleColor(ImGuiCol_Text, kDark);
    clicked_quit = Button(x, "Quit to desktop", kButtonWidth * x);
    ImGui::PopStyleColor(4);
    DimText(15 * x, "Enter, or A on a controller");
    ImGui::EndGroup();
    ImGui::SameLine();
    ImGui::BeginGroup();
    PushGreyButton();
    clicked_keep = Button(x, "Keep playing", kButtonWidth * x);
    ImGui::PopStyleColor(3);
    DimText(15 * x, "Esc, or B on a controller");
    ImGui::EndGroup();
    ImGui::Dummy(ImVec2(1, 4 * x));
    PushGreyButton();
    // Spans both buttons above and the gap of 16 between them: 516 at scale 1.
    clicked_achievements = Button(x, "Achievements", 2 * kButtonWidth * x + 16 * x);
    ImGui::PopStyleColor(3);
    DimText(15 * x, "Y on the keyboard or a controller");
    ImGui::EndDisabled();
    if (armed) {
      quit |= clicked_quit;
      cancel |= clicked_keep;
      achievements |= clicked_achievements;
    }
  }
  ImGui::End();
  ImGui::PopStyleColor(2);
  ImGui::PopStyleVar(7);

  // If several flags are set, quit beats achievements and achievements beats cancel.
  if (closing) return;
  if (quit) {
    closing = true;
    Log("[quit] the player chose to quit; closing the window");
    // Deferred, so the window is not closed in the middle of drawing its prompt; it is looked up
    // when the call runs, as it may be gone by then.
    RunInUIThread([] {
      rex::ui::Window* window = GameWindow();
      if (window && window->state() == rex::ui::WindowState::kOpen) window->RequestClose();
    });
  } else if (achievements) {
    Log("[quit] on to the achievements list");
    ShowAchievementList();
    Close();
  } else if (cancel) {
    Log("[quit] back to the game");
    Close();
  }
}

// The quit action.
void Ask() {
  auto& state = State();
  // With the prompt switched off the quit key asks nothing, yet the key listener still marks it
  // handled.
  if (!state.drawer || state.open || OverlayIsOpen() || !g_quit_prompt.Get()) return;
  auto* dialog = new QuitDialog(state.drawer);
  dialog->opened_ms = OverlayNowMs();
  dialog->closing = false;
  OverlayOpened();
  state.open = dialog;
  Log("[quit] asking whether to quit");
}

}  // namespace

void InstallQuitPrompt(rex::ui::ImGuiDrawer* drawer) {
  State().drawer = drawer;
  SetQuitAction(Ask);
}

void UninstallQuitPrompt() {
  auto& state = State();
  // The destructor lowers the overlay count. The quit action stays set, but with no drawer Ask
  // returns at once.
  delete state.open;
  state.open = nullptr;
  state.drawer = nullptr;
}

rex::ui::ImGuiDialog* OpenQuitPrompt() { return State().open; }

}  // namespace vk8
