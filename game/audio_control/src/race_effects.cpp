// The course's and the menus' own sounds: the race effects (a positioned
// cue per sound emitter of the course's scene objects, faded in and out,
// the one-shot emitters, the wave of one-shots along emitters 55 to 73 and
// the zone cue), the showroom's cue sequence, and the course ambience's
// three cues at the listening view.
#include <bit>
#include <cmath>
#include <cstddef>

#include "game/audio_control/race_audio.h"
#include "game/audio_control/race_audio_records.h"
#include "game/audio_control/race_audio_tuning.h"
#include "game/audio_control/race_effects.h"
#include "game/audio_control/race_voices.h"
#include "game/main_loop/game_run.h"
#include "game/math/math.h"
#include "game/scene_objects/stamped_positions.h"
#include "game/sound/cue_3d.h"
#include "game/sound/sound_system.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

constexpr int32_t kZoneEntry = 74;
constexpr int32_t kZoneCue = 111;
constexpr int32_t kRepeatingEmitter = 18;
constexpr int32_t kRepeatingCue = 123;
constexpr int32_t kWaveLead = 11;
constexpr int32_t kWaveFirst = 55;
constexpr int32_t kWaveLast = 73;
// Nine steps of 15 frames put the wave's one-shots at frames 15 to 135, with the turning points at
// 0 and 150.
constexpr int32_t kWaveFrameStep = 15;
constexpr int32_t kWaveLastFrame = 535;
constexpr int32_t kOrdinaryHold = 5;
constexpr int32_t kAmbienceZoneBase = 101;
constexpr int32_t kAmbienceBankSlot = 2;

OnceFlag g_ambience_zone_note;

bool GamePaused() {
  const uint32_t game = Load<uint32_t>(kGameObjectPointer);
  // A missing game object counts as not paused.
  return game != 0 && (GuestRef<GameObject>(game)->pauseFlagA != 0 || GuestRef<GameObject>(game)->pauseFlagB != 0);
}

// An emitter's step in the wave: 55 to 63 steps 1 to 9, 64 step 0, 65 to
// 73 steps 1 to 9 again.
int32_t WaveStep(int32_t k) { return (k - kWaveFirst + 1) % 10; }

}  // namespace

// UpdateRaceCues elsewhere.
void UpdateRaceEffectCues(uint32_t effects) {
  // Each call makes one step of every emitter: an emitter whose scene object is gone fades out, a
  // playing one fades in and follows its object, and a silent one may start. Wave timing and the
  // start hold count calls, not time.
  GuestRef<RaceEffects> e(effects);
  GuestRef<RaceAudioRecord> ra(RaceAudio());
  const bool paused = GamePaused();
  const uint32_t view = ra->listenerObject;
  const int32_t zone = view != 0 ? Load<int32_t>(view + kListenerZoneCode) : 0;
  const uint32_t zone_id = effects + uint32_t(offsetof(RaceEffects, effectCues)) + 4 * kZoneEntry;
  // The zone cue plays while the view has a zone code and the game runs. It stops on a pause and
  // starts anew afterwards.
  if ((zone == 0 || paused) && e->effectActive[kZoneEntry] != 0) {
    StopCue(e->effectCues[kZoneEntry]);
    e->effectActive[kZoneEntry] = 0;
  } else if (zone != 0 && !paused && e->effectActive[kZoneEntry] == 0) {
    // A result of 0 is a successful start. After a failure the entry stays inactive, so the next
    // call tries again.
    if (SndPlayCueDefault(kRaceCueBank, kZoneCue, zone_id) == 0) e->effectActive[kZoneEntry] = 1;
  }
  // The hold spaces out ordinary starts. A start sets it to 5, it falls by one per call, and at 0,
  // five calls later, the next ordinary emitter may start.
  e->effectHold = e->effectHold - 1;
  const uint32_t listener = RaceAudio() + uint32_t(offsetof(RaceAudioRecord, listener));
  const bool forward = RaceStateWord(kRaceStateWaveWord) != 0;
  GuestStackFrame frame;
  // The sound calls take guest addresses, so both vectors live in the guest stack frame and are
  // refilled for each emitter.
  const uint32_t position = frame.Allocate(12);
  const uint32_t velocity = frame.Allocate(12);
  bool lead_stepped = false;
  for (int32_t k = 0; k < kRaceEffectEntries - 1; ++k) {
    const uint32_t cue_id = effects + uint32_t(offsetof(RaceEffects, effectCues)) + 4 * uint32_t(k);
    const uint32_t entry = GetStampedEntry(kStampedPositionTable, k);
    if (entry == 0) {
      // The repeating emitter is never marked active here, so it has nothing to fade.
      if (e->effectActive[k] == 0 || k == kRepeatingEmitter) continue;
      e->effectLevel[k] = e->effectLevel[k] - kEffectFadeOut;
      // The cue is stopped only once its level has run down to kAudioLow, which avoids an abrupt
      // cut when the object goes.
      if (float(e->effectLevel[k]) <= kAudioLow) {
        SndStopCue(e->effectCues[k]);
        e->effectActive[k] = 0;
      } else {
        SndSetCueParamA(e->effectCues[k], e->effectLevel[k] * kEffectGain);
      }
      continue;
    }
    // Within a zone emitter 0 is neither started nor moved. The test follows the missing-entry
    // case, so its cue can still fade out there.
    if (k == 0 && zone != 0) continue;
    GuestRef<StampedPositionEntry> en(entry);
    for (uint32_t i = 0; i < 3; ++i) {
      Store<float>(position + 4 * i, en->position[i]);
      // Only the change is scaled by kPositionScale; the position is passed on as the table holds
      // it.
      Store<float>(velocity + 4 * i, en->change[i] * kPositionScale);
    }
    if (e->effectActive[k] != 0) {
      // A pause stops the cue at once and clears the flag, so after the pause it starts again from
      // kAudioLow and fades in.
      if (paused) {
        SndStopCue(e->effectCues[k]);
        e->effectActive[k] = 0;
      } else {
        float level = e->effectLevel[k] + kEffectFadeIn;
        if (level > kAudioHigh) level = kAudioHigh;
        e->effectLevel[k] = level;
        SndUpdatePlayingCue3D(e->effectCues[k], level * kEffectGain, 0, listener, position, velocity);
      }
      continue;
    }
    if (paused) continue;
    if (k == kRepeatingEmitter) {
      // No active flag is set, so this runs again at each unpaused call while the object exists.
      // The hold of 1 keeps ordinary emitters straight after it in the loop from starting in this
      // call.
      e->effectLevel[k] = kAudioHigh;
      SndPlayCue3DById(kRaceCueBank, kRepeatingCue, kEffectGain, 0, listener, position, velocity, cue_id);
      e->effectHold = 1;
    } else if (k == kWaveLead || (k >= kWaveFirst && k <= kWaveLast)) {
      if (k == kWaveLead) lead_stepped = true;
      // Going forward, emitter 55 is step 1 and fires at frame 15, 63 is step 9 at 135, and 64 is
      // step 0 at 0. Going back the order turns round: 55 fires at 135, 63 at 15 and 64 at 150,
      // together with the lead.
      const int32_t s = k == kWaveLead ? 0 : WaveStep(k);
      // The lead fires at the wave's start going up, after the ninth step
      // going down.
      const int32_t at = k == kWaveLead ? (forward ? 0 : 10 * kWaveFrameStep) : kWaveFrameStep * (forward ? s : 10 - s);
      if (e->waveFrame == at) {
        // Wave one-shots start at full level and are not marked active, so later calls neither
        // move, fade nor stop them.
        e->effectLevel[k] = kAudioHigh;
        SndPlayCue3DById(kRaceCueBank, kEmitterCues[k], kEffectGain, 0, listener, position, velocity, cue_id);
        e->effectHold = 0;
      }
    } else if (e->effectHold <= 0 && kEmitterCues[k] != kNoEmitterCue) {
      // An ordinary cue starts at kAudioLow and rises through the active branch from the next call
      // on. If the start fails, flag and hold stay unchanged and the next emitter in the loop may
      // try.
      e->effectLevel[k] = kAudioLow;
      if (SndPlayCue3DById(kRaceCueBank, kEmitterCues[k], kAudioLow, 0, listener, position, velocity, cue_id) == 0) {
        e->effectActive[k] = 1;
        e->effectHold = kOrdinaryHold;
      }
    }
  }
  // Leaving here freezes the wave frame during a pause; the line below would otherwise set it back
  // to 0, as no lead has stepped.
  if (paused) return;
  // The frame runs from 0 to 535 and wraps. When the lead emitter has no object the wave goes back
  // to its start.
  e->waveFrame = lead_stepped && e->waveFrame <= kWaveLastFrame - 1 ? e->waveFrame + 1 : 0;
}

void PlayShowroomCueSequence(uint32_t effects, int32_t frame) {
  struct Row {
    int32_t frame, bank, cue, entry;
  };
  static constexpr Row kRows[] = {
      {0, 540, 0, 0},   {0, 541, 0, 1},   {0, 542, 0, 2},   {120, 540, 1, 3}, {390, 540, 2, 3},
      {720, 540, 3, 3}, {120, 541, 1, 3}, {200, 541, 2, 3}, {380, 541, 3, 3}, {380, 541, 4, 3},
      {550, 541, 5, 3}, {870, 541, 6, 3}, {0, 542, 1, 3},   {0, 542, 2, 3},   {216, 542, 3, 3},
      {388, 542, 4, 3}, {523, 542, 5, 3}, {866, 542, 6, 3}, {961, 542, 7, 3},
  };
  for (const Row& r : kRows) {
    // Frames must match exactly, so a skipped frame loses its cues and a repeated one plays them
    // again. Frame 0 matches five rows, in the table's order; rows with the same entry share one
    // cue id word, which then belongs to the latest.
    if (r.frame != frame) continue;
    SndPlayCue(r.bank, r.cue, kAudioHigh, kAudioLow, 0,
               effects + uint32_t(offsetof(RaceEffects, effectCues)) + 4 * uint32_t(r.entry));
  }
}

void RefreshAmbienceListener(uint32_t ambience) {
  GuestRef<CourseAmbienceRecord> a(ambience);
  const uint32_t view = a->view;
  // Without a view the listener block keeps its last values.
  if (view == 0) return;
  for (uint32_t i = 0; i < 3; ++i) {
    a->listener.position[i] = Load<float>(view + kListenerPosition + 4 * i);
    a->listener.velocity[i] = kAudioLow;
  }
  const float h = WrapAngleValue(Load<float>(view + kListenerHeading));
  GuestStackFrame frame;
  const uint32_t c = frame.Allocate(8);
  Store<float>(c, kAudioHigh);
  Store<float>(c + 4, kAudioLow);
  // The pair is turned in place by the heading, which is passed as the bits of its float. At
  // heading 0 it stays (kAudioHigh, kAudioLow), so front becomes (kAudioLow, kAudioLow,
  // -kAudioHigh).
  RotateVector2D(std::bit_cast<uint32_t>(h), c, c + 4);
  a->listener.front[0] = Load<float>(c + 4);
  a->listener.front[1] = kAudioLow;
  a->listener.front[2] = -Load<float>(c);
  a->listener.top[0] = kAudioLow;
  a->listener.top[1] = kAudioHigh;
  a->listener.top[2] = kAudioLow;
}

void StartCourseAmbience(uint32_t ambience, uint32_t view) {
  GuestRef<CourseAmbienceRecord> a(ambience);
  a->view = view;
  // A counter of 0 is what lets the next UpdateCourseAmbience start the cues. Zone code 101
  // becomes table row 0.
  a->counter = 0;
  a->zone = (view != 0 ? Load<int32_t>(view + kListenerZoneCode) : 0) - kAmbienceZoneBase;
  RefreshAmbienceListener(ambience);
}

void UpdateCourseAmbience(uint32_t ambience) {
  GuestRef<CourseAmbienceRecord> a(ambience);
  const uint32_t view = a->view;
  const int32_t z = (view != 0 ? Load<int32_t>(view + kListenerZoneCode) : 0) - kAmbienceZoneBase;
  // A change of zone starts the count again, and with it the sweep of the cue parameters.
  if (z != a->zone) a->counter = 0;
  a->zone = z;
  // Outside the ambience tables (0 outside ambience zones) nothing is
  // played or moved; the counter still runs.
  if (z < 0 || z >= kAmbienceZones) {
    // A code of 0 gives -101, the usual case outside ambience zones, and is not logged.
    if (z != -kAmbienceZoneBase && g_ambience_zone_note.First()) {
      if (auto* log = CoreLogger()) log->warn("[sound] ambience zone {} is outside the ambience tables: no ambience there", z);
    }
    a->counter = a->counter + 1;
    return;
  }
  const AmbiencePair& pa = kAmbienceTableA[z];
  const AmbiencePair& pb = kAmbienceTableB[z];
  // Rows go in threes: the first of each three starts the cues, the other two only steer those
  // already playing. Codes 101 and 104 start them, while 102 and 103 carry on with their own
  // ranges.
  if (z % 3 == 0 && a->counter == 0) {
    RefreshAmbienceListener(ambience);
    GuestStackFrame frame;
    const uint32_t velocity = frame.Allocate(12);
    for (uint32_t i = 0; i < 3; ++i) Store<float>(velocity + 4 * i, kAudioLow);
    const uint32_t listener = ambience + uint32_t(offsetof(CourseAmbienceRecord, listener));
    // The base cue sits at the listener's own position with no velocity. The block was refreshed
    // just above, so it does not use a stale view.
    SndPlayCue3DDefault(kAmbienceBankSlot, 0, listener, listener + uint32_t(offsetof(ListenerBlock, position)), velocity,
                        ambience + uint32_t(offsetof(CourseAmbienceRecord, baseCue)));
    SndPlayCueEx(kAmbienceBankSlot, 1, kAudioHigh, pa.start, 0, ambience + uint32_t(offsetof(CourseAmbienceRecord, cueA)));
    SndPlayCueEx(kAmbienceBankSlot, 2, kAudioHigh, pb.start, 0, ambience + uint32_t(offsetof(CourseAmbienceRecord, cueB)));
  } else {
    const float n = float(int32_t(a->counter));
    // The parameter moves in a straight line from start to end as the counter grows. With start
    // 0.2 and end 0.8, it is 0.5 when the counter times kAmbienceStep is 0.5.
    SndSetCueParamB(a->cueA, std::fma(n * (pa.end - pa.start), kAmbienceStep, pa.start));
    SndSetCueParamB(a->cueB, std::fma(n * (pb.end - pb.start), kAmbienceStep, pb.start));
  }
  a->counter = a->counter + 1;
}

}  // namespace game

namespace game {

// The race's end step: every playing cue stops, the ambience's among them
// (StopRaceCueInstance, which the race audio's names give it).
void StopCourseAmbience(uint32_t ambience) { StopRaceCueInstance(ambience); }

}  // namespace game
