// Movie playback as the movie layers call it. The start, the stop and the
// per-frame server run start, stop and run the media platform layer and the
// movie library; movie handles are not opened yet, so no movie is decoded:
// the calls below are the least the layers need. They open no file; PlayMovie and StopMovie
// change only the resource's state word, and the frame-texture query reads
// the resource's frame words. Each logs "[stand-in]" at its first call.
// Game thread only (the stop also runs once when the audio output closes at
// the program's exit).
#pragma once

#include <cstdint>

#include "game/support/data_area.h"
#include "game/support/guest.h"
#include "rex/ppc/function_table.h"

namespace game {

// The 244-byte movie resource a layer embeds; the fields the layers read.
inline constexpr uint32_t kVideoResourceSize = 244;
inline constexpr uint32_t kVideoStateOffset = 64;    // s32, see VideoState
inline constexpr uint32_t kVideoWidthOffset = 68;    // s32 picture width in pixels
inline constexpr uint32_t kVideoHeightOffset = 72;   // s32 picture height in pixels
inline constexpr uint32_t kVideoPictureOffset = 76;  // s32 picture number of the current frame
inline constexpr uint32_t kVideoFrameSetOffset = 104;
inline constexpr uint32_t kVideoHandleOffset = 164;
inline constexpr uint32_t kVideoFrameTexturesOffset = 208;

enum VideoState : int32_t {
  kVideoIdle = 0,
  kVideoStarting = 1,
  kVideoStartedPaused = 2,
  kVideoPlaying = 3,
  kVideoPausedPicture = 4,
  kVideoFinished = 5,
  kVideoFailed = 6,
};

// The movie directory text (empty in this build).
inline constexpr uint32_t kMovieDirectoryText = kMovieImageData + 0x000;
// The media services' configuration: one word, the file-service path.
inline constexpr uint32_t kMovieServicesConfig = kMovieImageData + 0x008;
inline constexpr uint32_t kMovieFileServicePath = kMovieImageData + 0x00C;
inline constexpr char kMovieFileServicePathText[] = "game:\\";
// The media core's worker settings (MwWorkerSettings).
inline constexpr uint32_t kMovieWorkerSettings = kMovieImageData + 0x018;
// The library's constants follow (movie_globals.h), then its stage handler
// tables (movie_stages.h), up to the end.
inline constexpr uint32_t kMovieImageDataEnd = kMovieImageData + 0x360;
void WriteMovieImageData();
void RegisterMovieRoutines(rex::FunctionTableBuilder& builder);

void StartMoviePlayer(uint32_t unused);
void StopMoviePlayer();
void RunMovieServer();
// A fresh resource: all zero (idle), no file opened.
void OpenMovieWithSound(uint32_t resource, uint32_t file_name);
void OpenMovieSilent(uint32_t resource, uint32_t file_name);
void CloseMovie(uint32_t resource);
void UpdateMovie(uint32_t resource);
// State 0 or 5 becomes 1; other states are kept.
void PlayMovie(uint32_t resource);
// State 5.
void StopMovie(uint32_t resource);
void PauseMovie(uint32_t resource, uint32_t flag);
void SetMovieLoop(uint32_t resource, uint32_t flag);
void SetMovieVolume(uint32_t resource, float volume);
// The word at resource + 208 + 4 x (index - 3 x word +104).
uint32_t GetMovieFrameTexture(uint32_t resource, uint32_t index);
uint32_t GetMovieDirectory();
void MovieEndStream(uint32_t handle);

}  // namespace game
