// What the race frame calls of the race's sound: the stream tables' steps,
// the race audio and the course ambience. Their objects are not built yet:
// the objects are blocks of our data, and each routine does only what is
// stated.
#pragma once

#include <cstdint>

namespace game {

// The stream tables, the race audio and the course ambience objects.
uint32_t StreamTables();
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
void StartCourseAmbience(uint32_t ambience, uint32_t view);
void UpdateCourseAmbience(uint32_t ambience);
void StopCourseAmbience(uint32_t ambience);

}  // namespace game
