// The steps of the movie library that the stream layer's server callbacks
// run on a handle record: the handle's sequence step, the start and end
// steps, the stop test and the stop, the control and sound of its output
// records (movie_outputs.h) and the set-up of its stream table.
#pragma once

#include <cstdint>

#include "game/movie/movie_outputs.h"

namespace game {

// Nothing unless seamless playback was enabled and started (never here).
void MovieRunHandleStateMachine(uint32_t handle);
// StartPlayback on the stream handle; -307 (library error) on failure.
int32_t MovieServiceHandleA(uint32_t handle);
// With a reader whose file was read to its end: MarkSourceCompleted.
void MovieServiceHandleB(uint32_t handle);
// 1 when the reader is settled and the handle out of service.
int32_t MovieServiceHandleC(uint32_t handle);
// Under the movie library lock.
void MovieStopHandle(uint32_t handle);
// The read ring as the stream handle's input source; -312 (library error)
// when the stream handle refuses it.
int32_t MovieSetupStreamTable(uint32_t handle);

}  // namespace game
