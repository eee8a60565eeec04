// The effect draw objects (the two glow models of the effect package, built
// on the render thread by packet 68 and released by packet 69) and the view
// transform the glow nodes' sprites draw with.
#pragma once

#include <cstdint>

namespace game {

// The effect package's three members, texts of the image: the texture list
// (acquired under texture group 7), the first and the second glow model.
inline constexpr const char* kEffectDrawMemberTexts[3] = {"fx_glow_textures", "fx_glow_flare", "fx_glow_halo"};
inline constexpr uint32_t kEffectDrawTextureGroup = 7;
uint32_t EffectDrawMemberName(int member);
void WriteEffectDrawImageData();

// The view transform words: the view's DrawTransformBlock (a DrawState) and
// the addresses of its view and projection matrices.
inline constexpr uint32_t kEffectViewMatrixPointer = 0x824D1F30;
inline constexpr uint32_t kEffectProjectionPointer = 0x824D1F34;
inline constexpr uint32_t kEffectViewTransformBlock = 0x824D1F38;

// The draw-object words (render thread): each a 4-byte cell whose word is
// the model's draw object, or 0.
uint32_t EffectDrawObjectAAddress();
uint32_t EffectDrawObjectBAddress();
uint32_t EffectDrawObjectA();
uint32_t EffectDrawObjectB();

// Game start-up, right after the effect package is read: acquires the
// texture list's textures under group 7 and queues packet 68 with the two
// models. A member the package lacks is logged; packet 68 then makes no
// object for it.
void BindEffectResources(uint32_t package);
// Game shut-down: queues packet 69.
void ForwardGameViewHandle();
// Packet 68: what the words held is released first, then each present
// model is built into a new cell (a missing one leaves its word 0). Logs
// what it made.
void CreateEffectDrawObjects(uint32_t first_model, uint32_t second_model);
// Packet 69: both objects destroyed and their cells freed; a word already
// 0 is left alone.
void ReleaseEffectDrawObjects();

// The view transform of the lighting pass (other code names it
// SetEffectLightData): nothing is copied, the sprites read the block's
// matrices when they draw.
void SetEffectViewTransform(uint32_t block);
inline void SetEffectLightData(uint32_t block) { SetEffectViewTransform(block); }

}  // namespace game
