// The sound outside races (the showcase): the listener from the race
// audio's menu listener object, and the engine voices of the car shown, on
// car sound source 0. Main thread only.
#pragma once

#include <cstdint>

namespace game {

// Once a frame with the shown car's position (x, y, z): listener 0 from the
// menu listener object (still, front from its heading); from the second
// call on the engine voices of source 0 there; the frame counter and the
// previous listener position; the showroom cue sequence
// (PlayShowroomCueSequence) plays at its frames.
void UpdateFreeListenerAudio(uint32_t audio, float x, float y, float z);
// One step of the source's engine voices outside races, the car at
// (x, y, z): load 60 and rev 300; each definition of the source's car set
// (those not driven by speed) starts, refreshes or stops its positioned
// voice by the level its tables give at rev 300, heard by listener 0 with
// zero velocity (UpdateShowroomEngineSound elsewhere).
void UpdateFreeEngineVoices(uint32_t source, float x, float y, float z);

}  // namespace game
