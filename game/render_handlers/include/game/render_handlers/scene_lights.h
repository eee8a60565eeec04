// Scene lights: the lighting that model parts are drawn with.
//
// This build has no scene lighting yet: SetSceneLights loads nothing and
// says so in the log ("[stand-in]") at its first call. Render thread only.
#pragma once

#include <cstdint>

namespace game {

// Loads a light set with the tint (three floats) and the lighting mode.
void SetSceneLights(uint32_t light_set, uint32_t tint, uint8_t mode);

}  // namespace game
