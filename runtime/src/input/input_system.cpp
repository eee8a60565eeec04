/*
 * Puts a list of input drivers behind the pads the game reads. SDL events reach the drivers
 * through an observer on the attached window's context, and a reading asks the drivers in list
 * order until one reports the pad connected, so the order is their priority. Events, readings and
 * vibration all take the same mutex, and the drivers and the active callback are called with it
 * held.
 */
#include "rex/input/input_system.h"

#include <atomic>

#include <SDL.h>

#include "rex/input/sdl_input_driver.h"
#include "rex/ui/sdl_windowed_app_context.h"
#include "rex/ui/window.h"

namespace rex::input {

namespace {
std::atomic<InputSystem*> g_current_input{nullptr};
}  // namespace

// The observer captures this, so it must be gone before the object is.
InputSystem::~InputSystem() { AttachWindow(nullptr); }

void InputSystem::AttachWindow(ui::Window* window) {
  if (attached_context_) attached_context_->RemoveEventObserver(event_observer_);
  attached_context_ = nullptr;
  if (!window) return;
  attached_context_ = &window->app_context();
  const uint32_t window_id = window->sdl_window_id();
  event_observer_ = attached_context_->AddEventObserver([this, window_id](const SDL_Event& event) {
    uint32_t event_window = ui::SdlEventWindowId(event);
    // Id 0 is let through along with this window's own; an event that names another window is
    // dropped.
    if (event_window == 0 || event_window == window_id) HandleSdlEvent(event);
  });
}

void InputSystem::AddDriver(std::unique_ptr<InputDriver> driver) {
  if (!driver) return;
  std::lock_guard lock(mutex_);
  drivers_.push_back(std::move(driver));
}

void InputSystem::AddFirstDriver(std::unique_ptr<InputDriver> driver) {
  if (!driver) return;
  std::lock_guard lock(mutex_);
  drivers_.insert(drivers_.begin(), std::move(driver));
}

void InputSystem::SetActiveCallback(ActiveCallback callback) {
  std::lock_guard lock(mutex_);
  active_ = std::move(callback);
}

void InputSystem::HandleSdlEvent(const SDL_Event& event) {
  std::lock_guard lock(mutex_);
  const bool game_has_input = !active_ || active_();
  for (auto& driver : drivers_) {
    driver->SetGameHasInput(game_has_input);
    driver->HandleSdlEvent(event);
  }
}

uint32_t InputSystem::ReadPad(uint32_t user_index, Gamepad& pad) {
  for (auto& driver : drivers_) {
    Gamepad candidate;
    if (driver->GetState(user_index, candidate) == kStatusSuccess) {
      // While the callback refuses the input, the pad reads as connected but at rest, not as
      // unplugged.
      pad = active_ && !active_() ? Gamepad{} : candidate;
      return kStatusSuccess;
    }
  }
  return kStatusDeviceNotConnected;
}

uint32_t InputSystem::GetState(uint32_t user_index, PadReading& reading) {
  if (user_index >= kUserCount) return kStatusBadArguments;
  std::lock_guard lock(mutex_);
  Gamepad pad;
  uint32_t status = ReadPad(user_index, pad);
  if (status != kStatusSuccess) return status;
  // Only a real reading is announced, and to every driver; GetCapabilities goes through ReadPad
  // too but must not use up a short key tap.
  for (auto& driver : drivers_) driver->ReadingTaken(user_index);
  // The number moves only on a change: press A, read it three times, let go and read once more
  // gives two steps, not four.
  if (pad != last_pad_[user_index]) {
    last_pad_[user_index] = pad;
    ++packet_number_[user_index];
  }
  reading.packet_number = packet_number_[user_index];
  reading.gamepad = pad;
  return kStatusSuccess;
}

uint32_t InputSystem::GetCapabilities(uint32_t user_index, uint32_t flags, Capabilities& capabilities) {
  if (user_index >= kUserCount || (flags & ~kCapabilityFlagGamepad) != 0) return kStatusBadArguments;
  std::lock_guard lock(mutex_);
  Gamepad pad;
  uint32_t status = ReadPad(user_index, pad);
  if (status != kStatusSuccess) return status;
  capabilities = Capabilities{};
  capabilities.type = kDeviceTypeGamepad;
  capabilities.subtype = kDeviceSubtypeGamepad;
  capabilities.gamepad = {button::kAll, 0xFF, 0xFF, INT16_MAX, INT16_MAX, INT16_MAX, INT16_MAX};
  capabilities.left_motor_speed = 0xFFFF;
  capabilities.right_motor_speed = 0xFFFF;
  return kStatusSuccess;
}

uint32_t InputSystem::SetState(uint32_t user_index, const Vibration& vibration) {
  if (user_index >= kUserCount) return kStatusBadArguments;
  std::lock_guard lock(mutex_);
  // The motors belong to the driver that has the controller.
  for (auto& driver : drivers_) {
    Gamepad pad;
    // Same order as ReadPad, so the rumble goes to the driver whose pad the game reads.
    if (driver->GetState(user_index, pad) == kStatusSuccess) return driver->SetState(user_index, vibration);
  }
  return kStatusDeviceNotConnected;
}

std::unique_ptr<InputSystem> CreateDefaultInputSystem(bool headless) {
  auto system = std::make_unique<InputSystem>();
  if (!headless) system->AddDriver(CreateSdlInputDriver());
  return system;
}

// Release here and acquire below let a thread that sees the pointer also see the system built
// before it; ownership stays with the caller.
void SetCurrentInputSystem(InputSystem* system) { g_current_input.store(system, std::memory_order_release); }
InputSystem* CurrentInputSystem() { return g_current_input.load(std::memory_order_acquire); }

}  // namespace rex::input
