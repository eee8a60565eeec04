// Import thunks of the console image through which game code reaches system
// calls that the host may replace: such a call always goes through the
// function table at its thunk's address.
#pragma once

#include <cstdint>

namespace game {

// XGetLanguage: the system language, 1 to 6 for the languages the game knows.
inline constexpr uint32_t kXGetLanguageAddress = 0x8232FE74;

}  // namespace game
