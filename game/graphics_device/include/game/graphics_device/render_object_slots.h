// Render-object slots: the game thread names render-side draw objects and
// model nodes by a slot number of its own choosing; packets 48 and 50 create
// a slot's object, 49 and 51 drop a reference to it, 32 and 70 draw it.
// Render thread only.
#pragma once

#include <cstdint>

#include "game/support/guest.h"

namespace game {

inline constexpr uint32_t kRenderObjectSlotCount = 1024;
inline constexpr uint32_t kSlotKindDrawObject = 0;
inline constexpr uint32_t kSlotKindModelNode = 1;
inline constexpr uint32_t kSlotKindFree = 3;

struct RenderObjectSlot {
  be<uint32_t> kind;
  be<int32_t> referenceCount;  // create packets not yet matched by a release
  be<uint32_t> key;            // the source address of the object; 0 while there is none
  be<uint32_t> holder;         // a word holding the object, or 0
};
static_assert(sizeof(RenderObjectSlot) == 16);
inline constexpr uint32_t kRenderObjectSlotTableBytes = kRenderObjectSlotCount * sizeof(RenderObjectSlot);

// Every slot free; the table is published in RenderObjectSlots.
uint32_t InitRenderObjectSlots(uint32_t table);
// Runs one release (as packet 49) on every slot that holds an object.
void ReleaseAllRenderObjectSlots(uint32_t table);

// Packet handlers. A slot number above 1023, a release of a slot without
// references and a create of the other kind on an occupied slot are logged
// and refused.
void ExecCreateDrawObjectCommand(uint32_t table, uint32_t source, uint32_t slot);  // 48
void ExecCreateSceneNodeCommand(uint32_t table, uint32_t source, uint32_t slot);   // 50
void ExecReleaseSceneNodeCommand(uint32_t table, uint32_t slot);                   // 49 and 51
void ExecSpriteListCommand32(uint32_t table, uint32_t slot);
void ExecSpriteListCommand70(uint32_t table, uint32_t slot, uint32_t list);

// Forwarders that other subsystems call at fixed points of a draw.
void ForwardSpriteOpA(uint32_t a, uint32_t b);
void ForwardSpriteOpB(uint32_t a, uint32_t b);
void ForwardSpriteOpC(uint32_t self, uint32_t holder, uint32_t list, uint32_t unused, uint8_t pass, float lod);
// The shared empty routine under this entry, and one that returns 0.
void SpriteOpStub(uint32_t table);
uint32_t SpriteOpZero(uint32_t table);

}  // namespace game
