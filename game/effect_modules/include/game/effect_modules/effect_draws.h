// The effect modules' quad draws (modules 1, 3, 4, 7, 8, 10 and 12) and
// module 2's ribbon strips: each copies
// the vertex array its module left for this frame into the device's
// immediate vertex space in one block and draws it as a quad list with the
// module's declaration, shaders, texture and blend states, then puts the
// device back into the states the rest of the frame expects (depth test and
// write on, blend 6/7, cull mode 6). Render thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

// A vertex colour word from four components (r, g, b, a) each times the
// scale: alpha in the top byte, then red, green, blue; each product taken
// toward zero as a 32-bit word, of which the low eight bits count.
uint32_t PackEffectQuadColour(float r, float g, float b, float a, float scale);

// The quad vertex that the updates of modules 1, 3, 4, 8, 10 and 12 write,
// four per particle, and the draws copy unchanged.
struct EffectQuadVertex {
  be<float> centre[3];  // the same in all four corners
  be<float> corner[3];  // the corner's offset
  be<uint32_t> colour;  // alpha in the top byte, then red, green, blue
  be<float> u, v;
};
static_assert(sizeof(EffectQuadVertex) == 36);
static_assert(offsetof(EffectQuadVertex, colour) == 24);
using FxQuadVertex = EffectQuadVertex;

// Module 9's strip vertex: a view-space position, twelve bytes that
// module 9's update leaves as they are and the draw copies unchanged, the
// colour word.
struct TrailVertex {
  be<float> position[3];
  be<uint32_t> data[3];
  be<uint32_t> colour;
};
static_assert(sizeof(TrailVertex) == 28);
using RibbonVertex = TrailVertex;

// One member of the quad-draw family: its module (texture entry), vertex
// declaration and shader program, its blend destination factor (1 additive,
// 7 alpha blend), whether it turns depth writes off (modules 4 leaves
// the depth states as it finds them) and whether it sets sampler states 6
// and 7 (module 1 leaves them as they are).
struct EffectQuadDraw {
  int module;
  uint32_t declaration;
  uint32_t program;
  uint32_t blendDestination;
  bool depthStates;
  bool samplerStates = true;
};
inline constexpr EffectQuadDraw kModule1QuadDraw{1, 64, 116, 1, true, false};
inline constexpr EffectQuadDraw kModule3QuadDraw{3, 64, 116, 1, true};
inline constexpr EffectQuadDraw kModule4QuadDraw{4, 65, 117, 1, false};
inline constexpr EffectQuadDraw kModule8QuadDraw{8, 64, 116, 1, true};
inline constexpr EffectQuadDraw kModule10QuadDraw{10, 60, 112, 7, true};
inline constexpr EffectQuadDraw kModule12QuadDraw{12, 63, 115, 7, true};

// The family's draw of `count` 36-byte vertices at `vertices`: nothing
// without vertices, with a count of 0 or without the module's texture.
// View x projection into vertex constants 0-3, the rotation-only view into
// 4-7. A refused BeginVertices draws nothing, the states are still put back.
void DrawEffectQuads(const EffectQuadDraw& draw, uint32_t vertices, int32_t count);

// (x, y, z) to unit length by a reciprocal square root refined by one
// Newton step, the fourth component scaled with them; a zero (x, y, z)
// gives four zeros.
void NormaliseThree(float (&v)[4]);

void FxModule1Draw();
void FxModule3Draw();
void FxModule4Draw();
void FxModule7Draw();
void FxModule8Draw();
void FxModule10Draw();
void FxModule12Draw();
// Module 9's trails: one triangle strip per group with vertices, packed in
// group order in module 9's vertex array (counts in its count array),
// additive, no culling, depth writes off, the trail depth bias; nothing
// without arrays or vertices (no state touched). A refused BeginVertices
// ends the draw; the states are put back all the same. The argument (the
// view) is not used.
void FxModule9Draw(uint32_t view);

}  // namespace game
