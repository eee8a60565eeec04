/*
 * Changes cue volumes over time by keeping one ramp per instance slot and stepping the active ones
 * in UpdateCueRamps. A ramp is stored at the index of the cue's first instance, but it also keeps
 * the play id, and each step looks the cue up again by that id. Volume here is parameter A of the
 * instances. A ramp is idle when its remaining time is 0 or less, or its play id is 0.
 */
#include "game/sound/cue_ramps.h"

#include <cmath>

#include "game/sound/cue_instances.h"
#include "game/sound/sound_data.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

CueRamp& Ramp(uint32_t table, uint32_t index) { return GuestRef<CueRampTable>(table)->ramps[index]; }

// The cue's volume through `volume`; a failure status when no instance
// carries the play id.
int32_t CurrentVolume(uint32_t play_id, float& volume) {
  GuestStackFrame frame;
  const uint32_t out = frame.Allocate(4);
  if (const int32_t status = GetCueParamA(play_id, out); status != 0) return status;
  volume = Load<float>(out);
  return 0;
}

}  // namespace

int32_t RampCueVolume(uint32_t table, uint32_t play_id, float target, int32_t time_ms) {
  const int32_t index = FindInstanceByPlayId(play_id);
  if (index < 0) return index;
  float volume = 0.0f;
  if (const int32_t status = CurrentVolume(play_id, volume); status != 0) return status;
  CueRamp& ramp = Ramp(table, uint32_t(index));
  // The rate is the volume change per millisecond: going from 1.0 to 0.5 in 500 ms gives -0.5 /
  // 500 = -0.001, so a 16 ms update lowers the volume by 0.016.
  ramp.rate = (target - volume) / float(time_ms);
  ramp.remainingMs = time_ms;
  ramp.stopAtEnd = 0;
  ramp.playId = play_id;
  return 0;
}

int32_t PlayCueFadeIn(uint32_t table, int32_t bank_id, int32_t cue_index, float target, int32_t time_ms,
                      uint32_t play_id_out) {
  const float zero = Load<float>(kSoundZero);
  if (const int32_t status = PlayCue(bank_id, cue_index, zero, zero, 0, play_id_out); status != 0) return status;
  const uint32_t play_id = Load<uint32_t>(play_id_out);
  const int32_t index = FindInstanceByPlayId(play_id);
  if (index < 0) return index;
  // The cue was started at zero volume, so the target is also the whole change to cover.
  SetCueRamp(table, index, play_id, time_ms, target);
  return 0;
}

int32_t FadeOutCue(uint32_t play_id, int32_t time_ms) { return StartCueFadeOut(kCueRampTableAddress, play_id, time_ms); }

int32_t StartCueFadeOut(uint32_t table, uint32_t play_id, int32_t time_ms) {
  const int32_t index = FindInstanceByPlayId(play_id);
  if (index < 0) return index;
  float volume = 0.0f;
  if (const int32_t status = CurrentVolume(play_id, volume); status != 0) return status;
  CueRamp& ramp = Ramp(table, uint32_t(index));
  const float rate = -(volume / float(time_ms));
  ramp.rate = rate;
  // Written as a negated comparison so that a NaN rate stops the cue as well. At volume 0 the rate
  // is -0.0, which is not below zero.
  if (time_ms <= 0 || !(rate < Load<float>(kSoundZero))) {
    // Already silent, or no time: the cue stops now.
    StopCueByPlayId(play_id);
    return 0;
  }
  ramp.remainingMs = time_ms;
  ramp.stopAtEnd = 1;
  ramp.playId = play_id;
  return 0;
}

void UpdateCueRamps(uint32_t table, int32_t elapsed_ms) {
  for (uint32_t i = 0; i < kCueInstanceCount; ++i) {
    CueRamp& ramp = Ramp(table, i);
    if (ramp.remainingMs <= 0 || ramp.playId == 0) continue;
    const uint32_t play_id = ramp.playId;
    // The cue's volume is parameter A of its first instance; the new volume
    // goes to every instance from there on.
    const uint32_t first = FirstInstanceWithPlayId(play_id);
    if (first >= kCueInstanceCount) {
      // The cue has ended.
      ramp.remainingMs = 0;
      ramp.playId = 0;
      continue;
    }
    const float volume = InstanceParamA(first);
    SetCueParamAFrom(first, play_id, std::fma(float(ramp.rate), float(elapsed_ms), volume));
    // Subtracting as unsigned avoids signed overflow, which would be undefined behaviour.
    ramp.remainingMs = int32_t(uint32_t(int32_t(ramp.remainingMs)) - uint32_t(elapsed_ms));
    // A ramp without stopAtEnd just goes idle once its time is used up; a fade-out also stops the
    // cue.
    if (ramp.remainingMs <= 0 && ramp.stopAtEnd != 0) {
      StopCueByPlayId(play_id);
      ramp.playId = 0;
    }
  }
}

// Unlike RampCueVolume, this takes the difference to cover rather than the final volume, and does
// not read the current one.
int32_t SetCueRamp(uint32_t table, int32_t index, uint32_t play_id, int32_t time_ms, float change) {
  if (uint32_t(index) >= kCueInstanceCount) return kSndBadInstance;
  CueRamp& ramp = Ramp(table, uint32_t(index));
  ramp.rate = change / float(time_ms);
  ramp.remainingMs = time_ms;
  ramp.stopAtEnd = 0;
  ramp.playId = play_id;
  return 0;
}

int32_t FindInstanceByPlayId(uint32_t play_id) {
  for (int32_t i = 0; i < int32_t(kCueInstanceCount); ++i) {
    if (GetInstancePlayId(i) == play_id) return i;
  }
  return kSndNoSuchPlayId;
}

}  // namespace game
