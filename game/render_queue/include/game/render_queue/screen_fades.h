// The screen-pass manager's per-frame steps at every present: the advance of
// its effect records and the draw of the active ones.
//
// This build has no screen fades or screen blur yet: both steps do nothing
// and say so once in the log ("[stand-in]"). Render thread only.
#pragma once

#include <cstdint>

namespace game {

void UpdateScreenFades(uint32_t manager);
void DrawScreenFades(uint32_t manager);

}  // namespace game
