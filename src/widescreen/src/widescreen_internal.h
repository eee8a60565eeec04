// What the widescreen squeeze and the HUD edge layout share.
#pragma once

#include "rex/host_routines.h"

namespace vk8::widescreen_internal {

// vk8_aspect_ratio as given (0 at start), vk8_hud_fix, vk8_hud_edges.
double AspectSetting();
bool HudFixOn();
bool HudEdgesOn();
// True when the setting lies within 1 to 6.
inline bool AspectInRange(double setting) { return setting >= 1.0 && setting <= 6.0; }

// The routines the HUD edge layout wraps, and its registration.
void RegisterHudEdgeRoutines(rex::FunctionTableBuilder& builder);

}  // namespace vk8::widescreen_internal
