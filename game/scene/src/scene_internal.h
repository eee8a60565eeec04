// What the scene-node sources share.
#pragma once

#include <cstdint>

#include "game/scene/scene_nodes.h"

namespace game::scene_detail {

inline constexpr uint8_t kRunEnd = 0xFF;

inline auto Context(uint32_t context) { return GuestRef<ResourceContext>(context); }
inline auto Header(uint32_t header) { return GuestRef<NodeTableHeader>(header); }
inline auto Node(uint32_t node) { return GuestRef<SceneNodeRecord>(node); }
inline auto State(uint32_t state) { return GuestRef<LayerPairState>(state); }
// The pass buffer of pass k (0-3) of a layer pair state.
inline uint32_t PassBufferOf(uint32_t state, uint32_t k) {
  return state + uint32_t(offsetof(LayerPairState, passes)) + uint32_t(sizeof(PassBuffer)) * (k & 3);
}

// Walks one reference's runs from `cursor` (skip, count pairs up to the
// closing 0xFF): `span(first, count)` for each run of element indices named
// (count > 0). Returns the address after the 0xFF.
template <typename F> uint32_t WalkCellRunSpans(uint32_t cursor, F&& span) {
  int32_t i = 0;
  for (;;) {
    const uint8_t skip = Load<uint8_t>(cursor);
    if (skip == kRunEnd) return cursor + 1;
    const uint8_t count = Load<uint8_t>(cursor + 1);
    cursor += 2;
    i += skip;
    if (count != 0) span(i, int32_t(count));
    i += count;
  }
}

}  // namespace game::scene_detail
