// The glows of the 3D views: module 6's glow about a point far along the
// view's direction (prepared and drawn once per view), the glow nodes'
// sprites (two glow models at the node, faded by how directly the node
// faces the camera and by module 6's measure of its position), module 5's
// depth-test helpers and texture, and module 6's asset binding. Render
// thread, but the asset entries (game thread, reaching the render thread by
// packets 66 and 67).
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

// Module 6's render-thread block.
struct Effect6Parameters {
  be<float> sizeX, sizeY;  // glow size (divided by the viewport's width and height for the draw)
  uint8_t pad8[8];
  be<float> direction[4];   // the view's direction, unit length, times R
  be<float> parameters[4];  // the view's glow parameters; the fourth gates the draw
};
static_assert(offsetof(Effect6Parameters, direction) == 16);
static_assert(sizeof(Effect6Parameters) == 48);
uint32_t Effect6ParametersAddress();

void PrepareEffectModule6(uint32_t direction, uint32_t parameters, float size_x, float size_y);
// The glow of the view whose transform block is `block`: nothing while the
// parameters' fourth float or either size is not above Z, or the measure
// rejects the point.
void DrawEffectModule6(uint32_t block);
// Module 6's entries in the effect asset phases.
void BindEffectModule6Assets(uint32_t key);
void UnbindEffectModule6Assets();

// A glow node's sprite request (the node's arguments, by value): its
// placement matrix M (local to world), its position P in local space, its
// colour with the node's fade in alpha, the glow models' size and the
// second-model flag (1: the flare model too).
struct EffectSpriteRequest {
  be<float> matrix[16];
  be<float> position[4];
  be<float> colour[4];
  be<float> size;
  uint8_t flag;
  uint8_t pad101[11];
};
static_assert(offsetof(EffectSpriteRequest, position) == 64);
static_assert(offsetof(EffectSpriteRequest, colour) == 80);
static_assert(offsetof(EffectSpriteRequest, size) == 96);
static_assert(offsetof(EffectSpriteRequest, flag) == 100);
static_assert(sizeof(EffectSpriteRequest) == 112);

// One glow node of the view the view transform names: nothing while the
// node faces away (f <= Z), the measure rejects its pulled-back point, or a
// glow model is missing (logged once). Leaves the depth test off.
void DrawEffectSprites(uint32_t request);
// After a view's glow nodes: a neutral draw colour (U in all four) and the
// depth test back on.
void EmitModule5Effect();
// Depth test off (A) and on (B) for the glow models.
void SetEffect5StateA();
void SetEffect5StateB();
// Module 5's texture on `sampler` for a screen pass; without one the
// sampler is left as it is.
void BindEffect5Texture(uint32_t sampler);

}  // namespace game
