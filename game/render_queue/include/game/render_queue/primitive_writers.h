// The 2D primitive packet writers of the game thread: packets 13 to 18 into
// layer 1 of the renderer's main view. Each copies the caller's vertices in
// compact form: x and y of each 16-byte source vertex, texel pairs (two u16,
// copied bit for bit), colours as ARGB words and textures as the
// TextureEntry address held by the caller's slot word. Payload bytes the
// layouts leave unwritten keep what the queue buffer held.
//
// QueueQuads, QueueColourQuads, QueueOp11Quads and QueueFans are reached
// through the function table (the host wraps them there, and reads packets
// 14 and 18 back: count at 0, the positions from 12 at stride 8).
// Game thread only.
#pragma once

#include <cstdint>

#include "game/support/guest.h"

namespace game {

// Counts of packets 14 and 18 from this value on are refused (logged, no
// packet): their payload length, loop count and the handler's texel offset
// would disagree.
inline constexpr uint32_t kPrimitiveCountLimit = 1u << 27;

// Packet 13 (80 bytes): colour at 0, the four corners' x, y at 16 + 16k.
void QueueQuadList(uint32_t renderer, uint32_t corners, uint32_t colour);
// Packet 14 (12 + 48n bytes): n, colour, texture at 0, 4, 8; the 4n
// positions (x, y) from 12; the 4n texel pairs from 12 + 32n.
void QueueQuads(uint32_t renderer, uint32_t count, uint32_t positions, uint32_t texels, uint32_t colour,
                uint32_t texture_slot);
// Packet 15 (112 bytes): texture at 0, the four colours from 4, the corners'
// x, y at 32 + 16k, texel pairs from 96.
void QueueColourQuads(uint32_t renderer, uint32_t positions, uint32_t texels, uint32_t colours,
                      uint32_t texture_slot);
// Packet 16 (64 bytes): the axis-aligned quad at the two floats at
// `position`, as large as the texel rectangle (four pairs; 0: the whole
// level 0 of the texture); colour at 0, corners from 4, texture at 36,
// texel pairs from 40, the two words at `extra` at 56.
void QueueTexturedQuads(uint32_t renderer, uint32_t position, uint32_t texel_rect, uint32_t colour,
                        uint32_t texture_slot, uint32_t extra);
// Packet 17 (112 bytes): colour at 0, the corners' x, y at 16 + 16k, the
// three textures at 80, 84, 88, texel pairs from 92.
void QueueOp11Quads(uint32_t renderer, uint32_t positions, uint32_t texels, uint32_t colour, uint32_t slot_a,
                    uint32_t slot_b, uint32_t slot_c);
// Packet 18 (12 + 12(n + 2) bytes): n, colour, texture at 0, 4, 8; the n + 2
// positions from 12; the texel pairs from 12 + 8(n + 2).
void QueueFans(uint32_t renderer, uint32_t count, uint32_t positions, uint32_t texels, uint32_t colour,
               uint32_t texture_slot);

// Where the game's code holds the four writers the host wraps.
inline constexpr uint32_t kQueueQuadsAddress = 0x82145EF8;
inline constexpr uint32_t kQueueColourQuadsAddress = 0x82145FD0;
inline constexpr uint32_t kQueueOp11QuadsAddress = 0x82146288;
inline constexpr uint32_t kQueueFansAddress = 0x82146358;
constexpr uint32_t QueueQuadsAddress() { return kQueueQuadsAddress; }
constexpr uint32_t QueueColourQuadsAddress() { return kQueueColourQuadsAddress; }
constexpr uint32_t QueueOp11QuadsAddress() { return kQueueOp11QuadsAddress; }
constexpr uint32_t QueueFansAddress() { return kQueueFansAddress; }

void RegisterPrimitiveWriterRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
