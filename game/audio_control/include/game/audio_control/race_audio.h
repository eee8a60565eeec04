// What the race frame calls of the race's sound: the stream tables' steps,
// the race audio and the course ambience. Their records are built
// (race_audio_records.h); the routines below that say so do only what is
// stated until their Parts are built.
#pragma once

#include <cstdint>

#include "game/audio_control/game_audio.h"
#include "game/audio_control/race_effects.h"

namespace game {

// The race audio object (a RaceAudioRecord) and the course ambience inside
// it (the stream tables are StreamTables of game_audio.h).
uint32_t RaceAudio();
uint32_t CourseAmbience();
// The address of the race-audio switch word: non-zero turns the race audio
// off. Nothing writes it; it starts at 0 (the race audio on).
uint32_t RaceAudioDisabled();

// The race voice's steps on the stream tables (the voice system) are
// voice_system.h's.
// The course ambience's start, frame and stop are race_effects.h's.
// One race frame of the race audio: the listeners from their views, the
// hold (request bit 0 asks for it), the nearest-eight rule, every source's
// update, the race-wide cues and the ambience while the race runs, the
// frame's bookkeeping (race_audio_frame.cpp).
void UpdateRaceAudio(uint32_t audio, int32_t request);
// The course ambience stream, once per running race frame: the ambience
// seed advances; unless the race is of kind 3 or held (which stops a
// playing clip), the zone layers 12 to 15 ahead of the first source's car
// roll for a clip of the ambience bank on stream channel 3 (group x 10 +
// the roll's last digit) while that car is fast; a playing clip is placed
// beside the road where it was triggered. Without zones or a course loop:
// no ambience (logged once).
void UpdateAmbienceStream(uint32_t source0);

// The race audio's start, once per race after the cars exist: the set-up
// record (its word +60 the race kind), listener objects 0 and 1 (0: keep
// listener 0 / take listener 0), the last word (always 0); binds source i to
// car i of the car table for each of the race's sources (at most 18; the
// active cars numbered in order), the hold from the pause bytes, the six rev
// profiles of the race audio package, the course's zone layers (half the
// course's loop length rounded up to 16 bytes each) from its sound package,
// the ambience slot on stream channel 3 and bank 3, and the race's group
// levels. Logs "[sound] race audio: N sources bound".
void StartRaceAudio(uint32_t audio, uint32_t setup, uint32_t cars, uint32_t listener0, uint32_t listener1, uint32_t last_word);
// The race shut-down's stop: the sources of active cars, then the race-wide
// cues (StopActiveCarSoundSource per source is StopSourceVoices).
void StopRaceCarSounds(uint32_t audio);
// The race scene's tear-down: every source whatever its car, then the
// race-wide cues.
void StopAllCarSounds(uint32_t audio);

// The texts of the race start: the rev-profile member (six RevProfile
// records of 160 pairs of signed bytes, rev then load) of the race audio
// package, the course sound package's name pattern (the course number) and
// its zone member (the CourseZoneTable: 16 layers of signed bytes).
inline constexpr const char* kRevProfileMemberText = "rev_profiles";
inline constexpr const char* kCourseSoundPackagePattern = "course{}_sound";
inline constexpr const char* kCourseZoneMemberText = "course_zones";
uint32_t RevProfileMemberName();
uint32_t CourseZoneMemberName();

// The race's sound banks around a race. CollectCarSoundIds: the source
// count (the race's player and opponent entries, 14 opponents online) and
// the distinct bank ids of the cars' definition lists (members of the race
// audio package named by the car's package name), ascending; at most 64,
// the rest left out (logged once); `entries` the players' entry block, 0
// the race set-up's. RequestRaceSoundFiles: requests each bank's package
// and the course's sound package (named by the course number).
void CollectCarSoundIds(uint32_t audio, uint32_t entries);
void RequestRaceSoundFiles(uint32_t audio);
// RegisterRaceSoundBanks: registers the course bank (the course sound
// package's course bank member and its samples) and the bank of each id
// (the race audio package's bank data member, the samples of the id's
// package), builds a set table row per car (players, then the opponents
// with an entry) from the car's definition list and the shared table from
// the shared list, and clears the race-wide cue arrays. A missing package
// or member skips that bank or list (logged once); a list that its member
// does not hold whole counts as missing. UnloadRaceSoundBanks: frees the
// rows' and the shared table's curves, unregisters exactly the banks the
// race registered (the id banks, then the course bank), clears the six
// member references, sets the race groups' end levels and stops every cue.
void RegisterRaceSoundBanks(uint32_t audio);
void UnloadRaceSoundBanks(uint32_t audio);
// The bank ids' package names (id + 1), the bank data members of the race
// audio package (id + 1), the sample member of a bank's package and of the
// course sound package, the course bank's member and the shared list.
inline constexpr const char* kBankPackagePattern = "sound_bank{}";
inline constexpr const char* kBankDataMemberPattern = "bank{}_data";
inline constexpr const char* kBankSampleMemberText = "bank_samples";
inline constexpr const char* kCourseBankMemberText = "course_bank";
inline constexpr const char* kSharedSoundListText = "shared_sounds";
uint32_t CourseSoundPackageName();

}  // namespace game
