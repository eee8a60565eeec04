/*
 * Drives the voices of one car sound source from a table of sound definitions. For each definition
 * a gain is computed from the car's state, then shaped by volume and pitch curves into a level and
 * a pitch. The slot of that definition then starts, updates or stops its voice according to the
 * level. Set 0 uses the source's own table row and set 1 the shared one; the set 0 pass also
 * stores the previous load and gear that the change-triggered kinds compare with.
 */
#include "game/audio_control/voice_sets.h"

#include <cmath>
#include <cstddef>

#include "game/audio_control/car_sound_source.h"
#include "game/audio_control/race_audio.h"
#include "game/audio_control/race_audio_records.h"
#include "game/audio_control/race_audio_tuning.h"
#include "game/audio_control/race_voices.h"
#include "game/audio_control/sound_set_curves.h"
#include "game/car_classes/published_motion.h"
#include "game/car_dynamics/race_car.h"

namespace game {

namespace {

constexpr int32_t kShowroomLayout = 20;  // silences kinds 9 and up

// The rising ramp of `value` between the bounds.
float RisingRamp(int32_t value, int32_t lower, int32_t upper) {
  // These two tests also cover equal or swapped bounds, so the division runs with upper above
  // lower and cannot divide by zero. Between bounds 100 and 300, a value of 150 gives 0.25.
  if (value <= lower) return 0.0f;
  if (value >= upper) return 1.0f;
  // In 64 bits: bounds from the data may lie a whole word apart.
  return float(int64_t(value) - lower) / float(int64_t(upper) - lower);
}

int32_t SectionByte(int32_t table, int32_t section) { return ZoneByte(RaceAudio(), table, section); }

// Kind 11: the course feature ahead (or behind, driving the wrong way).
float FeatureAhead(GuestRef<CarSoundSource>& s, float& aux) {
  if (RaceStateWord(kRaceStateFlagsWord) != 0 || RaceStateWord(kRaceStateKindWord) == 3) return 0.0f;
  const int32_t n = GuestRef<RaceAudioRecord>(RaceAudio())->sectionSize;
  if (n <= 0 || s->sectionIndex < 0) return 0.0f;
  const int32_t ahead = s->speedValue / 20;
  const bool reverse = int32_t(CarAt(s->car).backwardFlagCopy) != 0;
  // The look-ahead grows with speed and wraps round the course. At speed value 200 it is 10
  // sections, so with 100 sections, section 3 driven in reverse looks at (3 - 10 + 100) % 100 =
  // 93.
  const int32_t section = reverse ? (s->sectionIndex - ahead + n) % n : (s->sectionIndex + ahead) % n;
  const int32_t a = SectionByte(5, section);
  const int32_t b = SectionByte(4, section);
  // High values on both sides give a centred sound: the pan stays 0 and proximity is ignored.
  if (a > 79 && b > 79) return float(a) * kFeatureScale;
  if (s->side == 1 && a > 70) {
    aux = float(s->sideAngle) + kSidePan;
    return float(a) * float(s->proximity) * kSideFeatureScale;
  }
  if (s->side == 2 && b > 70) {
    aux = float(s->sideAngle) - kSidePan;
    return float(b) * float(s->proximity) * kSideFeatureScale;
  }
  return 0.0f;
}

// Kind 20: a drop of the car's motion value starts a voice at that level.
float DropTrigger(GuestRef<CarSoundSource>& s, int32_t voice_state) {
  const float v = PublishedVelocity(CarAt(s->car)).v[1];
  const float p = s->dropValue;
  float gain;
  // While the poll gives 0 the latched level is returned. A rise beyond the threshold clears it
  // after the gain was read, so the change shows from the next call.
  if (voice_state == 0) {
    gain = s->dropLevel;
    if (-v > p + kRiseThreshold) s->dropLevel = 0.0f;
  } else if (-v < p - kDropThreshold && p > kDropMinimum) {
    s->dropLevel = p > 1.0f ? 1.0f : p;
    gain = s->dropLevel;
  } else {
    s->dropLevel = 0.0f;
    gain = 0.0f;
  }
  // Each call compares with the value the call before stored, so an extra call within a step would
  // hide a change.
  s->dropValue = -v;
  return gain;
}

// Kind 8: one wheel's surface layer; the shared definition takes this
// source's cue for the slot.
float SurfaceLayer(GuestRef<CarSoundSource>& s, uint32_t def, int32_t k) {
  const uint32_t car = s->car;
  if (int32_t(CarAt(car).contactFlag) == 0 || k < 3 || k > 10) return 0.0f;
  const float mix = s->layerMix;
  // Definitions 3 to 6 and 7 to 10 are two layers for the same four wheels, cross-faded by the
  // mix. With weight 0.8 and mix 0.25, the first layer gets 0.6 and the second 0.2.
  float gain = k <= 6 ? float(s->wheelWeight[k - 3]) * (1.0f - mix) : float(s->wheelWeight[k - 7]) * mix;
  if (int32_t(CarAt(car).pulseState) != 0) gain = 0.0f;
  // The definition is shared between sources, so the cue has to be written here, before the caller
  // passes it to the voice start.
  GuestRef<SoundDef>(def)->cueIndex = k <= 6 ? int32_t(s->wheelCueA[k - 3]) : int32_t(s->wheelCueB[k - 7]);
  return gain;
}

// Whether a source of this car kind runs definition k of the set.
bool RunsDefinition(int32_t car_kind, int32_t set, int32_t k) {
  if (car_kind == 0 || car_kind == 1) return !(car_kind == 1 && set == 1 && k == 13);
  if (set == 0) return true;
  return k == 5 || k == 6 || k == 9 || k == 10 || k == 12;
}

}  // namespace

// The voice state is -1 for a slot without an instance, otherwise the poll result. The
// change-triggered kinds 6, 7 and 19 show their condition for one step, so a state of 0 holds
// their gain at 1 afterwards. The pan in aux is reset on each call and set by kinds 10 and 11.
float ComputeSoundDefGain(uint32_t source, int32_t voice_state, uint32_t def, int32_t index, float& aux) {
  aux = 0.0f;
  GuestRef<CarSoundSource> s(source);
  GuestRef<SoundDef> d(def);
  const int32_t kind = d->kind;
  if (kind >= 9 && s->engineLayout == kShowroomLayout) return 0.0f;
  const int32_t gear = s->gear;
  switch (kind) {
    case 0: return s->shiftDip < 1 ? 1.0f : float(100 - s->shiftDip) * kPercentGain;
    case 1: return RisingRamp(s->load, d->lower, d->upper);
    // The complement of kind 1: with the same bounds the two gains add up to 1.
    case 2: return 1.0f - RisingRamp(s->load, d->lower, d->upper);
    case 3: return RisingRamp(s->load2, d->lower, d->upper);
    case 6: return gear == s->previousGear + 1 || voice_state == 0 ? 1.0f : 0.0f;
    case 7: return gear == s->previousGear - 1 || voice_state == 0 ? 1.0f : 0.0f;
    case 8: return SurfaceLayer(s, def, index);
    case 9: return gear == -1 ? 1.0f : 0.0f;
    case 10: {
      if (s->side == 1) {
        aux = float(s->sideAngle) + kSidePan;
        return float(SectionByte(1, s->sectionIndex)) * float(s->proximity) * kPercentGain;
      }
      if (s->side == 2) {
        aux = float(s->sideAngle) - kSidePan;
        return float(SectionByte(0, s->sectionIndex)) * float(s->proximity) * kPercentGain;
      }
      return 0.0f;
    }
    case 11: return FeatureAhead(s, aux);
    case 19: {
      const int32_t lower = d->lower;
      // Triggers when the load falls to the bound: with a bound of 50, going from 60 to 50 counts,
      // staying at 50 does not.
      return (s->load <= lower && s->previousLoad > lower) || voice_state == 0 ? 1.0f : 0.0f;
    }
    case 20: return DropTrigger(s, voice_state);
    case 21: {
      const uint32_t car = s->car;
      const float step = std::fmaf(kDropThreshold, float(int32_t(CarAt(car).pulseKind) - 1), kDropMinimum);
      return step * float(CarAt(car).pulseValue);
    }
    default:
      // One definition per forward gear: kind 12 sounds in gear 1, kind 18 in gear 7.
      if (kind >= 12 && kind <= 18) return gear == kind - 11 ? 1.0f : 0.0f;
      return 0.0f;
  }
}

void UpdateSourceVoiceSet(uint32_t source, int32_t set, int32_t step_milliseconds, int32_t enable) {
  GuestRef<CarSoundSource> s(source);
  const int32_t row = s->tableRow;
  uint32_t table = 0;
  if (set == 1) {
    table = SoundSetTableAddress(kSharedSoundSet);
  } else if (row >= 0 && row < kSharedSoundSet) {
    // A row outside the range leaves the table at 0. No definition runs then, but a set 0 pass
    // still stores the previous values at the end.
    table = SoundSetTableAddress(row);
  }
  const uint32_t list = table != 0 ? uint32_t(GuestRef<SoundSetTable>(table)->list) : 0;
  int32_t count = list != 0 ? Load<int32_t>(list) : 0;
  if (count > kSoundSetDefinitions) count = kSoundSetDefinitions;
  float aux = 0.0f;
  for (int32_t k = 0; k < count; ++k) {
    if (!RunsDefinition(s->carKind, set, k)) continue;
    const uint32_t def = SoundDefAddress(list, k);
    GuestRef<SoundDef> d(def);
    GuestRef<VoiceSlot> slot(VoiceSlotAddress(source, set, k));
    const int32_t kind = d->kind;
    float level = 0.0f;
    int32_t pitch = 0;
    // In state 2 the level stays 0, which makes the slot handling below stop voices instead of
    // starting them.
    if (s->state != 2) {
      const int32_t voice_state = slot->instance == 0 ? -1 : PollVoice(source, set, k);
      const float gain = ComputeSoundDefGain(source, voice_state, def, k, aux);
      const uint32_t volume_curve = slot->volumeCurve;
      const uint32_t pitch_curve = slot->pitchCurve;
      // A definition whose curves were not built stays silent.
      if (gain >= kGainGate && volume_curve != 0 && pitch_curve != 0) {
        if (kind >= 0 && kind <= 2) {
          // The position goes to the set 0 slot whichever set is being updated.
          GuestRef<VoiceSlot> engine(VoiceSlotAddress(source, 0, k));
          for (int i = 0; i < 3; ++i) engine->position[i] = float(s->enginePosition[i]);
        }
        const int32_t input = d->curveBySpeed != 0 ? int32_t(s->speedValue) : int32_t(s->revInput);
        float volume = EvaluateSoundCurve(input, volume_curve);
        if (volume < 0.0f) volume = 0.0f;
        if (volume >= kVolumeCurveMax) volume = kVolumeCurveMax;
        // Sums of words from the data wrap as the console's 32-bit arithmetic does.
        pitch = int32_t(uint32_t(TruncateToInt(EvaluateSoundCurve(input, pitch_curve))) + uint32_t(int32_t(d->pitchBase)));
        if (kind == 21) pitch = int32_t(uint32_t(pitch) + uint32_t(int32_t(s->eventFrames)));
        float base = float(d->levelPercent) * kPercentGain;
        if (set == 0) base = base * float(s->sourceLevel);
        const float shaped = base * gain;
        level = shaped * volume;
      }
    }
    if (slot->state == kVoiceSlotFree) {
      // A voice starts above one level and is kept down to another. The slot must also have been
      // free for the retrigger delay; a start that does not return 1 keeps the time counted so
      // far, so the next step can try again.
      if (level > kVoiceStartLevel && d->retriggerDelay <= slot->freeMilliseconds && enable != 0) {
        const int32_t started = kind == 10 || kind == 11
                                    ? StartSourceVoice2D(source, d->soundId, d->cueIndex, level, aux, 0, set, k)
                                    : StartVoice3d(source, d->soundId, d->cueIndex, pitch, set, k, level, aux);
        if (started == 1) slot->freeMilliseconds = 0;
      }
      slot->freeMilliseconds = slot->freeMilliseconds + step_milliseconds;
    } else if (kind != 11 && kind != 20) {
      if (level >= kVoiceKeepLevel) {
        UpdateVoice(source, 0, pitch, set, k, enable, level, aux);
      } else {
        StopSourceVoice(source, set, k);
      }
    }
  }
  // A set 1 pass compares with whatever the last set 0 pass stored here, so the order of the two
  // passes matters to kinds 6, 7 and 19.
  if (set == 0) {
    s->previousLoad = s->load;
    s->previousGear = s->gear;
    for (int i = 0; i < 3; ++i) s->previousPosition[i] = float(s->position[i]);
  }
}

void StopCarSoundSource(uint32_t source) {
  GuestRef<CarSoundSource> s(source);
  // The state must be set before the two passes, since they read it to force the levels to 0.
  s->state = 2;
  UpdateSourceVoiceSet(source, 0, kVoiceStepMilliseconds, 1);
  UpdateSourceVoiceSet(source, 1, kVoiceStepMilliseconds, 1);
  // For an odd car kind such as 3, RunsDefinition leaves out definitions 14 and 15 of set 1, so
  // the pass above does not reach those slots.
  if ((uint32_t(s->carKind) & 1) != 0) {
    StopSourceVoice(source, 1, 14);
    StopSourceVoice(source, 1, 15);
  }
}

void StopSourceVoices(uint32_t source) {
  const uint32_t car = GuestRef<CarSoundSource>(source)->car;
  if (car != 0 && int32_t(CarAt(car).active) != 0) StopCarSoundSource(source);
}

}  // namespace game
