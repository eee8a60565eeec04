// The fixed render targets as the screen passes, the 3D views, the render
// thread's frame and the command interpreter reach them: the scene target
// set, the current targets and their rebinding, the resolves and textures of
// the scene and display targets, the reduced (glow) targets and the game
// viewport. Packet 57 is ApplyGameViewport, packet 63 ResolveDisplayTarget.
// Render thread only.
#pragma once

#include <cstdint>

namespace game {

// Binds SceneTarget to render target 0 and the SceneDepthSurface's surface
// as depth surface, and makes them CurrentColourTarget and
// CurrentDepthTarget.
void SetRenderTargetSet();
// Binds the SceneDepthSurface's surface and makes it CurrentDepthTarget;
// render target 0 stays.
void RestoreDepthSurface();
// Binds CurrentColourTarget to render target 0 and CurrentDepthTarget's
// surface (none when it is 0) as depth surface.
void RebindCurrentTargets();
// Render target 0 and the depth surface become none; the current targets
// are kept for RebindCurrentTargets.
void UnbindRenderTargets();
// The texture getters and the display resolve are also named GetSceneTexture,
// GetFrameTexture and ResolveFrameTarget.
void ResolveSceneTarget();
uint32_t GetSceneTargetTexture();
void ResolveDisplayTarget();
uint32_t GetDisplayTargetTexture();
// The glow target of `index` + 1 views (also named GetGlowTarget): ReducedTargetA (320 x 180) for 0,
// ReducedTargetB (320 x 90) for 1, ReducedTargetC (160 x 90) for 2 and
// above.
uint32_t GetReducedTarget(uint32_t index);
// The device viewport, depth range c0 to c1.
void ApplyGameViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height);

}  // namespace game
