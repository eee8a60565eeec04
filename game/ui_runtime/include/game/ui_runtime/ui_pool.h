// The UI pool: one block from which the UI players take their objects.
//
// This build takes and frees the pool's block; its size classes and free
// lists come with the UI runtime.
#pragma once

#include <cstdint>

namespace game {

// The pool of the game run: 17,825,792 bytes.
inline constexpr uint32_t kUiPoolSize = 0x1100000;

struct UiPoolState {
  uint32_t block;   // guest address of the pool's memory; 0 when there is none
  uint32_t size;
  bool initialised;
};

// Creates the pool once (operator new[] of the size); a second call does nothing.
void InitPool(uint32_t size);
// Frees the pool's block and clears its initialised flag.
void ShutdownPool();
UiPoolState UiPool();

}  // namespace game
