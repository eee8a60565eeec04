// The race audio's records: the one RaceAudio object (its race effects
// block and the course ambience inside it), the global table of 18 car
// sound sources and the 21 sound set tables (per-car rows, the shared
// table last), and the reset of a source that has no car.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/audio_control/car_sound_source.h"
#include "game/audio_control/sound_set_curves.h"
#include "game/audio_control/stream_slots.h"
#include "game/course/course_data.h"
#include "game/support/data_area.h"
#include "game/support/guest.h"

namespace game {

inline constexpr int32_t kRaceEffectEntries = 75;  // 74 emitter cues and the zone cue

struct RaceEffects {
  be<int32_t> effectCues[kRaceEffectEntries];
  be<int32_t> effectActive[kRaceEffectEntries];
  be<float> effectLevel[kRaceEffectEntries];
  be<int32_t> effectHold;
  be<int32_t> waveFrame;
};
static_assert(sizeof(RaceEffects) == 908);

struct CourseAmbienceRecord {  // CourseAmbience
  be<uint32_t> view;
  be<int32_t> baseCue;
  be<int32_t> cueA;
  be<int32_t> cueB;
  ListenerBlock listener;
  be<int32_t> counter;
  be<int32_t> zone;
};
static_assert(sizeof(CourseAmbienceRecord) == 72);

inline constexpr int32_t kSectionTables = 16;  // the CourseZoneTable's layers
inline constexpr int32_t kRaceSoundIds = 64;
inline constexpr int32_t kRevProfiles = 6;

struct RaceAudioRecord {  // RaceAudio
  be<uint32_t> raceObject;
  be<int32_t> sourceCount;
  be<int32_t> courseBankRegistered;  // our own: 1 while the race's course bank is registered
  uint8_t unused12[4];
  be<int16_t> muted;  // RaceAudioHoldState: 0 running, 1 held, 2 releasing
  uint8_t unused18[2];
  be<int32_t> sectionSize;  // bytes of each section table (one per section)
  uint8_t unused24[76];
  be<int32_t> frameCounter;
  be<int32_t> ambienceTrigger[2];
  be<uint32_t> sectionTables[kSectionTables];
  be<uint32_t> listenerObject;
  be<uint32_t> listenerObject2;
  be<uint32_t> menuListenerObject;
  be<float> previousListenerPosition[3];
  uint8_t unused200[12];
  ListenerBlock listener;
  ListenerBlock listener2;
  RaceEffects effects;
  uint8_t unused1216[96];
  be<int32_t> soundIds[kRaceSoundIds];
  be<int32_t> soundIdCount;
  be<int32_t> setTableCount;  // per-car set table rows built for the race
  be<int32_t> frameWords[5];  // cleared at race start and after every race frame
  be<int32_t> registeredIdBanks;  // our own: the id banks the race registered
  be<int32_t> startWord;
  be<float> gain;
  StreamSlot ambienceSlot;
  be<uint32_t> revProfiles[kRevProfiles];
  uint8_t unused1912[32];
  be<uint32_t> ambienceSeed;
  uint8_t unused1948[100];
  CourseAmbienceRecord ambience;
};
static_assert(offsetof(RaceAudioRecord, muted) == 16);
static_assert(offsetof(RaceAudioRecord, sectionSize) == 20);
static_assert(offsetof(RaceAudioRecord, frameCounter) == 100);
static_assert(offsetof(RaceAudioRecord, ambienceTrigger) == 104);
static_assert(offsetof(RaceAudioRecord, sectionTables) == 112);
static_assert(offsetof(RaceAudioRecord, listenerObject) == 176);
static_assert(offsetof(RaceAudioRecord, menuListenerObject) == 184);
static_assert(offsetof(RaceAudioRecord, previousListenerPosition) == 188);
static_assert(offsetof(RaceAudioRecord, listener) == 212);
static_assert(offsetof(RaceAudioRecord, listener2) == 260);
static_assert(offsetof(RaceAudioRecord, effects) == 308);
static_assert(offsetof(RaceAudioRecord, soundIds) == 1312);
static_assert(offsetof(RaceAudioRecord, soundIdCount) == 1568);
static_assert(offsetof(RaceAudioRecord, setTableCount) == 1572);
static_assert(offsetof(RaceAudioRecord, frameWords) == 1576);
static_assert(offsetof(RaceAudioRecord, startWord) == 1600);
static_assert(offsetof(RaceAudioRecord, gain) == 1604);
static_assert(offsetof(RaceAudioRecord, ambienceSlot) == 1608);
static_assert(offsetof(RaceAudioRecord, revProfiles) == 1888);
static_assert(offsetof(RaceAudioRecord, ambienceSeed) == 1944);
static_assert(offsetof(RaceAudioRecord, ambience) == 2048);
static_assert(sizeof(RaceAudioRecord) == 2120);

// The source table (static initialiser position 7) and the set tables
// (position 8; rows 0 to 19 per car, row 20 the shared table).
inline constexpr int32_t kCarSoundSources = 18;
inline constexpr int32_t kSoundSetTables = 21;
inline constexpr int32_t kSharedSoundSet = kSoundSetTables - 1;
inline constexpr int kCarSoundSourcesPosition = 7;
inline constexpr int kSoundSetTablesPosition = 8;
uint32_t CarSoundSourceTable();
uint32_t SoundSetTableArray();
inline uint32_t CarSoundSourceAddress(int32_t i) { return CarSoundSourceTable() + uint32_t(sizeof(CarSoundSource)) * uint32_t(i); }
inline uint32_t SoundSetTableAddress(int32_t row) { return SoundSetTableArray() + uint32_t(sizeof(SoundSetTable)) * uint32_t(row); }
// Their static initialisers: each source's first 64 slots of 32 bytes and
// each set table's first 32 are built element by element with an empty
// constructor; the sources register an empty exit routine.
inline constexpr uint32_t kSourceSlotSize = 32;
inline constexpr uint32_t kSourceSlotCount = 64;
inline constexpr uint32_t kSetSlotSize = 32;
inline constexpr uint32_t kSetSlotCount = 32;
void CarSoundSourcesInitialiser();
void CarSoundSourcesExitRoutine();
void SoundSetTablesInitialiser();

// The curve-input range a car's revolution limit maps onto (K_rev,
// RevScaleNumerator): 12,700 revolution units give curve input 1,270.
inline constexpr float kRevScaleNumerator = 12700.0f;

// Car positions to audio positions (K_pos, PositionScale): the sound
// system hears in world units, as the views (its listeners) are; the cars'
// positions are in grid units.
inline constexpr float kPositionScale = kStandInGridStep;
// The race audio's own generator seed (the rev profile drawn at binding).
inline constexpr uint32_t kSourceBindSeed = kAudioControlDataBlock + 0x460;
// The words of a car's copy of its entry record (RaceCar's startRecord)
// the binding reads.
inline constexpr uint32_t kEntryEngineLayout = 56;
inline constexpr uint32_t kEntryRevLimit = 60;
inline constexpr uint32_t kListenerViewWord = 324;

// Binds a source to its car: the car reference always; for an active car
// the voices' curves from the car's set table (row = the source's tableRow)
// and from the shared table, every voice freed, the control values
// cleared, the flag word, the view (a listened car's from listener 0), the
// audio position, section 0 (-1 without sections), a rev profile drawn
// 0..5, the rev scale (K_rev over the car's rev limit; K_rev for a limit of
// 0 or less) and the engine layout.
void BindCarSoundSource(uint32_t source, uint32_t car);

// Program start: race gain 1.0, the menu listener object, frame counter 0,
// source 0 (row 0) reset as the showroom source, sound groups 59, 58, 61
// and 59 again at level 0.0.
void InitRaceAudio(uint32_t audio, uint32_t menu_listener);
// One frame of the hold (RaceAudioHoldState; UpdateRaceAudioHold
// elsewhere): with h = 1 when either of the game object's two pause flags
// is set, a running state (0) becomes hold | h; a held one (1) becomes
// hold | h, or 2 (releasing) when that is 0; any other runs again (0). The
// first frame (frame counter 0) is always held.
void StepRaceMute(uint32_t audio, int16_t hold);

// Stops the 74 race-wide cues of the list (race audio +308) in order.
void StopRaceCueList(uint32_t list);

// Prepares a source that has no car (the showroom source): its slots take
// the curves of its per-car row (tableRow) and of the shared table, every
// slot is freed, the control values are cleared, state 1, engine layout 20
// (kinds 9 and up silent), rev scale K_rev, section 0 (-1 without
// sections), previousPosition = position.
void ResetCarSoundSource(uint32_t source);

}  // namespace game
