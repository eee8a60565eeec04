// The race music player: the in-race menu's music. Tracks of the game
// data's music-track table, grouped by their group number and filtered by
// what the player has unlocked, play one at a time through the stream
// manager; the player steps through tracks and groups, shuffles within a
// group or over all tracks, repeats and mutes, and a disc-jockey voice
// speaks before the first track and between tracks. Other code calls the
// object MusicPlayer (or StreamPlayer).
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/data_tables/data_registry.h"
#include "game/support/data_area.h"
#include "game/support/guest.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

struct RaceMusicPlayer {
  be<uint32_t> classTable;  // slot 0 DeleteRaceMusicPlayer, slot 1 UpdateRaceMusic
  be<int32_t> state;
  be<int32_t> request;
  be<int32_t> countdown;
  be<int32_t> trackCount;
  be<int32_t> groupCount;
  be<uint32_t> groupSizes;
  be<uint32_t> groupStarts;
  be<uint32_t> trackKeys;
  be<uint32_t> groupOrder;
  be<uint32_t> shuffleOrder;
  be<int32_t> currentGroup;
  be<int32_t> currentIndex;
  be<int32_t> orderPosition;
  uint8_t groupShuffle;
  uint8_t repeat;
  uint8_t muted;
  uint8_t shuffleAll;
  be<int32_t> remainingMs;
  be<float> musicLevel;
  be<uint32_t> trackTable;
  be<uint32_t> discJockey;  // an owned VoiceLinePlayer
};
static_assert(sizeof(RaceMusicPlayer) == 76);
static_assert(offsetof(RaceMusicPlayer, state) == 4);
static_assert(offsetof(RaceMusicPlayer, countdown) == 12);
static_assert(offsetof(RaceMusicPlayer, trackCount) == 16);
static_assert(offsetof(RaceMusicPlayer, groupSizes) == 24);
static_assert(offsetof(RaceMusicPlayer, trackKeys) == 32);
static_assert(offsetof(RaceMusicPlayer, shuffleOrder) == 40);
static_assert(offsetof(RaceMusicPlayer, currentGroup) == 44);
static_assert(offsetof(RaceMusicPlayer, orderPosition) == 52);
static_assert(offsetof(RaceMusicPlayer, groupShuffle) == 56);
static_assert(offsetof(RaceMusicPlayer, repeat) == 57);
static_assert(offsetof(RaceMusicPlayer, muted) == 58);
static_assert(offsetof(RaceMusicPlayer, shuffleAll) == 59);
static_assert(offsetof(RaceMusicPlayer, remainingMs) == 60);
static_assert(offsetof(RaceMusicPlayer, musicLevel) == 64);
static_assert(offsetof(RaceMusicPlayer, trackTable) == 68);
static_assert(offsetof(RaceMusicPlayer, discJockey) == 72);

// The music-track table's type in the data registry (the front end's entry
// table: a track is an entry, its kind the entry's ordinal in its group)
// and a record's words.
inline constexpr uint32_t kMusicTrackTableType = kEntryTableType;
inline constexpr uint32_t kMusicTrackGroup = 4;    // 1-based
inline constexpr uint32_t kMusicTrackKind = 8;     // with group 3, 6 needs the progress word
inline constexpr uint32_t kMusicTrackStream = 12;  // the stream manager's track
inline constexpr uint32_t kMusicTrackTitle = 16;   // text id
inline constexpr uint32_t kMusicTrackUnlock = 24;  // availability index (group 4)
inline constexpr uint32_t kMusicTrackRecordBytes = 28;
// Group numbers above this leave their record out (game data; see the note
// at the construction).
inline constexpr int32_t kMusicGroupLimit = 64;

// Requests.
inline constexpr int32_t kMusicReplay = 1;
inline constexpr int32_t kMusicStop = 2;
inline constexpr int32_t kMusicPreviousGroup = 3;
inline constexpr int32_t kMusicNextGroup = 4;
inline constexpr int32_t kMusicPreviousTrack = 5;
inline constexpr int32_t kMusicNextTrack = 6;

// The update steps of the pause between tracks, the fade-out at a track's
// end, the disc-jockey's line kinds and the text ids.
inline constexpr int32_t kMusicPauseSteps = 30;
inline constexpr int32_t kMusicFadeMs = 2000;
inline constexpr int32_t kMusicBackLimit = 2000;
inline constexpr int32_t kOpeningLineKind = 16;
inline constexpr int32_t kBetweenTracksLineKind = 17;
inline constexpr int32_t kMusicGroupTextBase = 3007001;
inline constexpr int32_t kMusicNoText = 3007007;
// The master volume while muted (also the level before the current one is
// read).
inline constexpr float kMusicMuteLevel = 0.0f;

inline constexpr uint32_t kRaceMusicPlayerClass = kAudioControlDataBlock + 0x240;
inline constexpr uint32_t kDiscJockeyClass = kAudioControlDataBlock + 0x250;

// Construction: the play lists from the music-track table, the disc jockey
// (channel 1, stream file 1); current group and index 0. Returns player.
// Other code: BuildStreamTables.
uint32_t ConstructRaceMusicPlayer(uint32_t player);
// Stops a playing track or line, restores the master volume, deletes the
// disc jockey and frees the lists. DeleteRaceMusicPlayer also frees the
// object when bit 0 of `flags` is set.
void DestroyRaceMusicPlayer(uint32_t player);
uint32_t DeleteRaceMusicPlayer(uint32_t player, uint32_t flags);
// One step of the state machine per menu step.
void UpdateRaceMusic(uint32_t player);

// setting -1 (or any negative) or above 3: shuffle over all tracks; 3 with
// fewer than four groups: group 0; else that group, index 0
// (SelectStreamGroup elsewhere).
void SetMusicStartGroup(uint32_t player, int32_t setting);
// In state 0: the opening line, then the first track (StartMusicPlayer,
// StartRandomStream elsewhere).
void StartRaceMusic(uint32_t player);

// The menu's requests; each ignored in the states the Part names. Other
// code: StopMusicPlayer, RequestPreviousMusicGroup, RequestNextMusicGroup,
// RequestMusicBackOrRestart, RequestNextMusicTrack, ToggleMusicShuffle,
// ToggleMusicRepeat (and the StreamCommand letters of the menu).
void RequestMusicStop(uint32_t player);
void RequestPreviousGroup(uint32_t player);
void RequestNextGroup(uint32_t player);
void RequestPreviousTrack(uint32_t player);
void RequestNextTrack(uint32_t player);
void ToggleGroupShuffle(uint32_t player);
void ToggleRepeat(uint32_t player);
void ToggleMusicMute(uint32_t player);  // ApplyStreamGroupLevel elsewhere
// Carries the pending request out by state (ProcessMusicCommand elsewhere).
void ApplyMusicRequest(uint32_t player);

// Title text id of a track (-1: the current group or index); kMusicNoText
// without one (GetTrackTitleTextId; StreamTableFindA elsewhere).
int32_t GetTrackTitleTextId(uint32_t player, int32_t group, int32_t index);
// kMusicGroupTextBase plus the group number of the group's first track
// (-1: the current group); kMusicNoText without one (GetMusicGroupTextId,
// StreamTableFindB elsewhere).
int32_t GetGroupNameTextId(uint32_t player, int32_t group);
uint8_t IsMusicRepeatOn(uint32_t player);   // GetByteAt57 elsewhere
uint8_t IsMusicShuffleOn(uint32_t player);  // the in-group shuffle byte; GetByteAt56 elsewhere

// The orders and selections (standard library rand draws). ShuffleMusicGroup,
// FindMusicGroupAndIndex, NextMusicGroup, PreviousMusicGroup and
// PreviousMusicTrack elsewhere; the next-track step is one routine under
// its in-race menu name, AdvanceMusicTrack (SelectNextTrack to the music
// player's own description).
void ShuffleAllTracks(uint32_t player);
void BuildGroupPlayOrder(uint32_t player, int32_t group);
void FindGroupAndIndex(uint32_t player, int32_t record, uint32_t group_out, uint32_t index_out);
void SelectNextGroup(uint32_t player);
void SelectPreviousGroup(uint32_t player);
void AdvanceMusicTrack(uint32_t player);
void SelectPreviousTrack(uint32_t player);
// Opens the current track on the stream manager (when there is one) and
// enters state 1.
void PlayCurrentTrack(uint32_t player);

void RegisterRaceMusicRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
