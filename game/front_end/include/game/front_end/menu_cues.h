// The front end's sound cues: one entry, PlayMenuCue, whose cue id selects
// by its range an interface sound (ids 1 to 36), a randomly picked menu
// stream (10001 to 10056) or a game cue by group and item (20001 to 20094).
// The four sound objects it plays on are the front end's globals. Game
// thread only.
#pragma once

#include <cstdint>

namespace rex {
class FunctionTableBuilder;
}

namespace game {

// The interface sound voices (cue slots: play id and bank): B plays
// interface sounds 17, 18 and 24, A every other one.
uint32_t InterfaceSoundVoiceA();
uint32_t InterfaceSoundVoiceB();
// Their static initialisers (InitIdPair; an empty exit routine).
void InterfaceSoundVoiceAInitialiser();
void InterfaceSoundVoiceBInitialiser();
void InterfaceSoundVoiceExitRoutine();
inline constexpr int kInterfaceSoundVoiceAPosition = 162;
inline constexpr int kInterfaceSoundVoiceBPosition = 165;
// The menu stream player (the front end's voice-line player) and the menu
// cue object (the game sound object of the layered cues).
uint32_t MenuStreamPlayer();
uint32_t MenuCueObject();

// The three ranges as the cue id gives them.
inline constexpr int32_t kFirstGameCueId = 20001;
inline constexpr int32_t kLastGameCueId = 20094;
inline constexpr int32_t kFirstStreamCueId = 10001;
inline constexpr int32_t kLastStreamCueId = 10056;
inline constexpr int32_t kEventStreamCueId = 10004;  // plays only with an event under way
inline constexpr int32_t kLastInterfaceCueId = 36;

// The stream list of a stream cue id (10001 to 10056), -1 for any other id.
int32_t MenuStreamList(int32_t cue);
// The interface sound of an interface cue id (1 to 36), -1 for any other,
// and whether voice B plays it.
int32_t MenuInterfaceSound(int32_t cue);
bool PlaysOnVoiceB(int32_t sound);

// Plays the sound of the cue id, or nothing: PlayUiSound (voice, sound),
// PickRandomStream (menu stream player, list) or PlayGameCue (menu cue
// object, group, item), each through the function table.
void PlayMenuCue(int32_t cueId);
// The guest addresses PlayMenuCue calls PlayGameCue and PickRandomStream
// under (PlayUiSound has its own).
uint32_t MenuGameCueRoutine();
uint32_t MenuStreamRoutine();

void RegisterMenuCueRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
