#include "game/render_queue/primitive_writers.h"

#include <cstring>

#include <spdlog/spdlog.h>

#include "game/render_handlers/texture_queries.h"
#include "game/render_queue/command_queue.h"
#include "game/support/log.h"
#include "writer_support.h"

namespace game {

namespace {

constexpr uint32_t kSourceVertexBytes = 16;
constexpr uint32_t kTexelPairBytes = 4;

// An open packet in layer 1 of the main view.
struct OpenPacket {
  uint32_t slot = 0;
  uint32_t payload = 0;
  explicit operator bool() const { return payload != 0; }
};

OpenPacket Open(uint32_t renderer, uint32_t type, uint64_t payload_bytes) {
  OpenPacket packet;
  packet.slot = writers::LayerSlot(renderer, writers::Layer::kLayer1);
  if (packet.slot != 0) packet.payload = BeginPacketIfFits(packet.slot, type, payload_bytes);
  return packet;
}

// x and y of source vertex i to the 8-byte position at `to`.
void CopyPosition(uint32_t source_vertices, uint32_t i, uint32_t to) {
  std::memmove(GuestToHost(to), GuestToHost(source_vertices + kSourceVertexBytes * i), 8);
}
// Texel pair i, both halves bit for bit.
void CopyTexelPair(uint32_t texels, uint32_t i, uint32_t to) {
  std::memmove(GuestToHost(to), GuestToHost(texels + kTexelPairBytes * i), kTexelPairBytes);
}

uint32_t SlotWord(uint32_t slot) { return Load<uint32_t>(slot); }

// Packets 14 and 18 with a count whose payload cannot be written.
bool RefuseCount(const char* writer, uint32_t count) {
  if (count < kPrimitiveCountLimit) return false;
  if (auto* log = CoreLogger()) log->warn("{}: count {} is too large for a packet; no packet written", writer, count);
  return true;
}

// Packets 13, 15 and 17: four corners in 16-byte slots from `corners_at`,
// and (texels != 0) the four texel pairs from `texels_at`.
void CopyFourCorners(uint32_t payload, uint32_t positions, uint32_t corners_at, uint32_t texels, uint32_t texels_at) {
  for (uint32_t k = 0; k < 4; ++k) {
    CopyPosition(positions, k, payload + corners_at + 16 * k);
    if (texels != 0) CopyTexelPair(texels, k, payload + texels_at + kTexelPairBytes * k);
  }
}

// Packets 14 and 18: count, colour and texture at 0, 4 and 8; `vertices`
// positions from 12 and their texel pairs from 12 + 8 x vertices. The size
// is computed in 64 bits: below the count limit 12 x vertices still passes
// 32 bits, and a wrapped size would fit a queue the loop then runs past.
void WriteVertexRun(const char* writer, uint32_t renderer, uint32_t type, uint32_t count, uint64_t vertices,
                    uint32_t positions, uint32_t texels, uint32_t colour, uint32_t texture_slot) {
  if (RefuseCount(writer, count)) return;
  const uint64_t size = 12 + 12 * vertices;
  const OpenPacket p = Open(renderer, type, size);
  if (!p) return;
  // It fits the queue, so it and the vertex count fit 32 bits.
  const uint32_t bytes = uint32_t(size);
  Store<uint32_t>(p.payload, count);
  Store<uint32_t>(p.payload + 4, colour);
  Store<uint32_t>(p.payload + 8, SlotWord(texture_slot));
  const uint32_t texels_at = p.payload + 12 + 8 * uint32_t(vertices);
  for (uint32_t i = 0; i < uint32_t(vertices); ++i) {
    CopyPosition(positions, i, p.payload + 12 + 8 * i);
    CopyTexelPair(texels, i, texels_at + kTexelPairBytes * i);
  }
  EndCommandPacket(p.slot, p.payload + bytes);
}

}  // namespace

void QueueQuadList(uint32_t renderer, uint32_t corners, uint32_t colour) {
  const OpenPacket p = Open(renderer, 13, 80);
  if (!p) return;
  Store<uint32_t>(p.payload, colour);
  CopyFourCorners(p.payload, corners, 16, 0, 0);
  EndCommandPacket(p.slot, p.payload + 80);
}

void QueueQuads(uint32_t renderer, uint32_t count, uint32_t positions, uint32_t texels, uint32_t colour,
                uint32_t texture_slot) {
  // Four vertices a quad (the product of a refused count is not used).
  WriteVertexRun("QueueQuads", renderer, 14, count, 4 * uint64_t(count), positions, texels, colour, texture_slot);
}

void QueueColourQuads(uint32_t renderer, uint32_t positions, uint32_t texels, uint32_t colours,
                      uint32_t texture_slot) {
  const OpenPacket p = Open(renderer, 15, 112);
  if (!p) return;
  Store<uint32_t>(p.payload, SlotWord(texture_slot));
  for (uint32_t k = 0; k < 4; ++k) Store<uint32_t>(p.payload + 4 + 4 * k, Load<uint32_t>(colours + 4 * k));
  CopyFourCorners(p.payload, positions, 32, texels, 96);
  EndCommandPacket(p.slot, p.payload + 112);
}

void QueueTexturedQuads(uint32_t renderer, uint32_t position, uint32_t texel_rect, uint32_t colour,
                        uint32_t texture_slot, uint32_t extra) {
  const OpenPacket p = Open(renderer, 16, 64);
  if (!p) return;
  const uint32_t entry = SlotWord(texture_slot);
  Store<uint32_t>(p.payload, colour);
  Store<uint32_t>(p.payload + 36, entry);
  Store<uint32_t>(p.payload + 56, Load<uint32_t>(extra));
  Store<uint32_t>(p.payload + 60, Load<uint32_t>(extra + 4));
  float width = 0, height = 0;
  if (texel_rect == 0) {
    const uint32_t w = GetTextureWidth(entry, 0), h = GetTextureHeight(entry, 0);
    width = float(w);
    height = float(h);
    const uint32_t pairs[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    for (uint32_t k = 0; k < 4; ++k) {
      Store<uint16_t>(p.payload + 40 + 4 * k, uint16_t(pairs[k][0]));
      Store<uint16_t>(p.payload + 42 + 4 * k, uint16_t(pairs[k][1]));
    }
  } else {
    for (uint32_t k = 0; k < 4; ++k) CopyTexelPair(texel_rect, k, p.payload + 40 + 4 * k);
    // The size from the first pair to the third.
    width = float(int32_t(Load<uint16_t>(texel_rect + 8)) - int32_t(Load<uint16_t>(texel_rect)));
    height = float(int32_t(Load<uint16_t>(texel_rect + 10)) - int32_t(Load<uint16_t>(texel_rect + 2)));
  }
  const uint32_t x_bits = Load<uint32_t>(position), y_bits = Load<uint32_t>(position + 4);
  const float x = Load<float>(position), y = Load<float>(position + 4);
  const float right = float(double(x) + double(width)), bottom = float(double(y) + double(height));
  Store<uint32_t>(p.payload + 4, x_bits);
  Store<uint32_t>(p.payload + 8, y_bits);
  Store<float>(p.payload + 12, right);
  Store<uint32_t>(p.payload + 16, y_bits);
  Store<float>(p.payload + 20, right);
  Store<float>(p.payload + 24, bottom);
  Store<uint32_t>(p.payload + 28, x_bits);
  Store<float>(p.payload + 32, bottom);
  EndCommandPacket(p.slot, p.payload + 64);
}

void QueueOp11Quads(uint32_t renderer, uint32_t positions, uint32_t texels, uint32_t colour, uint32_t slot_a,
                    uint32_t slot_b, uint32_t slot_c) {
  const OpenPacket p = Open(renderer, 17, 112);
  if (!p) return;
  Store<uint32_t>(p.payload, colour);
  CopyFourCorners(p.payload, positions, 16, texels, 92);
  Store<uint32_t>(p.payload + 80, SlotWord(slot_a));
  Store<uint32_t>(p.payload + 84, SlotWord(slot_b));
  Store<uint32_t>(p.payload + 88, SlotWord(slot_c));
  EndCommandPacket(p.slot, p.payload + 112);
}

void QueueFans(uint32_t renderer, uint32_t count, uint32_t positions, uint32_t texels, uint32_t colour,
               uint32_t texture_slot) {
  WriteVertexRun("QueueFans", renderer, 18, count, uint64_t(count) + 2, positions, texels, colour, texture_slot);
}

void RegisterPrimitiveWriterRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(QueueQuadsAddress(), &rex::GuestAdapter<&QueueQuads>);
  builder.Add(QueueColourQuadsAddress(), &rex::GuestAdapter<&QueueColourQuads>);
  builder.Add(QueueOp11QuadsAddress(), &rex::GuestAdapter<&QueueOp11Quads>);
  builder.Add(QueueFansAddress(), &rex::GuestAdapter<&QueueFans>);
}

}  // namespace game
