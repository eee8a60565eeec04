#include "vk8/overlay_keys/overlay_keys.h"

#include <atomic>
#include <cstdint>
#include <string>

#include "rex/cvar.h"
#include "rex/host_flags.h"
#include "rex/ui/key_binds.h"
#include "rex/ui/window.h"

namespace vk8 {
namespace {

rex::cvar::Flag<std::string> g_quit_key("Escape");
rex::cvar::Flag<std::string> g_achievements_key("F7");
rex::cvar::FlagRegistrar g_quit_key_flag =
    rex::RegisterHostFlag(g_quit_key.Entry("vk8_quit_key", "VK8", "Key that opens the quit prompt"));
rex::cvar::FlagRegistrar g_achievements_key_flag = rex::RegisterHostFlag(
    g_achievements_key.Entry("vk8_achievements_key", "VK8", "Key that opens the achievements list"));

constexpr uint32_t kQuitKeyHeld = 1;
constexpr uint32_t kAchievementsKeyHeld = 2;

class Keys final : public rex::ui::WindowInputListener {
 public:
  void OnKeyEvent(rex::ui::KeyEvent& e) override {
    Handle(e, g_quit_key.Get(), kQuitKeyHeld, quit_action);
    if (!e.is_handled()) Handle(e, g_achievements_key.Get(), kAchievementsKeyHeld, achievements_action);
  }

  std::function<void()> quit_action;
  std::function<void()> achievements_action;
  // Keys down now: an action fires once per press.
  std::atomic<uint32_t> held{0};

 private:
  void Handle(rex::ui::KeyEvent& e, const std::string& key_name, uint32_t bit, const std::function<void()>& action) {
    auto scancode = rex::ui::ScancodeFromKeyName(key_name);
    if (!scancode || *scancode != e.scancode()) return;
    if (!e.pressed()) {
      held.fetch_and(~bit);
      return;
    }
    bool was_held = held.fetch_or(bit) & bit;
    if (was_held || !action) return;
    action();
    e.set_handled(true);
  }
};

struct OverlayKeys {
  rex::ui::Window* window = nullptr;
  rex::ui::WindowedAppContext* context = nullptr;
  Keys keys;
};

OverlayKeys& State() {
  static OverlayKeys state;
  return state;
}

}  // namespace

void AttachOverlayKeys(rex::ui::Window* window, rex::ui::WindowedAppContext* context) {
  auto& state = State();
  state.window = window;
  state.context = context;
  if (window) window->AddInputListener(&state.keys, kOverlayKeysOrder);
}

void DetachOverlayKeys() {
  auto& state = State();
  if (state.window) state.window->RemoveInputListener(&state.keys);
  state.window = nullptr;
  state.context = nullptr;
  state.keys.quit_action = nullptr;
  state.keys.achievements_action = nullptr;
  state.keys.held.store(0);
}

void SetQuitKeyAction(std::function<void()> action) { State().keys.quit_action = std::move(action); }
void SetAchievementsKeyAction(std::function<void()> action) { State().keys.achievements_action = std::move(action); }

}  // namespace vk8
