// Sound players: what the movie library holds for one movie's sound. A
// player owns, over a work area its caller supplies, a track demultiplexer
// that splits the movie's interleaved sound into one ring per track, one
// sound output per track reading that ring, and a file reader with its
// bitstream ring (created and released with the player, never read from).
// 4 records in one table; creation, destruction, start, stop, the output
// flag, track volumes, the queries and the stop routine; the player server
// that steps every player through its states each pass and then pumps the
// demultiplexers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/movie_sound/sound_player.h"
#include "game/support/guest.h"
#include "rex/ppc/function_table.h"

namespace game {

inline constexpr uint32_t kSoundPlayerCount = 4;
inline constexpr int32_t kPlayerMostTracks = 32;
inline constexpr int32_t kPlayerTrackBufferSize = 8192;
inline constexpr int32_t kPlayerTrackBufferOverhang = 64;
inline constexpr int32_t kPlayerBitstreamOverhang = 8192;
inline constexpr int32_t kPlayerBitstreamUnit = 2048;
// One track output's area: the output's channel rings and its alignment.
inline constexpr int32_t kPlayerOutputAreaPerChannel = 16576;
inline constexpr int32_t kPlayerOutputAreaExtra = 64;
// The speed factor every player starts with (nothing changes it).
inline constexpr float kPlayerDefaultSpeedFactor = 1.0f;

enum SoundPlayerRunState : uint8_t {
  kPlayerStopped = 0,
  kPlayerStarting = 1,
  kPlayerPlaying = 2,
  kPlayerFinished = 3,
  kPlayerError = 4,
};

struct SoundPlayerRecord {
  uint8_t inUse;                                  // 0
  uint8_t state;                                  // 1: SoundPlayerRunState
  int8_t channels;                                // 2
  int8_t trackCount;                              // 3
  be<uint32_t> demultiplexer;                     // 4
  be<uint32_t> fileReader;                        // 8
  be<uint32_t> trackOutputs[kPlayerMostTracks];   // 12
  be<uint32_t> bitstreamBuffer;                   // 140
  be<uint32_t> input;                             // 144
  be<uint32_t> trackBuffers[kPlayerMostTracks];   // 148
  be<uint32_t> bitstreamAddress;                  // 276
  be<int32_t> bitstreamSize;                      // 280
  be<int32_t> bitstreamOverhang;                  // 284
  be<uint32_t> trackBufferAddresses[kPlayerMostTracks];  // 288
  be<int32_t> trackBufferSize;                    // 416
  be<int32_t> trackBufferOverhang;                // 420
  be<int32_t> outputFlag;                         // 424
  be<int32_t> tracksAttached;                     // 428
  uint8_t secondLoopByte;                         // 432: file input only
  uint8_t loop;                                   // 433
  uint8_t restartRequest;                         // 434: file input only
  uint8_t reserved435;                            // 435
  // File input only: a reserved word, current region, start region,
  // loop-back region, region end count, four source parameters.
  be<int32_t> fileInputWords[9];                  // 436
  be<int32_t> inputKind;                          // 472: 3 once started on a stream input
  be<float> speedFactor;                          // 476
  be<int32_t> volumeOffset;                       // 480
  be<int32_t> trackVolumes[kPlayerMostTracks];    // 484
  be<int32_t> creationKind;                       // 612
  be<int32_t> playTimeValue;                      // 616: the movie library's estimate
  be<int32_t> reserved620;                        // 620
  be<int64_t> playTimeCounter;                    // 624
};
static_assert(offsetof(SoundPlayerRecord, trackOutputs) == 12);
static_assert(offsetof(SoundPlayerRecord, trackBuffers) == 148);
static_assert(offsetof(SoundPlayerRecord, outputFlag) == 424);
static_assert(offsetof(SoundPlayerRecord, trackVolumes) == 484);
static_assert(sizeof(SoundPlayerRecord) == 632);
inline constexpr int32_t kPlayerRegionEndCountWord = 4;  // of fileInputWords

inline constexpr uint32_t kSoundPlayerTableAddress = kMovieSoundDataBlock + 0xD000;
static_assert(0xD000 + kSoundPlayerCount * sizeof(SoundPlayerRecord) <= kOwnDataBlockSize);
inline uint32_t SoundPlayerAddress(uint32_t index) {
  return kSoundPlayerTableAddress + index * uint32_t(sizeof(SoundPlayerRecord));
}
void ClearSoundPlayerTable();

// Under the player lock. Null for no work area (reported), no free record,
// a track count outside 1..32, channels other than 1 or 2, or a work area
// without room for a sector of bitstream beside its overhang (reported);
// no record stays taken. The movie library names the player's routines
// SoundPlayerCreate, SoundPlayerDestroy, SoundPlayerSetInput (the start),
// SoundPlayerStop, SoundPlayerSetPause (the output flag),
// SoundPlayerSetChannelVolume (a track's volume), SoundPlayerGetStatus (the
// state), SoundPlayerGetPosition (the play time), SoundPlayerGetChannel (a
// track's output) and SoundPlayerSetStartFlag (the loop flag).
uint32_t CreateSoundPlayer(int32_t track_count, int32_t channels, uint32_t work, int32_t work_size);
void DestroySoundPlayer(uint32_t player);
void StartSoundPlayer(uint32_t player, uint32_t input);
void StopSoundPlayer(uint32_t player);
void SetSoundPlayerOutputFlag(uint32_t player, int32_t flag);
void SetSoundPlayerTrackVolume(uint32_t player, int32_t track, int32_t volume);
// The inner routines, under the caller's lock.
uint32_t BuildSoundPlayer(int32_t track_count, int32_t channels, uint32_t work, int32_t work_size);
void ReleaseSoundPlayer(uint32_t player);

// Queries (under the player lock) and the stop routine (under the caller's).
int32_t GetSoundPlayerState(uint32_t player);
// Track 0's play time and its units per second; a null place is skipped.
void GetSoundPlayerPlayTime(uint32_t player, uint32_t time_out, uint32_t rate_out);
uint32_t GetSoundPlayerTrackOutput(uint32_t player, int32_t track);
void SetSoundPlayerLoop(uint32_t player, int32_t flag);
void StopSoundPlayerStreams(uint32_t player);

// The server: reference-counted; the first start starts the library and
// the demultiplexer table, clears the players and sets the server callback
// (group 2, slot 0) and an empty one in group 5; the last stop releases
// every player and clears the table under the player lock, then undoes the
// rest.
void StartSoundPlayerServer();
void StopSoundPlayerServer();
// The group-2 callback, under the player lock: every player's step, then the
// demultiplexers' pump.
int32_t SoundPlayerServer();
void StepSoundPlayers();
void StepSoundPlayer(uint32_t player);
void RegisterSoundPlayerRoutines(rex::FunctionTableBuilder& builder);

// The player's track outputs to the six speaker slots: six mono tracks one
// slot each, three stereo tracks a pair each (level 0, the full level); the
// demultiplexer's header callback set to the empty hook (under the player
// lock, as the server's pump reads it). Failures are logged. The detach
// clears the callback and keeps the routing.
void AttachSoundOutput(uint32_t player);
void DetachSoundOutput(uint32_t player);
// 0, or -1 (nothing routed) for too few tracks.
int32_t RouteSixMonoTracks(uint32_t player);
int32_t RouteThreeStereoTracks(uint32_t player);

}  // namespace game
