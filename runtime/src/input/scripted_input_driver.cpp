/*
 * Serves pads set by code instead of a device and records the vibration sent to them. A pad is
 * connected from SetPad until Disconnect, and the first fresh key press while the window has the
 * focus makes the driver yield: all pads then read as unplugged, so an InputSystem goes on to its
 * next driver. A user index outside pads_ makes at() throw.
 */
#include "rex/input/scripted_input_driver.h"

#include <SDL.h>

namespace rex::input {

void ScriptedInputDriver::SetPad(uint32_t user_index, const Gamepad& pad) {
  std::lock_guard lock(mutex_);
  pads_.at(user_index).pad = pad;
}

void ScriptedInputDriver::Disconnect(uint32_t user_index) {
  std::lock_guard lock(mutex_);
  pads_.at(user_index).pad.reset();
}

void ScriptedInputDriver::SetVibrationStatus(uint32_t user_index, uint32_t status) {
  std::lock_guard lock(mutex_);
  pads_.at(user_index).vibration_status = status;
}

std::vector<Vibration> ScriptedInputDriver::Vibrations(uint32_t user_index) const {
  std::lock_guard lock(mutex_);
  return pads_.at(user_index).vibrations;
}

void ScriptedInputDriver::ClearVibrations() {
  std::lock_guard lock(mutex_);
  for (Pad& p : pads_) p.vibrations.clear();
}

bool ScriptedInputDriver::yielded() const {
  std::lock_guard lock(mutex_);
  return yielded_;
}

void ScriptedInputDriver::HandleSdlEvent(const SDL_Event& event) {
  std::lock_guard lock(mutex_);
  if (event.type == SDL_WINDOWEVENT) {
    if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) focused_ = true;
    if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) focused_ = false;
  } else if (event.type == SDL_KEYDOWN && event.key.repeat == 0 && focused_) {
    // Auto-repeat does not count, and no method here sets it back, so the script does not resume.
    yielded_ = true;
  }
}

uint32_t ScriptedInputDriver::GetState(uint32_t user_index, Gamepad& pad) {
  std::lock_guard lock(mutex_);
  const Pad& p = pads_.at(user_index);
  if (!p.pad || yielded_) return kStatusDeviceNotConnected;
  pad = *p.pad;
  return kStatusSuccess;
}

uint32_t ScriptedInputDriver::SetState(uint32_t user_index, const Vibration& vibration) {
  std::lock_guard lock(mutex_);
  Pad& p = pads_.at(user_index);
  if (!p.pad || yielded_) return kStatusDeviceNotConnected;
  // Kept even when vibration_status is a failure, so a refused request shows up in Vibrations too.
  p.vibrations.push_back(vibration);
  return p.vibration_status;
}

}  // namespace rex::input
