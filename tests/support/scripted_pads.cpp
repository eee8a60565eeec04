/*
 * Swaps a scripted input system in as the current one and puts the previous one back on
 * destruction, so nested objects must end in reverse order.
 */
#include "scripted_pads.h"

#include <memory>

namespace vk8test {

ScriptedPads::ScriptedPads() : previous_(rex::input::CurrentInputSystem()) {
  auto driver = std::make_unique<rex::input::ScriptedInputDriver>();
  // Taken before the move below empties the owning pointer.
  driver_ = driver.get();
  system_.AddDriver(std::move(driver));
  rex::input::SetCurrentInputSystem(&system_);
}

ScriptedPads::~ScriptedPads() { rex::input::SetCurrentInputSystem(previous_); }

}  // namespace vk8test
