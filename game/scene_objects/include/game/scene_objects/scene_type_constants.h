// Image constants of the spinning props (type 16), flash fields (type 18)
// and crossfading models (type 23), our values by role (f32), after the
// flipbook constants in the scene objects' image data.
#pragma once

#include <cstdint>

#include "game/scene_objects/placed_models.h"
#include "game/support/data_area.h"

namespace game {

// D: phase units per duration count of a prop segment.
inline constexpr uint32_t kPropDurationUnit = kFlipbookImageDataEnd;
// R: phase units per second of frame time.
inline constexpr uint32_t kPropPhaseRate = kFlipbookImageDataEnd + 4;
// A: a prop's full turn (radians).
inline constexpr uint32_t kPropFullTurn = kFlipbookImageDataEnd + 8;
// U: a flash point's offset unit (metres).
inline constexpr uint32_t kFlashOffsetUnit = kFlipbookImageDataEnd + 12;
// A: the crossfade's alpha level at blend 1.
inline constexpr uint32_t kCrossfadeAlphaScale = kFlipbookImageDataEnd + 16;
inline constexpr uint32_t kSceneTypeImageDataEnd = kFlipbookImageDataEnd + 20;
static_assert(kSceneTypeImageDataEnd <= ImageDataBlock(23));
void WriteSceneTypeImageData();

}  // namespace game
