// The default drawer's movie function call and the default sound hook's
// start and stop: the three built-in function names switch the handle's
// direction source or busy word, any other name goes to the screen's
// listener; a frame's sounds go to the callbacks the screen registered.
#pragma once

#include <cstdint>

namespace rex {
struct PPCContext;
}

namespace game {

// The function name's index comes from the movie's action code: an index
// outside the movie's function names calls nothing.
void CallMovieFunction(uint32_t drawer, uint32_t index, uint32_t target, uint32_t button);
// The callback with the sound name first and the call's other arguments
// (words and float registers) as they came; nothing without a callback.
void StartMovieSound(rex::PPCContext& ctx, uint8_t* base);
void StopMovieSound(rex::PPCContext& ctx, uint8_t* base);

}  // namespace game
