/*
 * Starts, refreshes, polls and frees the voices that a car's sound source holds in its slots. A
 * slot's state steers the work: a positioned start needs a free slot, an update follows the way
 * the voice was started, and a poll frees the slot once its cue has finished. The course-zone
 * update turns signed zone bytes into two voices, while contact and event cues write a position
 * into one shared slot and start there. Velocity passes through a single scratch block, so a
 * computed one must be used before the next is made.
 */
#include "game/audio_control/race_voices.h"

#include <spdlog/logger.h>

#include <cstddef>

#include "game/audio_control/car_sound_source.h"
#include "game/audio_control/race_audio.h"
#include "game/audio_control/race_audio_records.h"
#include "game/audio_control/race_audio_tuning.h"
#include "game/audio_control/sound_facade.h"
#include "game/car_dynamics/race_car.h"
#include "game/race/race_frames.h"
#include "game/race_modes/race_state.h"
#include "game/sound/sound_system.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"

namespace game {

namespace {

// The velocity handed to the positioned-cue calls (three floats of our own).
constexpr uint32_t kVoiceVelocity = kAudioControlDataBlock + 0x470;

constexpr int32_t kCourseGroup = 1;
// Contact and event cues share this slot, so the later one takes it over from the earlier.
constexpr int32_t kEventVoice = 31;
constexpr int32_t kContactCoolDown = 10;

// Separate flags, so that a bad course voice byte does not use up the one warning for a bad
// contact byte.
OnceFlag g_zone_cue_note;
OnceFlag g_contact_cue_note;

void NoteBadZoneByte(OnceFlag& flag, const char* what, int32_t value) {
  if (!flag.First()) return;
  if (auto* log = CoreLogger()) log->warn("[sound] the course zones' {} byte {} selects no cue; the voice is left alone", what, value);
}

GuestRef<RaceAudioRecord> Audio() { return GuestRef<RaceAudioRecord>(RaceAudio()); }

// The source velocity of the positioned calls: zero in a frame whose view
// cut, else this frame's move of the audio position.
uint32_t SourceVelocity(uint32_t source) {
  // The result is the address of the shared block, not a copy. On a view cut the position may jump
  // between frames, and the difference would otherwise reach the sound system as a huge speed.
  GuestRef<CarSoundSource> s(source);
  const uint32_t listener = Audio()->listenerObject;
  const bool cut = listener != 0 && Load<int32_t>(listener + kListenerViewCutWord) != 0;
  for (uint32_t i = 0; i < 3; ++i) {
    Store<float>(kVoiceVelocity + 4 * i, cut ? kAudioLow : float(s->position[i]) - float(s->previousPosition[i]));
  }
  return kVoiceVelocity;
}

bool ViewCut() {
  const uint32_t listener = Audio()->listenerObject;
  return listener != 0 && Load<int32_t>(listener + kListenerViewCutWord) != 0;
}

uint32_t VoicePosition(uint32_t source, int32_t group, int32_t voice) {
  return VoiceSlotAddress(source, group, voice) + uint32_t(offsetof(VoiceSlot, position));
}

uint32_t VoiceHandle(uint32_t source, int32_t group, int32_t voice) {
  return VoiceSlotAddress(source, group, voice) + uint32_t(offsetof(VoiceSlot, instance));
}

uint32_t Car(uint32_t source) { return GuestRef<CarSoundSource>(source)->car; }

}  // namespace

// Without a race state each word reads as 0, which callers cannot tell from a stored 0: the race
// kind then looks like kind 0.
int32_t RaceStateWord(uint32_t offset) {
  const uint32_t state = CurrentRaceState();
  return state != 0 ? Load<int32_t>(state + offset) : 0;
}

// Picks the second listener only in race kind 3, when the flags word is 0 and the source's car has
// driver index 1, or when the selected main view is 1. In every other case the first listener is
// used.
uint32_t SourceListener(uint32_t source) {
  const uint32_t audio = RaceAudio();
  if (RaceStateWord(kRaceStateKindWord) == 3) {
    const uint32_t car = Car(source);
    const bool player_one = RaceStateWord(kRaceStateFlagsWord) == 0 && car != 0 && int32_t(CarAt(car).driverIndex) == 1;
    if (player_one || Load<int32_t>(SelectedMainView()) == 1) return audio + uint32_t(offsetof(RaceAudioRecord, listener2));
  }
  return audio + uint32_t(offsetof(RaceAudioRecord, listener));
}

// Returns 1 only when the cue started; a taken slot or a nonzero status from the play call gives 0
// and leaves the state as it was. The caller must have written the slot's position beforehand,
// since only its address is passed on.
int32_t StartVoice3d(uint32_t source, int32_t cue, int32_t argument, int32_t param, int32_t group, int32_t voice, float f1,
                     float f2) {
  (void)f2;
  GuestRef<VoiceSlot> slot(VoiceSlotAddress(source, group, voice));
  if (slot->state != kVoiceSlotFree) return 0;
  const uint32_t velocity = SourceVelocity(source);
  const int32_t status = SndPlayCue3DById(cue, argument, f1, param, SourceListener(source), VoicePosition(source, group, voice),
                                          velocity, VoiceHandle(source, group, voice));
  if (status != 0) return 0;
  slot->state = kVoiceSlotPositioned;
  return 1;
}

int32_t UpdateVoice(uint32_t source, int32_t pass, int32_t param, int32_t group, int32_t voice, int32_t far_mode, float f1,
                    float f2) {
  (void)pass;
  GuestRef<VoiceSlot> slot(VoiceSlotAddress(source, group, voice));
  switch (int32_t(slot->state)) {
    case kVoiceSlotFlat: SndSetCueParams(slot->instance, f1, f2, param); return 1;
    case kVoiceSlotPositioned:
      // A far voice gets just its integer parameter refreshed, which skips the velocity and
      // position work. A nonzero far_mode or a view cut forces the full update at any distance.
      if (far_mode == 0 && float(GuestRef<CarSoundSource>(source)->listenerDistance) >= kFarDistance && !ViewCut()) {
        SndSetCueParamInt(slot->instance, param);
      } else {
        const uint32_t velocity = SourceVelocity(source);
        SndUpdatePlayingCue3D(slot->instance, f1, param, SourceListener(source), VoicePosition(source, group, voice), velocity);
      }
      return 1;
    default: return 0;
  }
}

// Returns -1 when the slot is free, including when this call has just freed it, and 0 while the
// cue still plays. Without this poll a finished cue would keep its slot taken and block the next
// start.
int32_t PollVoice(uint32_t source, int32_t group, int32_t voice) {
  GuestRef<VoiceSlot> slot(VoiceSlotAddress(source, group, voice));
  if (slot->state == kVoiceSlotFree) return -1;
  if ((SndIsCueFinished(slot->instance) & 0xFF) != 0) {
    slot->state = kVoiceSlotFree;
    return -1;
  }
  return 0;
}

int32_t ZoneByte(uint32_t audio, int32_t layer, int32_t zone) {
  GuestRef<RaceAudioRecord> ra(audio);
  const uint32_t table = ra->sectionTables[layer];
  // A missing table or a zone outside 0 to sectionSize - 1 reads as 0, which is also a valid cue
  // choice. Bytes are signed, so 0xFF reads as -1 and reaches the callers' negative checks.
  if (table == 0 || zone < 0 || zone >= ra->sectionSize) return 0;
  return Load<int8_t>(table + uint32_t(zone));
}

void UpdateCourseZoneVoices(uint32_t source) {
  GuestRef<CarSoundSource> s(source);
  const uint32_t audio = RaceAudio();
  const int32_t z = s->sectionIndex;
  const int32_t kind = RaceStateWord(kRaceStateKindWord);
  for (int32_t i = 0; i < 2; ++i) {
    // Pass 0 drives voice 14 from layers 8 (sound) and 10 (level), pass 1 drives voice 15 from
    // layers 9 and 11.
    const int32_t v = 14 + i;
    float level = float(ZoneByte(audio, 10 + i, z)) * kZoneByteScale;
    const int32_t sound = ZoneByte(audio, 8 + i, z);
    // A sound number past the table skips the voice silently and leaves it in its present state;
    // only negative ones are noted.
    if (sound >= int32_t(kCourseVoiceArgumentCount)) continue;
    if (sound < 0) {
      NoteBadZoneByte(g_zone_cue_note, "course voice", sound);
      continue;
    }
    const int32_t argument = Load<uint8_t>(kCourseVoiceArgumentTable + uint32_t(sound));
    const float second = float(s->sideAngle) + (i == 0 ? kSecondValueOffset14 : kSecondValueOffset15);
    // Sounds 0 to 3 are rescaled by the player's place once the lap count is above 0: places up to
    // 2 keep the level, 3 to 5 take the middle scale, 6 and up the high one.
    if ((kind == 0 || kind == 1 || kind == 10) && sound < 4 && RaceStateWord(kRaceStatePlayerLaps) > 0) {
      const int32_t b = RaceStateWord(kRaceStatePlayerPlace);
      if (b >= 6) {
        level = level * kCourseSoundScaleHigh;
      } else if (b >= 3) {
        level = level * kCourseSoundScaleMid;
      }
    }
    GuestRef<VoiceSlot> slot(VoiceSlotAddress(source, kCourseGroup, v));
    if (level <= kSilenceLevel) {
      if (slot->state != kVoiceSlotFree) StopSourceVoice(source, kCourseGroup, v);
      continue;
    }
    switch (int16_t(GuestRef<RaceAudioRecord>(audio)->muted)) {
      case 0:
        // Polling first frees a finished voice, so the same call can start it again instead of
        // updating a dead instance.
        PollVoice(source, kCourseGroup, v);
        if (slot->state != kVoiceSlotFree) {
          UpdateVoice(source, 0, 0, kCourseGroup, v, 1, level, second);
        } else {
          StartSourceVoice2D(source, kRaceCueBank, argument, level, second, 0, kCourseGroup, v);
        }
        break;
      case 1: StopSourceVoice(source, kCourseGroup, v); break;
      default: StartSourceVoice2D(source, kRaceCueBank, argument, level, second, 0, kCourseGroup, v); break;
    }
  }
}

// Angles past either bound are mirrored back, so the pan turns round there instead of growing
// further; angles within the bounds are only scaled.
float ContactPan(float angle) {
  float a = angle;
  if (a > kFoldUpper) {
    a = kFoldUpperMirror - a;
  } else if (a < kFoldLower) {
    a = kFoldLowerMirror - a;
  }
  return kPanScaleC * (kPanScaleB * (kPanScaleA * a));
}

void PlayCarContactCue(uint32_t source) {
  GuestRef<CarSoundSource> s(source);
  // The hold counts calls, not time: after a hit sets it to 10, the next ten calls only count down
  // and the eleventh can play again. It runs down even while the audio is muted.
  if (s->impactHold2 > 0) {
    s->impactHold2 = s->impactHold2 - 1;
    return;
  }
  const uint32_t car = s->car;
  if (Audio()->muted != 0 || int32_t(CarAt(car).wallContact.result) == 0) return;
  s->impactHold2 = kContactCoolDown;
  const float pan = ContactPan(float(CarAt(car).wallContact.contactAngle));
  const int32_t side = float(CarAt(car).tracker.lateral) > kAudioLow ? 1 : 0;
  // The sign of the lateral offset selects the wall's side: layer 7 when it is positive, layer 6
  // otherwise.
  const int32_t choice = ZoneByte(RaceAudio(), 6 + side, s->sectionIndex);
  float volume = float(CarAt(car).wallContact.impact) + kStrengthOffset;
  if (volume > kAudioHigh) volume = kAudioHigh;
  if (choice < 0 || choice >= int32_t(kContactArgumentCount)) {
    NoteBadZoneByte(g_contact_cue_note, "contact", choice);
    return;
  }
  GuestRef<VoiceSlot> slot(VoiceSlotAddress(source, kCourseGroup, kEventVoice));
  // StartVoice3d refuses a taken slot, so it is marked free here to let a new hit replace the
  // previous cue.
  slot->state = kVoiceSlotFree;
  for (uint32_t i = 0; i < 3; ++i) {
    slot->position[i] = (CarAt(car).position[i] + CarAt(car).nearestWallVector[i]) * kPositionScale;
  }
  StartVoice3d(source, kRaceCueBank, Load<int32_t>(kContactArgumentTable + 4 * uint32_t(choice)), 0, kCourseGroup, kEventVoice, volume, pan);
}

void PlayCarEventCue(uint32_t source) {
  GuestRef<CarSoundSource> s(source);
  const uint32_t car = s->car;
  if (Audio()->muted != 0 || int32_t(CarAt(car).overRevCopy) != 1) return;
  GuestRef<VoiceSlot> slot(VoiceSlotAddress(source, kCourseGroup, kEventVoice));
  slot->state = kVoiceSlotFree;
  for (uint32_t i = 0; i < 3; ++i) {
    // Places the cue from the summed world positions of wheels 2 and 3.
    slot->position[i] = (CarAt(car).wheelWorldPositions[2][i] + CarAt(car).wheelWorldPositions[3][i]) * kEventPointScale;
  }
  StartVoice3d(source, kRaceCueBank, 3, 0, kCourseGroup, kEventVoice, kAudioHigh, kAudioLow);
}

int32_t StopRaceCueInstance(uint32_t record) {
  (void)record;
  // Stops every playing cue, not just the one belonging to the record.
  SndStopAllCues();
  return 0;
}

}  // namespace game
