// The inset view of a camera slot: its camera's projection, transform,
// viewport and draw context, the inset target bound and resolved around the
// inset draw, the inset view's draw, and the inset picture presented on
// screen inside a black frame; the four environment faces of a slot; the
// scene's draw context selection. Render thread only.
#pragma once

#include <cstdint>

#include "game/support/guest.h"

namespace game {

// Inset box table (8 bytes per camera count n, entry n - 1: s32 width a,
// s32 height b) and inset position table (four f32 per camera count, entry
// 4(n - 1) + k: the box's top as a fraction of the viewport height).
inline constexpr uint32_t kInsetBoxTable = 0x8200FD6C;
inline constexpr uint32_t kInsetPositionTable = 0x8200FD90;
// Image constants (f32): the inset field-of-view value, the far value of the
// second variant and the background value of the inset draw.
inline constexpr uint32_t kInsetFieldOfView = 0x8200FDD0;
inline constexpr uint32_t kInsetFarB = 0x82001590;
inline constexpr uint32_t kInsetBackgroundValue = 0x820036B0;

// The frame drawn around the inset picture: ten (x, y, 0) s16 vertices.
inline constexpr uint32_t kInsetFrameVertices = 10;
inline constexpr uint32_t kInsetFrameColour = 0xFF000000;

// The inset camera of slot k (camera 5 + k).
uint32_t GetInsetCamera(uint32_t state, uint32_t k);
// Makes the DrawContext of camera c current.
void SelectSceneDrawContext(uint32_t state, uint32_t c);

// The inset projection, the inset target bound, the ShadeRecord's colour
// word applied, the inset camera's transform, viewport and context, and the
// environment texture word from the slot's environment target.
void BeginInsetView(uint32_t state, uint32_t k);
// The inset projection (far value: the inset far value, or for the B
// variant the second one), transform, viewport and context again.
void ReapplyInsetCamera(uint32_t state, uint32_t k);
void ReapplyInsetCameraB(uint32_t state, uint32_t k);
// Target context k current with the target size's projection: the inset
// camera's re-application (its far value is the on-screen one).
inline void BeginTargetContextDraw(uint32_t state, uint32_t k) { ReapplyInsetCamera(state, k); }
// The environment texture word cleared and the inset target resolved.
void EndInsetView(uint32_t state, uint32_t k);
// Writes the frame's ten vertices for slot k around the inset box on the
// main camera c's viewport into `out` (60 bytes); returns false when there
// is no box to frame (a viewport width of 0, or a camera count outside 1-4).
bool BuildInsetFrame(uint32_t state, uint32_t k, uint32_t c, uint32_t out);
// The frame as one opaque black strip, then the inset picture in the box.
void PresentInsetView(uint32_t state, uint32_t k, uint32_t c);

// The frustum planes of camera c into the 96 bytes at `out` (a ViewFrustum)
// and its view matrix's address into the frustum's matrix word.
void BuildSlotFrustum(uint32_t out, uint32_t c);
// A complete second view of the scene with slot k's inset camera into the
// slot's inset target; `slot` is the slot's ViewRecord, p the node
// parameter. A slot without an inset target or an inset camera draws
// nothing. Returns 1 when it drew the inset, 0 when not.
uint32_t DrawInsetView(uint32_t state, uint32_t scene_node, uint32_t k, uint32_t slot, float p);
// Faces 0 to 3 of slot k's environment target around `position` (three
// floats) with the environment camera. A slot without an environment
// target draws no faces.
void DrawSlotEnvironmentFaces(uint32_t state, uint32_t scene_node, uint32_t k, uint32_t slot, uint32_t position,
                              float p);

// Stand-in values of the tables and constants above, by range.
void WriteInsetImageData();
inline constexpr uint32_t kInsetImageDataFirst = kInsetBoxTable;
inline constexpr uint32_t kInsetImageDataEnd = kInsetFieldOfView + 4;
void WriteInsetConstants();
inline constexpr uint32_t kInsetConstantsFirst = kInsetFarB;
inline constexpr uint32_t kInsetConstantsEnd = kInsetBackgroundValue + 4;

}  // namespace game
