#include "rex/input/sdl_input_driver.h"

#include <SDL.h>

#include <algorithm>
#include <bitset>

#include <spdlog/spdlog.h>

#include "rex/logging.h"

namespace rex::input {
namespace {

enum class KeyTarget : uint8_t { kButton, kLeftTrigger, kRightTrigger, kLeftX, kLeftY, kRightX, kRightY };

struct KeyBinding {
  SDL_Scancode key;
  KeyTarget target;
  int value;  // the button bit, or the stick direction (+1 / -1)
};

constexpr KeyBinding kKeyMap[] = {
    {SDL_SCANCODE_UP, KeyTarget::kButton, button::kDpadUp},
    {SDL_SCANCODE_DOWN, KeyTarget::kButton, button::kDpadDown},
    {SDL_SCANCODE_LEFT, KeyTarget::kButton, button::kDpadLeft},
    {SDL_SCANCODE_RIGHT, KeyTarget::kButton, button::kDpadRight},
    {SDL_SCANCODE_RETURN, KeyTarget::kButton, button::kStart},
    {SDL_SCANCODE_TAB, KeyTarget::kButton, button::kBack},
    {SDL_SCANCODE_C, KeyTarget::kButton, button::kLeftThumb},
    {SDL_SCANCODE_V, KeyTarget::kButton, button::kRightThumb},
    {SDL_SCANCODE_Q, KeyTarget::kButton, button::kLeftShoulder},
    {SDL_SCANCODE_E, KeyTarget::kButton, button::kRightShoulder},
    {SDL_SCANCODE_SPACE, KeyTarget::kButton, button::kA},
    {SDL_SCANCODE_BACKSPACE, KeyTarget::kButton, button::kB},
    {SDL_SCANCODE_X, KeyTarget::kButton, button::kX},
    {SDL_SCANCODE_Y, KeyTarget::kButton, button::kY},
    {SDL_SCANCODE_S, KeyTarget::kLeftTrigger, 0},
    {SDL_SCANCODE_W, KeyTarget::kRightTrigger, 0},
    {SDL_SCANCODE_A, KeyTarget::kLeftX, -1},
    {SDL_SCANCODE_D, KeyTarget::kLeftX, +1},
    {SDL_SCANCODE_R, KeyTarget::kLeftY, +1},
    {SDL_SCANCODE_F, KeyTarget::kLeftY, -1},
    {SDL_SCANCODE_J, KeyTarget::kRightX, -1},
    {SDL_SCANCODE_L, KeyTarget::kRightX, +1},
    {SDL_SCANCODE_I, KeyTarget::kRightY, +1},
    {SDL_SCANCODE_K, KeyTarget::kRightY, -1},
};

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

class SdlInputDriver final : public InputDriver {
 public:
  SdlInputDriver() {
    controllers_ok_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!controllers_ok_) {
      if (auto* log = GetLogger("input")) {
        log->warn("SDL game controllers are unavailable ({}); only the keyboard is read", SDL_GetError());
      }
    }
  }

  ~SdlInputDriver() override {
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
    pad = user_index == 0 ? MergeKeyboard(controller) : controller;
    return kStatusSuccess;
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
        }
        break;
      case SDL_WINDOWEVENT:
        // Keys released while the window is in the background never arrive.
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) keys_.reset();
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

  // The keyboard's buttons and triggers add to the controller's; a stick axis
  // that has a key down follows the keys.
  Gamepad MergeKeyboard(Gamepad pad) const {
    int axes[4] = {};
    bool touched[4] = {};
    for (const KeyBinding& k : kKeyMap) {
      if (!keys_[k.key]) continue;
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

  std::mutex mutex_;
  bool controllers_ok_ = false;
  std::array<SDL_GameController*, kUserCount> controllers_{};
  std::bitset<SDL_NUM_SCANCODES> keys_;
};

}  // namespace

std::unique_ptr<InputDriver> CreateSdlInputDriver() { return std::make_unique<SdlInputDriver>(); }

}  // namespace rex::input
