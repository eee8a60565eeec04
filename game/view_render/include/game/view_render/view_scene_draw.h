// The view scene draw: a view's nodes walked in the order of the active
// list (or a pass list) and handed to the element, sprite, mesh and light
// draws, from each node's read half (drawn only while its draw-flag byte is
// 0). Packet 34 and the per-view 3D draw call these. Render thread only.
#pragma once

#include <cstdint>

namespace game {

// The value that replaces a node value when the style's texture is missing.
inline constexpr uint32_t kNodeMissingTextureValue = 0x82000C04;

// Last to first: the light animation (with a shade record), the half
// preparation (slot 6, second argument 0), the element's first group for
// kinds other than 2. No mesh batch for an empty list.
void DrawViewScene(uint32_t array, uint32_t shade);
// First to last: the light animation, then the element tree of kind 2 or the
// element's second group with the effect-group step (off for every slot
// with flags 0x30, for the focus slot with flag 0x02).
void DrawViewSceneB(uint32_t array, uint32_t shade);
void DrawNodeElement(uint32_t node, uint32_t context, uint32_t flag, uint32_t pass);
// The node of position `position` of the active list from its read half:
// the mesh draw state set, the element record's screen element (model slot
// kNodeScreenElementSlot's second group) with the list's view while the
// half's display state is 0, then the mesh batch closed. A position past
// the list's draw count draws nothing.
inline constexpr uint32_t kNodeScreenElementSlot = 4;
void DrawViewNode(uint32_t array, int32_t position);
// The background, the sprites of every active node but slot `skip_index`
// (negative: none left out), then the scene render state.
void DrawViewBackground(uint32_t array, int32_t skip_index, uint32_t argument, float value);
// The slot's node mesh (A: only while its half is drawn and flag 0x01 is
// clear), else the projector's reset (A: SetDefaultProjectorState, B:
// ResetMeshDrawParams).
void DrawSlotMeshSetA(uint32_t array, int32_t index, uint32_t argument);
void DrawSlotMeshSetB(uint32_t array, int32_t index, uint32_t argument, float scale);
// Pass list k's nodes' lights with the light block published, then effect
// module 5's draw; nothing for an empty list.
void UpdateViewLighting(uint32_t array, uint32_t block, uint32_t pass);

// The node draw helpers. A definition without a style record (+12) draws
// no sprites and no meshes.
void DrawNodeElementTree(uint32_t node, uint32_t argument, float value);
void DrawNodeSprites(uint32_t node, uint32_t unused);
void DrawNodeMeshA(uint32_t node, uint32_t argument);
void DrawNodeMeshB(uint32_t node, uint32_t block, float scale);

}  // namespace game
