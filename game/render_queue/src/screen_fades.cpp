/*
 * Steps and draws two screen fades, a plain colour and a blur with a colour over it, whose records
 * hang off the pass manager. UpdateScreenFades advances the records and clears the active flag at
 * the end of a fade; the draw calls test the same flag and skip an idle record. The blur is drawn
 * before the colour fade, which therefore lies on top. The helpers switch device states off for
 * their quads and afterwards set them to 1, whatever they were before.
 */
#include "game/render_queue/screen_fades.h"

#include <cmath>

#include "console/d3d.h"
#include "console/heap.h"
#include "game/render_queue/pass_manager.h"
#include "game/support/once_flag.h"
#include "screen_pass_support.h"

namespace game {

namespace sp = screen_passes;

namespace {

constexpr uint32_t kColourQuadPair = 91;
constexpr uint32_t kBlurFirstPair = 92;
constexpr uint32_t kBlurSecondPair = 93;

}  // namespace

// Returns 0 when the allocation fails. Only the flag, alpha and step are set here, so the colour
// channels must be written before the fade is made active.
uint32_t CreateColourFade() {
  const uint32_t record = console::OperatorNew(sizeof(ColourFade));
  if (record == 0) return 0;
  auto fade = GuestRef<ColourFade>(record);
  fade->active = 0;
  fade->alpha = float(PassConstants()->Zero);
  fade->alphaStep = float(PassConstants()->Zero);
  return record;
}

void UpdateScreenFades(uint32_t manager) {
  static OnceFlag said_manager;
  if (!sp::PassHas(said_manager, "UpdateScreenFades", "pass manager", manager)) return;
  auto m = GuestRef<PassManager>(manager);
  if (const uint32_t record = m->colourFade; record != 0) {
    auto fade = GuestRef<ColourFade>(record);
    if (fade->active != 0) {
      const float cap = PassConstants()->FadeColourScale;
      const float alpha = fade->alpha + fade->alphaStep;
      fade->alpha = alpha;
      // The test is strict: an alpha exactly on the cap leaves the fade active. The update that
      // passes the cap also clears the flag, so DrawColourFade stops drawing from then on.
      if (alpha > cap) {
        fade->alpha = cap;
        fade->active = 0;
      }
    }
  }
  if (const uint32_t record = m->blurFade; record != 0) {
    auto fade = GuestRef<BlurFade>(record);
    if (fade->active != 0) {
      // Subtracting as unsigned keeps wrap-around defined. A count of 3 goes to 2, 1 and 0, and
      // the third update ends the fade.
      fade->framesLeft = int32_t(uint32_t(fade->framesLeft) - 1u);
      if (fade->framesLeft == 0) fade->active = 0;
    }
  }
}

void DrawScreenFades(uint32_t manager) {
  static OnceFlag said_manager;
  if (!sp::PassHas(said_manager, "DrawScreenFades", "pass manager", manager)) return;
  auto m = GuestRef<PassManager>(manager);
  if (const uint32_t fade = m->blurFade; fade != 0) DrawBlurFade(fade);
  if (const uint32_t fade = m->colourFade; fade != 0) DrawColourFade(fade);
}

void DrawColourFade(uint32_t record) {
  auto fade = GuestRef<ColourFade>(record);
  if (fade->active == 0) return;
  DrawColourQuad(sp::PackFadeColour(fade->alpha, fade->red, fade->green, fade->blue));
}

void DrawBlurFade(uint32_t record) {
  auto fade = GuestRef<BlurFade>(record);
  if (fade->active == 0) return;
  BlurScreen(fade->blurWidth);
  const auto c = PassConstants();
  const float scale = c->FadeColourScale, cap = c->FadeAlphaCap;
  // These channels are scaled before packing, while DrawColourFade packs its stored values as they
  // are, so the two records hold colours in different ranges. Only alpha is capped.
  const float alpha = fade->alpha * scale;
  DrawColourQuad(sp::PackFadeColour(alpha < cap ? alpha : cap, fade->red * scale, fade->green * scale,
                                    fade->blue * scale));
}

void DrawColourQuad(uint32_t colour) {
  const uint32_t v = kPassScratchColourQuad;
  BuildQuadPositions(v, v + 16, v + 32, v + 48);
  // A vertex takes 16 bytes with its colour word at offset 12, so the writes land at v + 12, 28,
  // 44 and 60.
  for (uint32_t i = 0; i < 4; ++i) Store<uint32_t>(v + 16 * i + 12, colour);
  sp::RenderState(kDepthTestState, 0);
  sp::BindDeclaration(sp::kColouredDeclaration);
  sp::BindShaderPair(kColourQuadPair);
  console::DrawVerticesUP(sp::Device(), sp::kTriangleFan, 4, v, 16);
  sp::RenderState(kDepthTestState, 1);
}

void BlurScreen(float width) {
  auto block = GuestRef<BlurPassBlock>(kBlurPassBlock);
  // The quad, weights and offsets are built on the first call and reused by later ones.
  if (block->filled == 0) {
    block->filled = 1;
    block->guard = uint32_t(block->guard) | 1u;
    const uint32_t q = kBlurPassBlock + offsetof(BlurPassBlock, quad);
    BuildQuadPositions(q, q + 20, q + 40, q + 60);
    // Vertices are 20 bytes here, with texture coordinates 12 bytes in; the stride of both draws
    // below must match.
    BuildQuadTexCoords(q + 12, q + 32, q + 52, q + 72, 0);
    ComputeBlurWeights(kBlurPassBlock + offsetof(BlurPassBlock, weights), 8, width);
    for (uint32_t i = 0; i < 32; ++i) block->offsets[i] = float(PassConstants()->BlurOffsets[i]);
  }
  sp::RenderState(kAlphaBlendState, 0);
  sp::RenderState(kAlphaTestState, 0);
  sp::RenderState(kDepthTestState, 0);
  sp::BindDeclaration(sp::kTexturedDeclaration);
  const uint32_t device = sp::Device();
  const uint32_t shared = GraphicsGlobals()->ComposedFrameTarget;
  static OnceFlag said_target;
  if (sp::PassHas(said_target, "BlurScreen", "shared pass target", shared)) {
    const uint32_t texture = sp::TextureOfTarget(shared);
    console::SetTexture(device, 0, texture);
    const uint32_t quad = kBlurPassBlock + offsetof(BlurPassBlock, quad);
    console::SetVertexShaderConstantF(device, 0, kBlurPassBlock + offsetof(BlurPassBlock, offsets), 4);
    console::SetPixelShaderConstantF(device, 0, kBlurPassBlock + offsetof(BlurPassBlock, weights), 2);
    sp::BindShaderPair(kBlurFirstPair);
    console::DrawVerticesUP(device, sp::kTriangleFan, 4, quad, 20);
    // Copies the first pass's result back into the texture that is still bound, so the second pass
    // blurs the output of the first. Without it the second pass would sample the unblurred frame.
    console::Resolve(device, 0, 0, texture, 0, 0, 0, 0, 0.0f, 0, 0);
    // A register is 16 bytes, so 64 skips four of them: the first pass uses offsets 0 to 15, the
    // second 16 to 31.
    console::SetVertexShaderConstantF(device, 0, kBlurPassBlock + offsetof(BlurPassBlock, offsets) + 64, 4);
    sp::BindShaderPair(kBlurSecondPair);
    console::DrawVerticesUP(device, sp::kTriangleFan, 4, quad, 20);
  }
  sp::RenderState(kAlphaBlendState, 1);
  sp::RenderState(kAlphaTestState, 1);
  sp::RenderState(kDepthTestState, 1);
}

// Writes a bell-shaped set of weights: each is the exponential of its squared distance, divided by
// width, times BlurExponent. Width is a divisor and must not be 0. With a unit of 1 and a spacing
// of 2 the distances would be 1, 3, 5 and so on.
void ComputeBlurWeights(uint32_t weights, int32_t count, float width) {
  if (count <= 0) return;
  const auto c = PassConstants();
  const float unit = c->Unit, spacing = c->SecondTapSpacing, exponent = c->BlurExponent;
  const float s = unit / width;
  float sum = c->Zero;
  for (int32_t i = 0; i < count; ++i) {
    const float t = std::fma(float(i), spacing, unit);
    const float weight = std::exp(float(float(float(t * t) * s) * exponent));
    Store<float>(weights + 4 * uint32_t(i), weight);
    sum = std::fma(weight, spacing, sum);
  }
  // The sum counted each weight times the spacing, so after this scaling that same spaced sum, not
  // the plain one, comes to the unit.
  const float k = unit / sum;
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t at = weights + 4 * uint32_t(i);
    Store<float>(at, Load<float>(at) * k);
  }
}

}  // namespace game
