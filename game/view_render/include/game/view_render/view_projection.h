// View projections (a camera's DrawState: projection values and viewport in
// a 1440 x 800 screen space) and the split-screen layout of one to four
// cameras.
//
// The aspect comes from the aspect hook (AspectRoutineAddress,
// command_queue.h); the two-camera aspect is scaled by the second hook
// (ScaleByWideAspectAddress). Both are reached through the function table,
// so that the host's widescreen fix replaces them for every caller.
#pragma once

#include <cstdint>

namespace game {

// Image constants the view projections read.
inline constexpr uint32_t kViewFieldOfView = 0x8200FAE4;     // f32
inline constexpr uint32_t kViewAspect = 0x82001C54;          // f32, 16/9
inline constexpr uint32_t kViewNear = 0x820015F4;            // f32
inline constexpr uint32_t kViewFar = 0x82000C04;             // f32
inline constexpr uint32_t kTwoCameraAspect = 0x8200FB90;     // f32, a 1440 x 400 stripe
inline constexpr uint32_t kCameraTags = 0x8200FB94;          // four words
inline constexpr uint32_t kCameraIds = 0x8200FBA4;           // four words: camera of slot k
inline constexpr uint32_t kViewImageDataFirst = kViewFieldOfView;
inline constexpr uint32_t kViewImageDataEnd = kCameraIds + 16;

// The screen space of the viewports.
inline constexpr int32_t kViewScreenWidth = 1440;
inline constexpr int32_t kViewScreenHeight = 800;
inline constexpr uint32_t kMaxViewCameras = 4;

// Initialises the projection fields and the full-screen viewport of a
// 752-byte DrawState (the matrices are left alone); returns it.
uint32_t InitViewProjection(uint32_t projection);
// The viewports of cameras 0 to count - 1 of the draw state (count 3 as 4,
// above 4 as 4, 0 or below none); a split flag lays quadrant columns out
// right to left.
void LayoutViewports(uint32_t draw_state, int32_t count, uint32_t split);
inline void LayOutViewports(uint32_t draw_state, int32_t count, uint32_t split) {
  LayoutViewports(draw_state, count, split);
}
// The aspect a projection of the view takes: kViewAspect through the aspect
// routine.
float ViewAspect();

// The hook that scales the two-camera aspect: handed the address of a float
// slot that holds the image's constant; the game's routine there
// (KeepAspectSlot) leaves it, the host's widescreen fix registers its own.
uint32_t ScaleByWideAspectAddress();

// Stands in for the image constants above.
void WriteViewImageData();

}  // namespace game
