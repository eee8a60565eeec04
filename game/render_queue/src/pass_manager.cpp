/*
 * Builds and tears down the pass manager with its exposure passes, fades and pass groups, and
 * supplies helpers the screen passes share. Creation stores 0 for a member whose allocation fails,
 * and draws that test through PassHas then log once and skip, so a partly built manager can still
 * be used by them. Constant uploads pass through one scratch area in guest memory. The overlay
 * mesh is kept outside the manager, in a global holder that is created and destroyed along with
 * it.
 */
#include "game/render_queue/pass_manager.h"

#include <cmath>
#include <limits>

#include "console/d3d.h"
#include "console/heap.h"
#include "game/graphics_device/render_globals.h"
#include "game/graphics_device/target_set.h"
#include "game/render_handlers/draw_list_nodes.h"
#include "game/render_queue/pass_groups.h"
#include "game/render_queue/screen_fades.h"
#include "game/support/log.h"
#include <spdlog/spdlog.h>
#include "game/support/once_flag.h"
#include "rex/ppc/guest_call.h"
#include "screen_pass_support.h"

namespace game {

namespace sp = screen_passes;

namespace {

constexpr int32_t kMeshRings = 8;
constexpr int32_t kMeshSpokes = 32;
constexpr uint32_t kOverlayPair = 90;

// operator new, then the constructor on success; the record or 0.
template <typename Construct> uint32_t NewMember(uint32_t bytes, Construct construct) {
  const uint32_t record = console::OperatorNew(bytes);
  // The constructor runs only on memory that was obtained, so a failed allocation ends as 0 in the
  // manager's slot.
  return record != 0 ? construct(record) : 0;
}

// The low byte of trunc(v' x scale) with v' = v clamped to [Z, U], as a
// 64-bit truncation (NaN: the smallest value).
uint32_t RadialAlphaByte(float v, float scale) {
  // A NaN fails both comparisons, passes through the clamp and ends as the smallest 64-bit value,
  // whose low byte is 0. A scale of 255 turns 0.5 into 127.5 and then 127; a scaled value of 256
  // would wrap to 0, as only the low byte is kept.
  const auto c = PassConstants();
  const float zero = c->Zero, unit = c->Unit;
  const float clamped = v < zero ? zero : (v > unit ? unit : v);
  const float scaled = clamped * scale;
  int64_t a;
  // The limits are tested before the cast because converting an out-of-range float to an integer
  // is undefined in C++.
  if (std::isnan(scaled) || scaled <= -9.2233720368547758e18f) {
    a = std::numeric_limits<int64_t>::min();
  } else if (scaled >= 9.2233720368547758e18f) {
    a = std::numeric_limits<int64_t>::max();
  } else {
    a = int64_t(scaled);
  }
  return uint32_t(a) & 0xFF;
}

}  // namespace

namespace screen_passes {

void UploadVertexConstants(uint32_t start, const float* values, uint32_t registers) {
  // The device call takes a guest address, so host values are copied to scratch memory first.
  // UploadPixelConstants uses the same area, so its contents last only until the next upload. The
  // caller must supply four floats per register.
  for (uint32_t i = 0; i < 4 * registers; ++i) Store<float>(kPassScratchConstants + 4 * i, values[i]);
  console::SetVertexShaderConstantF(Device(), start, kPassScratchConstants, registers);
}

void UploadPixelConstants(uint32_t start, const float* values, uint32_t registers) {
  for (uint32_t i = 0; i < 4 * registers; ++i) Store<float>(kPassScratchConstants + 4 * i, values[i]);
  console::SetPixelShaderConstantF(Device(), start, kPassScratchConstants, registers);
}

bool PassHas(OnceFlag& said, std::string_view pass, std::string_view what, uint32_t word) {
  // Callers hold a separate static flag for each thing they test, so a missing quad is still
  // reported after a missing record was, and neither fills the log on every frame.
  if (word != 0) return true;
  if (said.First()) {
    if (auto* log = CoreLogger()) log->error("{}: no {} (its allocation failed); not drawn", pass, what);
  }
  return false;
}

int32_t TruncateToInt32(float value) {
  // Saturates instead of overflowing, with NaN going to the smallest value. In range it cuts
  // toward zero: 639.9 gives 639 and -0.5 gives 0.
  if (std::isnan(value) || value <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  if (value >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  return int32_t(value);
}

uint32_t PackFadeColour(float a, float r, float g, float b) {
  // Channels are expected in 0 to 255 and are not clamped: 256 wraps to 0. The values 255, 16, 32,
  // 48 pack to 0xFF102030.
  const auto byte = [](float v) { return uint32_t(TruncateToInt32(v)) & 0xFF; };
  return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

}  // namespace screen_passes

uint32_t CreatePassManager(uint32_t block) {
  auto m = GuestRef<PassManager>(block);
  for (uint32_t i = 0; i < kExposurePassCount; ++i) {
    m->exposurePasses[i] = NewMember(sizeof(ExposurePass), &InitExposurePass);
  }
  m->colourFade = CreateColourFade();
  m->blurFade = NewMember(sizeof(BlurFade), [](uint32_t record) {
    GuestRef<BlurFade>(record)->active = 0;
    return record;
  });
  // The slot order is tied to kReleases in DestroyPassManager, which picks the release routine by
  // the same index.
  m->passGroups[0] = NewMember(sizeof(ConstantFilterPass), &CreateConstantFilterPass);
  m->passGroups[1] = NewMember(sizeof(GlowPass), &CreateGlowPass);
  m->passGroups[2] = NewMember(sizeof(ViewCompositePass), &CreateViewCompositePass);
  m->passGroups[3] = NewMember(sizeof(TexturedLayerPass), &CreateTexturedLayerPass);
  m->passGroups[4] = NewMember(sizeof(TintedDiscMesh), &CreateTintedDiscMesh);
  // The holder is a single word containing the mesh node; DrawOverlayMeshPass reads it from this
  // global, not from the manager.
  Store<uint32_t>(kOverlayMeshInstance, NewMember(4, &CreateOverlayMesh));
  Store<uint32_t>(kPassManagerInstance, block);
  return block;
}

void BuildQuadPositions(uint32_t lt, uint32_t rt, uint32_t rb, uint32_t lb) {
  // The shift depends on the viewport current at the time of the call, so that has to be set
  // first. The corners come in the order LT, RT, RB, LB, unlike the strip order of BuildPassQuad.
  console::GetViewport(sp::Device(), kPassScratchViewport);
  auto viewport = GuestRef<console::GuestViewport>(kPassScratchViewport);
  const auto c = PassConstants();
  const float z = c->Zero, u = c->Unit, l = c->Left, n = c->HalfPixel;
  const float dx = n / float(uint32_t(viewport->Width)), dy = n / float(uint32_t(viewport->Height));
  const auto put = [z](uint32_t vertex, float x, float y) {
    Store<float>(vertex, x);
    Store<float>(vertex + 4, y);
    Store<float>(vertex + 8, z);
  };
  // All four corners move by the same amount, left by dx and up by dy, so the quad keeps its size.
  put(lt, l - dx, u + dy);
  put(rt, u - dx, u + dy);
  put(rb, u - dx, dy - u);
  put(lb, l - dx, dy - u);
}

void BuildQuadTexCoords(uint32_t lt, uint32_t rt, uint32_t rb, uint32_t lb, uint32_t rect) {
  const auto c = PassConstants();
  float s0 = c->Zero, t0 = c->Zero, s1 = c->Unit, t1 = c->Unit;
  // A rect of 0 selects the whole texture. Otherwise it is x, y, width, height in pixels: x 100
  // and width 200 run from 100 to 300 times PixelToTexelX.
  if (rect != 0) {
    const int32_t x = Load<int32_t>(rect), y = Load<int32_t>(rect + 4);
    const int32_t w = Load<int32_t>(rect + 8), h = Load<int32_t>(rect + 12);
    const float su = c->PixelToTexelX, sv = c->PixelToTexelY;
    s0 = float(x) * su;
    t0 = float(y) * sv;
    // The sum is made in 64 bits so that a large x plus width cannot overflow a 32-bit integer.
    s1 = float(int64_t(x) + w) * su;
    t1 = float(int64_t(y) + h) * sv;
  }
  const auto put = [](uint32_t at, float s, float t) {
    Store<float>(at, s);
    Store<float>(at + 4, t);
  };
  put(lt, s0, t0);
  put(rt, s1, t0);
  put(rb, s1, t1);
  put(lb, s0, t1);
}

uint32_t CreateOverlayMesh(uint32_t holder) {
  const auto c = PassConstants();
  Store<uint32_t>(holder, CreateRadialMesh(kMeshRings, kMeshSpokes,
                                             rex::HostRoutineAddress<&OverlayVertexColour>(), c->OverlayRadius1,
                                             c->OverlayRadius2));
  return holder;
}

uint32_t OverlayVertexColour(float v) {
  // White with the computed alpha, whereas TintedDiscAlpha leaves the colour bits zero and its
  // tint is uploaded as shader constants.
  return RadialAlphaByte(v, PassConstants()->OverlayAlphaScale) << 24 | 0xFFFFFF;
}

uint32_t TintedDiscAlpha(float v) { return RadialAlphaByte(v, PassConstants()->DiscAlphaScale) << 24; }

void DrawOverlayMeshPass(uint32_t, float f1, float f2, float f3, float f4, float f5, float f6, float f7,
                         uint32_t rect) {
  DrawOverlayMesh(Load<uint32_t>(kOverlayMeshInstance), f1, f2, f3, f4, f5, f6, f7, rect);
}

void DrawOverlayMesh(uint32_t holder, float f1, float f2, float f3, float f4, float f5, float f6, float f7,
                     uint32_t rect) {
  static OnceFlag said_holder, said_node;
  if (!sp::PassHas(said_holder, "DrawOverlayMesh", "overlay mesh holder", holder)) return;
  const uint32_t node = Load<uint32_t>(holder);
  if (!sp::PassHas(said_node, "DrawOverlayMesh", "overlay mesh", node)) return;
  const auto extent = GuestRef<TargetExtent>(GraphicsGlobals()->TargetExtent);
  const double w_screen = uint32_t(extent->width), h_screen = uint32_t(extent->height);
  const float unit = PassConstants()->Unit;
  sp::RenderState(kDepthTestState, 0);
  sp::RenderState(kAlphaTestState, 0);
  sp::BindShaderPair(kOverlayPair);
  // The rect is read without a test, so it must be a real address here, unlike in
  // BuildQuadTexCoords. It becomes fractions of the screen: 320, 180, 640, 360 on 1280 x 720 gives
  // 0.25, 0.25, 0.5, 0.5.
  const double x = Load<int32_t>(rect), y = Load<int32_t>(rect + 4);
  const double w = Load<int32_t>(rect + 8), h = Load<int32_t>(rect + 12);
  // Register order differs from argument order: f5 closes the first register and f4 the last, and
  // f2 is sent as its distance from f1.
  const float constants[12] = {f1, f2 - f1, f3, f5,
                               float(x / w_screen), float(y / h_screen), float(w / w_screen), float(h / h_screen),
                               f6, f7, unit, f4};
  sp::UploadVertexConstants(0, constants, 3);
  console::SetTexture(sp::Device(), 0, sp::TextureOfTarget(GraphicsGlobals()->ComposedFrameTarget));
  DrawRadialMesh(node);
  sp::RenderState(kAlphaTestState, 1);
  sp::RenderState(kDepthTestState, 1);
}

void DestroyPassManager(uint32_t manager) {
  if (const uint32_t holder = Load<uint32_t>(kOverlayMeshInstance); holder != 0) {
    // The node goes before the holder that contains its address, and clearing the global keeps a
    // second call from freeing either again.
    ReleaseDrawListNode(Load<uint32_t>(holder));
    console::OperatorDelete(holder);
    Store<uint32_t>(kOverlayMeshInstance, 0);
  }
  auto m = GuestRef<PassManager>(manager);
  for (uint32_t i = 0; i < kExposurePassCount; ++i) {
    if (const uint32_t record = m->exposurePasses[i]; record != 0) {
      ReleaseExposureTargets(record);
      console::OperatorDelete(record);
    }
  }
  if (m->colourFade != 0) console::OperatorDelete(m->colourFade);
  if (m->blurFade != 0) console::OperatorDelete(m->blurFade);
  using Release = void (*)(uint32_t);
  // One entry per slot, in the order CreatePassManager fills them. Groups that own only a quad
  // share ReleasePassQuad, which works on any record with its buffer in word 0.
  constexpr Release kReleases[kPassGroupCount] = {&ReleasePassQuad, &ReleasePassQuad, &ReleaseViewCompositePass,
                                                  &ReleasePassQuad, &ReleaseTintedDiscMesh};
  // Counts from the last slot down to 0; testing before the decrement ends the loop correctly with
  // an unsigned index. Each record's resources are released before the memory holding their
  // handles.
  for (uint32_t group = kPassGroupCount; group-- > 0;) {
    if (const uint32_t record = m->passGroups[group]; record != 0) {
      kReleases[group](record);
      console::OperatorDelete(record);
    }
    m->passGroups[group] = 0;
  }
}

void RegisterScreenPassRoutines(rex::FunctionTableBuilder& builder) {
  // Both routines are given to CreateRadialMesh by address, so each needs an adapter in the table
  // to be callable from guest code.
  builder.Add(rex::HostRoutineAddress<&OverlayVertexColour>(), &rex::GuestAdapter<&OverlayVertexColour>);
  builder.Add(rex::HostRoutineAddress<&TintedDiscAlpha>(), &rex::GuestAdapter<&TintedDiscAlpha>);
}

}  // namespace game
