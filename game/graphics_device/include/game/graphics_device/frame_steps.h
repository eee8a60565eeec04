// The graphics manager's steps of the render thread's frame, its target-set
// operations and its packet handlers of types 4, 14 to 17, 21 to 23, 28 to
// 31, 57, 63 and 64.
//
// This build does not have them yet: each does nothing and says so in the
// log ("[stand-in]") at its first call. Render thread only.
#pragma once

#include <cstdint>

#include "game/support/guest.h"

namespace game {

// Frame steps.
void SetRenderTargetSet();
void RestoreDepthSurface();
void ApplyGameViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height);
// Presents the last composed frame again once more than `threshold` (frame
// timer unit) has passed; 0.
int32_t DrawCompositeStage(double threshold);
void DrawTargetCopy(uint8_t drop_depth, uint32_t mirror, uint32_t read_back);
void DrawFrameOverlay(uint8_t outline, uint32_t read_back);
void SetPassRenderStateC(uint32_t flag);
void ResolveDisplayTarget();

// Packet handlers.
void ExecParameterBlockCommand(uint32_t mode, uint8_t first, uint8_t second, uint32_t v0, uint32_t v1, uint32_t v2,
                               uint32_t v3, uint32_t v4, uint32_t v5, uint32_t v6);
void DrawSpriteGroupA(uint32_t positions, uint32_t count, uint32_t colour);
void DrawSpriteGroupB(uint32_t vertices, uint32_t count);
void DrawSpriteGroupC(uint32_t positions, uint32_t texels, uint32_t count, uint32_t colour, uint32_t texture);
void DrawSpriteGroupD(uint32_t count, uint32_t points, uint32_t texels, uint32_t colour, uint32_t texture,
                      uint32_t pivot);
void DrawSpriteGroupE(uint32_t points, uint32_t texels, uint32_t colours, uint32_t texture, uint32_t unused);
void DrawSpriteGroupF(uint32_t points, uint32_t texels, uint32_t colour, uint32_t texture0, uint32_t texture1,
                      uint32_t texture2, uint32_t unused);
void ExecRenderStateCommand28();
void ExecRenderStateCommand29();
void ExecRenderStateCommand30();
void ExecRenderStateCommand31();
void ExecFullscreenQuadCommand();

// The quad handlers are reached through the function table (the host wraps
// them there).
uint32_t DrawSpriteGroupDAddress();
uint32_t DrawSpriteGroupEAddress();
uint32_t DrawSpriteGroupFAddress();
void RegisterFrameStepRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
