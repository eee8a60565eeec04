// Module 2's ribbon strips: its prepare turns every enabled trail of two
// points or more into one triangle strip of two vertices a point (the
// point's centre plus and minus its half width along its side vector), all
// strips packed one after another in the working set's vertex buffer with
// their vertex counts in the working count table; PrepareB copies the
// working set into the pending set; the swap (effect_module_state.h) makes
// the pending set the drawn one; the draw draws the drawn set's strips.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/effect_modules/effect_constants.h"
#include "game/support/guest.h"

namespace game {

// One strip vertex: the edge point, the point's three further floats and
// word as they are, the texture coordinates across (Z on the plus edge, F
// on the minus edge) and along the ribbon.
struct Module2StripVertex {
  be<float> position[3];
  be<uint32_t> data[3];
  be<uint32_t> word;
  be<float> across, along;
};
static_assert(sizeof(Module2StripVertex) == 36);
static_assert(offsetof(Module2StripVertex, word) == 24);
static_assert(offsetof(Module2StripVertex, across) == 28);

inline constexpr int32_t kModule2StripCount = 64;
inline constexpr uint32_t kModule2StripVertices = 16'384;  // a set's vertex buffer
// Module 2's vertex declaration and shader pair (numbers of the effect
// range no other draw uses), and the vertex constant register that holds F.
inline constexpr uint32_t kModule2Declaration = 61, kModule2Program = 113, kModule2AcrossRegister = 4;

// The across value F of the minus edge and the along step T from one point
// to the next.
namespace module2_strip {
inline constexpr uint32_t AcrossFar = kEffectConstants + 0x6E4;
inline constexpr uint32_t AlongStep = kEffectConstants + 0x6E8;
inline constexpr uint32_t kEnd = kEffectConstants + 0x6EC;
static_assert(kEnd <= ImageDataBlock(18));
}  // namespace module2_strip
void WriteModule2StripImageData();

// `object` is module 2's buffer object (its working vertex buffer at word
// 20, its working count table at word 24), `game_side` its trail set.
void FxModule2Prepare(uint32_t object, uint32_t game_side);
// Game thread: under the copy lock and then the data lock, the working set
// into the pending set; nothing without both working pointers.
void FxModule2PrepareB();
// Render thread, under the data lock: nothing without a strip or the
// texture (no state touched); a refused BeginVertices drops the strips
// left, the states are put back all the same. Without the drawn set (the
// module not created) it returns before it takes the lock.
void FxModule2Draw();

}  // namespace game
