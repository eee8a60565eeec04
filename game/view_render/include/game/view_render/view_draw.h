// The per-view 3D draw (the frame's slot 21, DrawView3D, in view_frame.h):
// the pass tables it reads and two of its steps; the per-view steps of the
// draw pipeline are view_pipeline.h's. Render thread only.
#pragma once

#include <cstdint>

namespace game {

// The pass tables the camera slots' selectors index (colour: 28-byte
// records, main: 24-byte records), the light block the slots fill, and the
// capture hook's word.
inline constexpr uint32_t kColourPassTable = 0x8236BA80;
inline constexpr uint32_t kMainPassTable = 0x8236BD10;
inline constexpr uint32_t kDepthPlanePassTable = 0x8236BBB8;
inline constexpr uint32_t kDepthRangePassTable = 0x8236BB10;
inline constexpr uint32_t kViewLightBlock = 0x824D4F98;
inline constexpr uint32_t kCaptureHook = 0x824D4F20;
inline constexpr uint32_t kRenderObjectTablePointer = 0x824F0384;

// The showcase render flag: a byte the showcase sets to 1 at its start and
// to 0 at its end; while it is set the per-view draw leaves out its inset
// views (DrawView3D's step 7).
uint32_t ShowcaseRenderFlag();
// The world-anchored labels seen from `position` (DrawTextLabels); the
// per-view draw's step also named DrawViewScreenElements.
void DrawNodeLabels(uint32_t position, uint32_t scene_active);
// The record's five floats (+4 .. +20) into a block for the main pass of
// camera k.
void RunViewMainPass(uint32_t k, uint32_t record);

}  // namespace game
