// The per-view 3D draw (the frame's slot 21, DrawView3D, in view_frame.h)
// and the per-camera steps it calls that the view's draw pipeline builds
// out: those are the least their caller needs so far, each says what it
// leaves out. Render thread only.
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

// Camera slot k's draw transform, viewport and draw context (camera `id`);
// the environment texture word is left as it is.
void BeginSceneCamera(uint32_t scene, uint32_t k, uint32_t id);
// The camera's end step: nothing to end yet.
void FinishSceneCamera(uint32_t scene, uint32_t id);
// The text scale stays as it is (said once).
void UpdateSceneFontScale(uint32_t scene);
// No effect module is drawn yet (said once).
// The showcase render flag: a byte the showcase sets to 1 at its start and
// to 0 at its end, for the per-view draw to leave out one of its steps
// while a showcase runs. Nothing reads it yet (the step is not built).
uint32_t ShowcaseRenderFlag();
void DrawViewEffects(uint32_t block, uint32_t k, uint32_t projection, uint32_t slot);
// No target passes yet (said once).
void RunViewTargetPasses(uint32_t slots, uint32_t n, uint32_t scene_node);
// The world-anchored labels seen from `position` (DrawTextLabels).
void DrawNodeLabels(uint32_t position, uint32_t scene_active);
// The record's five floats (+4 .. +20) into a block for the main pass of
// camera k.
void RunViewMainPass(uint32_t k, uint32_t record);

}  // namespace game
