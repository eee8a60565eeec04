// Packet handlers of the render side that the command interpreter calls.
//
// ExecSetGlobalColourCommand (packet 35), ExecDrawCommandB (packet 36) and
// the other handlers here. The texture packets are in
// texture_packets.h, the draw transforms of packets 55 and 56 in
// draw_transforms.h, packet 54 in draw_params.h, ApplyScatteringTable
// (packets 33 and 41) in scattering.h. Render thread only.
#pragma once

#include <cstdint>

#include "game/render_handlers/draw_transforms.h"
#include "game/render_handlers/scattering.h"
#include "game/support/data_area.h"
#include "game/support/guest.h"

namespace game {

// The current part-material record, which packets 38 and 39 set.
inline constexpr uint32_t kCurrentPartMaterial = kRenderHandlersDataBlock + 0x00;

// StepAnimationClock with the step (also named DrawMeshList).
void AdvanceAnimationClock(float step);

// Packet 18, reached through the function table (the host wraps it there;
// 1 to 7 are in screen_primitives.h): a fan of `count` triangles, count + 2
// pixel positions {x, y} turned and scaled about the first by the current
// DrawState's model matrix, then mapped to clip space with the
// SpriteTexelScale of the group (ScreenClipTable); texels {s16 u, s16 v}
// over the texture entry's size (a texture without a size gives 0). Triangle
// fan, 20-byte vertices {x, y, z, u, v}.
void DrawSpriteGroup8(uint32_t count, uint32_t positions, uint32_t texels, uint32_t colour, uint32_t texture);
// Where the game's code holds DrawSpriteGroup1 to DrawSpriteGroup8; every
// caller calls them through the function table there.
inline constexpr uint32_t kDrawSpriteGroupAddresses[8] = {0x8221CED8, 0x8221D0B0, 0x8221D2E8, 0x8221D5B0,
                                                          0x8221D8A8, 0x8221DB98, 0x8221DD70, 0x8221E9C8};
// The guest address of DrawSpriteGroup`n` (1 to 8).
constexpr uint32_t DrawSpriteGroupAddress(uint32_t n) { return kDrawSpriteGroupAddresses[(n - 1) & 7]; }

// Packet 19: a line strip of `count` points (16 bytes apart: x, y, z and a
// word not read), transformed by model x viewProjection in vertex-shader
// constants 0 to 3; declaration 0, program 8, 16-byte vertices {x, y, z, 1}.
void DrawLineStripCommand(uint32_t points, uint32_t count, uint32_t colour);
// Packet 20: a line strip through `count` points of 28 bytes {x, y, z, red,
// green, blue, alpha}, each channel 0 to 1, transformed by the DrawState's
// model matrix times the view x projection that SetDrawTransform kept aside,
// in vertex-shader constants 0 to 3; culling off for the draw and
// counter-clockwise after it. Declaration 55, program 9, 16-byte vertices
// {x, y, z, ARGB}, each channel times ColourFloatScale truncated with only
// its low byte kept.
void DrawSpriteCommand20(uint32_t points, uint32_t count);
// Packet 35: SetGlobalColour with the four floats at `colour`.
void ExecSetGlobalColourCommand(uint32_t colour);
// Packet 36: SetMeshParamFactors.
void ExecDrawCommandB(float a, float b);

void RegisterRenderHandlerRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
