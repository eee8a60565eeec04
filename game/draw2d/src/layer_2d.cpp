/*
 * Queues 2D drawing for the renderer: float corners and colours become packed words in guest
 * memory, which then go to the render queue. The draws share a target set whose targetIndex picks
 * the current render target and whose customTransform tells whether the identity must be queued
 * again. Target draws step the index on, so it has to be reset before targets are reused. A layer
 * quad goes through reset (opens the mode), begin (binds and clears the target), draw and end
 * (closes the mode), in that order.
 */
#include "game/draw2d/layer_2d.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "game/main_loop/game_run.h"
#include "game/main_loop/main_loop_data.h"
#include "game/render_handlers/texture_queries.h"
#include "game/render_queue/command_queue.h"
#include "game/render_queue/packet_writers.h"
#include "game/render_queue/primitive_writers.h"
#include "game/scene/texture_registry.h"
#include "game/support/log.h"
#include "game/support/stack_frame.h"
#include "draw2d_internal.h"

namespace game {

namespace {

using draw2d_internal::Font;
using draw2d_internal::GlobalSet;

// The draw modes of packet 24 that the layer uses.
constexpr uint32_t kModeOpen = 3;
constexpr uint32_t kModeClose = 5;
constexpr uint32_t kModeTargetQuad = 4;

GuestRef<TargetSet2d> Set(uint32_t set) { return GuestRef<TargetSet2d>(set); }

// The record of the set's current target, or 0 (logged) when the index lies
// outside the four targets: such a draw draws nothing.
bool CurrentTarget(uint32_t set, uint32_t& record) {
  const int32_t index = Set(set)->targetIndex;
  // The index is read as signed, so a negative value is refused as well as 4 and above; record is
  // then left as the caller set it.
  if (index < 0 || index >= int32_t(k2dTargetCount)) {
    if (auto* log = CoreLogger()) {
      log->warn("[2d] target draw at index {} past the four targets: nothing drawn", index);
    }
    return false;
  }
  record = Set(set)->records[index];
  return true;
}

// Does not wrap: after a draw at index 3 the index is 4, and CurrentTarget refuses further target
// draws until the index is put back to 0.
void AdvanceTarget(uint32_t set) { Set(set)->targetIndex = Set(set)->targetIndex + 1; }

// Texels of a corner for the texture-size conversion: the low 16 bits of the
// truncated product.
uint16_t ScaledTexel(uint32_t size, float fraction) {
  // For a size of 256, a fraction of 0.5 gives 128 and -0.25 gives -64, kept as 65472.
  return uint16_t(uint32_t(draw2d_internal::TruncateSaturating(float(size) * fraction)));
}

// The corners (x, y, u, v) of the Uv forms as vertices and texels in guest
// memory of the frame.
struct UvCorners {
  uint32_t vertices, texels;
};
UvCorners WriteUvCorners(GuestStackFrame& frame, const float (&corners)[4][4], uint32_t texture) {
  // The size queries take the word stored at texture, whereas the draws are given texture itself;
  // a texture of 0 is not read.
  const uint32_t entry = texture != 0 ? Load<uint32_t>(texture) : 0;
  const uint32_t w = GetTextureWidth(entry, 0), h = GetTextureHeight(entry, 0);
  UvCorners out{frame.Allocate(4 * sizeof(Vertex2d)), frame.Allocate(4 * sizeof(TexelPair))};
  for (uint32_t k = 0; k < 4; ++k) {
    auto v = GuestRef<Vertex2d>(out.vertices + uint32_t(sizeof(Vertex2d)) * k);
    v->x = corners[k][0];
    v->y = corners[k][1];
    v->spare[0] = 0;
    v->spare[1] = 0;
    auto t = GuestRef<TexelPair>(out.texels + uint32_t(sizeof(TexelPair)) * k);
    t->u = ScaledTexel(w, corners[k][2]);
    t->v = ScaledTexel(h, corners[k][3]);
  }
  return out;
}

}  // namespace

namespace draw2d_internal {

// A C++ cast of NaN or an out-of-range float to int32_t is undefined, so those cases are settled
// first: NaN gives the minimum, 3e9 the maximum, and -3.9 truncates to -3.
int32_t TruncateSaturating(float value) {
  if (std::isnan(value) || value < -2147483648.0f) return std::numeric_limits<int32_t>::min();
  // 2147483647 is not a float value and rounds to 2147483648, hence >=; the largest float below
  // that, 2147483520, still takes the plain cast.
  if (value >= 2147483647.0f) return std::numeric_limits<int32_t>::max();
  return int32_t(value);
}

}  // namespace draw2d_internal

uint32_t Renderer2d() {
  const uint32_t game_object = Load<uint32_t>(kGameObjectPointer);
  return game_object != 0 ? uint32_t(GuestRef<GameObject>(game_object)->renderer) : 0;
}

// Scaled channels of 255, 128 and 0 with alpha 255 give 0xFFFF8000. Channels wrap rather than
// clamp, since only their low 8 bits stay: a scaled 256 leaves 0.
uint32_t PackColour2d(float red, float green, float blue, float alpha) {
  using draw2d_internal::TruncateSaturating;
  const float k = Load<float>(kChannelScale);
  const uint32_t r = uint32_t(TruncateSaturating(red * k)), g = uint32_t(TruncateSaturating(green * k));
  const uint32_t b = uint32_t(TruncateSaturating(blue * k)), a = uint32_t(TruncateSaturating(alpha * k));
  return a << 24 | (r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF);
}

void Set2dDrawMode(uint32_t set) {
  const uint32_t renderer = Renderer2d();
  QueueSetQueueParam24(renderer, kModeOpen);
  // Marks the transform as unknown, so the next Set2dTransform with matrix 0 queues the identity
  // even if that was done before this mode was opened.
  Set(set)->customTransform = 1;
  QueueViewportDefault(renderer);
}

void Set2dDrawModeB(uint32_t) { QueueSetQueueParam24(Renderer2d(), kModeClose); }
void Apply2dDrawModeFromGlobal() { Set2dDrawMode(GlobalSet()); }
void Apply2dDrawModeBFromGlobal() { Set2dDrawModeB(GlobalSet()); }

void SetTargetSetDrawModeIndexed(uint32_t, uint32_t m) {
  // 0, 1 and 2 go out as 1, 2 and 3; a larger m queues nothing. m = 2 sends the value of
  // kModeOpen, but without the viewport packet and transform mark of Set2dDrawMode.
  if (m <= 2) QueueSetQueueParam24(Renderer2d(), m + 1);
}
void Set2dDrawModeIndexed(uint32_t m) { SetTargetSetDrawModeIndexed(GlobalSet(), m); }

// A matrix of 0 asks for the identity. customTransform records whether another matrix may be in
// force, so a run of plain quads queues the identity once, while a given matrix is queued on each
// call.
void Set2dTransform(uint32_t set, uint32_t matrix) {
  if (matrix != 0) {
    QueueDrawVerticesRecord(Renderer2d(), matrix, k2dQueueLayerCode);
    Set(set)->customTransform = 1;
    return;
  }
  if (Set(set)->customTransform != 1) return;
  GuestStackFrame frame;
  const uint32_t identity = frame.Allocate(64);
  for (uint32_t i = 0; i < 16; ++i) Store<float>(identity + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
  QueueDrawVerticesRecord(Renderer2d(), identity, k2dQueueLayerCode);
  Set(set)->customTransform = 0;
}

void Queue2dStateA() { QueueRenderState28(Renderer2d()); }
void Queue2dStateB() { QueueRenderState29(Renderer2d()); }
void Queue2dStateC() { QueueRenderState30(Renderer2d()); }
void Queue2dStateD() { QueueRenderState31(Renderer2d()); }
void TargetSetStateA(uint32_t) { Queue2dStateA(); }
void TargetSetStateB(uint32_t) { Queue2dStateB(); }

void Create2dTargets() { CreateTargetSet(GlobalSet()); }

// The order matters: keys are numbered down from kFirst2dTargetKey, the targets are created under
// those keys, and only then are the records looked up by them. extraKey is left at 0, which
// ReleaseTargetSet skips.
void CreateTargetSet(uint32_t set) {
  auto s = Set(set);
  for (auto& key : s->keys) key = 0;
  s->extraKey = 0;
  s->targetIndex = 0;
  for (uint32_t k = 0; k < k2dTargetCount; ++k) s->keys[k] = kFirst2dTargetKey - k;
  const uint32_t renderer = Renderer2d();
  for (uint32_t k = 0; k < k2dTargetCount; ++k) QueueCreateRenderTarget(renderer, k2dTargetWidth, k2dTargetHeight, s->keys[k]);
  for (uint32_t k = 0; k < k2dTargetCount; ++k) s->records[k] = FindTextureInMap(s->keys[k]);
}

void Release2dTargets() { ReleaseTargetSet(GlobalSet()); }

void ReleaseTargetSet(uint32_t set) {
  auto s = Set(set);
  const uint32_t renderer = Renderer2d();
  const uint32_t words[] = {s->extraKey, s->keys[3], s->keys[2], s->keys[1], s->keys[0]};
  for (uint32_t key : words) {
    if (key != 0) QueueReleaseRenderTarget(renderer, key);
  }
}

// Must come before the target draw of the same round, because that draw advances targetIndex. The
// bind precedes the clear so that the clear applies to the bound target.
void Begin2dBatch(uint32_t set) {
  const uint32_t renderer = Renderer2d();
  QueueResolveFrameTarget(renderer);
  // Reads by raw offset, 4 bytes per target from the start of the set (index 2 reads set + 8), so
  // TargetSet2d has to keep that array first.
  QueueBindRenderTarget(renderer, Load<uint32_t>(set + 4 * uint32_t(int32_t(Set(set)->targetIndex))));
  QueueClearTargets(renderer, kTargetClearColour, Load<float>(kHighConstant));
}
void Begin2dBatchGlobal() { Begin2dBatch(GlobalSet()); }
void Begin2dBatchForward(uint32_t set) { Begin2dBatch(set); }

void End2dBatch(uint32_t) {
  const uint32_t renderer = Renderer2d();
  QueueClearTarget(renderer);
  QueueFullscreenQuad(renderer);
}

void Reset2dTargetIndex() { Set(GlobalSet())->targetIndex = 0; }
uint32_t Get2dTargetSet() { return GlobalSet(); }
void NoOp2d() {}

// --- Emitters ----------------------------------------------------------------

void DrawTexturedQuad(uint32_t set, uint32_t vertices, uint32_t texels, float red, float green, float blue,
                      float alpha, uint32_t texture) {
  Set2dTransform(set, 0);
  const uint32_t colour = PackColour2d(red, green, blue, alpha);
  QueueQuadsForward(Renderer2d(), vertices, texels, colour, texture);
}

void DrawTexturedQuadUv(float x0, float y0, float u0, float v0, float x1, float y1, float u1, float v1, float x2,
                        float y2, float u2, float v2, float x3, float y3, float u3, float v3, float red, float green,
                        float blue, float alpha, uint32_t texture) {
  GuestStackFrame frame;
  const float corners[4][4] = {{x0, y0, u0, v0}, {x1, y1, u1, v1}, {x2, y2, u2, v2}, {x3, y3, u3, v3}};
  const UvCorners c = WriteUvCorners(frame, corners, texture);
  DrawTexturedQuad(GlobalSet(), c.vertices, c.texels, red, green, blue, alpha, texture);
}

void DrawSprite(uint32_t, uint32_t position, uint32_t texel_rect, uint32_t pair, float red, float green, float blue,
                float alpha, uint32_t texture) {
  // Leaves the transform alone, unlike DrawTexturedQuad: glyphs rely on the matrix the text
  // routine queued before them.
  const uint32_t colour = PackColour2d(red, green, blue, alpha);
  QueueTexturedQuads(Renderer2d(), position, texel_rect, colour, texture, pair);
}

void DrawTexturedFan(uint32_t set, uint32_t vertices, uint32_t texels, uint32_t n, float red, float green, float blue,
                     float alpha, uint32_t texture) {
  Set2dTransform(set, 0);
  const uint32_t renderer = Renderer2d();
  // Parameter 26 is switched for the fan alone; the 1, 1 after the call must stay paired with it,
  // or later draws would run with 0, 0.
  QueueSetQueueParam26(renderer, 0, 0);
  const uint32_t colour = PackColour2d(red, green, blue, alpha);
  CallGuest(QueueFansAddress(), renderer, n, vertices, texels, colour, texture);
  QueueSetQueueParam26(renderer, 1, 1);
}

// --- Target passes -------------------------------------------------------------

void DrawTargetPassQuad(uint32_t set, uint32_t vertices, uint32_t texels, float red, float green, float blue,
                        float alpha, uint32_t texture) {
  using draw2d_internal::TruncateSaturating;
  uint32_t target = 0;
  if (!CurrentTarget(set, target)) return;
  Set2dTransform(set, 0);
  const uint32_t renderer = Renderer2d();
  // First pass: the textured quad goes out under kModeTargetQuad, then the target is closed off so
  // that the second pass can use it as a texture.
  QueueSetQueueParam24(renderer, kModeTargetQuad);
  const uint32_t colour = PackColour2d(red, green, blue, alpha);
  QueueQuadsForward(renderer, vertices, texels, colour, texture);
  QueueSetQueueParam24(renderer, kModeOpen);
  QueueClearTarget(renderer);
  QueueFullscreenQuad(renderer);
  for (uint32_t k = 0; k < 4; ++k) {
    auto v = GuestRef<Vertex2d>(vertices + uint32_t(sizeof(Vertex2d)) * k);
    auto t = GuestRef<TexelPair>(texels + uint32_t(sizeof(TexelPair)) * k);
    // The caller's texels are overwritten with the quad's own positions plus one, so the target is
    // read where the quad was drawn: a corner at (100.7, 50.2) takes texel (101, 51). Adding as
    // uint32_t avoids signed overflow at the saturated maximum.
    t->u = uint16_t(uint32_t(TruncateSaturating(v->x)) + 1);
    t->v = uint16_t(uint32_t(TruncateSaturating(v->y)) + 1);
  }
  QueueSetQueueParam27(renderer, 0);
  QueueQuadsForward(renderer, vertices, texels, colour, target);
  QueueSetQueueParam27(renderer, 1);
  AdvanceTarget(set);
}

void DrawTargetPassQuadUv(float x0, float y0, float u0, float v0, float x1, float y1, float u1, float v1, float x2,
                          float y2, float u2, float v2, float x3, float y3, float u3, float v3, float red,
                          float green, float blue, float alpha, uint32_t texture) {
  GuestStackFrame frame;
  const float corners[4][4] = {{x0, y0, u0, v0}, {x1, y1, u1, v1}, {x2, y2, u2, v2}, {x3, y3, u3, v3}};
  // The texels are scratch of this frame, which matters because DrawTargetPassQuad overwrites
  // them.
  const UvCorners c = WriteUvCorners(frame, corners, texture);
  DrawTargetPassQuad(GlobalSet(), c.vertices, c.texels, red, green, blue, alpha, texture);
}

void DrawTargetQuad(uint32_t set, uint32_t vertices, float red, float green, float blue, float alpha) {
  uint32_t target = 0;
  if (!CurrentTarget(set, target)) return;
  Set2dTransform(set, 0);
  GuestStackFrame frame;
  const uint32_t texels = frame.Allocate(4 * sizeof(TexelPair));
  // The texels span the whole target, clockwise from the top left, so the vertices must come in
  // that order. The braces do not compile if a target size exceeds 16 bits.
  const uint16_t whole[4][2] = {{0, 0}, {k2dTargetWidth, 0}, {k2dTargetWidth, k2dTargetHeight}, {0, k2dTargetHeight}};
  for (uint32_t k = 0; k < 4; ++k) {
    auto t = GuestRef<TexelPair>(texels + uint32_t(sizeof(TexelPair)) * k);
    t->u = whole[k][0];
    t->v = whole[k][1];
  }
  const uint32_t colour = PackColour2d(red, green, blue, alpha);
  QueueQuadsForward(Renderer2d(), vertices, texels, colour, target);
  AdvanceTarget(set);
}

void DrawTargetColourQuad(uint32_t set, uint32_t vertices, uint32_t texels, uint32_t reds, uint32_t greens,
                          uint32_t blues, uint32_t alphas) {
  uint32_t target = 0;
  if (!CurrentTarget(set, target)) return;
  Set2dTransform(set, 0);
  GuestStackFrame frame;
  const uint32_t colours = frame.Allocate(16);
  for (uint32_t k = 0; k < 4; ++k) {
    // Each corner takes its channels from the same index of four parallel float arrays; the queue
    // then gets the address of four packed colours in place of one colour word.
    Store<uint32_t>(colours + 4 * k, PackColour2d(Load<float>(reds + 4 * k), Load<float>(greens + 4 * k),
                                                  Load<float>(blues + 4 * k), Load<float>(alphas + 4 * k)));
  }
  CallGuest(QueueColourQuadsAddress(), Renderer2d(), vertices, texels, colours, target);
  AdvanceTarget(set);
}

// --- LayerQuad -------------------------------------------------------------------

void ResetLayerQuad(uint32_t layer) {
  auto l = GuestRef<LayerQuad>(layer);
  l->id = 0xFFFFFFFF;
  l->texture = kNoLayerTexture;
  // Opens the draw mode with or without a texture; EndLayerQuad closes it under the same terms.
  Set2dDrawMode(GlobalSet());
  Reset2dTargetIndex();
}

void BeginLayerQuad(uint32_t layer) {
  if (GuestRef<LayerQuad>(layer)->texture != kNoLayerTexture) Begin2dBatch(GlobalSet());
}

void DrawLayerQuad(uint32_t layer) {
  auto l = GuestRef<LayerQuad>(layer);
  if (l->texture == kNoLayerTexture) return;
  DrawTargetPassQuadUv(l->x[0], l->y[0], l->u[0], l->v[0], l->x[1], l->y[1], l->u[1], l->v[1], l->x[2], l->y[2],
                       l->u[2], l->v[2], l->x[3], l->y[3], l->u[3], l->v[3], l->colour[0], l->colour[1],
                       l->colour[2], l->colour[3], l->texture);
}

// The target was already closed inside DrawTargetPassQuad, so only the mode is left to close.
void EndLayerQuad(uint32_t) { Set2dDrawModeB(GlobalSet()); }

// --- Image data ------------------------------------------------------------------

void WriteDraw2dPointers() { Store<uint32_t>(kTargetSet2dPointer, kTargetSet2d); }

void RegisterLayer2dRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(rex::HostRoutineAddress<&ResetLayerQuad>(), &rex::GuestAdapter<&ResetLayerQuad>);
  builder.Add(rex::HostRoutineAddress<&BeginLayerQuad>(), &rex::GuestAdapter<&BeginLayerQuad>);
  builder.Add(rex::HostRoutineAddress<&DrawLayerQuad>(), &rex::GuestAdapter<&DrawLayerQuad>);
  builder.Add(rex::HostRoutineAddress<&EndLayerQuad>(), &rex::GuestAdapter<&EndLayerQuad>);
}

}  // namespace game
