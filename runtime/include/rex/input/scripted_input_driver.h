// A pad source driven by hand: tests (and tools) set each controller's pad
// frame by frame, connect and disconnect it, and read back every vibration
// sent to it. It yields to the player for good once a key goes down while
// the window it hears has the keyboard's focus: from then on none of its
// pads is connected (the host's devices answer for them).
#pragma once

#include <array>
#include <mutex>
#include <optional>
#include <vector>

#include "rex/input/input_system.h"

namespace rex::input {

class ScriptedInputDriver final : public InputDriver {
 public:
  // Connects the controller when it was not and sets what it reads from now on.
  void SetPad(uint32_t user_index, const Gamepad& pad);
  void Disconnect(uint32_t user_index);
  // The status a connected controller answers to vibration (success at first).
  void SetVibrationStatus(uint32_t user_index, uint32_t status);
  // Every vibration sent to the controller, accepted or not, oldest first.
  std::vector<Vibration> Vibrations(uint32_t user_index) const;
  void ClearVibrations();

  // True once it has yielded to a key pressed in the focused window.
  bool yielded() const;

  uint32_t GetState(uint32_t user_index, Gamepad& pad) override;
  uint32_t SetState(uint32_t user_index, const Vibration& vibration) override;
  // The window's focus and its key presses.
  void HandleSdlEvent(const SDL_Event& event) override;

 private:
  struct Pad {
    std::optional<Gamepad> pad;  // empty: not connected
    uint32_t vibration_status = kStatusSuccess;
    std::vector<Vibration> vibrations;
  };
  mutable std::mutex mutex_;
  std::array<Pad, kUserCount> pads_;
  bool focused_ = false;
  bool yielded_ = false;
};

}  // namespace rex::input
