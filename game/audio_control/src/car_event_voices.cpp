// The car event voices: the per-frame steps of a car sound source that
// prepare the voice sets' control values (wheel surfaces and weights, the
// course side) and fire its one-shots (impact, special state, event state,
// gauges, the surface one-shots). Every one-shot goes into slot 31 of set 1
// with the race's one-shot bank: the slot is marked free first without
// stopping what played in it, so each new one-shot starts and the earlier
// ones play to their end.
#include <spdlog/logger.h>

#include <cmath>
#include <cstddef>

#include "game/audio_control/car_sound_source.h"
#include "game/audio_control/race_audio.h"
#include "game/audio_control/race_audio_frame.h"
#include "game/audio_control/race_audio_records.h"
#include "game/audio_control/race_audio_tuning.h"
#include "game/audio_control/race_voices.h"
#include "game/car_dynamics/race_car.h"
#include "game/math/math.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"

namespace game {

namespace {

constexpr int32_t kEventSet = 1;
constexpr int32_t kOneShotSlot = 31;
constexpr int32_t kSideSlotA = 1;
constexpr int32_t kSideSlotB = 2;
constexpr int32_t kSurfaceSlotA = 3;
constexpr int32_t kSurfaceSlotB = 7;
constexpr int32_t kImpactHoldFrames = 10;
constexpr int32_t kImpactCue = 20;
constexpr int32_t kSpecialStateCue = 27;
constexpr int32_t kSpecialStateShown = 3;
constexpr int32_t kSpecialStateFrames = 5;
constexpr int32_t kEventCueBase = 7;
constexpr int32_t kGaugeCueBase = 4;
constexpr int32_t kSurfaceOneShotCue = 91;
constexpr int32_t kSurfaceOneShotSpeed = 60;
constexpr int32_t kPlainPlayerKind = 1;

OnceFlag g_surface_note;

bool Muted() { return GuestRef<RaceAudioRecord>(RaceAudio())->muted != 0; }


GuestRef<VoiceSlot> EventSlot(uint32_t source, int32_t slot) {
  return GuestRef<VoiceSlot>(VoiceSlotAddress(source, kEventSet, slot));
}

// Works in set 1 only, like every slot access in this file. The caller passes a position already
// multiplied by kPositionScale; nothing is scaled here.
void SetSlotPosition(uint32_t source, int32_t slot, const float (&p)[3]) {
  GuestRef<VoiceSlot> v = EventSlot(source, slot);
  for (uint32_t i = 0; i < 3; ++i) v->position[i] = p[i];
}

// A wheel's world position in audio units.
void WheelPosition(uint32_t car, int32_t w, float (&p)[3]) {
  for (uint32_t i = 0; i < 3; ++i) p[i] = CarAt(car).wheelWorldPositions[w][i] * kPositionScale;
}

// A positioned one-shot of the race bank in the event slot, level and pan
// as given; a start the sound system refuses leaves the slot free.
void PositionedOneShot(uint32_t source, int32_t cue, const float (&p)[3], float level, float aux) {
  EventSlot(source, kOneShotSlot)->state = kVoiceSlotFree;
  SetSlotPosition(source, kOneShotSlot, p);
  StartVoice3d(source, kRaceCueBank, cue, 0, kEventSet, kOneShotSlot, level, aux);
}

}  // namespace

// UpdateCarAudioStepB elsewhere.
void UpdateWheelSurfaces(uint32_t source) {
  // Two halves. For every car kind it refreshes surface codes, slot positions, wheel weights,
  // stateFrames and layerMix. Only a car of kind 1 goes on to pick cues from the surface tables;
  // the others get two fixed cues and leave early.
  GuestRef<CarSoundSource> s(source);
  const uint32_t car = s->car;
  for (int32_t w = 0; w < 4; ++w) {
    s->wheelSurface[w] = CarAt(car).wheelsA.wheels[w].surfaceKind;
    float p[3];
    WheelPosition(car, w, p);
    // Both layers of a wheel sit at the same point: wheel 2, for example, writes slots 5 and 9.
    SetSlotPosition(source, kSurfaceSlotA + w, p);
    SetSlotPosition(source, kSurfaceSlotB + w, p);
  }
  if (s->carKind == kNetworkOpponentKind) {
    for (auto& weight : s->wheelWeight) weight = kWheelWeightFixed;
  } else {
    const float a = CarAt(car).values278[1] * kWheelWeightScale;
    const float b = CarAt(car).values278[0] * kWheelWeightScale;
    // The a and b terms cancel over the four wheels, so they shift weight between wheels while the
    // total stays at four times kWheelWeightBase. b favours wheels 0 and 1 over 2 and 3; a favours
    // wheels 1 and 3 over 0 and 2.
    s->wheelWeight[0] = kWheelWeightBase + b - a;
    s->wheelWeight[1] = kWheelWeightBase + a + b;
    s->wheelWeight[2] = kWheelWeightBase - a - b;
    s->wheelWeight[3] = kWheelWeightBase + a - b;
  }
  const bool muted = Muted();
  const int32_t special = CarAt(car).pulseState;
  // stateFrames counts updates with a non-zero pulseState and stands still while muted. The end of
  // the state doesn't clear a positive count; only a negative one, left by the subtraction below,
  // goes back to 0.
  if (!muted) {
    if (special != 0) {
      s->stateFrames = s->stateFrames + 1;
    } else if (s->stateFrames < 0) {
      s->stateFrames = 0;
    }
  }
  // Once the state is over, contact uses up the stored frames four at a time with layerMix held
  // high. Unmuted, a count of 6 goes to 2, then to -2; the next update lifts it to 0, and contact
  // then takes value17B0 instead. Without contact layerMix keeps its last value.
  if (CarAt(car).contactFlag != 0) {
    if (special == 0 && s->stateFrames > 0) {
      s->layerMix = kAudioHigh;
      s->stateFrames = s->stateFrames - 4;
    } else {
      s->layerMix = CarAt(car).value17B0;
    }
    // Clearing value17B0 uses it up: a later contact reads kAudioLow unless the value has been
    // written again in between.
    CarAt(car).value17B0 = kAudioLow;
  }
  if (s->carKind != kPlainPlayerKind) {
    for (int32_t w = 0; w < 4; ++w) {
      s->wheelCueA[w] = kOwnWheelCue;
      s->wheelCueB[w] = kQuietLayerCue;
    }
    return;
  }
  for (int32_t w = 0; w < 4; ++w) {
    const int32_t surface = s->wheelSurface[w];
    // A surface code outside the surface cue tables selects nothing: the
    // wheel keeps the cues it has (logged once).
    if (surface < 0 || surface >= kSurfaceCodes) {
      if (g_surface_note.First()) {
        if (auto* log = CoreLogger()) {
          log->warn("[sound] surface code {} is outside the surface cue tables; the wheel keeps its sounds", surface);
        }
      }
      continue;
    }
    int32_t cue_a = kSurfaceCuesA[surface];
    // kOwnWheelCue in the table is a marker, replaced by a cue per wheel: 87 for wheel 0 down to
    // 84 for wheel 3. It must be resolved before the comparison, because the resolved number is
    // what wheelCueA stores.
    if (cue_a == kOwnWheelCue) cue_a = 87 - w;
    // Stopping only on a change lets an unchanged cue sound on without a break. The stop also
    // frees the slot, which a new start needs.
    if (cue_a != s->wheelCueA[w]) {
      StopSourceVoice(source, kEventSet, kSurfaceSlotA + w);
      s->wheelCueA[w] = cue_a;
    }
    const int32_t cue_b = kSurfaceCuesB[surface];
    if (cue_b != s->wheelCueB[w]) {
      StopSourceVoice(source, kEventSet, kSurfaceSlotB + w);
      s->wheelCueB[w] = cue_b;
    }
    // Only wheels 0 and 2 pass, giving cues 91 and 92. No earlier shot is remembered, so one
    // starts on each update for which the conditions hold.
    if (!muted && surface == kOneShotSurface && w % 2 == 0 && s->speedValue > kSurfaceOneShotSpeed && special == 0) {
      float p[3];
      WheelPosition(car, w, p);
      PositionedOneShot(source, kSurfaceOneShotCue + w / 2, p, kAudioHigh, kAudioLow);
    }
  }
}

// UpdateCarAudioStepC elsewhere.
void UpdateCourseSideVoices(uint32_t source) {
  GuestRef<CarSoundSource> s(source);
  const uint32_t car = s->car;
  const uint32_t view = GuestRef<RaceAudioRecord>(RaceAudio())->listenerObject;
  const float heading = view != 0 ? Load<float>(view + kListenerHeading) : kAudioLow;
  s->sideAngle = WrapAngleValue(heading + CarAt(car).tracker.courseHeading) * kSideAngleScale;
  const float v[3] = {CarAt(car).view.displayOffset[0], CarAt(car).view.displayOffset[1], CarAt(car).view.displayOffset[2]};
  // This is a squared distance over components 0 and 2, with component 1 left out. kSideOuter and
  // kSideInner are therefore limits on the square, and the fade between them is linear in the
  // square, reaching zero at kSideOuter.
  const float d = std::fma(v[2], v[2], v[0] * v[0]);
  float proximity = kAudioHigh;
  if (d > kSideOuter) {
    proximity = kAudioLow;
  } else if (d >= kSideInner) {
    proximity = (kSideOuter - d) * kSideFade;
  }
  s->proximity = proximity;
  s->side = 0;
  if (proximity > kAudioLow) {
    float p[3];
    for (uint32_t i = 0; i < 3; ++i) p[i] = (CarAt(car).position[i] + v[i]) * kPositionScale;
    SetSlotPosition(source, kSideSlotA, p);
    SetSlotPosition(source, kSideSlotB, p);
    // A lateral value exactly equal to kAudioLow counts as side 2. Side 0 means out of range, and
    // the two slots then keep their last position.
    s->side = CarAt(car).tracker.lateral > kAudioLow ? 1 : 2;
  }
  // Applied last, so side can still be 1 or 2 while proximity is kAudioLow; code that needs
  // silence has to look at proximity.
  if (RaceStateWord(kRaceStateFlagsWord) != 0) s->proximity = kAudioLow;
}

// UpdateCarAudioStepD elsewhere.
void PlayImpactCue(uint32_t source) {
  GuestRef<CarSoundSource> s(source);
  // The hold runs down even while muted. An impact sets it to 10, the next ten calls only count
  // down, and the eleventh may fire again.
  if (s->impactHold > 0) {
    s->impactHold = s->impactHold - 1;
    return;
  }
  const uint32_t car = s->car;
  if (Muted() || CarAt(car).collisionWord == 0) return;
  s->impactHold = kImpactHoldFrames;
  const float x = CarAt(car).hitAngle;
  float a = x;
  // Past either fold the angle is mirrored (a constant minus the angle), so aux changes in the
  // opposite direction from there on.
  if (x > kImpactFold1) {
    a = kImpactFold4 - x;
  } else if (x < kImpactFold2) {
    a = kImpactFold3 - x;
  }
  float level = kImpactLevelBase + CarAt(car).hitStrength;
  if (level > kAudioHigh) level = kAudioHigh;
  // The nesting fixes the order of rounding; merging the three scales into one constant could
  // change the last bits of the result.
  const float aux = kImpactScale3 * (kImpactScale2 * (kImpactScale1 * a));
  float p[3];
  for (uint32_t i = 0; i < 3; ++i) p[i] = CarAt(car).position[i] * kPositionScale;
  PositionedOneShot(source, kImpactCue, p, level, aux);
}

// UpdateCarAudioStepF elsewhere.
void PlayEventStateCue(uint32_t source) {
  if (Muted()) return;
  GuestRef<CarSoundSource> s(source);
  const uint32_t car = s->car;
  const int32_t state = CarAt(car).pulseStateCopy;
  // eventFired makes the cue play once per event and is re-armed only in state 0 or 3. Going 1, 2,
  // 1 therefore stays quiet the second time.
  if (state == 0 || state == 3) {
    s->eventFired = 0;
    s->eventFrames = 0;
  } else {
    s->eventFrames = s->eventFrames + 1;
  }
  if (state != 1 || s->eventFired != 0) return;
  float p[3];
  const RaceCar& c = CarAt(car);
  for (uint32_t i = 0; i < 3; ++i) {
    p[i] = kWheelMidpoint * (c.wheelWorldPositions[2][i] + c.wheelWorldPositions[3][i]) * kPositionScale;
  }
  PositionedOneShot(source, kEventCueBase + CarAt(car).pulseKind, p, kAudioHigh, kAudioLow);
  s->eventFired = 1;
}

// UpdateCarAudioStepG elsewhere.
void PlayGaugeCue(uint32_t source) {
  if (Muted()) return;
  GuestRef<CarSoundSource> s(source);
  const uint32_t car = s->car;
  int32_t n = 0;
  for (uint32_t i = 0; i < 3; ++i) n += CarAt(car).levelCopies[i] >= kGaugeFull ? 1 : 0;
  // Only a rise plays, and one cue covers the whole jump: from 0 to 2 full gauges plays cue 6
  // alone. The count is stored even when the race isn't running, so such a rise is not played
  // later. A muted call returns before storing, so a rise during muting can still sound
  // afterwards.
  if (n > s->gaugeCount && RaceStateWord(kRaceStateRunningWord) == 1) {
    EventSlot(source, kOneShotSlot)->state = kVoiceSlotFree;
    StartSourceVoice2D(source, kRaceCueBank, n + kGaugeCueBase, kAudioHigh, kAudioLow, 0, kEventSet, kOneShotSlot);
  }
  s->gaugeCount = n;
}

// UpdateCarAudioStepE elsewhere.
void PlaySpecialStateCue(uint32_t source) {
  if (Muted()) return;
  GuestRef<CarSoundSource> s(source);
  // stateFrames comes from UpdateWheelSurfaces and counts every non-zero pulseState, so frames
  // spent in other states also go towards the five.
  if (CarAt(s->car).pulseState != kSpecialStateShown || s->stateFrames < kSpecialStateFrames) return;
  const float p[3] = {s->position[0], s->position[1], s->position[2]};
  PositionedOneShot(source, kSpecialStateCue, p, kAudioHigh, kAudioLow);
}

}  // namespace game
