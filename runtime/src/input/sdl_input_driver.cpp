#include "rex/input/sdl_input_driver.h"

#include <SDL.h>

#include <algorithm>
#include <bitset>
#include <optional>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <spdlog/spdlog.h>

#include "rex/clock.h"
#include "rex/logging.h"
#include "rex/runtime_flags.h"
#include "rex/ui/virtual_keys.h"

namespace rex::input {
namespace {

enum class KeyTarget : uint8_t { kButton, kLeftTrigger, kRightTrigger, kLeftX, kLeftY, kRightX, kRightY };

struct KeyBinding {
  SDL_Scancode key;
  KeyTarget target;
  int value;  // the button bit, or the stick direction (+1 / -1)
};

// Which pad input each keybind_* setting drives.
struct InputOfSetting {
  const char* setting;
  KeyTarget target;
  int value;
};
constexpr InputOfSetting kSettingInputs[] = {
    {"keybind_lstick_left", KeyTarget::kLeftX, -1},
    {"keybind_lstick_right", KeyTarget::kLeftX, +1},
    {"keybind_lstick_up", KeyTarget::kLeftY, +1},
    {"keybind_lstick_down", KeyTarget::kLeftY, -1},
    {"keybind_a", KeyTarget::kButton, button::kA},
    {"keybind_b", KeyTarget::kButton, button::kB},
    {"keybind_x", KeyTarget::kButton, button::kX},
    {"keybind_y", KeyTarget::kButton, button::kY},
    {"keybind_right_trigger", KeyTarget::kRightTrigger, 0},
    {"keybind_left_trigger", KeyTarget::kLeftTrigger, 0},
    {"keybind_right_shoulder", KeyTarget::kButton, button::kRightShoulder},
    {"keybind_left_shoulder", KeyTarget::kButton, button::kLeftShoulder},
    {"keybind_start", KeyTarget::kButton, button::kStart},
    {"keybind_back", KeyTarget::kButton, button::kBack},
    {"keybind_dpad_up", KeyTarget::kButton, button::kDpadUp},
    {"keybind_dpad_down", KeyTarget::kButton, button::kDpadDown},
    {"keybind_dpad_left", KeyTarget::kButton, button::kDpadLeft},
    {"keybind_dpad_right", KeyTarget::kButton, button::kDpadRight},
    {"keybind_rstick_up", KeyTarget::kRightY, +1},
    {"keybind_rstick_down", KeyTarget::kRightY, -1},
    {"keybind_rstick_left", KeyTarget::kRightX, -1},
    {"keybind_rstick_right", KeyTarget::kRightX, +1},
    {"keybind_lstick_press", KeyTarget::kButton, button::kLeftThumb},
    {"keybind_rstick_press", KeyTarget::kButton, button::kRightThumb},
};

// The scancode of a key name of the settings file (the key names of the
// virtual-key table); SDL_SCANCODE_UNKNOWN for a name it does not know.
SDL_Scancode ScancodeOfName(std::string_view name) {
  const std::optional<uint16_t> code = ui::ParseVirtualKey(name);
  return code ? SDL_Scancode(ui::ScancodeOfVirtualKey(*code)) : SDL_SCANCODE_UNKNOWN;
}

}  // namespace

std::vector<KeyMapEntry> KeyMapFromSettings() {
  std::vector<KeyMapEntry> map;
  if (!flags::mnk_mode()) return map;
  for (const InputOfSetting& s : kSettingInputs) {
    std::string keys = flags::keybind(s.setting);
    size_t start = 0;
    while (start <= keys.size()) {
      size_t comma = keys.find(',', start);
      std::string name = keys.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      start = comma == std::string::npos ? keys.size() + 1 : comma + 1;
      if (name.empty()) continue;
      SDL_Scancode code = ScancodeOfName(name);
      if (code == SDL_SCANCODE_UNKNOWN) {
        if (auto* log = GetLogger("input")) log->warn("{}: no key is named \"{}\"; ignored", s.setting, name);
        continue;
      }
      map.push_back(KeyMapEntry{int(code), s.setting});
    }
  }
  return map;
}

namespace {

std::vector<KeyBinding> KeyBindings() {
  std::vector<KeyBinding> out;
  for (const KeyMapEntry& e : KeyMapFromSettings())
    for (const InputOfSetting& s : kSettingInputs)
      if (std::string_view(s.setting) == e.setting) out.push_back(KeyBinding{SDL_Scancode(e.scancode), s.target, s.value});
  return out;
}

constexpr std::pair<SDL_GameControllerButton, uint16_t> kControllerButtons[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_UP, button::kDpadUp},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, button::kDpadDown},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, button::kDpadLeft},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, button::kDpadRight},
    {SDL_CONTROLLER_BUTTON_START, button::kStart},
    {SDL_CONTROLLER_BUTTON_BACK, button::kBack},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, button::kLeftThumb},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, button::kRightThumb},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, button::kLeftShoulder},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, button::kRightShoulder},
    {SDL_CONTROLLER_BUTTON_A, button::kA},
    {SDL_CONTROLLER_BUTTON_B, button::kB},
    {SDL_CONTROLLER_BUTTON_X, button::kX},
    {SDL_CONTROLLER_BUTTON_Y, button::kY},
};

// SDL's longest rumble; the game sends its levels again well before it ends.
constexpr Uint32 kRumbleMilliseconds = 0xFFFF;

int16_t StickFromSdl(Sint16 v, bool flip) {
  // SDL's y axes grow downwards, the console's upwards.
  return flip ? int16_t(std::min(-int32_t(v), int32_t(INT16_MAX))) : v;
}

uint8_t TriggerFromSdl(Sint16 v) { return uint8_t((std::max<int32_t>(v, 0) * 255 + 16383) / 32767); }

// The window's relative mouse mode: the mouse is held in the window, its
// cursor hidden, and motion still reported.
void GrabWithRelativeMode(bool grab) {
  if (SDL_SetRelativeMouseMode(grab ? SDL_TRUE : SDL_FALSE) != 0 && grab) {
    static bool logged = false;
    if (!std::exchange(logged, true)) {
      if (auto* log = GetLogger("input")) log->warn("The mouse cannot be grabbed: {}", SDL_GetError());
    }
  }
}

// A stick deflection (-1..1) past the dead zone, over the stick's range.
int16_t StickOfDeflection(double deflection) {
  const double beyond = std::abs(deflection) - kMouseStickDeadZone;
  if (beyond <= 0) return 0;
  const double value = std::copysign(std::min(beyond / (1.0 - kMouseStickDeadZone), 1.0), deflection);
  return int16_t(std::lround(value * INT16_MAX));
}

class SdlInputDriver final : public InputDriver {
 public:
  explicit SdlInputDriver(MouseGrab grab)
      : key_map_(KeyBindings()), mouse_stick_(flags::mnk_mouse()), grab_(grab ? std::move(grab) : GrabWithRelativeMode) {
    controllers_ok_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!controllers_ok_) {
      if (auto* log = GetLogger("input")) {
        log->warn("SDL game controllers are unavailable ({}); only the keyboard is read", SDL_GetError());
      }
    }
    if (mouse_stick_) {
      if (auto* log = GetLogger("input")) {
        log->info("The mouse is the right stick; the window grabs it while it has the focus");
      }
    }
  }

  ~SdlInputDriver() override {
    if (grabbed_) grab_(false);
    for (SDL_GameController*& c : controllers_) {
      if (c) SDL_GameControllerClose(c);
      c = nullptr;
    }
    if (controllers_ok_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }

  uint32_t GetState(uint32_t user_index, Gamepad& pad) override {
    std::lock_guard lock(mutex_);
    SDL_GameController* c = controllers_[user_index];
    bool attached = c && SDL_GameControllerGetAttached(c);
    if (user_index != 0 && !attached) return kStatusDeviceNotConnected;
    Gamepad controller = attached ? ControllerPad(c) : Gamepad{};
    pad = user_index == 0 ? MergeKeyboard(MergeMouse(controller)) : controller;
    return kStatusSuccess;
  }

  // A key pressed and let go between two readings (a tap shorter than a
  // frame at a low frame rate) reads as down once.
  void ReadingTaken(uint32_t user_index) override {
    if (user_index != 0) return;
    std::lock_guard lock(mutex_);
    taps_.reset();
  }

  void SetGameHasInput(bool has) override {
    std::lock_guard lock(mutex_);
    game_has_input_ = has;
    UpdateGrab();
  }

  uint32_t SetState(uint32_t user_index, const Vibration& vibration) override {
    std::lock_guard lock(mutex_);
    SDL_GameController* c = controllers_[user_index];
    if (!c || !SDL_GameControllerGetAttached(c)) {
      // The keyboard pad takes vibration and does nothing with it.
      return user_index == 0 ? kStatusSuccess : kStatusDeviceNotConnected;
    }
    // A controller without motors takes the levels too, as console pads do.
    SDL_GameControllerRumble(c, vibration.left_motor_speed, vibration.right_motor_speed, kRumbleMilliseconds);
    return kStatusSuccess;
  }

  void HandleSdlEvent(const SDL_Event& event) override {
    std::lock_guard lock(mutex_);
    if (!focus_known_) {
      // The window may have taken the focus before its events came here.
      focus_known_ = true;
      focused_ = SDL_GetKeyboardFocus() != nullptr;
      UpdateGrab();
    }
    switch (event.type) {
      case SDL_CONTROLLERDEVICEADDED:
        OpenController(event.cdevice.which);
        break;
      case SDL_CONTROLLERDEVICEREMOVED:
        CloseController(event.cdevice.which);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        if (event.key.keysym.scancode >= 0 && event.key.keysym.scancode < SDL_NUM_SCANCODES) {
          keys_[event.key.keysym.scancode] = event.type == SDL_KEYDOWN;
          if (event.type == SDL_KEYDOWN) taps_[event.key.keysym.scancode] = true;
        }
        break;
      case SDL_MOUSEMOTION:
        // Only the grabbed mouse steers (not one passing over the window).
        if (grabbed_) {
          Settle();
          mouse_[0] = std::clamp(mouse_[0] + event.motion.xrel * kMouseStickPerCount, -1.0, 1.0);
          mouse_[1] = std::clamp(mouse_[1] - event.motion.yrel * kMouseStickPerCount, -1.0, 1.0);  // down is -y
        }
        break;
      case SDL_WINDOWEVENT:
        // Keys released while the window is in the background never arrive.
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          keys_.reset();
          taps_.reset();
          focused_ = false;
          UpdateGrab();
        } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
          focused_ = true;
          UpdateGrab();
        }
        break;
      default:
        break;
    }
  }

 private:
  void OpenController(int device_index) {
    if (!controllers_ok_) return;
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device_index);
    for (SDL_GameController* c : controllers_) {
      if (c && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) == id) return;
    }
    auto free_slot = std::find(controllers_.begin(), controllers_.end(), nullptr);
    auto* log = GetLogger("input");
    if (free_slot == controllers_.end()) {
      if (log) log->info("Controller {} ignored: four pads are in use", id);
      return;
    }
    SDL_GameController* c = SDL_GameControllerOpen(device_index);
    if (!c) {
      if (log) log->warn("Controller {} could not be opened: {}", id, SDL_GetError());
      return;
    }
    *free_slot = c;
    if (log) {
      log->info("Controller \"{}\" is pad {}", SDL_GameControllerName(c) ? SDL_GameControllerName(c) : "?",
                free_slot - controllers_.begin() + 1);
    }
  }

  void CloseController(SDL_JoystickID id) {
    for (SDL_GameController*& c : controllers_) {
      if (c && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) == id) {
        SDL_GameControllerClose(c);
        c = nullptr;
        if (auto* log = GetLogger("input")) log->info("Controller {} removed", id);
      }
    }
  }

  static Gamepad ControllerPad(SDL_GameController* c) {
    Gamepad pad;
    for (auto [sdl_button, bit] : kControllerButtons) {
      if (SDL_GameControllerGetButton(c, sdl_button)) pad.buttons |= bit;
    }
    pad.left_trigger = TriggerFromSdl(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    pad.right_trigger = TriggerFromSdl(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    pad.thumb_lx = StickFromSdl(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX), false);
    pad.thumb_ly = StickFromSdl(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY), true);
    pad.thumb_rx = StickFromSdl(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX), false);
    pad.thumb_ry = StickFromSdl(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY), true);
    return pad;
  }

  // The mouse grabbed while the window has the focus and the game the input;
  // let go, the stick is at the centre.
  void UpdateGrab() {
    const bool want = mouse_stick_ && focused_ && game_has_input_;
    if (want == grabbed_) return;
    grabbed_ = want;
    grab_(want);
    mouse_[0] = mouse_[1] = 0;
    mouse_time_ = clock::QueryCounter();
  }

  // The mouse stick's way back to the centre since it was last looked at.
  void Settle() {
    const uint64_t now = clock::QueryCounter();
    const double seconds = double(now - mouse_time_) / double(clock::QueryFrequency());
    mouse_time_ = now;
    const double kept = std::exp(-seconds / kMouseStickReturnSeconds);
    mouse_[0] *= kept;
    mouse_[1] *= kept;
  }

  // The mouse's stick, where it is over the dead zone, takes the right stick.
  Gamepad MergeMouse(Gamepad pad) {
    if (!grabbed_) return pad;
    Settle();
    if (const int16_t x = StickOfDeflection(mouse_[0])) pad.thumb_rx = x;
    if (const int16_t y = StickOfDeflection(mouse_[1])) pad.thumb_ry = y;
    return pad;
  }

  // The keyboard's buttons and triggers add to the controller's; a stick axis
  // that has a key down follows the keys.
  Gamepad MergeKeyboard(Gamepad pad) const {
    int axes[4] = {};
    bool touched[4] = {};
    for (const KeyBinding& k : key_map_) {
      if (!keys_[k.key] && !taps_[k.key]) continue;
      switch (k.target) {
        case KeyTarget::kButton: pad.buttons |= uint16_t(k.value); break;
        case KeyTarget::kLeftTrigger: pad.left_trigger = 0xFF; break;
        case KeyTarget::kRightTrigger: pad.right_trigger = 0xFF; break;
        default: {
          int axis = int(k.target) - int(KeyTarget::kLeftX);
          axes[axis] += k.value;
          touched[axis] = true;
          break;
        }
      }
    }
    int16_t* sticks[4] = {&pad.thumb_lx, &pad.thumb_ly, &pad.thumb_rx, &pad.thumb_ry};
    for (int i = 0; i < 4; ++i) {
      if (touched[i]) *sticks[i] = int16_t(axes[i] * INT16_MAX);
    }
    return pad;
  }

  std::vector<KeyBinding> key_map_;
  const bool mouse_stick_;
  MouseGrab grab_;
  bool focus_known_ = false, focused_ = false, game_has_input_ = true, grabbed_ = false;
  double mouse_[2] = {};     // the mouse stick's deflection (x, y up), -1..1
  uint64_t mouse_time_ = 0;  // the clock's counter when it was settled last
  std::mutex mutex_;
  bool controllers_ok_ = false;
  std::array<SDL_GameController*, kUserCount> controllers_{};
  std::bitset<SDL_NUM_SCANCODES> keys_;
  std::bitset<SDL_NUM_SCANCODES> taps_;  // pressed since the game's last reading
};

}  // namespace

std::unique_ptr<InputDriver> CreateSdlInputDriver(MouseGrab grab) {
  return std::make_unique<SdlInputDriver>(std::move(grab));
}

}  // namespace rex::input
