// The 2D layer: the state that every 2D draw of the game goes through (draw
// mode, default viewport, the 2D transform and its flag, render-state
// presets, the TargetSet2d of four offscreen targets), the quad, sprite and
// fan emitters, the target pass draws and the LayerQuad. Everything here
// only writes render command packets into the 2D queue of the game object's
// renderer, looked up again on every call. Game thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/data_area.h"
#include "game/support/guest.h"

namespace game {

// --- Records -----------------------------------------------------------------

// The set of four offscreen targets of 1440 x 800 texels.
struct TargetSet2d {
  be<uint32_t> keys[4];        // texture-registry keys 0x04FFFFFF down to 0x04FFFFFC
  be<uint32_t> extraKey;       // released first when non-zero; nothing here sets it
  be<uint32_t> records[4];     // registry records of the four keys
  be<uint32_t> unused;
  be<int32_t> targetIndex;     // the target the next pass draws
  be<uint32_t> customTransform;  // 1 while the 2D transform may differ from identity
};
static_assert(offsetof(TargetSet2d, extraKey) == 16);
static_assert(offsetof(TargetSet2d, records) == 20);
static_assert(offsetof(TargetSet2d, targetIndex) == 40);
static_assert(offsetof(TargetSet2d, customTransform) == 44);
static_assert(sizeof(TargetSet2d) == 48);

// A 2D vertex: pixel position, then 8 bytes the packet writers do not read.
struct Vertex2d {
  be<float> x, y;
  be<uint32_t> spare[2];
};
static_assert(sizeof(Vertex2d) == 16);

// Texel coordinates of a 2D vertex.
struct TexelPair {
  be<uint16_t> u, v;
};
static_assert(sizeof(TexelPair) == 4);

// The fields of a LayerQuad object that its operations use.
struct LayerQuad {
  uint8_t head[8];
  be<uint32_t> id;
  uint8_t unused12[12];
  be<float> x[4], y[4], u[4], v[4];
  uint8_t unused88[32];
  be<float> colour[4];
  be<uint32_t> texture;  // kNoLayerTexture: nothing is drawn
};
static_assert(offsetof(LayerQuad, id) == 8);
static_assert(offsetof(LayerQuad, x) == 24);
static_assert(offsetof(LayerQuad, y) == 40);
static_assert(offsetof(LayerQuad, u) == 56);
static_assert(offsetof(LayerQuad, v) == 72);
static_assert(offsetof(LayerQuad, colour) == 120);
static_assert(offsetof(LayerQuad, texture) == 136);

inline constexpr uint32_t kNoLayerTexture = 0xFFFFFFFF;
inline constexpr uint32_t k2dTargetCount = 4;
inline constexpr uint32_t k2dTargetWidth = 1440;
inline constexpr uint32_t k2dTargetHeight = 800;
inline constexpr uint32_t kFirst2dTargetKey = 0x04FFFFFF;
// The layer code of QueueDrawVerticesRecord that selects the 2D queue.
inline constexpr uint32_t k2dQueueLayerCode = 6;
// The clear colour of a target batch.
inline constexpr uint32_t kTargetClearColour = 0x00FFFFFF;

// --- Globals and image data --------------------------------------------------

// The one TargetSet2d lives in our data area; the image's data holds its
// address.
inline constexpr uint32_t kTargetSet2d = kDraw2dDataBlock + 0x000;
inline constexpr uint32_t kTargetSet2dPointer = kDraw2dImageData + 0x000;
// The read-only floats of the 2D layer and the text system: the cleared
// value, the unit value, the centre factor and the colour channel scale.
inline constexpr uint32_t kLowConstant = kDraw2dImageData + 0x010;
inline constexpr uint32_t kHighConstant = kDraw2dImageData + 0x014;
inline constexpr uint32_t kCentreFactor = kDraw2dImageData + 0x018;
inline constexpr uint32_t kChannelScale = kDraw2dImageData + 0x01C;

// Writes the target set pointer (always: it names our data area), and the
// stand-ins for the 2D layer's and text system's read-only data.
void WriteDraw2dPointers();
void WriteDraw2dImageData();

// --- Layer state and wrappers ------------------------------------------------

// The game object's renderer (0 before it exists).
uint32_t Renderer2d();
// Packs a colour given as floats: each channel times the channel scale,
// truncated (saturating), its low 8 bits; alpha in the top byte.
uint32_t PackColour2d(float red, float green, float blue, float alpha);

void Set2dDrawMode(uint32_t set);
void Set2dDrawModeB(uint32_t set);
// The 2D layer's standard drawing mode A or B from its globals (also named
// SetBlendStateA and SetBlendStateB).
void Apply2dDrawModeFromGlobal();
void Apply2dDrawModeBFromGlobal();
void SetTargetSetDrawModeIndexed(uint32_t set, uint32_t m);
void Set2dDrawModeIndexed(uint32_t m);
// Sends the matrix (16 floats at `matrix`) as the 2D transform; with 0,
// restores identity once when a custom transform may be in force.
void Set2dTransform(uint32_t set, uint32_t matrix);
void Queue2dStateA();
void Queue2dStateB();
void Queue2dStateC();
void Queue2dStateD();
void TargetSetStateA(uint32_t set);
void TargetSetStateB(uint32_t set);
void Create2dTargets();
void CreateTargetSet(uint32_t set);
void Release2dTargets();
void ReleaseTargetSet(uint32_t set);
void Begin2dBatch(uint32_t set);
void Begin2dBatchGlobal();
void Begin2dBatchForward(uint32_t set);
void End2dBatch(uint32_t set);
void Reset2dTargetIndex();
uint32_t Get2dTargetSet();
void NoOp2d();

// --- Emitters ----------------------------------------------------------------

void DrawTexturedQuad(uint32_t set, uint32_t vertices, uint32_t texels, float red, float green, float blue,
                      float alpha, uint32_t texture);
// Corners as (x, y, u, v), u and v fractions of the texture size.
void DrawTexturedQuadUv(float x0, float y0, float u0, float v0, float x1, float y1, float u1, float v1, float x2,
                        float y2, float u2, float v2, float x3, float y3, float u3, float v3, float red, float green,
                        float blue, float alpha, uint32_t texture);
void DrawSprite(uint32_t set, uint32_t position, uint32_t texel_rect, uint32_t pair, float red, float green,
                float blue, float alpha, uint32_t texture);
void DrawTexturedFan(uint32_t set, uint32_t vertices, uint32_t texels, uint32_t n, float red, float green, float blue,
                     float alpha, uint32_t texture);

// --- Target passes and the layer quad -----------------------------------------

void DrawTargetPassQuad(uint32_t set, uint32_t vertices, uint32_t texels, float red, float green, float blue,
                        float alpha, uint32_t texture);
void DrawTargetPassQuadUv(float x0, float y0, float u0, float v0, float x1, float y1, float u1, float v1, float x2,
                          float y2, float u2, float v2, float x3, float y3, float u3, float v3, float red,
                          float green, float blue, float alpha, uint32_t texture);
void DrawTargetQuad(uint32_t set, uint32_t vertices, float red, float green, float blue, float alpha);
void DrawTargetColourQuad(uint32_t set, uint32_t vertices, uint32_t texels, uint32_t reds, uint32_t greens,
                          uint32_t blues, uint32_t alphas);
// The front-end screens' name of the target quad: the current target in
// one colour (a type 14 quad list).
inline void Draw2dPrimitive(uint32_t set, uint32_t vertices, float red, float green, float blue, float alpha) {
  DrawTargetQuad(set, vertices, red, green, blue, alpha);
}
void ResetLayerQuad(uint32_t layer);
void BeginLayerQuad(uint32_t layer);
void DrawLayerQuad(uint32_t layer);
void EndLayerQuad(uint32_t layer);

void RegisterLayer2dRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
