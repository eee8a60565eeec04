#include "game/audio_control/race_audio.h"

#include "game/audio_control/race_audio_records.h"
#include "game/support/stand_in.h"

#include "rex/memory/guest_heap.h"

namespace game {

uint32_t RaceAudio() {
  static const uint32_t object = rex::memory::AllocateGuestData(sizeof(RaceAudioRecord));
  return object;
}

uint32_t CourseAmbience() { return RaceAudio() + uint32_t(offsetof(RaceAudioRecord, ambience)); }

uint32_t RaceAudioDisabled() {
  static const uint32_t word = rex::memory::AllocateGuestData(4);
  return word;
}

void RunStreamCommandEntry(uint32_t tables) { (void)tables; }
void StreamTableForwarder(uint32_t tables) { (void)tables; }
void StreamIntroEndStep(uint32_t tables) { (void)tables; }
void StreamCommandStep(uint32_t tables) { (void)tables; }
void UpdateRaceAudio(uint32_t audio, int32_t paused) {
  (void)audio;
  (void)paused;
}
void StopRaceCarSounds(uint32_t audio) { (void)audio; }

StandInOnce g_free_listener_note;
void StopAllCarSounds(uint32_t) {
  g_free_listener_note.Log("race audio", "StopAllCarSounds, UpdateFreeListenerAudio: the car sounds outside races are not built");
}
void UpdateFreeListenerAudio(uint32_t, float, float, float) {
  g_free_listener_note.Log("race audio", "StopAllCarSounds, UpdateFreeListenerAudio: the car sounds outside races are not built");
}
void StartRaceAudio(uint32_t audio, uint32_t event, uint32_t cars, uint32_t view, uint32_t second_view, uint32_t word) {
  (void)audio, (void)event, (void)cars, (void)view, (void)second_view, (void)word;
}
void RunStreamCommand(uint32_t tables) { (void)tables; }
void StartCourseAmbience(uint32_t ambience, uint32_t view) {
  (void)ambience;
  (void)view;
}
void UpdateCourseAmbience(uint32_t ambience) { (void)ambience; }
void StopCourseAmbience(uint32_t ambience) { (void)ambience; }

namespace {
StandInOnce g_race_bank_note;
void NoteRaceBanks() { g_race_bank_note.Log("Race audio", "the race's sound banks are not built: nothing is loaded"); }
}  // namespace

void CollectCarSoundIds(uint32_t, uint32_t) { NoteRaceBanks(); }
void RequestRaceSoundFiles(uint32_t) { NoteRaceBanks(); }
void RegisterRaceSoundBanks(uint32_t) { NoteRaceBanks(); }
void UnloadRaceSoundBanks(uint32_t) { NoteRaceBanks(); }

}  // namespace game
