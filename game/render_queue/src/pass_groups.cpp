/*
 * Draws screen effects over the rendered frame for one or more split-screen views: a
 * constant-driven filter, a glow, a view composite, textured layers and a tinted disc. All but the
 * disc keep a record whose first word is a quad vertex buffer, made at creation. Their begin or
 * set-up call must come first, because it stores the view count and tile row that each per-view
 * draw turns into shader constants; three of them also leave stream, declaration or shader
 * bindings that the draws rely on. Frames are resolved to a texture before being sampled, so a
 * pass can read the picture it is drawing over.
 */
#include "game/render_queue/pass_groups.h"

#include <atomic>
#include <cmath>

#include "console/d3d.h"
#include "console/d3d_resources.h"
#include "game/effect_modules/effect_module_entries.h"
#include "game/graphics_device/device_states.h"
#include "game/graphics_device/render_globals.h"
#include "game/graphics_device/target_records.h"
#include "game/graphics_device/target_set.h"
#include "game/render_handlers/draw_list_nodes.h"
#include "game/render_handlers/shading_constants.h"
#include "game/render_queue/pass_manager.h"
#include "game/render_queue/screen_fades.h"
#include "game/support/log.h"
#include <spdlog/spdlog.h>
#include "game/support/once_flag.h"
#include "rex/ppc/guest_call.h"
#include "screen_pass_support.h"

namespace game {

namespace sp = screen_passes;

namespace {

constexpr uint32_t kFilterPair = 99;
constexpr uint32_t kViewCompositePair = 100;
constexpr uint32_t kLayerPair = 105;
constexpr uint32_t kGlowThresholdPair = 106;
constexpr uint32_t kGlowFirstFilterPair = 107;
constexpr uint32_t kGlowSecondFilterPair = 108;
constexpr uint32_t kGlowCompositePair = 109;
constexpr uint32_t kDiscPair = 89;
constexpr uint32_t kGlowTargetCount = 4;
// A quarter of 1440 x 800 in each direction, the surface size whose tile count
// CreateViewCompositePass uses to place this target.
constexpr uint32_t kCompositeTargetWidth = 360, kCompositeTargetHeight = 200;
// Four vertices of five floats: 4 x 5 x 4 = 80 bytes. BindQuadStream's stride of 20 depends on the
// same layout.
constexpr uint32_t kQuadBytes = 80;
constexpr uint32_t kQuadUsage = 8, kQuadPool = 1;
// Also the number of floats in one column of the layer block. Raising it alone would make
// DrawTexturedLayerPass read into the next column.
constexpr uint32_t kMaxLayers = 5;

rex::GuestRef<TargetExtent> ScreenExtent() { return GuestRef<TargetExtent>(GraphicsGlobals()->TargetExtent); }

// The quad of a group: four strip vertices LT, RT, LB, RB with the whole
// texture, in a new vertex buffer (word 0 of the record).
void BuildPassQuad(uint32_t record, float left, float right, float top, float bottom, float z) {
  // Each vertex is x, y, z, s, t. Word 0 is overwritten without releasing an earlier buffer, so a
  // rebuild has to follow ReleasePassQuad.
  const auto c = PassConstants();
  const float s0 = c->Zero, s1 = c->Unit;
  const float words[20] = {left, top,    z, s0, s0, right, top,    z, s1, s0,
                           left, bottom, z, s0, s1, right, bottom, z, s1, s1};
  const uint32_t buffer = console::CreateVertexBuffer(sp::Device(), kQuadBytes, kQuadUsage, kQuadPool);
  Store<uint32_t>(record, buffer);
  // A failed creation leaves 0 in word 0, which the draw calls test before they use the quad.
  if (buffer == 0) return;
  const uint32_t at = console::LockBuffer(buffer, 0, 0, 0);
  if (at == 0) return;
  for (uint32_t i = 0; i < 20; ++i) Store<float>(at + 4 * i, words[i]);
  console::UnlockBuffer(buffer);
}

void BindQuadStream(uint32_t buffer) { console::SetStreamSource(sp::Device(), 0, buffer, 0, 20); }

// Stores the layout of the whole split, not of one view, so a single begin call serves all views;
// TileOfView picks out the view at draw time.
template <typename Record> void StoreTile(rex::GuestRef<Record> r, int32_t view_count) {
  const ViewTile row = ViewTileRow(view_count);
  r->viewCount = view_count;
  r->tileScaleX = row.scaleX;
  r->tileScaleY = row.scaleY;
  r->tileOffsetX = row.offsetX;
  r->tileOffsetY = row.offsetY;
}

// The column and row selectors of view i among n views applied to a row.
ViewTile WithSelectors(const ViewTile& row, int32_t view_count, uint32_t view) {
  // The low bit of the view picks the column, and the row turns to the lower one once 2 x view
  // reaches the view count. With four views, view 1 gives 4 > 2 and stays in the top row, while
  // view 2 gives 4 > 4, which fails, and moves down. With two views, view 1 selects the second
  // column too, but that row's X offset is Zero, so it only moves down.
  const auto c = PassConstants();
  const float cx = (view & 1) != 0 ? float(c->Unit) : float(c->Zero);
  const float ry = int64_t(view_count) > 2 * int64_t(view) ? float(c->Zero) : float(c->Unit);
  return {row.scaleX, row.scaleY, row.offsetX * cx, row.offsetY * ry};
}

// The record's stored tile for view i.
template <typename Record> ViewTile TileOfView(rex::GuestRef<Record> r, uint32_t view) {
  return WithSelectors({r->tileScaleX, r->tileScaleY, r->tileOffsetX, r->tileOffsetY}, r->viewCount, view);
}

void UploadTileConstant(uint32_t reg, const ViewTile& tile) {
  SetVertexConstant(sp::Device(), reg, tile.scaleX, tile.scaleY, tile.offsetX, tile.offsetY);
}

void ApplyTileViewport(const ViewTile& tile, float w, float h) {
  const TileViewport v = TileViewportOf(tile, w, h);
  ApplyGameViewport(uint32_t(v.x), uint32_t(v.y), uint32_t(v.width), uint32_t(v.height));
}

// c31 = (L / (scale x x W), U / (scale y x H), z, w).
void UploadHalfPixel(const ViewTile& tile, float w, float h, float z_value, float w_value) {
  // Clip space is two units wide, so one over the tile's pixel width is half a pixel. The tile's
  // size is used rather than the screen's because the viewport is the tile: half the width needs
  // twice the shift.
  const auto c = PassConstants();
  const float sw = tile.scaleX * w, sh = tile.scaleY * h;
  SetVertexConstant(sp::Device(), 31, c->Left / sw, c->Unit / sh, z_value, w_value);
}

void ClosingStates() {
  // Writes fixed values rather than ones saved at begin, so whatever the caller had set before the
  // pass is not brought back.
  sp::RenderState(kAlphaBlendState, 1);
  sp::RenderState(kAlphaTestState, 1);
  sp::RenderState(kDepthTestState, 1);
  sp::SamplerFilter(0, 1);
}

}  // namespace

// One view gets the full screen, two are stacked as full-width halves, and any other count, three
// included, uses quarter tiles. The offsets are those of the far column and row; WithSelectors
// zeroes them for the near ones.
ViewTile ViewTileRow(int32_t view_count) {
  const auto c = PassConstants();
  const float z = c->Zero, u = c->Unit, m = c->TileHalf;
  if (view_count == 1) return {u, u, z, z};
  if (view_count == 2) return {u, m, z, m};
  return {m, m, m, m};
}

ViewTile ViewTileOf(int32_t view_count, uint32_t view) {
  return WithSelectors(ViewTileRow(view_count), view_count, view);
}

// Truncates each product separately. Taking TileHalf as 0.5, view 3 of four on 1280 x 720 gives x
// 640, y 360, width 640, height 360.
TileViewport TileViewportOf(const ViewTile& tile, float w, float h) {
  return {sp::TruncateToInt32(float(w * tile.offsetX)), sp::TruncateToInt32(float(h * tile.offsetY)),
          sp::TruncateToInt32(float(w * tile.scaleX)), sp::TruncateToInt32(float(h * tile.scaleY))};
}

// --- Construction and release -----------------------------------------------

uint32_t CreateConstantFilterPass(uint32_t record) {
  BuildConstantFilterQuad(record);
  return record;
}
uint32_t CreateGlowPass(uint32_t record) {
  // Returning the record lets NewMember pass the constructor's result straight on to the manager's
  // slot.
  BuildGlowQuad(record);
  return record;
}
uint32_t CreateViewCompositePass(uint32_t record) {
  auto r = GuestRef<ViewCompositePass>(record);
  const auto c = PassConstants();
  r->texelStepX = float(c->GlowStepX1);
  r->targetHeight = int32_t(kCompositeTargetHeight);
  r->texelStepY = float(c->GlowStepY1);
  r->targetWidth = int32_t(kCompositeTargetWidth);
  // After two 1440 x 800 surfaces in render memory.
  const uint32_t tiles = GetSurfaceTileCount(1440, 800, kReducedFormat, 0);
  r->target = CreateTargetTexture(kCompositeTargetWidth, kCompositeTargetHeight, kReducedFormat, 2 * tiles, 0);
  BuildViewCompositeQuad(record);
  return record;
}
uint32_t CreateTexturedLayerPass(uint32_t record) {
  BuildTexturedLayerQuad(record);
  return record;
}
uint32_t CreateTintedDiscMesh(uint32_t holder) {
  const auto c = PassConstants();
  // The callback goes over as a routine address, the same one that RegisterScreenPassRoutines
  // enters in the function table.
  GuestRef<TintedDiscMesh>(holder)->node = CreateRadialMesh(
      8, 32, rex::HostRoutineAddress<&TintedDiscAlpha>(), c->DiscRadius1, c->DiscRadius2);
  return holder;
}

void BuildConstantFilterQuad(uint32_t record) {
  const auto c = PassConstants();
  BuildPassQuad(record, c->FilterQuadCorners[0], c->FilterQuadCorners[1], c->FilterQuadCorners[2],
                c->FilterQuadCorners[3], c->TileHalf);
}
void BuildGlowQuad(uint32_t record) {
  const auto c = PassConstants();
  BuildPassQuad(record, c->Left, c->Unit, c->Unit, c->Left, c->TileHalf);
}
void BuildViewCompositeQuad(uint32_t record) {
  const auto c = PassConstants();
  BuildPassQuad(record, c->Left, c->Unit, c->Unit, c->Left, c->Zero);
}
void BuildTexturedLayerQuad(uint32_t record) {
  const auto c = PassConstants();
  BuildPassQuad(record, c->LayerQuadCorners[0], c->LayerQuadCorners[1], c->LayerQuadCorners[2],
                c->LayerQuadCorners[3], c->Zero);
}

void ReleasePassQuad(uint32_t record) {
  // Clearing the word makes a second call do nothing instead of releasing the buffer twice.
  if (const uint32_t buffer = Load<uint32_t>(record); buffer != 0) {
    console::ReleaseResource(buffer);
    Store<uint32_t>(record, 0);
  }
}

void ReleaseViewCompositePass(uint32_t record) {
  auto r = GuestRef<ViewCompositePass>(record);
  // This pass owns a render target besides its quad, so the plain ReleasePassQuad would leave the
  // target behind.
  if (const uint32_t target = r->target; target != 0) sp::ReleaseTargetRecord(target);
  r->target = 0;
  ReleasePassQuad(record);
}

void ReleaseTintedDiscMesh(uint32_t holder) { ReleaseDrawListNode(GuestRef<TintedDiscMesh>(holder)->node); }

// --- Group A: constant filter --------------------------------------------------

void BeginConstantFilterPass(uint32_t record, int32_t view_count) {
  static OnceFlag said;
  if (!sp::PassHas(said, "BeginConstantFilterPass", "constant filter pass", record)) return;
  StoreTile(GuestRef<ConstantFilterPass>(record), view_count);
  // The finished picture is copied out before any quad is drawn, so DrawConstantFilterPass can
  // sample it while writing to the screen.
  ResolveDisplayTarget();
  sp::RenderState(kDepthTestState, 0);
  sp::RenderState(kAlphaTestState, 0);
  sp::RenderState(kAlphaBlendState, 0);
  sp::SamplerFilter(0, 0);
  sp::BindDeclaration(sp::kTexturedDeclaration);
  sp::BindShaderPair(kFilterPair);
}

void DrawConstantFilterPass(uint32_t record, uint32_t view, uint32_t constants) {
  static OnceFlag said_record, said_quad;
  if (!sp::PassHas(said_record, "DrawConstantFilterPass", "constant filter pass", record)) return;
  auto r = GuestRef<ConstantFilterPass>(record);
  if (!sp::PassHas(said_quad, "DrawConstantFilterPass", "quad buffer", r->quadBuffer)) return;
  // Shader pair, declaration and render states are still those of BeginConstantFilterPass; only
  // the tile, constants, texture and stream are set per view.
  UploadTileConstant(32, TileOfView(r, view));
  // The argument is the address of seven four-float registers, 7 x 16 = 112 bytes, handed on
  // unchanged.
  console::SetPixelShaderConstantF(sp::Device(), 0, constants, 7);
  console::SetTexture(sp::Device(), 0, GetDisplayTargetTexture());
  BindQuadStream(r->quadBuffer);
  sp::DrawBoundQuad();
}

// The record is ignored, so the states are set even when the begin call returned early for a
// missing record.
void EndConstantFilterPass(uint32_t) { ClosingStates(); }

// --- Group B: glow ------------------------------------------------------------

void BeginGlowPass(uint32_t record, int32_t view_count) {
  static OnceFlag said;
  if (!sp::PassHas(said, "BeginGlowPass", "glow pass", record)) return;
  auto r = GuestRef<GlowPass>(record);
  const auto c = PassConstants();
  StoreTile(r, view_count);
  // The step follows the tile shape of ViewTileRow: one and two views both keep the full width and
  // share the X step, but only a single view keeps the full height and its Y step.
  r->texelStepX = view_count == 1 || view_count == 2 ? float(c->GlowStepX1) : float(c->GlowStepX2);
  r->texelStepY = view_count == 1 ? float(c->GlowStepY1) : float(c->GlowStepY2);
  r->screenWidth = int32_t(ScreenExtent()->width);
  r->screenHeight = int32_t(ScreenExtent()->height);
  ResolveDisplayTarget();
  // The handle is kept because every view reads the frame twice, in the threshold step and again
  // in the composite.
  r->frameTexture = GetDisplayTargetTexture();
  UnbindRenderTargets();
  sp::RenderState(kDepthTestState, 0);
  sp::RenderState(kAlphaTestState, 0);
  sp::RenderState(kAlphaBlendState, 0);
  sp::BindDeclaration(sp::kTexturedDeclaration);
  BindQuadStream(r->quadBuffer);
  // The four weights are written into the record itself, and DrawGlowPass uploads them as one
  // pixel register.
  ComputeBlurWeights(record + offsetof(GlowPass, weights), 4, c->GlowBlurWidth);
}

void DrawGlowPass(uint32_t record, uint32_t view, uint32_t glow) {
  static OnceFlag said_record, said_quad, said_target, said_index;
  if (!sp::PassHas(said_record, "DrawGlowPass", "glow pass", record)) return;
  auto r = GuestRef<GlowPass>(record);
  if (!sp::PassHas(said_quad, "DrawGlowPass", "quad buffer", r->quadBuffer)) return;
  // The subtraction is unsigned, so a view count of 0 wraps to 0xFFFFFFFF and fails the range test
  // below together with counts above four.
  const uint32_t index = uint32_t(int32_t(r->viewCount)) - 1u;
  if (index >= kGlowTargetCount) {
    if (said_index.First()) {
      if (auto* log = CoreLogger()) {
        log->error("DrawGlowPass: no glow target for {} views; not drawn", int32_t(r->viewCount));
      }
    }
    return;
  }
  // The target is picked by the number of views, not by the view, so all views share it in turn.
  // One view must be composited to the screen before the next one's threshold step overwrites it.
  const uint32_t target = GetReducedTarget(index);
  if (!sp::PassHas(said_target, "DrawGlowPass", "glow target", target)) return;
  const uint32_t device = sp::Device();
  const auto c = PassConstants();
  const float z = c->Zero, u = c->Unit;
  const ViewTile tile = TileOfView(r, view);
  const auto record_of_glow = GuestRef<GlowRecord>(glow);
  const float a = record_of_glow->a, b = record_of_glow->b, cc = record_of_glow->c;
  // 1: constants.
  UploadTileConstant(32, tile);
  UploadTileConstant(34, tile);
  // The reciprocal of the range left above a: taking Unit as 1, a = 0.75 gives 1 / 0.25 = 4.
  const float threshold = u / float(u - a);
  SetVertexConstant(device, 33, a, cc, b, threshold);
  SetPixelConstant(device, 33, a, cc, b, threshold);
  // 2: threshold.
  sp::BindTargetRecord(target);
  // Register 31 holds the stored step while drawing into the reduced target; the composite
  // replaces it with the half pixel of the screen tile.
  SetVertexConstant(device, 31, -float(r->texelStepX), r->texelStepY, z, z);
  sp::BindShaderPair(kGlowThresholdPair);
  console::SetTexture(device, 0, r->frameTexture);
  sp::SamplerFilter(0, kFilterAnisotropic);
  sp::SamplerState(0, kMaxAnisotropyState, 4);
  sp::DrawBoundQuad();
  // The resolve copies the drawn pixels into the target's texture. Without it the next step, which
  // draws to the same target, would sample the previous contents.
  sp::ResolveTargetRecord(target);
  // 3-4: first filter.
  float offsets[16];
  // Sixteen horizontal offsets, packed four to a register, fill vertex registers 0 to 3.
  for (uint32_t k = 0; k < 16; ++k) offsets[k] = c->GlowTapFactors[k] * r->texelStepX;
  sp::BindTargetRecord(target);
  console::SetTexture(device, 0, sp::TextureOfTarget(target));
  sp::BindShaderPair(kGlowFirstFilterPair);
  sp::UploadVertexConstants(0, offsets, 4);
  SetPixelConstant(device, 0, r->weights[0], r->weights[1], r->weights[2], r->weights[3]);
  sp::DrawBoundQuad();
  sp::ResolveTargetRecord(target);
  // 5: second filter.
  sp::BindTargetRecord(target);
  console::SetTexture(device, 0, sp::TextureOfTarget(target));
  sp::BindShaderPair(kGlowSecondFilterPair);
  console::SetTexture(device, 0, 0);
  sp::DrawBoundQuad();
  sp::ResolveTargetRecord(target);
  // 6: composite into the view's tile.
  RebindCurrentTargets();
  const float w = float(int32_t(r->screenWidth)), h = float(int32_t(r->screenHeight));
  ApplyTileViewport(tile, w, h);
  UploadHalfPixel(tile, w, h, z, z);
  // The glow target holds just this view, so register 32 changes from the tile to scale one and
  // offset zero. Register 34 still carries the tile.
  SetVertexConstant(device, 32, u, u, z, z);
  sp::BindShaderPair(kGlowCompositePair);
  console::SetTexture(device, 0, sp::TextureOfTarget(target));
  console::SetTexture(device, 1, r->frameTexture);
  sp::DrawBoundQuad();
  // 7.
  sp::SamplerFilter(0, 1);
  sp::SamplerState(0, kMaxAnisotropyState, 2);
  UnbindRenderTargets();
}

void EndGlowPass(uint32_t) {
  // Each glow draw ends with no targets bound, so they have to be bound again here before other
  // drawing goes on.
  ClosingStates();
  RebindCurrentTargets();
}

// --- Group C: view composite ---------------------------------------------------

void SetUpViewCompositePass(uint32_t record, int32_t view_count) {
  static OnceFlag said;
  if (!sp::PassHas(said, "SetUpViewCompositePass", "view composite pass", record)) return;
  auto r = GuestRef<ViewCompositePass>(record);
  StoreTile(r, view_count);
  r->screenWidth = int32_t(ScreenExtent()->width);
  r->screenHeight = int32_t(ScreenExtent()->height);
  // Resolved once for all views: each view samples the scene as it was before any of them was
  // composited.
  ResolveSceneTarget();
  r->sceneTexture = GetSceneTargetTexture();
  sp::BindDeclaration(sp::kTexturedDeclaration);
  BindQuadStream(r->quadBuffer);
  ComputeBlurWeights(record + offsetof(ViewCompositePass, weights), 4, PassConstants()->GlowBlurWidth);
}

void DrawViewCompositePass(uint32_t record, uint32_t view, uint32_t params) {
  static OnceFlag said_record, said_quad;
  if (!sp::PassHas(said_record, "DrawViewCompositePass", "view composite pass", record)) return;
  auto r = GuestRef<ViewCompositePass>(record);
  if (!sp::PassHas(said_quad, "DrawViewCompositePass", "quad buffer", r->quadBuffer)) return;
  const uint32_t device = sp::Device();
  const auto c = PassConstants();
  const ViewTile tile = TileOfView(r, view);
  // The parameter block is read as floats at byte offsets 0, 4, 8 and 16. The second one, p1, does
  // not join the others in register 33 but travels in the z slot of register 31.
  const float p0 = Load<float>(params), p1 = Load<float>(params + 4), p2 = Load<float>(params + 8);
  const float p4 = Load<float>(params + 16);
  UploadTileConstant(32, tile);
  SetVertexConstant(device, 33, p0, p4, p2, c->Unit);
  SetPixelConstant(device, 33, p0, p4, p2, c->Unit);
  sp::RenderState(kDepthWriteState, 0);
  sp::RenderState(kAlphaTestState, 0);
  sp::RenderState(kAlphaBlendState, 0);
  sp::SamplerFilter(0, 1);
  // Targets first, then the viewport, for the same reason as in the glow composite.
  SetRenderTargetSet();
  const float w = float(int32_t(r->screenWidth)), h = float(int32_t(r->screenHeight));
  ApplyTileViewport(tile, w, h);
  UploadHalfPixel(tile, w, h, p1, c->Zero);
  sp::BindShaderPair(kViewCompositePair);
  console::SetTexture(device, 0, r->sceneTexture);
  sp::DrawBoundQuad();
  // States are put back after each view, which leaves EndViewCompositePass only the target set to
  // deal with.
  sp::RenderState(kAlphaBlendState, 1);
  sp::RenderState(kAlphaTestState, 1);
  sp::RenderState(kDepthWriteState, 1);
  sp::RenderState(kDepthTestState, 1);
  sp::SamplerFilter(0, 1);
}

void EndViewCompositePass(uint32_t) { SetRenderTargetSet(); }

// --- Group D: textured layers --------------------------------------------------

void SetUpTexturedLayerPass(uint32_t record, int32_t view_count) {
  static OnceFlag said;
  if (!sp::PassHas(said, "SetUpTexturedLayerPass", "textured layer pass", record)) return;
  // Only the tile row is kept; DrawTexturedLayerPass binds its own shaders, declaration and stream
  // on each call.
  StoreTile(GuestRef<TexturedLayerPass>(record), view_count);
}

// DrawTexturedLayerPass is the pass manager's DrawPassTwoTargets (its fourth pass object's): it
// binds the effect module 5 texture for its layers.
void DrawTexturedLayerPass(uint32_t record, uint32_t view, uint32_t layers) {
  static OnceFlag said_record, said_quad;
  if (!sp::PassHas(said_record, "DrawTexturedLayerPass", "textured layer pass", record)) return;
  auto r = GuestRef<TexturedLayerPass>(record);
  if (!sp::PassHas(said_quad, "DrawTexturedLayerPass", "quad buffer", r->quadBuffer)) return;
  const uint32_t device = sp::Device();
  const auto c = PassConstants();
  // Every view in its own column, as the other groups place them.
  const ViewTile tile = TileOfView(r, view);
  const float w = float(uint32_t(ScreenExtent()->width)), h = float(uint32_t(ScreenExtent()->height));
  UploadTileConstant(32, tile);
  sp::RenderState(kDepthWriteState, 0);
  sp::RenderState(kAlphaTestState, 0);
  sp::RenderState(kAlphaBlendState, 0);
  sp::SamplerFilter(0, 1);
  sp::SamplerState(0, kAddressUState, kAddressClamp);
  sp::SamplerState(0, kAddressVState, kAddressClamp);
  sp::SamplerFilter(1, 1);
  // Sampler 1 carries the effect texture and wraps, so coordinates beyond its edge repeat it,
  // while sampler 0 carries the scene and clamps at the border.
  sp::SamplerState(1, kAddressUState, kAddressWrap);
  sp::SamplerState(1, kAddressVState, kAddressWrap);
  sp::BindShaderPair(kLayerPair);
  sp::BindDeclaration(sp::kTexturedDeclaration);
  BindQuadStream(r->quadBuffer);
  ApplyTileViewport(tile, w, h);
  BindEffect5Texture(1);
  const int32_t count = Load<int32_t>(layers);
  // The block is a count followed by five columns of five floats, one column per parameter instead
  // of one struct per layer. Column 2 of layer 1 is at 4 + 20 x 2 + 4 x 1 = 48.
  const auto field = [layers](uint32_t column, int32_t k) {
    return Load<float>(layers + 4 + 20 * column + 4 * uint32_t(k));
  };
  // A zero or negative count draws nothing, and a count above five is cut to five, which keeps the
  // reads inside each column.
  for (int32_t k = 0; k < count && uint32_t(k) < kMaxLayers; ++k) {
    const float a = field(0, k), b = field(1, k), cc = field(2, k), d = field(3, k), e = field(4, k);
    // Resolved again for every layer, so each one samples the result of the layers before it.
    // Moving this out of the loop would make all layers start from the same picture.
    ResolveSceneTarget();
    UploadHalfPixel(tile, w, h, a, c->Zero);
    // The period shrinks as b or e grows: doubling e halves it. The value e reaches the shader
    // only through the resulting phase.
    const float period = float(double(c->LayerPeriodNumerator) /
                               (double(b) * double(e) * double(c->LayerPeriodScale)));
    const float phase = LoopPhase(period);
    SetVertexConstant(device, 33, b, d, cc, phase);
    SetPixelConstant(device, 33, b, d, cc, phase);
    console::SetTexture(device, 0, GetSceneTargetTexture());
    sp::DrawBoundQuad();
  }
  // Sampler 1 goes back to clamping so that later draws do not inherit the wrap mode; sampler 0 is
  // clamped already.
  sp::SamplerState(1, kAddressUState, kAddressClamp);
  sp::SamplerState(1, kAddressVState, kAddressClamp);
  sp::RenderState(kAlphaBlendState, 1);
  sp::RenderState(kAlphaTestState, 1);
  sp::RenderState(kDepthWriteState, 1);
}

// --- Group E: tinted disc ------------------------------------------------------

void DrawTintedDisc(uint32_t holder, uint32_t colour, float f1, float f2, float f3) {
  static OnceFlag said_holder, said_node;
  if (!sp::PassHas(said_holder, "DrawTintedDisc", "tinted disc", holder)) return;
  const uint32_t node = GuestRef<TintedDiscMesh>(holder)->node;
  if (!sp::PassHas(said_node, "DrawTintedDisc", "disc mesh", node)) return;
  const auto c = PassConstants();
  const float scale = c->DiscColourScale;
  sp::RenderState(kDepthTestState, 0);
  sp::RenderState(kAlphaTestState, 0);
  sp::BindShaderPair(kDiscPair);
  // The second constant is the span from f1 to f2, so f1 = 0.25 and f2 = 1 send 0.25 and 0.75. The
  // top byte of the colour is dropped: 0xFF8000 gives 255, 128 and 0, each times DiscColourScale.
  // The mesh's alpha comes from TintedDiscAlpha instead.
  const float constants[8] = {f1, f2 - f1, f3, c->Unit,
                              float((colour >> 16) & 0xFF) * scale, float((colour >> 8) & 0xFF) * scale,
                              float(colour & 0xFF) * scale, c->Zero};
  sp::UploadVertexConstants(0, constants, 2);
  DrawRadialMesh(node);
  sp::RenderState(kAlphaTestState, 1);
  sp::RenderState(kDepthTestState, 1);
}

// --- Forwarding entries -----------------------------------------------------------

void RunPassA(uint32_t manager) { EndViewCompositePass(PassGroupOf(manager, 3)); }

void RunPassC(uint32_t manager, uint32_t view, uint32_t params) {
  DrawViewCompositePass(PassGroupOf(manager, 3), view, params);
}

void RunPassMain(uint32_t manager, uint32_t index, uint32_t params) {
  // The index is tested before it is used on the array, and it is also passed on, since the
  // exposure pass takes it next to its record.
  if (index >= kExposurePassCount || manager == 0) return;
  DrawExposurePass(GuestRef<PassManager>(manager)->exposurePasses[index], index, params);
}

void RunPassB(uint32_t manager, uint32_t colour, float f1, float f2, float f3) {
  DrawTintedDisc(PassGroupOf(manager, 5), colour, f1, f2, f3);
}

}  // namespace game
