// Packet handlers of the render side that the command interpreter calls,
// and the draw transforms of a DrawState.
//
// This build has few of them yet: SetDrawWorldMatrix and AdvanceAnimationClock
// are whole; every other routine here does nothing and says so in the log
// ("[stand-in]") at its first call. The texture packets are in
// texture_packets.h. Render thread only.
#pragma once

#include <cstdint>

#include "game/support/data_area.h"
#include "game/support/guest.h"

namespace game {

// The current part-material record, which packets 38 and 39 set.
inline constexpr uint32_t kCurrentPartMaterial = kRenderHandlersDataBlock + 0x00;

// model := matrix; modelView := model x view; matricesChanged := 1.
void SetDrawWorldMatrix(uint32_t draw_state, uint32_t matrix);
// Rebuilds the DrawState's view-dependent matrices.
void SetDrawTransform(uint32_t draw_state);
// StepAnimationClock with the step.
void AdvanceAnimationClock(float step);

// The 2D primitive handler of type 18, reached through the function table
// (the host wraps it there); 1 to 7 are in screen_primitives.h.
void DrawSpriteGroup8(uint32_t count, uint32_t positions, uint32_t texels, uint32_t colour, uint32_t texture);
// The guest address of DrawSpriteGroup`n` (1 to 8).
uint32_t DrawSpriteGroupAddress(uint32_t n);

void DrawSpriteCommand19(uint32_t vertices, uint32_t count, uint32_t colour);
void DrawSpriteCommand20(uint32_t vertices, uint32_t count);
void ApplyScatteringTable(uint32_t table);
void ExecSetGlobalColourCommand(uint32_t colour);
void ExecDrawCommandB(float a, float b);
void ExecDrawCommandC(uint32_t slot, uint32_t record, uint32_t extra);
void ExecSetFontParams(uint32_t a, uint32_t b, uint32_t c);

void RegisterRenderHandlerRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
