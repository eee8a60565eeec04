// The render side's global draw parameters: the DrawParamBlock (draw-slot
// table, material words, material clock, sampler count, draw-parameter words
// and matrix) and the MeshShadeParams floats with the mesh draw-mode byte 28
// bytes before them. Mesh, material and draw-slot code read them; their
// setters write them. Both are process-lifetime globals. Render thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/data_area.h"
#include "game/support/guest.h"

namespace game {

// A light record (ImageSlot): one pair of 32 x 32 render-side textures with
// the floats that go with them; 16 form the draw-slot table, three an image
// slot set (the light set).
struct LightRecord {
  be<uint32_t> textureA;
  be<uint32_t> textureB;
  be<float> fill[4];      // floats of the fill callbacks
  be<float> slotFloat0;   // MeshDepth after creation, then the fill record's +272
  be<float> slotFloat1;   // MeshDepth after creation, then the fill record's +276
};
static_assert(sizeof(LightRecord) == 32);
static_assert(offsetof(LightRecord, slotFloat0) == 24);

inline constexpr uint32_t kDrawSlotCount = 16;

struct DrawParamBlock {
  be<uint32_t> drawSlotTable;     // 16 ImageSlots
  be<uint32_t> materialWords[3];  // packet 54: TextureRecord pointers
  be<uint32_t> MaterialClock;     // render-side ticks of animated materials
  be<uint32_t> textureWord;       // texture object word
  be<float> pair[2];              // two floats for the effect kinds
  uint8_t slotFlags;              // draw-slot flag byte of the mesh batch draw
  uint8_t pad0[3];
  be<uint32_t> SamplerCount;      // one more than the highest sampler bound since the last reset
  be<uint32_t> scatterParams;     // scattering parameter object
  be<uint32_t> wordA;             // TextureRecord pointer or 0
  be<uint32_t> wordB;             // TextureRecord pointer or 0
  uint8_t pad1[76];
  be<float> matrix[16];           // draw-parameter matrix, row-major
};
static_assert(offsetof(DrawParamBlock, materialWords) == 4);
static_assert(offsetof(DrawParamBlock, MaterialClock) == 16);
static_assert(offsetof(DrawParamBlock, textureWord) == 20);
static_assert(offsetof(DrawParamBlock, pair) == 24);
static_assert(offsetof(DrawParamBlock, slotFlags) == 32);
static_assert(offsetof(DrawParamBlock, SamplerCount) == 36);
static_assert(offsetof(DrawParamBlock, scatterParams) == 40);
static_assert(offsetof(DrawParamBlock, wordA) == 44);
static_assert(offsetof(DrawParamBlock, wordB) == 48);
static_assert(offsetof(DrawParamBlock, matrix) == 128);
static_assert(sizeof(DrawParamBlock) == 192);

struct MeshShadeParams {
  be<float> product1;    // P1 = A x S
  be<float> product2;    // P2 = B x S
  be<float> scale;       // S
  be<float> factorA;     // A
  be<float> factorB;     // B
  be<float> tint[4];     // tint colour R, G, B, A
  uint8_t other[16];     // further shading values of the mesh drawing
  be<float> fade[4];     // fade colour, three channels and a fourth value
  be<float> vector[3];   // parameter vector
  be<float> scalar;      // mesh scalar
};
static_assert(offsetof(MeshShadeParams, tint) == 20);
static_assert(offsetof(MeshShadeParams, fade) == 52);
static_assert(offsetof(MeshShadeParams, vector) == 68);
static_assert(offsetof(MeshShadeParams, scalar) == 80);
static_assert(sizeof(MeshShadeParams) == 84);

// Guest addresses: the parameter block among the image's globals (its clock
// at +16, its scattering parameter pointer at +40); the shading floats and
// the draw-mode byte in the image's initialised data.
inline constexpr uint32_t kDrawParamBlock = 0x824EF8E0;
inline constexpr uint32_t kMeshDrawMode = kRenderHandlersImageData + 0x300;
inline constexpr uint32_t kMeshShadeParams = kMeshDrawMode + 28;
// The tint colour (the model shaders' global colour, register 12): the
// image's initialised data starts it at opaque white, the colour a tinted
// model instance puts back after its draw.
inline constexpr uint32_t kMeshTintColour = kMeshShadeParams + offsetof(MeshShadeParams, tint);
inline constexpr uint32_t kMeshTintColourEnd = kMeshTintColour + 16;
// SharedMaterialVector: four floats of the image's initialised data whose
// first float the view rendering sets; material kinds load them whole.
inline constexpr uint32_t SharedMaterialVector = kMeshDrawMode + 0x80;
// CurrentShaderPair (s32): the shader pair the material set-up bound last;
// -1 makes the next set-up bind again.
inline constexpr uint32_t kCurrentShaderPair = kRenderHandlersDataBlock + 0x8000;

// Stands in for the tint colour's initialised data: writes opaque white.
void WriteMeshTintImageData();

// --- Setters -----------------------------------------------------------------
// Values persist from one draw to the next until a setter or the draw-slot
// reset changes them.

// Packet 54: the three material words.
void ExecSetDrawParamWords(uint32_t a, uint32_t b, uint32_t c);
void SetDrawParamWordA(uint32_t word);
void SetDrawParamWordB(uint32_t word);
// The draw-parameter matrix := the 16 floats at `matrix`.
void SetMeshParamMatrix(uint32_t matrix);
void SetMeshParamScalar(float value);
// Word B 0, the mesh scalar 0.
void ResetMeshDrawParams();
// S := scale; P1 := A x S; P2 := B x S.
void SetMeshParamScale(float scale);
// Packet 36: A := a x KE - 1, B := b x KE - 1 (fused), then the products.
void SetMeshParamFactors(float a, float b);
// The fade colour from four floats r: ((1 - r[k]) x r[3]) for k = 0..2, 1.
void SetMeshFadeColour(uint32_t colour);
// The parameter vector := three floats.
void SetMeshParamVector(uint32_t vector);
// The first float of SharedMaterialVector.
void SetSharedMaterialX(float x);
// The mesh draw-mode byte (non-zero: parts are culled by sphere).
void SetPartCulling(uint8_t flag);
// The texture object word (SetEffectTexture, also SetDrawParamTextureWord)
// and the two effect floats (SetEffectParams, also SetDrawParamPair).
void SetEffectTexture(uint32_t texture);
void SetEffectParams(float x, float y);
// Publishes draw slot `index` (0 to 15) of the draw-slot table.
void ApplyDrawSlot(uint32_t index);
// The draw-slot flag byte cleared, then slots 0, 1 and 2 applied.
void DrawMeshBatchSimple();
// The colour word 0xAARRGGBB as four floats (R, G, B, A), each byte times
// ColourScale, made the tint colour through the packet-35 routine.
void SetTintColourWord(uint32_t colour);
// The sprite-list draw (the cull view's set-up), forwarded.
void ForwardSpriteListOp();
// ForwardSpriteListOp, then part culling off.
void DrawSceneMeshesSimple();

}  // namespace game
