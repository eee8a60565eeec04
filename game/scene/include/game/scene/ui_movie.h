// The UI movie layer as the main loop drives it: start, per-step update and
// poll, stop.
//
// This build has no movie system yet: start and stop are logged, the update
// and the poll do nothing.
#pragma once

#include <cstdint>

namespace game {

// Guest address of the UiMovieState object.
uint32_t UiMovieState();

// Clears the layer's state and starts the movie system on the device.
void StartUiMovie(uint32_t state, uint32_t device);
void UpdateUiMovie(uint32_t state);
void PollUiMovie(uint32_t state);
void StopUiMovie(uint32_t state);

}  // namespace game
