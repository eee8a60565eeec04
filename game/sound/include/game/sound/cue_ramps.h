// Cue volume ramps: a cue's volume (paramA of its instances) moved linearly
// to a target over a time, to fade a cue, fade it in from silence, or fade
// it out and stop it. One static table of 192 ramps, one per instance index;
// the sound system's frame update advances them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/sound/cue_manager.h"
#include "game/support/guest.h"

namespace game {

struct CueRamp {
  be<float> rate;           // volume change per millisecond
  be<int32_t> remainingMs;  // the ramp runs while this is above 0
  be<int32_t> stopAtEnd;    // 1: the cue is stopped when the ramp ends
  be<uint32_t> playId;      // 0: a free entry
};
static_assert(sizeof(CueRamp) == 16);

struct CueRampTable {
  CueRamp ramps[kCueInstanceCount];
};
static_assert(sizeof(CueRampTable) == 3072);

int32_t RampCueVolume(uint32_t table, uint32_t play_id, float target, int32_t time_ms);
int32_t PlayCueFadeIn(uint32_t table, int32_t bank_id, int32_t cue_index, float target, int32_t time_ms,
                      uint32_t play_id_out);
int32_t FadeOutCue(uint32_t play_id, int32_t time_ms);
int32_t StartCueFadeOut(uint32_t table, uint32_t play_id, int32_t time_ms);
void UpdateCueRamps(uint32_t table, int32_t elapsed_ms);
int32_t SetCueRamp(uint32_t table, int32_t index, uint32_t play_id, int32_t time_ms, float change);
int32_t FindInstanceByPlayId(uint32_t play_id);

}  // namespace game
