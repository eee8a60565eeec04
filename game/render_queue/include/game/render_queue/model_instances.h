// Model instances: the per-node state that draws the slots of a ModelRecord
// (model_files.h): one matrix per part index, an opacity table that fades
// parts, and a facing mask that hides parts by the side from which the
// camera sees them. The view-node code keeps two per node and draws the
// current one while its hidden byte is 0. Render thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

inline constexpr uint32_t kInstanceMatrixCount = 60;
inline constexpr uint32_t kInstanceOpacityCount = 23;

struct ModelInstance {
  be<float> matrices[kInstanceMatrixCount][16];  // rows; row 3 the translation
  be<float> lightTint[3];                        // handed to SetSceneLights
  be<float> opacity[kInstanceOpacityCount];      // by a part's opacity index
  be<float> shadingFactor;
  be<float> further[2];  // zero at initialisation, not read here
  uint8_t unused3956[12];
  be<uint32_t> facingMask;  // bit n hides the mask-obeying parts of matrix n
  be<uint32_t> lightSet;    // the scene light set, 0: none
  uint8_t cleared;          // 0 at initialisation
  uint8_t hidden;           // 1 at initialisation; drawn only while 0
  uint8_t lightingMode;     // handed to SetSceneLights
  uint8_t pad;
};
static_assert(offsetof(ModelInstance, lightTint) == 3840);
static_assert(offsetof(ModelInstance, opacity) == 3852);
static_assert(offsetof(ModelInstance, shadingFactor) == 3944);
static_assert(offsetof(ModelInstance, further) == 3948);
static_assert(offsetof(ModelInstance, facingMask) == 3968);
static_assert(offsetof(ModelInstance, lightSet) == 3972);
static_assert(offsetof(ModelInstance, cleared) == 3976);
static_assert(offsetof(ModelInstance, hidden) == 3977);
static_assert(offsetof(ModelInstance, lightingMode) == 3978);
static_assert(sizeof(ModelInstance) == 3980);

// Identity matrices, unit tint, opacity entry 0 the unit and the others 0,
// zero shading factor and further floats, no mask, no light set, hidden.
void InitModelInstance(uint32_t instance);
// (b x V + V3) . (a x V) over x, y, z, with a and b rows 0 and 3 of the
// part matrix: which side of the part the camera sees.
float ComputePartFacing(uint32_t part_matrix, uint32_t view_matrix);
// The facing mask from instance matrices 5 to 12 and the view matrix of a
// DrawState-shaped record (its fifth matrix).
void UpdatePartFacingMask(uint32_t instance, uint32_t draw_state);
// 1 after setting the draw colour and the target's model matrix for a part
// to be drawn; 0 for a part hidden by the mask or below the minimum opacity.
uint32_t PreparePartDraw(uint32_t part, uint32_t instance, uint32_t target);
// Parts 0 .. first-group count - 1 of the slot, and the second group's.
// A slot without a draw object, or a slot past the eighth, draws nothing.
void DrawModelSlotFirstGroup(uint32_t record, uint32_t slot, uint32_t instance, uint32_t target);
void DrawModelSlotSecondGroup(uint32_t record, uint32_t slot, uint32_t instance, uint32_t target);
// Every part of the slot in a depth pass, then a colour pass with each
// opacity times the fade; nothing when the fade is below the minimum
// opacity.
void DrawModelSlotFaded(uint32_t record, uint32_t slot, uint32_t instance, uint32_t target, float fade);

}  // namespace game
