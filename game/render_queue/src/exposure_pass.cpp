/*
 * Reduces the scene texture to 80 x 45, 10 x 6 and 1 x 1, keeps the last six 1 x 1 results in a
 * ring, derives an adaptation target from them and composites everything into the render target
 * bound on entry. InitExposurePass must fill the record before DrawExposurePass runs, and
 * ReleaseExposureTargets gives its targets back. The steps share one scratch quad, so each sets
 * its viewport and rewrites the quad before it draws. Between draws the record carries firstUse,
 * ringIndex and pairIndex, which decide what is read and written next.
 */
#include <array>
#include <cmath>

#include "console/d3d.h"
#include "console/d3d_resources.h"
#include "game/graphics_device/target_records.h"
#include "game/graphics_device/target_set.h"
#include "game/render_queue/pass_manager.h"
#include "game/support/once_flag.h"
#include "screen_pass_support.h"

namespace game {

namespace sp = screen_passes;

namespace {

constexpr uint32_t kSeedPair = 85;
constexpr uint32_t kFirstStepPair = 94;
constexpr uint32_t kSecondStepPair = 95;
constexpr uint32_t kAverageStepPair = 96;
constexpr uint32_t kAdaptationPair = 97;
constexpr uint32_t kExposureCompositePair = 98;
constexpr uint32_t kHistoryCount = 6;

// Every target of the record, in storage order (80 x 45, 10 x 6, the
// adaptation pair, the history ring).
std::array<uint32_t, 10> TargetsOf(rex::GuestRef<ExposurePass> pass) {
  return {pass->reduced80x45, pass->reduced10x6, pass->adaptation[0], pass->adaptation[1], pass->history[0],
          pass->history[1],   pass->history[2],  pass->history[3],    pass->history[4],    pass->history[5]};
}

// Four vertices of 20 bytes: x, y, z at 0, 4 and 8, then the texture coordinate at 12 and 16.
const uint32_t kQuad = kPassScratchQuad;

void BuildScratchPositions() { BuildQuadPositions(kQuad, kQuad + 20, kQuad + 40, kQuad + 60); }
void SetScratchTexCoords(float s0, float t0, float s1, float t1) {
  // The corners run around the quad, not in rows, matching the corner order of the adaptation
  // step: (s0, t0) belongs to the left corner at height U.
  const float uv[4][2] = {{s0, t0}, {s1, t0}, {s1, t1}, {s0, t1}};
  for (uint32_t i = 0; i < 4; ++i) {
    Store<float>(kQuad + 20 * i + 12, uv[i][0]);
    Store<float>(kQuad + 20 * i + 16, uv[i][1]);
  }
}
void FullScratchTexCoords() { BuildQuadTexCoords(kQuad + 12, kQuad + 32, kQuad + 52, kQuad + 72, 0); }

// Draws with whatever shader pair and textures are bound, so the caller sets those first. The
// resolve has to follow the draw, as it takes the finished picture.
void BindDrawResolve(uint32_t target) {
  sp::BindTargetRecord(target);
  sp::DrawScratchQuad();
  sp::ResolveTargetRecord(target);
}

// Four (offset, Z) pairs and four (Z, offset) pairs, offset i = (i x
// spacing + U) x scale.
void FillTaps(be<float>* horizontal, be<float>* vertical, float spacing, float scale_x, float scale_y) {
  const auto c = PassConstants();
  const float z = c->Zero, u = c->Unit;
  for (uint32_t i = 0; i < 4; ++i) {
    // With spacing 2, U 1 and scale_x 0.1 the horizontal offsets are 0.1, 0.3, 0.5 and 0.7. Both
    // arrays need room for eight floats.
    const float step = std::fma(float(i), spacing, u);
    horizontal[2 * i] = step * scale_x;
    horizontal[2 * i + 1] = z;
    vertical[2 * i] = z;
    vertical[2 * i + 1] = step * scale_y;
  }
}

void AllStates(uint32_t value) {
  sp::RenderState(kAlphaBlendState, value);
  sp::RenderState(kAlphaTestState, value);
  sp::RenderState(kDepthTestState, value);
  sp::RenderState(kDepthWriteState, value);
}

}  // namespace

// The second taps stay as set here, while DrawExposurePass recomputes the offsets of the first
// taps and takes a0, a1 and q2 to q4 from its parameters on each draw. Target creation is not
// tested here; DrawExposurePass does nothing while a target is missing.
uint32_t InitExposurePass(uint32_t record) {
  auto pass = GuestRef<ExposurePass>(record);
  const auto c = PassConstants();
  const float z = c->Zero, u = c->Unit, n = c->HalfPixel;
  pass->firstUse = 1;
  pass->reduced80x45 = CreateTargetTexture(80, 45, kReducedFormat, 0, 0);
  FillTaps(pass->firstTapsH, pass->firstTapsV, c->FirstTapSpacing, c->FirstTapScaleX, c->FirstTapScaleY);
  pass->reduced10x6 = CreateTargetTexture(10, 6, kReducedFormat, 0, 0);
  FillTaps(pass->secondTapsH, pass->secondTapsV, c->SecondTapSpacing, c->SecondTapScaleX, c->SecondTapScaleY);
  pass->a2 = z;
  pass->a3 = z;
  pass->ringIndex = 0;
  pass->pairIndex = 0;
  pass->a0 = float(c->AdaptationA0);
  pass->a1 = float(c->AdaptationA1);
  pass->q2 = float(c->CompositeP2);
  pass->q3 = float(c->CompositeP2);
  pass->q4 = float(c->CompositeP4);
  for (auto& target : pass->adaptation) target = CreateTargetTexture(1, 1, kHalfFloatFormat, 0, 0);
  for (auto& target : pass->history) target = CreateTargetTexture(1, 1, kHalfFloatFormat, 0, 0);
  // Numbered from 1, so m(1) reads CompositeBlock[0]. Eleven such values, filled up with zero,
  // unit and half pixel, make 24 floats, or six registers of four.
  const auto m = [&c](int k) { return float(c->CompositeBlock[k - 1]); };
  const float block[24] = {m(1), m(2), m(3), z, m(4), m(5), n, z, n, m(6), m(7), z,
                           u,    z,    m(8), z, u,    m(9), m(10), z, u,  m(11), z, z};
  for (uint32_t i = 0; i < 24; ++i) pass->compositeBlock[i] = block[i];
  return record;
}

void ReleaseExposureTargets(uint32_t record) {
  for (uint32_t target : TargetsOf(GuestRef<ExposurePass>(record))) {
    if (target != 0) sp::ReleaseTargetRecord(target);
  }
}

// params points to five floats in the order a0, a1, q2, q3, q4. The record and all ten targets are
// tested before any device state changes, so an early return leaves the device as it was.
void DrawExposurePass(uint32_t record, uint32_t, uint32_t params) {
  static OnceFlag said_record, said_target;
  if (!sp::PassHas(said_record, "DrawExposurePass", "exposure pass", record)) return;
  auto pass = GuestRef<ExposurePass>(record);
  for (uint32_t target : TargetsOf(pass)) {
    if (!sp::PassHas(said_target, "DrawExposurePass", "exposure target", target)) return;
  }
  const uint32_t device = sp::Device();
  const auto c = PassConstants();
  const float z = c->Zero, u = c->Unit, l = c->Left;

  // 1-2: the parameters, the entry target and the scene.
  pass->a0 = Load<float>(params);
  pass->a1 = Load<float>(params + 4);
  pass->q2 = Load<float>(params + 8);
  pass->q3 = Load<float>(params + 12);
  pass->q4 = Load<float>(params + 16);
  // Getting the target takes a reference, which is released at the end of the pass.
  const uint32_t entry = console::GetRenderTarget(device, 0);
  auto desc = GuestRef<console::SurfaceDescription>(kPassScratchSurfaceDesc);
  *desc = {};
  if (entry != 0) console::GetSurfaceDesc(entry, kPassScratchSurfaceDesc);
  console::GetViewport(device, kPassScratchViewport2);
  // Copied by value because the second GetViewport writes to the same scratch address. v1, from
  // before the resolve, scales the tap spacing; v2, from after it, gives the texture window.
  const auto v1 = *GuestRef<console::GuestViewport>(kPassScratchViewport2);
  ResolveSceneTarget();
  console::GetViewport(device, kPassScratchViewport2);
  const auto v2 = *GuestRef<console::GuestViewport>(kPassScratchViewport2);
  const float dw = float(uint32_t(desc->Width)), dh = float(uint32_t(desc->Height));

  // 3: the scene's window of the view.
  const float s0 = float(uint32_t(v2.X)) / dw, t0 = float(uint32_t(v2.Y)) / dh;
  // On a surface 1440 wide, a view at X 0 with width 1280 ends at s1 = 1280 / 1440, about 0.889.
  const float s1 = float(uint32_t(v2.X) + uint32_t(v2.Width)) / dw;
  const float t1 = float(uint32_t(v2.Y) + uint32_t(v2.Height)) / dh;

  // 4.
  AllStates(0);
  sp::BindDeclaration(sp::kTexturedDeclaration);

  // 5: into 80 x 45.
  ApplyGameViewport(0, 0, 80, 45);
  BuildScratchPositions();
  SetScratchTexCoords(s0, t0, s1, t1);
  const float spacing = c->FirstTapSpacing;
  // The spacing shrinks with the view's share of the surface: a view 720 wide on a 1440 surface
  // with spacing 2 gives sx = 1, so tap 3 lies at (3 + U) / 1440.
  const float sx = float(float(uint32_t(v1.Width)) / dw) * spacing;
  const float sy = spacing * float(float(uint32_t(v1.Height)) / dh);
  for (uint32_t i = 0; i < 4; ++i) {
    // Only the offsets are replaced; the zeros between them remain from FillTaps.
    pass->firstTapsH[2 * i] = std::fma(float(i), sx, u) / dw;
    pass->firstTapsV[2 * i + 1] = std::fma(float(i), sy, u) / dh;
  }
  sp::BindTargetRecord(pass->reduced80x45);
  console::SetTexture(device, 0, GetSceneTargetTexture());
  // Two registers are the eight floats of one tap array: the vertex shader gets the horizontal
  // taps, the pixel shader the vertical ones.
  console::SetVertexShaderConstantF(device, 0, record + offsetof(ExposurePass, firstTapsH), 2);
  console::SetPixelShaderConstantF(device, 0, record + offsetof(ExposurePass, firstTapsV), 2);
  sp::BindShaderPair(kFirstStepPair);
  sp::DrawScratchQuad();
  sp::ResolveTargetRecord(pass->reduced80x45);

  // 6: into 10 x 6.
  ApplyGameViewport(0, 0, 10, 6);
  BuildScratchPositions();
  FullScratchTexCoords();
  sp::BindTargetRecord(pass->reduced10x6);
  console::SetTexture(device, 0, sp::TextureOfTarget(pass->reduced80x45));
  console::SetVertexShaderConstantF(device, 0, record + offsetof(ExposurePass, secondTapsH), 2);
  console::SetPixelShaderConstantF(device, 0, record + offsetof(ExposurePass, secondTapsV), 2);
  sp::BindShaderPair(kSecondStepPair);
  sp::DrawScratchQuad();
  sp::ResolveTargetRecord(pass->reduced10x6);

  // 7: into history entry r.
  const uint32_t r = uint32_t(int32_t(pass->ringIndex)) % kHistoryCount;
  // The adaptation target written in this draw; 1 - p is the one from the draw before.
  const uint32_t p = uint32_t(int32_t(pass->pairIndex)) & 1u;
  ApplyGameViewport(0, 0, 1, 1);
  BuildScratchPositions();
  FullScratchTexCoords();
  sp::BindTargetRecord(pass->history[r]);
  console::SetTexture(device, 0, sp::TextureOfTarget(pass->reduced10x6));
  sp::BindShaderPair(kAverageStepPair);
  sp::DrawScratchQuad();
  sp::ResolveTargetRecord(pass->history[r]);

  // 8: the adaptation, without the half-pixel shift.
  ApplyGameViewport(0, 0, 1, 1);
  const float corners[4][2] = {{l, u}, {u, u}, {u, l}, {l, l}};
  for (uint32_t i = 0; i < 4; ++i) {
    Store<float>(kQuad + 20 * i, corners[i][0]);
    Store<float>(kQuad + 20 * i + 4, corners[i][1]);
    Store<float>(kQuad + 20 * i + 8, z);
  }
  FullScratchTexCoords();
  // On the first draw there is no earlier result to adapt from, so both adaptation targets and the
  // whole ring, including the entry just drawn, are filled with the seed pair.
  if (pass->firstUse != 0) {
    sp::BindShaderPair(kSeedPair);
    BindDrawResolve(pass->adaptation[p]);
    BindDrawResolve(pass->adaptation[1 - p]);
    for (uint32_t k = 0; k < kHistoryCount; ++k) BindDrawResolve(pass->history[k]);
    pass->firstUse = 0;
  } else {
    sp::BindTargetRecord(pass->adaptation[p]);
    console::SetTexture(device, 0, sp::TextureOfTarget(pass->adaptation[1 - p]));
    for (uint32_t k = 0; k < kHistoryCount; ++k) {
      // Texture 0 is the previous adaptation, so the ring takes 1 to 6, newest first and then from
      // the oldest on: r = 4 binds the entries 4, 5, 0, 1, 2, 3.
      console::SetTexture(device, k + 1, sp::TextureOfTarget(pass->history[(r + k) % kHistoryCount]));
    }
    sp::BindShaderPair(kAdaptationPair);
    SetPixelConstant(device, 0, pass->a0, pass->a1, pass->a2, pass->a3);
    sp::DrawScratchQuad();
    sp::ResolveTargetRecord(pass->adaptation[p]);
  }

  // 9: the composite into the entry target, 1440 x 800.
  console::SetRenderTarget(device, 0, entry);
  ApplyGameViewport(0, 0, 1440, 800);
  BuildScratchPositions();
  FullScratchTexCoords();
  console::SetTexture(device, 0, GetSceneTargetTexture());
  console::SetTexture(device, 1, sp::TextureOfTarget(pass->history[r]));
  // Reads the adaptation of the draw before; the target written above reaches the composite on the
  // next draw, when the pair has swapped.
  console::SetTexture(device, 2, sp::TextureOfTarget(pass->adaptation[1 - p]));
  for (uint32_t reg = 0; reg < 6; ++reg) {
    SetPixelConstant(device, reg, pass->compositeBlock[4 * reg], pass->compositeBlock[4 * reg + 1],
                     pass->compositeBlock[4 * reg + 2], pass->compositeBlock[4 * reg + 3]);
  }
  SetPixelConstant(device, 6, pass->q2, pass->q3, z, z);
  SetPixelConstant(device, 7, pass->q4, z, z, z);
  sp::BindShaderPair(kExposureCompositePair);
  sp::DrawScratchQuad();

  // 10-12.
  console::SetRenderTarget(device, 0, entry);
  if (entry != 0) console::ReleaseResource(entry);
  // The roles of the pair swap and the ring moves on, also after the seeding draw; entry 5 is
  // followed by 0.
  pass->pairIndex = int32_t(1 - p);
  pass->ringIndex = int32_t((r + 1) % kHistoryCount);
  // All four states end at 1 whatever they were on entry.
  AllStates(1);
}

}  // namespace game
