/*
 * Keeps the aspect and HUD settings, answers the game's two aspect hooks and squeezes 2D sprite
 * batches on a wide view. A sprite-group scope raises a depth in the thread's state,
 * CaptureSpriteVertices notes the batch the game is about to fill, and SqueezeSpriteVertices
 * rewrites the filled vertices just before they are drawn. The HUD edge layout shares the settings
 * and the per-thread state through the accessors here. Settings are read at each use, so a change
 * takes effect with the next hook or batch. RegisterWidescreenRoutines connects everything,
 * including the edge layout.
 */
#include "vk8/widescreen/widescreen.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

#include <fmt/format.h>

#include "console/d3d.h"
#include "game/graphics_device/sprite_groups.h"
#include "game/render_handlers/packet_handlers.h"
#include "game/render_queue/command_queue.h"
#include "game/view_render/view_projection.h"
#include "rex/byte_order.h"
#include "rex/cvar.h"
#include "rex/host_flags.h"
#include "rex/memory.h"
#include "widescreen_internal.h"

namespace vk8 {
namespace {

namespace wi = widescreen_internal;

// vk8_aspect_ratio: a double, shown with "%f"; empty text and text that the
// standard conversion does not take whole are refused (leading blanks are
// taken).
std::atomic<double> g_aspect_ratio{0.0};

// Six decimals: 0 becomes "0.000000" and 2.3889 becomes "2.388900".
std::string AspectText(double value) { return fmt::format("{:f}", value); }

// Built by hand because this setting has its own text conversion. The range is not checked here:
// 12 is stored and shown as 12, while EffectiveAspect still answers 16/9.
rex::cvar::FlagEntry AspectRatioEntry() {
  rex::cvar::FlagEntry entry;
  entry.name = "vk8_aspect_ratio";
  entry.type = rex::cvar::FlagType::kFloat;
  entry.category = "VK8";
  entry.help = "Aspect ratio of the 3D view (width / height), e.g. 2.3889 for 3440x1440. 0 = original 16:9. Use together with present_letterbox = false.";
  entry.set_from_text = [](std::string_view text) {
    if (text.empty()) return false;
    // strtod needs a terminated string, which a string_view does not promise.
    const std::string copy(text);
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    // "2.4x" stops at the x and is refused; text of blanks alone converts nothing, leaves end at
    // the start and is refused too. The stored value then stays as it was.
    if (end != copy.c_str() + copy.size()) return false;
    g_aspect_ratio.store(value, std::memory_order_relaxed);
    return true;
  };
  entry.get_as_text = [] { return AspectText(g_aspect_ratio.load(std::memory_order_relaxed)); };
  entry.default_value = AspectText(0.0);
  return entry;
}

rex::cvar::FlagRegistrar g_aspect_ratio_flag = rex::RegisterHostFlag(AspectRatioEntry());

rex::cvar::Flag<bool> g_hud_fix{true};
rex::cvar::FlagRegistrar g_hud_fix_flag = rex::RegisterHostFlag(g_hud_fix.Entry(
    "vk8_hud_fix", "VK8",
    "When vk8_aspect_ratio widens the view, draw menus and the HUD with their original proportions instead of stretched."));

// Has no effect on its own: RecordHudCommand also asks for the HUD fix and an aspect above 16/9.
rex::cvar::Flag<bool> g_hud_edges{false};
rex::cvar::FlagRegistrar g_hud_edges_flag = rex::RegisterHostFlag(g_hud_edges.Entry(
    "vk8_hud_edges", "VK8",
    "With vk8_hud_fix: move 2D elements that sit near the left or right of the 16:9 picture out to the real screen "
    "edges (experimental; off = keep everything in the central 16:9 area)."));

// One per thread, so the render thread's capture and the game thread's HUD records need no locks
// and cannot mix.
thread_local WidescreenThreadState t_state;

// The squeeze's limits: a batch of 1 to 16384 vertices of 8 to 256 bytes,
// and the x beyond which a batch counts as spanning the whole width.
constexpr uint32_t kMaxSqueezedVertices = 16384;
constexpr uint32_t kMinVertexStride = 8;
constexpr uint32_t kMaxVertexStride = 256;
constexpr float kFullWidthEdge = 0.97f;

// The eleven wrapped sprite-group draws and the two vertex calls.
constexpr std::array<uint32_t, 11> kSpriteGroupAddresses = {
    game::kDrawSpriteGroupAddresses[0], game::kDrawSpriteGroupAddresses[1], game::kDrawSpriteGroupAddresses[2],
    game::kDrawSpriteGroupAddresses[3], game::kDrawSpriteGroupAddresses[4], game::kDrawSpriteGroupAddresses[5],
    game::kDrawSpriteGroupAddresses[6], game::kDrawSpriteGroupAddresses[7], game::kDrawSpriteGroupDAddress,
    game::kDrawSpriteGroupEAddress,     game::kDrawSpriteGroupFAddress};
// Entry i belongs to kSpriteGroupAddresses[i] and to scope i in RegisterWidescreenRoutines; the
// three orders must agree, or a scope would call another group's draw.
std::array<rex::WrappedRoutine, 11> g_sprite_groups;
rex::WrappedRoutine g_begin_vertices;
rex::WrappedRoutine g_end_vertices;

// A hook receives only the context and base, so the index is fixed at compile time to give each
// draw a function of its own. The depth is a count rather than a flag, so that a nested group's
// return does not end the outer scope.
template <std::size_t N> void SpriteGroupScope(rex::PPCContext& ctx, uint8_t* base) {
  WidescreenThreadState& s = t_state;
  ++s.sprite_group_depth;
  g_sprite_groups[N](ctx, base);
  --s.sprite_group_depth;
}

// Multiplies the x of each vertex by (16/9) / A, unless an x is not finite
// or the batch spans the whole width.
void Squeeze(uint32_t vertices, uint32_t count, uint32_t stride, double aspect) {
  float min_x = 0, max_x = 0;
  // The whole batch is examined before anything is written, so a refused batch is left exactly as
  // the game filled it.
  for (uint32_t i = 0; i < count; ++i) {
    const float x = rex::Load<float>(uint32_t(vertices + i * stride));
    if (!std::isfinite(x)) return;
    if (i == 0 || x < min_x) min_x = x;
    if (i == 0 || x > max_x) max_x = x;
  }
  // Both sides must be reached. A backdrop from -1 to 1 keeps its full width, while a panel from
  // -1 to 0.5 is squeezed.
  if (min_x <= -kFullWidthEdge && max_x >= kFullWidthEdge) return;
  // At an aspect of 2.4 the factor is 1 / 1.35, about 0.741, so an x of 0.6 becomes about 0.444.
  // Zero is the screen centre and does not move.
  const float factor = float(kStandardAspect / aspect);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t at = uint32_t(vertices + i * stride);
    rex::Store<float>(at, rex::Load<float>(at) * factor);
  }
}

}  // namespace

namespace widescreen_internal {
// The raw setting, which may be 0 or out of range; callers check it before using it. Relaxed order
// is enough because no other data is published along with it.
double AspectSetting() { return g_aspect_ratio.load(std::memory_order_relaxed); }
bool HudFixOn() { return g_hud_fix.Get(); }
bool HudEdgesOn() { return g_hud_edges.Get(); }
}  // namespace widescreen_internal

// The default of 0 is out of range and so gives the standard aspect.
double EffectiveAspect() {
  const double setting = wi::AspectSetting();
  return wi::AspectInRange(setting) ? setting : kStandardAspect;
}

WidescreenThreadState& ThisThreadWidescreenState() { return t_state; }

void WideAspect(rex::PPCContext& ctx, uint8_t*) { rex::Store<float>(ctx.r3.u32, float(EffectiveAspect())); }

// Multiplies what the slot already holds, so the slot needs its original value again before each
// call. At a setting of 2.4, a slot holding 8/9 becomes 8/9 * 1.35 = 1.2. An out-of-range setting
// leaves it untouched, as a factor of 1 would.
void ScaleByWideAspect(rex::PPCContext& ctx, uint8_t*) {
  const double setting = wi::AspectSetting();
  if (!wi::AspectInRange(setting)) return;
  const uint32_t slot = ctx.r3.u32;
  rex::Store<float>(slot, float(double(rex::Load<float>(slot)) * (setting / kStandardAspect)));
}

void DrawSpriteGroupScopeA(rex::PPCContext& ctx, uint8_t* base) { SpriteGroupScope<0>(ctx, base); }
void DrawSpriteGroupScopeB(rex::PPCContext& ctx, uint8_t* base) { SpriteGroupScope<1>(ctx, base); }
void DrawSpriteGroupScopeC(rex::PPCContext& ctx, uint8_t* base) { SpriteGroupScope<2>(ctx, base); }
void DrawSpriteGroupScopeD(rex::PPCContext& ctx, uint8_t* base) { SpriteGroupScope<3>(ctx, base); }
void DrawSpriteGroupScopeE(rex::PPCContext& ctx, uint8_t* base) { SpriteGroupScope<4>(ctx, base); }
void DrawSpriteGroupScopeF(rex::PPCContext& ctx, uint8_t* base) { SpriteGroupScope<5>(ctx, base); }
void DrawSpriteGroupScopeG(rex::PPCContext& ctx, uint8_t* base) { SpriteGroupScope<6>(ctx, base); }
void DrawSpriteGroupScopeH(rex::PPCContext& ctx, uint8_t* base) { SpriteGroupScope<7>(ctx, base); }
void DrawSpriteGroupScopeI(rex::PPCContext& ctx, uint8_t* base) { SpriteGroupScope<8>(ctx, base); }
void DrawSpriteGroupScopeJ(rex::PPCContext& ctx, uint8_t* base) { SpriteGroupScope<9>(ctx, base); }
void DrawSpriteGroupScopeK(rex::PPCContext& ctx, uint8_t* base) { SpriteGroupScope<10>(ctx, base); }

void CaptureSpriteVertices(rex::PPCContext& ctx, uint8_t* base) {
  // Read before the call, since r5 and r6 are volatile registers that the routine may overwrite,
  // and r3 carries the result only afterwards.
  const uint32_t count = ctx.r5.u32, stride = ctx.r6.u32;
  g_begin_vertices(ctx, base);
  WidescreenThreadState& s = t_state;
  // Outside a scope nothing is noted, so other geometry drawn through the same calls keeps its
  // shape. A later begin within the scope replaces the earlier capture.
  if (s.sprite_group_depth > 0) {
    s.captured_vertices = ctx.r3.u32;
    s.captured_count = count;
    s.captured_stride = stride;
  }
}

// Works at the end call because the vertices are filled in between begin and end; the original
// routine must come last, as it draws them.
void SqueezeSpriteVertices(rex::PPCContext& ctx, uint8_t* base) {
  WidescreenThreadState& s = t_state;
  const uint32_t vertices = s.captured_vertices, count = s.captured_count, stride = s.captured_stride;
  const double aspect = EffectiveAspect();
  // A zero address means nothing was captured or begin returned none. At 16:9 or narrower the
  // factor would be 1 or more and would stretch the sprites, so those aspects are left alone.
  if (s.sprite_group_depth > 0 && vertices != 0 && g_hud_fix.Get() && aspect > kStandardAspect && count >= 1 &&
      count <= kMaxSqueezedVertices && stride >= kMinVertexStride && stride <= kMaxVertexStride) {
    Squeeze(vertices, count, stride, aspect);
  }
  // Cleared whether or not the batch was squeezed, so an end call without a captured begin cannot
  // rewrite the vertices of an earlier batch.
  s.captured_vertices = 0;
  s.captured_count = 0;
  s.captured_stride = 0;
  g_end_vertices(ctx, base);
}

void RegisterWidescreenRoutines(rex::FunctionTableBuilder& builder) {
  // The two aspect hooks do their work without calling a wrapped routine, so they are added
  // plainly; the others go through AddOverride, which is given a place for the routine they wrap.
  builder.Add(game::AspectRoutineAddress(), &WideAspect);
  builder.Add(game::ScaleByWideAspectAddress(), &ScaleByWideAspect);
  constexpr std::array<rex::PPCFunc*, 11> kScopes = {
      &DrawSpriteGroupScopeA, &DrawSpriteGroupScopeB, &DrawSpriteGroupScopeC, &DrawSpriteGroupScopeD,
      &DrawSpriteGroupScopeE, &DrawSpriteGroupScopeF, &DrawSpriteGroupScopeG, &DrawSpriteGroupScopeH,
      &DrawSpriteGroupScopeI, &DrawSpriteGroupScopeJ, &DrawSpriteGroupScopeK};
  for (std::size_t i = 0; i < kScopes.size(); ++i) {
    rex::AddOverride(builder, kSpriteGroupAddresses[i], kScopes[i], g_sprite_groups[i]);
  }
  rex::AddOverride(builder, console::kBeginVerticesAddress, &CaptureSpriteVertices, g_begin_vertices);
  rex::AddOverride(builder, console::kEndVerticesAddress, &SqueezeSpriteVertices, g_end_vertices);
  wi::RegisterHudEdgeRoutines(builder);
}

}  // namespace vk8
