// Module 11's prisms: on the effect worker each active particle of the game
// side becomes a closed triangular prism from its position to its previous
// position, twelve strip vertices written straight into the game half of
// the module's double buffer; on the render thread the published half is
// copied into the device in one triangle strip, drawn additively with
// culling off.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/effect_modules/effect_constants.h"
#include "game/particle_effects/module11_anchored.h"
#include "game/support/guest.h"

namespace game {

// The game side's particle as the prepare reads it: the start point (+0),
// the end point (+16), the second rotation angle (+32, about y), the first
// (+36, about z), the colour (+96, r g b a) and the active word (+152).
using Fx11SimParticle = Module11Particle;

// The strip vertex (declaration 58): the anchor (start or end point), the
// colour word (alpha in the top byte, then red, green, blue), eight bytes
// the prepare leaves as they are, the turned cross-section corner.
struct PrismVertex {
  be<float> anchor[3];
  be<uint32_t> colour;
  uint8_t unwritten[8];
  be<float> offset[3];
};
static_assert(offsetof(PrismVertex, colour) == 12);
static_assert(offsetof(PrismVertex, offset) == 24);
static_assert(sizeof(PrismVertex) == 36);

inline constexpr int32_t kModule11VerticesPerPrism = 12;
inline constexpr uint32_t kModule11PrismDeclaration = 58, kModule11PrismProgram = 110;

// The image constants of the cross-section: the corners (c0, c0, c0),
// (A, B, c0) and (C, B, c0) with c0 the effects' zero, and the colour
// scale.
namespace prism {
inline constexpr uint32_t kBase = kEffectConstants + 0x740;
inline constexpr uint32_t CornerA = kBase + 0x00;  // ka
inline constexpr uint32_t CornerB = kBase + 0x04;  // kb
inline constexpr uint32_t CornerC = kBase + 0x08;  // kc
inline constexpr uint32_t ColourScale = kBase + 0x0C;
inline constexpr uint32_t kEnd = kBase + 0x10;
static_assert(kEnd <= ImageDataBlock(18));
}  // namespace prism
void WriteModule11PrismImageData();

// The worker's prepare: count[write index] := 0, then twelve vertices per
// active particle of the game side's 256, in pool order.
void FxModule11Prepare(uint32_t object, uint32_t game_side);
// The render thread's draw of the published vertices under module 11's
// lock: nothing (and no state touched) without vertices, a buffer or the
// module's texture.
void FxModule11Draw();

}  // namespace game
