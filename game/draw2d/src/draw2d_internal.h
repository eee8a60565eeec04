// What the 2D layer's and the text system's sources share.
#pragma once

#include <cstdint>

#include <spdlog/spdlog.h>

#include "game/draw2d/font_system.h"
#include "game/draw2d/layer_2d.h"
#include "game/support/guest.h"

namespace game::draw2d_internal {

// Truncation toward zero to 32 bits: NaN and anything below the range give
// the lowest value, anything at or above 2147483647 the highest.
int32_t TruncateSaturating(float value);

inline GuestRef<FontSystem> Font(uint32_t font) { return GuestRef<FontSystem>(font); }
// The global TargetSet2d, read afresh from the image's pointer.
inline uint32_t GlobalSet() { return Load<uint32_t>(kTargetSet2dPointer); }

}  // namespace game::draw2d_internal
