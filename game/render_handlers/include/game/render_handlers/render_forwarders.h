// Render-side forwarders: stable entry points by which the view, model
// instance and effect code reach the draw-object and shading routines (see
// also DrawObjectPartAt and LoadIndirectWord in render_objects.h and packet
// 36's ExecDrawCommandB in packet_handlers.h). Render thread only.
#pragma once

#include <cstdint>

namespace game {

// SetDrawItemFlags (SetDrawObjectMaterialFlags) on the draw object the
// holder holds (mode 0 alpha-reference override on, 1 override off and
// blending on, 2 blending off); nothing for an empty holder.
void ExecDrawCommandA(uint32_t holder, int32_t mode);
// The mesh shading scale: SetMeshParamScale (SetShadingFactor). Packet 36's
// ExecDrawCommandB forwards to SetMeshParamFactors (SetHemispherePair).
void ExecDrawMeshCommand(float factor);
// Reloads the light records (the view set-up): ReloadDrawSlots
// (ReloadLightRecords).
void ExecSpriteOpF();
// Resets the material globals: ResetDrawParams (ResetMaterialGlobals).
void ExecSpriteOpE();
// The two mesh-set resets of the view code are the projector resets:
// DrawMeshSetA is SetDefaultProjectorState (scene_lights.h, projector A off)
// and DrawMeshSetB is ResetMeshDrawParams (draw_params.h, projector B's
// texture and scalar off).
// The text scale of the text drawing (a word of ours, 1 at the start).
// The world label draw does not read it yet.
void SetTextScale(float scale);
float GetTextScale();

}  // namespace game
