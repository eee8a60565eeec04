// The race audio's frame: the listeners from the views, the hold, the
// nearest-eight rule of many-car races, every car sound source's update
// (its engine values, positions, distance, proximity factor, pre-start rev
// profile, gear-change dip, the listened car's cues, play state) and the
// race-wide cues.
#pragma once

#include <cstdint>

namespace game {

// One race frame (UpdateRaceAudio, declared in race_audio.h): `request`
// bit 0 asks for the hold.

// The nearest-eight rule (NearestEightRule): in a race-kind-1 race of more
// than eight sources, the eight sources other than source 0 nearest to the
// listener stay audible, the others are culled.
void ApplyNearestEightRule(uint32_t audio);
// The rule sets each source's audible state with SetSourceMute
// (SetSourceAudible elsewhere).
// One source's frame; `mode` bit 0 enables set 0's starts, bit 1 set 1's.
void UpdateCarSoundSource(uint32_t source, int32_t mode);
// The source's play state from the hold and its audible state (a computer
// car), or stepping out of a hold (the listened car).
void UpdateSourcePlayState(uint32_t source);
// The per-car cue steps (UpdateCarAudioStepA to G; car_event_voices.cpp).
// The wheel surfaces (B): each wheel's surface code, its layer slots (3 + w,
// 7 + w of set 1) at the wheel, the wheel weights from the load balance,
// the special state's frame count and the layer mix, the surface cues (a
// change stops that wheel's voice) and the surface one-shots of the plain
// player car. The course side (C): the side angle, the proximity to the
// course side and which side, slots 1 and 2 placed there. The impact (D)
// with its ten-frame hold, the special state (E), the event state (F) and
// the gauges (G) fire one-shots in slot 31 of set 1. While the race audio
// is held the one-shots and the counting stop (the impact's hold still
// counts down).
void UpdateWheelSurfaces(uint32_t source);
void UpdateCourseSideVoices(uint32_t source);
void PlayImpactCue(uint32_t source);
void PlaySpecialStateCue(uint32_t source);
void PlayEventStateCue(uint32_t source);
void PlayGaugeCue(uint32_t source);
// Where the engine voices sit: between the front wheels (layout 1), the
// rear wheels (3 or 4), else at the car.
void UpdateEnginePosition(uint32_t source);

}  // namespace game
