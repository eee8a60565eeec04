/*
 * Starts and stops the voices in a source's slots, and reads values from sound curves. A slot's
 * state tells whether it is free and which stop call its cue needs, so a start takes only a free
 * slot and a stop frees it again.
 */
#include "game/audio_control/car_sound_source.h"

#include "game/sound/cue_3d.h"
#include "game/sound/sound_system.h"

namespace game {

namespace {

GuestRef<VoiceSlot> SourceVoiceSlot(uint32_t source, int32_t set, int32_t slot) {
  return GuestRef<VoiceSlot>(VoiceSlotAddress(source, set, slot));
}

}  // namespace

int32_t StartSourceVoice2D(uint32_t source, int32_t bank_id, int32_t cue_index, float level, float aux, int32_t parameter_c,
                           int32_t set, int32_t slot) {
  GuestRef<VoiceSlot> v = SourceVoiceSlot(source, set, slot);
  // Returns 1 when started, 0 when the slot is taken, otherwise the sound system's status.
  if (v->state != kVoiceSlotFree) return 0;
  const int32_t status = SndPlayCue(bank_id, cue_index, level, aux, parameter_c,
                                    VoiceSlotAddress(source, set, slot) + uint32_t(offsetof(VoiceSlot, instance)));
  if (status != 0) return status;
  v->state = kVoiceSlotFlat;
  return 1;
}

int32_t StopSourceVoice(uint32_t source, int32_t set, int32_t slot) {
  GuestRef<VoiceSlot> v = SourceVoiceSlot(source, set, slot);
  const int32_t state = v->state;
  if (state == kVoiceSlotFlat) {
    StopCue(v->instance);
  } else if (state == kVoiceSlotPositioned) {
    SndStopCue(v->instance);
  } else {
    return 0;
  }
  v->state = kVoiceSlotFree;
  return 1;
}

float EvaluateSoundCurve(int32_t x, uint32_t curve) {
  GuestRef<SoundCurve> c(curve);
  // Points lie 10 apart and both ends are clamped, which keeps i + 1 inside the table. x = 25
  // gives the middle of points 2 and 3.
  if (x >= 10 * (kSoundCurvePoints - 1)) return c->points[kSoundCurvePoints - 1];
  if (x < 0) return c->points[0];
  const int32_t i = x / 10;
  const float low = c->points[i];
  const float high = c->points[i + 1];
  return low + float(x - 10 * i) * (high - low) / float((10 * i + 10) - 10 * i);
}

}  // namespace game
