// What the movie layer classes share inside the scene library: the game
// object's renderer, the layer's movie resource, virtual calls through the
// layer's class table and the saturating float-to-integer conversion.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "game/main_loop/game_run.h"
#include "game/main_loop/main_loop_data.h"
#include "game/scene/ui_movie.h"
#include "game/support/guest.h"

namespace game::movie_layer {

// The layer code of QueueDrawVerticesRecord for the 2D queue.
inline constexpr uint32_t kMatrixLayerCode = 6;

// The renderer of the game object (0 before it exists).
inline uint32_t GameRenderer() {
  const uint32_t game_object = Load<uint32_t>(kGameObjectPointer);
  return game_object != 0 ? uint32_t(GuestRef<GameObject>(game_object)->renderer) : 0;
}
inline uint32_t Video(uint32_t layer) { return layer + kMovieLayerVideo; }
inline int32_t VideoWord(uint32_t layer, uint32_t offset) { return Load<int32_t>(Video(layer) + offset); }

// Virtual slot `slot` of the layer's class, through the function table.
template <typename... Args> uint32_t CallSlot(uint32_t layer, uint32_t slot, Args... args) {
  return CallGuest<uint32_t>(VirtualRoutine(layer, slot), layer, args...);
}
// A predicate slot: 1 in the low byte.
inline bool SlotSays(uint32_t layer, uint32_t slot) { return (CallSlot(layer, slot) & 0xFF) == 1; }

// Truncation to a 32-bit integer, saturating: NaN gives the lowest value.
inline int32_t SaturatingInt(float value) {
  if (std::isnan(value)) return std::numeric_limits<int32_t>::min();
  if (value >= 2147483647.0f) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return int32_t(value);
}

}  // namespace game::movie_layer
