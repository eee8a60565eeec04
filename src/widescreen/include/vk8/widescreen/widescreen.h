// Widescreen: the 3D view at the aspect ratio vk8_aspect_ratio while menus
// and the HUD keep their 16:9 proportions.
//
// - Aspect hooks: the game's view and queue projections hand a float slot
//   holding the image's aspect constant to two hooks; WideAspect puts the
//   effective aspect A there, ScaleByWideAspect multiplies the two-camera
//   aspect by A / (16/9).
// - 2D squeeze (render thread): eleven sprite-group draws run inside a
//   per-thread scope; the 2D vertices they hand to BeginVertices/EndVertices
//   are squeezed horizontally by (16/9) / A about the screen centre, unless a
//   batch spans the whole width (vk8_hud_fix).
// - HUD edges (game thread, vk8_hud_edges): the quad and fan packets written
//   during the HUD's sprite draw are moved towards the real screen edges by
//   how far they sit from the centre; vk8_hud_stats logs the 2D commands
//   written every five seconds ("[hud]").
#pragma once

#include <cstdint>
#include <vector>

#include "rex/ppc/context.h"

namespace rex {
class FunctionTableBuilder;
}

namespace vk8 {

inline constexpr double kStandardAspect = 16.0 / 9.0;

// The effective aspect: vk8_aspect_ratio when it lies within 1 to 6, else
// 16/9.
double EffectiveAspect();

// The hooks: r3 = the guest address of the float slot.
void WideAspect(rex::PPCContext& ctx, uint8_t* base);
void ScaleByWideAspect(rex::PPCContext& ctx, uint8_t* base);

// One command the HUD edge layout recorded: its vertices (8 bytes apart, x
// first) and the range of their x in HUD units (1280 wide, centre 640).
struct HudCommandRecord {
  uint32_t vertices;
  uint32_t count;  // 1 to 4096
  float min_x;
  float max_x;
};
static_assert(sizeof(HudCommandRecord) == 16);

// Per host thread, zero when the thread starts.
struct WidescreenThreadState {
  int32_t sprite_group_depth = 0;
  uint32_t captured_vertices = 0;
  uint32_t captured_count = 0;
  uint32_t captured_stride = 0;
  int32_t hud_draw_depth = 0;
  uint32_t last_packet_payload = 0;
  std::vector<HudCommandRecord> recorded;
};
WidescreenThreadState& ThisThreadWidescreenState();

// The sprite-group scopes, one for each wrapped draw: DrawSpriteGroup1 to
// DrawSpriteGroup8 (A to H) and DrawSpriteGroupD, E and F (I, J, K). Each
// raises the thread's sprite-group depth around the draw.
void DrawSpriteGroupScopeA(rex::PPCContext& ctx, uint8_t* base);
void DrawSpriteGroupScopeB(rex::PPCContext& ctx, uint8_t* base);
void DrawSpriteGroupScopeC(rex::PPCContext& ctx, uint8_t* base);
void DrawSpriteGroupScopeD(rex::PPCContext& ctx, uint8_t* base);
void DrawSpriteGroupScopeE(rex::PPCContext& ctx, uint8_t* base);
void DrawSpriteGroupScopeF(rex::PPCContext& ctx, uint8_t* base);
void DrawSpriteGroupScopeG(rex::PPCContext& ctx, uint8_t* base);
void DrawSpriteGroupScopeH(rex::PPCContext& ctx, uint8_t* base);
void DrawSpriteGroupScopeI(rex::PPCContext& ctx, uint8_t* base);
void DrawSpriteGroupScopeJ(rex::PPCContext& ctx, uint8_t* base);
void DrawSpriteGroupScopeK(rex::PPCContext& ctx, uint8_t* base);

// BeginVertices (r5 count, r6 stride; r3 the vertex space): inside a
// scope the vertices are captured. EndVertices: squeezes what was captured,
// clears it, then draws.
void CaptureSpriteVertices(rex::PPCContext& ctx, uint8_t* base);
void SqueezeSpriteVertices(rex::PPCContext& ctx, uint8_t* base);

// The HUD edge layout's overrides: the packet opener, the four 2D queue
// writers and the HUD's sprite draw.
void BeginCommandPacketOverride(rex::PPCContext& ctx, uint8_t* base);
void QueueQuadsOverride(rex::PPCContext& ctx, uint8_t* base);
void QueueColourQuadsOverride(rex::PPCContext& ctx, uint8_t* base);
void QueueOp11QuadsOverride(rex::PPCContext& ctx, uint8_t* base);
void QueueFansOverride(rex::PPCContext& ctx, uint8_t* base);
void HudDrawOverride(rex::PPCContext& ctx, uint8_t* base);

// Records the packet whose payload is at `payload` with `vertex_count`
// vertices when the layout applies; counts a written command of kind 0
// (quads), 1 (colour quads), 2 (op11) or 3 (fans) for the statistics.
void RecordHudCommand(uint32_t payload, uint64_t vertex_count);
void CountCommand(uint32_t kind);

// Adds the hooks and overrides (after the routines at their addresses).
void RegisterWidescreenRoutines(rex::FunctionTableBuilder& builder);

}  // namespace vk8
