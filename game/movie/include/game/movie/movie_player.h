// The game's movie glue: the start and stop of the media layer and the
// movie library, the per-frame server run, and the playback block of every
// on-screen movie, through which a movie file is opened by name in one of
// eight slots, played, paused, stopped, looped, given a volume, updated once
// a frame into two alternating sets of three plane textures, and closed.
// Game thread only (the stop also runs once when the audio output closes at
// the program's exit).
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/movie/movie_handle.h"
#include "game/support/data_area.h"
#include "game/support/guest.h"
#include "rex/ppc/function_table.h"

namespace game {

// The playback block of one movie (inside the scene layer's movie object).
struct VideoPlayback {
  char fileName[64];                 // 0: at most 63 characters and the terminator
  be<int32_t> state;                 // 64: see VideoState
  be<int32_t> pictureWidth;          // 68
  be<int32_t> pictureHeight;         // 72
  be<int32_t> frameNumber;           // 76: of the last picture
  be<int32_t> lengthValue;           // 80
  be<int32_t> position;              // 84: milliseconds
  be<int32_t> period;                // 88: one pass of the file, milliseconds
  be<int32_t> previousPosition;      // 92
  be<int32_t> playCount;             // 96: passes queued again since the last start
  be<int32_t> loopCount;             // 100: -1 for ever, 0 once
  be<int32_t> backBuffer;            // 104: the plane set the next picture goes into
  be<int32_t> bufferedCount;         // 108
  be<int32_t> slot;                  // 112: 0..7
  MovieCreateParams createParams;    // 116
  be<uint32_t> handle;               // 164: the MovieHandle
  be<uint32_t> soundOutputMemory;    // 168: 0 = no extra sound output
  be<uint32_t> planeBuffers[2][3];   // 172: [set][plane], heap memory
  be<uint32_t> planeTextures[2][3];  // 196: texture-registry entries
  be<int32_t> refused;               // 220: 1 once the glue refused the movie (state 6 for good)
  be<int32_t> sizeReported;          // 224: 1 once a picture of another size was reported
  be<int32_t> endLogged;             // 228: bit 0 once this play's end was logged, bit 1 its pictures' end
  uint8_t rest[12];                  // 232
};
static_assert(offsetof(VideoPlayback, state) == 64);
static_assert(offsetof(VideoPlayback, backBuffer) == 104);
static_assert(offsetof(VideoPlayback, createParams) == 116);
static_assert(offsetof(VideoPlayback, handle) == 164);
static_assert(offsetof(VideoPlayback, planeBuffers) == 172);
static_assert(offsetof(VideoPlayback, planeTextures) == 196);
static_assert(sizeof(VideoPlayback) == 244);

// The offsets the scene layer reads.
inline constexpr uint32_t kVideoResourceSize = sizeof(VideoPlayback);
inline constexpr uint32_t kVideoStateOffset = offsetof(VideoPlayback, state);
inline constexpr uint32_t kVideoWidthOffset = offsetof(VideoPlayback, pictureWidth);
inline constexpr uint32_t kVideoHeightOffset = offsetof(VideoPlayback, pictureHeight);
inline constexpr uint32_t kVideoPictureOffset = offsetof(VideoPlayback, frameNumber);
inline constexpr uint32_t kVideoFrameSetOffset = offsetof(VideoPlayback, backBuffer);
inline constexpr uint32_t kVideoHandleOffset = offsetof(VideoPlayback, handle);
inline constexpr uint32_t kVideoFrameTexturesOffset = offsetof(VideoPlayback, planeTextures);

enum VideoState : int32_t {
  kVideoIdle = 0,
  kVideoStarting = 1,
  kVideoStartedPaused = 2,
  kVideoPlaying = 3,
  kVideoPausedPicture = 4,
  kVideoFinished = 5,
  kVideoFailed = 6,
};

inline constexpr uint32_t kMovieSlotCount = 8;
inline constexpr uint32_t kMovieTextureKeyBase = 0x0A000700;
inline constexpr uint32_t kMoviePlaneFormat = 0x04900002;
inline constexpr uint32_t kMovieFileNameCapacity = 64;

// The movie directory text (empty in this build).
inline constexpr uint32_t kMovieDirectoryText = kMovieImageData + 0x000;
// The media services' configuration: one word, the file-service path.
inline constexpr uint32_t kMovieServicesConfig = kMovieImageData + 0x008;
inline constexpr uint32_t kMovieFileServicePath = kMovieImageData + 0x00C;
inline constexpr char kMovieFileServicePathText[] = "game:\\";
// The media core's worker settings (MwWorkerSettings).
inline constexpr uint32_t kMovieWorkerSettings = kMovieImageData + 0x018;
// The library's constants follow (movie_globals.h), then its stage handler
// tables (movie_stages.h), then the glue's.
inline constexpr uint32_t kMoviePlaneScales = kMovieImageData + 0x360;     // S: three floats
inline constexpr uint32_t kMovieTimeScale = kMovieImageData + 0x36C;       // K1: float
inline constexpr uint32_t kMovieRateUnit = kMovieImageData + 0x370;        // K2: float
inline constexpr uint32_t kMovieGlueVolumeScale = kMovieImageData + 0x374;  // the volume's scale: float
inline constexpr uint32_t kMovieImageDataEnd = kMovieImageData + 0x380;
// Their values, ours by role: the chroma planes are half the picture's
// size; times to milliseconds, rates in thousandths; volume in hundredths.
inline constexpr float kMoviePlaneScaleValues[3] = {1.0f, 0.5f, 0.5f};
inline constexpr float kMovieTimeScaleValue = 1000.0f;
inline constexpr float kMovieRateUnitValue = 0.001f;
inline constexpr float kMovieGlueVolumeScaleValue = 100.0f;

// The slot flags (state of the glue, one byte per slot, 1 = in use).
inline constexpr uint32_t kMovieSlotFlags = kMovieDataBlock + 0x1E00;

void WriteMovieImageData();
void RegisterMovieRoutines(rex::FunctionTableBuilder& builder);

void StartMoviePlayer(uint32_t unused);
void StopMoviePlayer();
void RunMovieServer();

void OpenMovieWithSound(uint32_t block, uint32_t file_name);
void OpenMovieSilent(uint32_t block, uint32_t file_name);
// A ninth open or a name over 63 characters is refused (state 6, no
// handle); so is an open whose work memory or handle cannot be had.
void OpenMovie(uint32_t block, uint32_t file_name, uint32_t with_sound);
void CloseMovie(uint32_t block);
// The per-frame update: the picture copied, the state from the handle's
// status; a movie whose file cannot be opened or read is finished (logged
// once a play), not failed, so that its end query ends it.
void UpdateMovie(uint32_t block);
void PlayMovie(uint32_t block);
void StopMovie(uint32_t block);
void PauseMovie(uint32_t block, uint32_t pause);
void SetMovieLoop(uint32_t block, uint32_t loop);
void SetMovieVolume(uint32_t block, float volume);
// Plane 0..2 of the picture completed last (null before the first).
uint32_t GetMovieFrameTexture(uint32_t block, uint32_t plane);
uint32_t GetMovieDirectory();
// The plane's texture key: base + (slot x 2 + set) x 3 + plane.
uint32_t MoviePlaneKey(int32_t slot, uint32_t set, uint32_t plane);

}  // namespace game
