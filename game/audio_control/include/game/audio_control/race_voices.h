// The voice helpers of the race audio (a SoundVoice is a source's
// VoiceSlot): start a positioned cue in a free slot, refresh a slot's cue,
// poll whether it still plays; and the cues that only the listened car runs
// each frame: the course zone voices 14 and 15 and the one-shot contact and
// event cues on course voice 31.
#pragma once

#include <cstdint>

namespace game {

// The listener record a source's positioned cues are heard by: listener 1
// in a race-state kind 3 race when the car is player 1 of an ordinary race
// or the second view is selected, else listener 0.
uint32_t SourceListener(uint32_t source);

// Starts cue (bank) `cue`, entry `argument`, in the free slot (group,
// voice) at the slot's position, heard by the source's listener, with
// volume f1 (f2, the pan, is not a parameter of the positioned start; the
// sound system pans by position): 1 when it started (slot state 2), 0 when
// the slot is busy or the start failed (StartSourceVoice3D elsewhere; the
// sound system's SndPlayCue3DUpdate is SndPlayCue3DById).
int32_t StartVoice3d(uint32_t source, int32_t cue, int32_t argument, int32_t param, int32_t group, int32_t voice, float f1,
                     float f2);
// Refreshes the slot's cue: a plain cue's volume and pan (SndSetCueParamPair
// is SndSetCueParams); a positioned one's pitch only when far mode is 0, the
// source is at least FarDistance away and the view did not cut, else its
// position and volume (SndPlayCue3D is SndUpdatePlayingCue3D). 1 when the
// slot holds a cue, 0 (nothing called) when it is free. `pass` is not a
// parameter of the sound calls (UpdateSourceVoice elsewhere).
int32_t UpdateVoice(uint32_t source, int32_t pass, int32_t param, int32_t group, int32_t voice, int32_t far_mode, float f1,
                    float f2);
// -1 when the slot is free or its cue has ended (the slot is then freed;
// SndGetCueStateA is SndIsCueFinished), 0 while it plays
// (QuerySourceVoiceState elsewhere).
int32_t PollVoice(uint32_t source, int32_t group, int32_t voice);

// The listened car's course zone voices 14 and 15 from zone layers 8 to 11.
void UpdateCourseZoneVoices(uint32_t source);
// The contact angle folded into a quarter turn either way, as a pan.
float ContactPan(float angle);
// The contact cue on course voice 31 (at most every 11 frames).
void PlayCarContactCue(uint32_t source);
// The event cue on course voice 31 in every frame the car's event word is 1.
void PlayCarEventCue(uint32_t source);

// Byte z of zone layer k of the race audio (signed); 0 for a missing
// layer or a zone outside 0 .. layer length - 1.
int32_t ZoneByte(uint32_t audio, int32_t layer, int32_t zone);

// Stops every playing cue (SndStopCueInstance is SndStopAllCues): the race
// controller's stop of the race audio's cue instance record. 0.
int32_t StopRaceCueInstance(uint32_t record);

}  // namespace game
