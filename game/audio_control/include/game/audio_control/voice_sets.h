// The voice sets of a car sound source: the gain rule of the 22 sound
// definition kinds and the per-set loop that starts, refreshes and stops
// each definition's voice from the source's control values.
#pragma once

#include <cstdint>

namespace game {

// The gain of definition `def` (index `index` of its list) for the source,
// with the state of its voice (0 playing, -1 free or ended); kinds with a
// pan write it into `aux` (0 otherwise). Kind 8 rewrites
// the definition's cue index from the source's wheel cue words
// (PrepareEngineVoice elsewhere).
float ComputeSoundDefGain(uint32_t source, int32_t voice_state, uint32_t def, int32_t index, float& aux);
// Runs set 0 (the car's own definitions, row tableRow) or set 1 (the
// shared ones) of the source: each definition's level from its gain, level
// and curves; a free slot starts above the start level once its re-trigger
// delay has passed (only with `enable`), a busy one is refreshed at or above
// the keep level and stopped below it. A stopping source (state 2) stops
// its voices. After set 0 the previous gear, load and position are kept
// (PlayVoiceGroup elsewhere).
void UpdateSourceVoiceSet(uint32_t source, int32_t set, int32_t step_milliseconds, int32_t enable);

// Stops a source: state 2 and both sets run down; a listened car's course
// voices 14 and 15 stopped (StopCarSoundSource; StopSourceVoicesAlways
// elsewhere).
void StopCarSoundSource(uint32_t source);
// The same only when the source's car is active (StopActiveCarSoundSource
// elsewhere).
void StopSourceVoices(uint32_t source);

}  // namespace game
