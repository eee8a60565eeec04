/*
 * Decides whether a key or a controller reading belongs to the game or to an overlay, with the
 * count of open overlays as the switch. At zero the key listener fires the stored actions and the
 * pad path times Back + Start; above zero both gather input for the overlay to take, keys in a
 * queue and pad buttons in atomics. OverlayOpened must be paired with OverlayClosed, or the game
 * stays cut off. The pad records are shared by guest threads under a mutex, while the actions and
 * the key queue belong to the UI thread.
 */
#include "vk8/overlay_keys/overlay_keys.h"

#include <array>
#include <atomic>
#include <mutex>
#include <string>
#include <utility>

#include "rex/clock.h"
#include "rex/cvar.h"
#include "rex/host_flags.h"
#include "rex/ui/virtual_keys.h"
#include "rex/ui/window.h"
#include "rex/ui/windowed_app_context.h"

namespace vk8 {
namespace {

rex::cvar::Flag<std::string> g_quit_key("Escape");
rex::cvar::Flag<std::string> g_achievements_key("F7");
rex::cvar::FlagRegistrar g_quit_key_flag = rex::RegisterHostFlag(g_quit_key.Entry(
    "vk8_quit_key", "VK8",
    "The key that asks whether to quit the game, named as in the key bindings (for example Escape or F10)."));
rex::cvar::FlagRegistrar g_achievements_key_flag = rex::RegisterHostFlag(
    g_achievements_key.Entry("vk8_achievements_key", "VK8", "The key that opens the achievements list."));

// One controller as the overlays last saw it.
struct PadRecord {
  uint32_t last_seen = 0;     // to find newly pressed buttons
  uint32_t held = 0;          // ORed into the held buttons
  int64_t combo_start = 0;    // ms; 0: Back + Start not held
  bool combo_fired = false;
  bool owned = false;         // read while an overlay was open
};

struct OverlayInput {
  rex::ui::Window* window = nullptr;
  // Read by the guest thread that sees Back + Start.
  std::atomic<rex::ui::WindowedAppContext*> context{nullptr};
  std::function<void()> quit_action;
  std::function<void()> achievements_action;
  std::atomic<int32_t> count{0};
  std::atomic<int64_t> opened_ms{0};
  std::atomic<uint32_t> presses{0};
  std::atomic<uint32_t> held{0};
  std::vector<OverlayKey> keys;  // UI thread only
  std::mutex pads_mutex;
  std::array<PadRecord, 4> pads;
};

OverlayInput& State() {
  static OverlayInput state;
  return state;
}

bool IsNavigationKey(uint16_t code) {
  return code == vkey::kBackspace || code == vkey::kEnter || code == vkey::kEscape ||
         (code >= vkey::kPageUp && code <= vkey::kDown) || code == vkey::kY;
}

class Keys final : public rex::ui::WindowInputListener {
 public:
  void OnKeyEvent(rex::ui::KeyEvent& e) override {
    if (!e.pressed()) return;
    auto& state = State();
    const uint16_t code = e.virtual_key();
    const std::optional<uint16_t> quit = QuitKeyCode(), achievements = AchievementsKeyCode();
    const bool is_quit = quit && *quit == code, is_achievements = achievements && *achievements == code;
    if (state.count.load() <= 0) {
      const std::function<void()>* action = nullptr;
      // When both flags name one key, quitting comes first; achievements gets it only while no
      // quit action is set.
      if (is_quit && state.quit_action) {
        action = &state.quit_action;
      } else if (is_achievements && state.achievements_action) {
        action = &state.achievements_action;
      } else {
        return;
      }
      // An auto-repeat is marked handled too but runs nothing, so a held key fires its action once
      // even if no overlay opened.
      if (!e.repeat()) {
        // A copy: the action may replace the stored one.
        std::function<void()> run = *action;
        run();
      }
      e.set_handled(true);
      return;
    }
    if (!is_quit && !is_achievements && !IsNavigationKey(code)) return;
    // With 64 keys waiting, a further one is dropped but still marked handled.
    if (state.keys.size() < kOverlayKeyQueueLimit) state.keys.push_back({code, e.repeat()});
    e.set_handled(true);
  }
};

Keys g_keys;

// The button word with the left stick beyond ±20000 as the d-pad.
uint32_t FoldStick(uint32_t buttons, int32_t x, int32_t y) {
  // Up is positive y. The bounds are exclusive: stick -25000,20000 adds only left, 0x0004.
  if (y > kStickAsDpad) buttons |= pad::kDpadUp;
  if (y < -kStickAsDpad) buttons |= pad::kDpadDown;
  if (x < -kStickAsDpad) buttons |= pad::kDpadLeft;
  if (x > kStickAsDpad) buttons |= pad::kDpadRight;
  return buttons;
}

// Back + Start held for a second, on the UI thread.
void ComboAction() {
  auto& state = State();
  // Checked again here, since an overlay may have opened between the pad read and this call.
  if (!state.quit_action || state.count.load() > 0) return;
  std::function<void()> run = state.quit_action;
  run();
}

}  // namespace

int64_t OverlayNowMs() { return int64_t(rex::clock::MonotonicNanoseconds() / 1'000'000); }
double OverlayNowSeconds() { return double(rex::clock::MonotonicNanoseconds()) / 1'000'000'000.0; }

// Parsed on each call, so a renamed key works from the next event on.
std::optional<uint16_t> QuitKeyCode() { return rex::ui::ParseVirtualKey(g_quit_key.Get()); }
std::optional<uint16_t> AchievementsKeyCode() { return rex::ui::ParseVirtualKey(g_achievements_key.Get()); }

void AttachOverlayKeys(rex::ui::Window* window, rex::ui::WindowedAppContext* context) {
  auto& state = State();
  state.window = window;
  state.context = context;
  if (window) window->AddInputListener(&g_keys, kOverlayKeysOrder);
}

void DetachOverlayKeys() {
  auto& state = State();
  if (state.window) state.window->RemoveInputListener(&g_keys);
  state.window = nullptr;
  // The context too: it may not outlive the window (tests make one each).
  state.context = nullptr;
  state.quit_action = nullptr;
  state.achievements_action = nullptr;
  state.count.store(0);
}

void SetQuitAction(std::function<void()> action) { State().quit_action = std::move(action); }
void SetAchievementsAction(std::function<void()> action) { State().achievements_action = std::move(action); }

void OverlayOpened() {
  auto& state = State();
  // fetch_add gives the count before: only the step from 0 to 1 restarts the dead time, and a
  // second overlay on top keeps the running one.
  if (state.count.fetch_add(1) != 0) return;
  state.opened_ms.store(OverlayNowMs());
  state.presses.store(0);
  state.keys.clear();
}

void OverlayClosed() {
  auto& state = State();
  // The loop stops at 0, so an overlay destroyed after DetachOverlayKeys reset the count cannot
  // push it to -1. A failed exchange reloads count.
  int32_t count = state.count.load();
  while (count > 0 && !state.count.compare_exchange_weak(count, count - 1)) {
  }
}

bool OverlayIsOpen() { return State().count.load() > 0; }

bool OverlayInputArmed() { return OverlayNowMs() - State().opened_ms.load() >= kOverlayArmMs; }

// Exchange reads and clears in one step, so a press added by a guest thread meanwhile is kept for
// the next call.
uint32_t TakePadPresses() { return State().presses.exchange(0); }
uint32_t HeldPadButtons() { return State().held.load(); }
std::vector<OverlayKey> TakeOverlayKeys() { return std::exchange(State().keys, {}); }

void RunInUIThread(std::function<void()> function) {
  if (auto* context = State().context.load()) context->CallInUIThreadDeferred(std::move(function));
}

rex::ui::Window* GameWindow() { return State().window; }

bool OverlaySeesPad(uint32_t user_index, uint32_t buttons, int32_t stick_x, int32_t stick_y) {
  if (user_index > 3) return false;
  auto& state = State();
  const uint32_t raw = buttons & 0xFFFF;
  const uint32_t folded = FoldStick(raw, stick_x, stick_y);
  bool post_combo = false;
  {
    std::lock_guard lock(state.pads_mutex);
    PadRecord& record = state.pads[user_index];
    const uint32_t previous = record.last_seen;
    // Updated whether or not an overlay is open, so a button already down when one opens is no new
    // press.
    record.last_seen = record.held = folded;
    if (state.count.load() >= 1) {
      record.owned = true;
      record.combo_start = 0;
      uint32_t held = 0;
      for (const PadRecord& r : state.pads) held |= r.held;
      state.held.store(held);
      // Held 0x1000, now 0x3000: fresh is 0x2000. A press in the dead time is lost for good, since
      // last_seen has already taken it in; the button must come up first.
      const uint32_t fresh = folded & ~previous;
      if (fresh != 0 && OverlayInputArmed()) state.presses.fetch_or(fresh);
      return true;
    }
    // The raw word is tested below, so a tilted stick alone does not keep the pad hidden.
    if (record.owned) {
      // Hidden until every button is up, so that a button that closed an
      // overlay does not reach the game.
      if (raw != 0) return true;
      record.owned = false;
      record.combo_start = 0;
      return false;
    }
    constexpr uint32_t kCombo = pad::kBack | pad::kStart;
    if ((raw & kCombo) != kCombo) {
      record.combo_start = 0;
    } else {
      const int64_t now = OverlayNowMs();
      if (record.combo_start == 0) {
        record.combo_start = now;
        record.combo_fired = false;
      }
      // Pressed at 5000 ms, the combination fires at the first read from 6000 ms on; combo_fired
      // then bars a second call until one of the buttons is released. Meanwhile the game still
      // sees both buttons.
      if (now - record.combo_start >= kComboHoldMs && !record.combo_fired) {
        record.combo_fired = true;
        post_combo = state.context.load() != nullptr;
      }
    }
  }
  // Outside the lock: the call waits for the UI thread.
  if (post_combo) {
    // Loaded again, because DetachOverlayKeys may have cleared it since the check under the lock.
    if (auto* context = State().context.load()) context->CallInUIThread(ComboAction);
  }
  return false;
}

}  // namespace vk8
