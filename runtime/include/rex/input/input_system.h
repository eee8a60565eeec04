// The runtime's input system: the four console controllers as the host sees
// them. Drivers supply pads (SDL game controllers and the keyboard, or a
// scripted source in tests); the system numbers the readings, withholds input
// from the game while its active callback says no, and answers with the
// console's statuses.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "rex/input/gamepad.h"

union SDL_Event;

namespace rex::ui {
class Window;
class SDLWindowedAppContext;
}  // namespace rex::ui

namespace rex::input {

// A reading with its packet number, which changes whenever the pad does.
struct PadReading {
  uint32_t packet_number = 0;
  Gamepad gamepad;
};

// What a controller offers: every button, full trigger and stick ranges and
// two motors for every pad this system serves.
struct Capabilities {
  uint8_t type = 0;
  uint8_t subtype = 0;
  uint16_t flags = 0;
  Gamepad gamepad;
  uint16_t left_motor_speed = 0;
  uint16_t right_motor_speed = 0;
};
inline constexpr uint8_t kDeviceTypeGamepad = 1;
inline constexpr uint8_t kDeviceSubtypeGamepad = 1;

// A source of pads. User indices passed in are always 0..3.
class InputDriver {
 public:
  virtual ~InputDriver() = default;
  // kStatusSuccess with the pad filled in while the controller is there,
  // kStatusDeviceNotConnected otherwise.
  virtual uint32_t GetState(uint32_t user_index, Gamepad& pad) = 0;
  // kStatusSuccess when the controller took the motor speeds.
  virtual uint32_t SetState(uint32_t user_index, const Vibration& vibration) = 0;
  // One event of the UI thread's SDL message loop.
  virtual void HandleSdlEvent(const SDL_Event& event) {}
  // Before each event: whether the game has the input (no overlay holds it).
  virtual void SetGameHasInput(bool has) {}
  // After each reading the game took: a press let go before it was read has
  // now been seen once.
  virtual void ReadingTaken(uint32_t user_index) {}
};

class InputSystem {
 public:
  // Asked at every read: false while the host (an overlay) owns the input.
  using ActiveCallback = std::function<bool()>;

  InputSystem() = default;
  ~InputSystem();
  InputSystem(const InputSystem&) = delete;
  InputSystem& operator=(const InputSystem&) = delete;

  void AddDriver(std::unique_ptr<InputDriver> driver);
  // A driver asked before the others: while it has a controller it answers
  // for it (a scripted source standing in for the player's hands).
  void AddFirstDriver(std::unique_ptr<InputDriver> driver);
  void SetActiveCallback(ActiveCallback callback);

  // Takes the window's SDL events (its keys and focus) and the devices'
  // arrivals from the UI thread's message loop; null detaches. UI thread.
  void AttachWindow(ui::Window* window);

  // Every SDL event the system takes goes to the drivers; controller state
  // itself is read without pumping events.
  void HandleSdlEvent(const SDL_Event& event);

  // The first driver that has the controller answers. While the active
  // callback says no, a connected controller reads as idle.
  uint32_t GetState(uint32_t user_index, PadReading& reading);
  // flags: 0, or kCapabilityFlagGamepad for gamepads only.
  uint32_t GetCapabilities(uint32_t user_index, uint32_t flags, Capabilities& capabilities);
  uint32_t SetState(uint32_t user_index, const Vibration& vibration);

 private:
  uint32_t ReadPad(uint32_t user_index, Gamepad& pad);

  ui::SDLWindowedAppContext* attached_context_ = nullptr;
  uint64_t event_observer_ = 0;
  std::mutex mutex_;
  std::vector<std::unique_ptr<InputDriver>> drivers_;
  ActiveCallback active_;
  std::array<Gamepad, kUserCount> last_pad_{};
  std::array<uint32_t, kUserCount> packet_number_{};
};

// The system the runtime runs with: the SDL driver (game controllers and the
// keyboard as pad 0) unless headless, in which case no host device is read
// and drivers can be added by hand.
std::unique_ptr<InputSystem> CreateDefaultInputSystem(bool headless);

// The input system that the console's controller calls use; null when there
// is none, and then every controller reads as not connected.
void SetCurrentInputSystem(InputSystem* system);
InputSystem* CurrentInputSystem();

}  // namespace rex::input
