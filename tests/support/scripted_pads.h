// Scripted controllers for tests: an input system with a scripted driver,
// installed as the runtime's current input system for the object's lifetime.
#pragma once

#include <cstdint>

#include "rex/input/input_system.h"
#include "rex/input/scripted_input_driver.h"

namespace vk8test {

class ScriptedPads {
 public:
  ScriptedPads();
  ~ScriptedPads();
  ScriptedPads(const ScriptedPads&) = delete;
  ScriptedPads& operator=(const ScriptedPads&) = delete;

  rex::input::InputSystem& system() { return system_; }
  rex::input::ScriptedInputDriver& driver() { return *driver_; }

  void Set(uint32_t user_index, const rex::input::Gamepad& pad) { driver_->SetPad(user_index, pad); }
  void Disconnect(uint32_t user_index) { driver_->Disconnect(user_index); }

 private:
  rex::input::InputSystem system_;
  rex::input::ScriptedInputDriver* driver_;
  rex::input::InputSystem* previous_;
};

}  // namespace vk8test
