// The end of a frame: the scene target copied into the display target, the
// frame finished and presented, the last composed frame shown again while
// the render thread is busy elsewhere, and the full-screen quads these steps
// draw. Render thread only.
#pragma once

#include <cstdint>

namespace game {

// Copies the scene target into the display target and makes the display
// target CurrentColourTarget; a drop-depth byte not 0 also unbinds the depth
// surface (CurrentDepthTarget 0). The low byte of `mirror` mirrors the copy
// left to right; a read-back word not 0 reads the scene target back.
void DrawTargetCopy(uint32_t drop_depth, uint32_t mirror, uint32_t read_back);
// Ends the frame: the safe-area outline when the outline byte is not 0,
// FinishAndPresentFrame, a new capture of the display surface and the scene
// target set bound for the next frame.
void DrawFrameOverlay(uint32_t outline, uint32_t read_back);

// Binds the display target, advances the screen fades, resolves the
// composed frame (reading it back when `read_back` is not 0), runs the
// screen filter when it is enabled, presents and marks the frame timer.
// FrameDoneFlag is 0 while it works and 1 after. Also named ComposeFrame.
void FinishAndPresentFrame(uint32_t read_back);
// When a frame has been presented and more than `threshold` (in the frame
// timer's unit; NaN: never) has passed since, shows the composed frame once
// more (one present), with the device's render target 0 and depth surface
// restored afterwards. Without a frame timer it does nothing. Returns 0.
int32_t DrawCompositeStage(double threshold);

// Packet 64: binds the display target and draws its own current texture
// (the one packet 63 resolves into) over it.
void ExecFullscreenQuadCommand();
// The target copy's quad into a W x H destination (the source size is not
// used), mirrored left to right when the low byte of `mirror` is not 0. The
// texture and filters in force are the caller's.
void DrawCopyQuad(uint32_t device, uint32_t width, uint32_t height, uint32_t source_width, uint32_t source_height,
                  uint32_t mirror);

}  // namespace game
