// The front-end screens' handlers the load chains call. The front-end
// screens are not built yet: each keeps nothing and says so once in the log.
#pragma once

#include <cstdint>

namespace game {

uint32_t RunScreenHandlerB(uint32_t screen, uint32_t selection, uint32_t flags);
void DrawScreenHandlerD(uint32_t screen);
// Builds the screen's elements from the record's data addresses.
void RunScreenHandlerC(uint32_t screen, uint32_t record);
void SetBlendStateForScreenB(uint32_t screen);
void LookupScreenObjectB(uint32_t screen);

}  // namespace game
