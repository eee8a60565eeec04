// Index sets and vertex sets: the GPU buffers a draw object draws from,
// copied from the index and vertex sections of a prepared geometry block,
// and the vertex format word that fixes a stream's layout. Render thread
// only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

// An index set (the DrawBatchSet of a draw object): one 16-bit index buffer
// per index list.
struct IndexSet {
  be<uint32_t> count;    // lists
  be<uint32_t> buffers;  // u32[count]: index buffers, 0 for an absent list
  be<uint32_t> counts;   // u32[count]: index counts, then primitive counts
  be<uint32_t> flags;    // bit 0: counts are primitive counts
};
static_assert(sizeof(IndexSet) == 16);
inline constexpr uint32_t kIndexSetConverted = 1;

// A vertex set (the DrawTextureSet of a draw object): one vertex buffer per
// stream, with its declaration, vertex count and stride.
struct VertexSet {
  be<uint32_t> buffers;       // u32[count]: vertex buffers, 0 for an absent stream
  be<uint32_t> declarations;  // u32[count]
  be<uint32_t> count;         // streams
  be<uint32_t> vertexCounts;  // u32[count]
  be<uint32_t> strides;       // u32[count], bytes
};
static_assert(sizeof(VertexSet) == 20);

// Fill a set the caller allocated from a relocated section; each returns
// the set. A list or stream whose data does not lie inside its heap
// allocation gets no buffer (logged), as does one the device refuses; a
// failed array allocation leaves the set empty. After each buffer the frame
// composite may refresh the screen (DrawCompositeStage with LOAD_REFRESH).
uint32_t BuildIndexSet(uint32_t set, uint32_t section);
uint32_t BuildVertexSet(uint32_t set, uint32_t section);

// The bytes of one vertex of the format, and its declaration from the
// declaration set the graphics start-up made (0 when it has none).
uint32_t VertexStride(uint32_t format);
uint32_t GetFormatDeclaration(uint32_t format);

}  // namespace game
