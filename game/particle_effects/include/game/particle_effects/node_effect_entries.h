// The effect system's entries for the effects of view nodes: the emitters'
// effects (mode 1: one module-1 emitter; mode 2: a pair of module-8
// emitters; each on the emitter's handle slots with a NodeEffectFrame) and
// the effect slots of the nodes' effect groups.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/effect_modules/effect_constants.h"
#include "game/particle_effects/effect_glows.h"
#include "game/particle_effects/effect_node_lists.h"
#include "game/support/guest.h"

namespace game {

// What a view node hands its emitter routines: built on the caller's stack
// before each call (BuildEmitterEffectRecord).
struct NodeEffectFrame {
  be<float> position[4];   // the emitter's point through its attachment matrix
  be<float> spare[4];      // not written; module 8's unused vector
  be<float> direction[4];  // turned by the matrix and normalised
  be<float> sizeA;         // the emitter's second size value
  be<float> sizeB;         // its first size value
  be<uint32_t> visibility; // 0 while the attachment's owner is hidden
  be<uint32_t> owner;      // the node's slot: the view the effect belongs to
  be<int32_t> variant;     // 1 to 3 (mode-2 start only)
  be<int32_t> countBase;   // mode-2 start only
};
static_assert(offsetof(NodeEffectFrame, spare) == 16);
static_assert(offsetof(NodeEffectFrame, direction) == 32);
static_assert(offsetof(NodeEffectFrame, sizeA) == 48);
static_assert(offsetof(NodeEffectFrame, sizeB) == 52);
static_assert(offsetof(NodeEffectFrame, visibility) == 56);
static_assert(offsetof(NodeEffectFrame, owner) == 60);
static_assert(offsetof(NodeEffectFrame, variant) == 64);
static_assert(offsetof(NodeEffectFrame, countBase) == 68);
static_assert(sizeof(NodeEffectFrame) == 72);

// Image constants by role: k1 (a mode-1 direction to the puff's velocity),
// the module-1 size value handed to the start, k2 (the mode-2 direction
// factor, also the size floor's replacement), the first size's factor m1
// (also variant 1's spread), offset a1, limit and cap, the second size's
// factor m2, limit and cap, and the spreads of variants 2 and 3.
namespace node_emitters {
inline constexpr uint32_t kBase = kEffectConstants + 0x6A0;
inline constexpr uint32_t PuffVelocityFactor = kBase + 0x00;  // k1
inline constexpr uint32_t PuffSize = kBase + 0x04;
inline constexpr uint32_t StreamDirectionFactor = kBase + 0x08;  // k2
inline constexpr uint32_t FirstSizeFactor = kBase + 0x0C;        // m1
inline constexpr uint32_t FirstSizeOffset = kBase + 0x10;        // a1
inline constexpr uint32_t FirstSizeLimit = kBase + 0x14;
inline constexpr uint32_t FirstSizeCap = kBase + 0x18;
inline constexpr uint32_t SecondSizeFactor = kBase + 0x1C;  // m2
inline constexpr uint32_t SecondSizeLimit = kBase + 0x20;
inline constexpr uint32_t SecondSizeCap = kBase + 0x24;
inline constexpr uint32_t Variant2Spread = kBase + 0x28;
inline constexpr uint32_t Variant3Spread = kBase + 0x2C;
inline constexpr uint32_t kEnd = kBase + 0x30;
static_assert(kEnd <= ImageDataBlock(18));
}  // namespace node_emitters
void WriteNodeEmitterImageData();

// Each does nothing while the game is paused. `slot` is the mode-1 handle
// slot, `slots` the first of the two mode-2 slots; `frame` a NodeEffectFrame.
void EmitEffectForNodeA(uint32_t slot);                  // stops mode 1 (the slot keeps its address)
void EmitEffectForNodeB(uint32_t slots, uint32_t frame); // moves the mode-2 pair
void EmitEffectForNodeC(uint32_t slot, uint32_t frame);  // moves the mode-1 emitter
void EmitEffectForNodeD(uint32_t slot, uint32_t frame);  // starts mode 1
void EmitEffectForNodeE(uint32_t slots);                 // stops mode 2 (both slots cleared)
void EmitRandomEffectForNode(uint32_t slots, uint32_t frame);  // starts mode 2 by the frame's variant
// The trail entries (FindUnusedEffectSlot, UpdateEffectFade,
// ClearEffectListCount, ReleaseEffectNodes): effect_node_lists.h.
// The request form of AttachLightEntry ({effect list, palette matrix, value,
// pass}), handed to an empty routine: no lasting effect.
void AttachLightRequest(uint32_t request);
// A node sprite's draw request: an EffectSpriteRequest (effect_glows.h),
// drawn by DrawEffectSprites.
inline constexpr uint32_t kNodeSpriteRequestBytes = sizeof(EffectSpriteRequest);

}  // namespace game
