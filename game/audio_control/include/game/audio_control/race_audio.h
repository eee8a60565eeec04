// What the race frame calls of the race's sound: the stream tables' steps,
// the race audio and the course ambience. Their records are built
// (race_audio_records.h); the routines below that say so do only what is
// stated until their Parts are built.
#pragma once

#include <cstdint>

#include "game/audio_control/game_audio.h"

namespace game {

// The race audio object (a RaceAudioRecord) and the course ambience inside
// it (the stream tables are StreamTables of game_audio.h).
uint32_t RaceAudio();
uint32_t CourseAmbience();
// The address of the race-audio switch word: non-zero turns the race audio
// off. Nothing writes it; it starts at 0 (the race audio on).
uint32_t RaceAudioDisabled();

// Not built yet: these do nothing.
void RunStreamCommandEntry(uint32_t tables);
void StreamTableForwarder(uint32_t tables);
void StreamIntroEndStep(uint32_t tables);
void StreamCommandStep(uint32_t tables);
void UpdateRaceAudio(uint32_t audio, int32_t paused);
void StopRaceCarSounds(uint32_t audio);
// Outside races (the showcase): every car sound stopped; the listener from
// the menu listener object and the sound source at (x, y, z). Not built yet:
// they do nothing (said once).
void StopAllCarSounds(uint32_t audio);
void UpdateFreeListenerAudio(uint32_t audio, float x, float y, float z);
void StartCourseAmbience(uint32_t ambience, uint32_t view);
void UpdateCourseAmbience(uint32_t ambience);
void StopCourseAmbience(uint32_t ambience);
// The race audio's start (the event record, the start-order car table, the
// first and second listener views, 0) and the stream tables' start command.
// Not built yet: they do nothing.
void StartRaceAudio(uint32_t audio, uint32_t event, uint32_t cars, uint32_t view, uint32_t second_view, uint32_t word);
void RunStreamCommand(uint32_t tables);

// The race's sound banks, which the load chains load: not built yet, so
// these collect, request, register and unload nothing (said once in the log).
void CollectCarSoundIds(uint32_t audio, uint32_t flags);
void RequestRaceSoundFiles(uint32_t audio);
void RegisterRaceSoundBanks(uint32_t audio);
void UnloadRaceSoundBanks(uint32_t audio);

}  // namespace game
