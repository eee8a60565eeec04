/*
 * Keeps the records behind the race's car sounds: it sets aside guest memory for the sources and
 * sound set tables, then fills a source either for a car or with plain defaults. Both ways first
 * run PrepareSourceSlots, which copies the curves from the set tables and frees the voice slots,
 * so the tables must hold their data before a source is bound or reset. StepRaceMute works on the
 * shared race audio record, whose section size also sets each source's starting section.
 */
#include "game/audio_control/race_audio_records.h"

#include "console/crt.h"
#include "game/audio_control/race_audio.h"
#include "game/common/common.h"
#include "game/car_dynamics/race_car.h"
#include "game/main_loop/game_run.h"
#include "game/main_loop/main_loop_data.h"
#include "game/sound/cue_3d.h"
#include "game/sound/sound_system.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

// A set's curves into its slots, for the definitions its list holds.
void TakeSetCurves(uint32_t source, int32_t set, uint32_t table) {
  GuestRef<SoundSetTable> t(table);
  // The first word of the list is its definition count, and a set without a list counts as empty.
  // Slots past the count keep the curves they had.
  const uint32_t list = t->list;
  int32_t count = list != 0 ? Load<int32_t>(list) : 0;
  if (count > kVoiceSlotsPerSet) count = kVoiceSlotsPerSet;
  for (int32_t k = 0; k < count; ++k) {
    GuestRef<VoiceSlot> slot(VoiceSlotAddress(source, set, k));
    slot->pitchCurve = t->entries[k].pitchCurve;
    slot->volumeCurve = t->entries[k].volumeCurve;
  }
}

// The slots' curves from the source's row and the shared table, and every
// slot freed (the reset's and the binding's first steps).
void PrepareSourceSlots(uint32_t source) {
  GuestRef<CarSoundSource> s(source);
  const int32_t row = s->tableRow;
  // Set 0 follows the source's own table row, set 1 the shared table. A row outside 0 to
  // kSharedSoundSet - 1 leaves the curves of set 0 as they are.
  if (row >= 0 && row < kSharedSoundSet) TakeSetCurves(source, 0, SoundSetTableAddress(row));
  TakeSetCurves(source, 1, SoundSetTableAddress(kSharedSoundSet));
  for (VoiceSlot& slot : s->voices) {
    slot.freeMilliseconds = 0;
    slot.state = kVoiceSlotFree;
    slot.instance = 0;
    for (auto& p : slot.position) p = 0.0f;
  }
}

}  // namespace

uint32_t CarSoundSourceTable() {
  // The static local makes the allocation happen once, at the first call; later calls give the
  // same address.
  static const uint32_t table = rex::memory::AllocateGuestData(sizeof(CarSoundSource) * kCarSoundSources);
  return table;
}

uint32_t SoundSetTableArray() {
  static const uint32_t tables = rex::memory::AllocateGuestData(sizeof(SoundSetTable) * kSoundSetTables);
  return tables;
}

void BindCarSoundSource(uint32_t source, uint32_t car) {
  GuestRef<CarSoundSource> s(source);
  // The car is stored even when it is inactive; in that case nothing else of the source changes,
  // so its old state and curves remain.
  s->car = car;
  if (int32_t(CarAt(car).active) == 0) return;
  PrepareSourceSlots(source);
  s->state = 1;
  s->load = 0;
  s->load2 = 0;
  s->gear = 0;
  s->revInput = 0;
  s->speedValue = 0;
  const uint32_t flags = uint32_t(CarAt(car).kind);
  s->carKind = int32_t(flags);
  GuestRef<RaceAudioRecord> audio(RaceAudio());
  const uint32_t listener = audio->listenerObject;
  // A listened car takes the view of listener 0 (none yet: the plain view).
  s->viewCode = (flags & 1) != 0 && listener != 0 ? int32_t(Load<uint32_t>(listener + kListenerViewWord) & 0xFF) : 1;
  s->previousViewCode = 1;
  for (int i = 0; i < 3; ++i) {
    // Both positions start equal, so the first difference taken between them is zero and not a
    // jump from the last car's place.
    const float p = float(CarAt(car).position[i]) * kPositionScale;
    s->position[i] = p;
    s->previousPosition[i] = p;
  }
  const int32_t sections = audio->sectionSize;
  // With no sections the index becomes -1, so it names no section; otherwise it starts at 0.
  s->sectionIndex = sections > 0 ? 0 : sections - 1;
  for (auto& r : s->revSamples) r = 0;
  s->listenerDistance = 0.0f;
  // One step of a linear congruential generator, wrapping at 32 bits. The new seed is stored so
  // that the next binding draws from it.
  const uint32_t seed = Load<uint32_t>(kSourceBindSeed) * 1664525u + 1013904223u;
  Store<uint32_t>(kSourceBindSeed, seed);
  // The lowest bit is dropped and the rest gives a pick from 0 to 5. A stored seed of 0 becomes
  // 1013904223, halves to 506952111 and picks 3.
  s->scriptPick = int16_t((seed >> 1) % 6);
  s->sideAngle = 0.0f;
  s->proximity = 0.0f;
  s->dropValue = 0.0f;
  s->dropLevel = 0.0f;
  s->clearedWord = 0;
  s->side = 0;
  for (auto& w : s->wheelSurface) w = 0;
  s->previousGear = 0;
  s->previousLoad = 0;
  s->gaugeCount = 0;
  s->shiftDip = 0;
  const int32_t limit = Load<int32_t>(car + offsetof(RaceCar, startRecord) + kEntryRevLimit);
  // A limit of 0 or less would divide by zero or turn the scale negative, so it falls back to the
  // bare numerator, as the reset does.
  s->revScale = limit > 0 ? kRevScaleNumerator / float(limit) : kRevScaleNumerator;
  s->engineLayout = Load<int32_t>(car + offsetof(RaceCar, startRecord) + kEntryEngineLayout);
}

void InitRaceAudio(uint32_t audio, uint32_t menu_listener) {
  GuestRef<RaceAudioRecord> ra(audio);
  ra->gain = 1.0f;
  ra->menuListenerObject = menu_listener;
  ra->frameCounter = 0;
  // The row must be set before the reset, which reads it to choose the curves of set 0.
  GuestRef<CarSoundSource>(CarSoundSourceAddress(0))->tableRow = 0;
  ResetCarSoundSource(CarSoundSourceAddress(0));
  for (int32_t group : {59, 58, 61, 59}) SndSetGroupLevelA(group, 0.0f);
}

void StepRaceMute(uint32_t audio, int16_t hold) {
  GuestRef<RaceAudioRecord> ra(audio);
  const uint32_t game = Load<uint32_t>(kGameObjectPointer);
  const bool paused = game != 0 && (GuestRef<GameObject>(game)->pauseFlagA != 0 || GuestRef<GameObject>(game)->pauseFlagB != 0);
  const int16_t held = int16_t(hold | (paused ? 1 : 0));
  // The mute goes from 0 to the held value, stays while held, then passes through 2 for one call
  // before 0. Held values 1, 1, 0, 0 starting from 0 give 1, 1, 2, 0. In state 2 the held value is
  // not looked at until the next call.
  switch (int16_t(ra->muted)) {
    case 0: ra->muted = held; break;
    case 1: ra->muted = held != 0 ? held : int16_t(2); break;
    default: ra->muted = 0; break;
  }
  // The first frame is muted whatever the steps above gave.
  if (ra->frameCounter == 0) ra->muted = 1;
}

void StopRaceCueList(uint32_t list) {
  // The list's last entry is left out and keeps playing.
  for (uint32_t i = 0; i < kRaceEffectEntries - 1; ++i) StopCue(Load<uint32_t>(list + 4 * i));
}

void ResetCarSoundSource(uint32_t source) {
  GuestRef<CarSoundSource> s(source);
  // The car, the table row and the current position are not reset; the row is what this step
  // reads.
  PrepareSourceSlots(source);
  s->carKind = 0;
  s->load = 0;
  s->load2 = 0;
  s->gear = 0;
  for (auto& r : s->revSamples) r = 0;
  s->revInput = 0;
  s->speedValue = 0;
  s->viewCode = 0;
  s->clearedWord = 0;
  for (auto& w : s->wheelSurface) w = 0;
  s->dropValue = 0.0f;
  s->dropLevel = 0.0f;
  s->sideAngle = 0.0f;
  s->side = 0;
  s->proximity = 0.0f;
  s->gaugeCount = 0;
  s->previousGear = 0;
  s->previousLoad = 0;
  s->listenerDistance = 0.0f;
  s->scriptPick = 0;
  s->state = 1;
  s->previousViewCode = 1;
  s->engineLayout = 20;
  s->revScale = kRevScaleNumerator;
  const int32_t sections = GuestRef<RaceAudioRecord>(RaceAudio())->sectionSize;
  s->sectionIndex = sections > 0 ? 0 : sections - 1;
  // The position stays, so the previous one is drawn level with it and no movement shows.
  for (int i = 0; i < 3; ++i) s->previousPosition[i] = float(s->position[i]);
}

void CarSoundSourcesInitialiser() {
  // 64 slots of 32 bytes at the start of each source, each with an empty
  // constructor.
  const uint32_t constructor = rex::HostRoutineAddress<&NoOp>();
  for (int32_t i = 0; i < kCarSoundSources; ++i) {
    console::ConstructArrayElements(CarSoundSourceAddress(i), kSourceSlotSize, kSourceSlotCount, constructor);
  }
  console::atexit(rex::HostRoutineAddress<&CarSoundSourcesExitRoutine>());
}

// The sources' destructor is empty.
void CarSoundSourcesExitRoutine() {}

void SoundSetTablesInitialiser() {
  const uint32_t constructor = rex::HostRoutineAddress<&NoOp>();
  for (int32_t row = 0; row < kSoundSetTables; ++row) {
    console::ConstructArrayElements(SoundSetTableAddress(row), kSetSlotSize, kSetSlotCount, constructor);
  }
}

}  // namespace game
