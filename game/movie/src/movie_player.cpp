#include "game/movie/movie_player.h"

#include <mutex>

#include <fmt/format.h>

#include "console/audio.h"
#include "game/media_platform/device_layer.h"
#include "game/media_platform/file_root.h"
#include "game/media_platform/media_core.h"
#include "game/media_platform/server_callbacks.h"
#include "game/support/stand_in.h"
#include "rex/memory.h"

namespace game {

namespace {

constexpr const char* kService = "movie playback";

// The start, the stop and the server run are kept apart: the stop also
// runs on the thread that closes the audio output at the program's exit.
std::mutex g_player_mutex;
bool g_player_started = false;

}  // namespace

void WriteMovieImageData() {
  Store<uint32_t>(kMovieDirectoryText, 0);
  Store<uint32_t>(kMovieServicesConfig, kMovieFileServicePath);
  rex::WriteGuestString(kMovieFileServicePath, kMovieFileServicePathText);
  for (uint32_t i = 0; i < 6; ++i) Store<int32_t>(kMovieWorkerSettings + 4 * i, kMwGameWorkerSettings[i]);
}

void StartMoviePlayer(uint32_t) {
  {
    std::lock_guard lock(g_player_mutex);
    if (g_player_started) return;
    MwStartServices(kMovieServicesConfig);
    MwForwardA();
    MwInitializeEntry(0, kMovieWorkerSettings);
    g_player_started = true;
    const std::string_view root = rex::GuestStringView(rex::HostToGuest(FileRoot()->root), kMediaPathLength);
    MwLogMessage(fmt::format("core started: {} workers, {} devices, file root {}{}", MwRunningWorkerCount(),
                             MwRegisteredDeviceCount(), root,
                             root.starts_with("D:") ? " (the game folder)" : ""));
  }
  console::AddAudioClosingHandler(&StopMoviePlayer);
  LogStandInCall(kService, "start: the movie library is not built, so no movie is decoded");
}

void StopMoviePlayer() {
  std::lock_guard lock(g_player_mutex);
  if (!g_player_started) return;
  g_player_started = false;
  MwFinalizeEntry();
  MwForwardB();
  MwStopServices();
  MwLogMessage("core stopped");
}

void RunMovieServer() {
  std::lock_guard lock(g_player_mutex);
  if (g_player_started) MwExecuteServer();
}

namespace {
void OpenMovie(uint32_t resource, uint32_t file_name) {
  for (uint32_t i = 0; i < kVideoResourceSize; i += 4) Store<uint32_t>(resource + i, 0);
  static StandInOnce once;
  once.Log(kService, "open {}: no file read", rex::ReadGuestString(file_name, 288));
}
}  // namespace

void OpenMovieWithSound(uint32_t resource, uint32_t file_name) { OpenMovie(resource, file_name); }
void OpenMovieSilent(uint32_t resource, uint32_t file_name) { OpenMovie(resource, file_name); }
void CloseMovie(uint32_t) {}
void UpdateMovie(uint32_t) {}

void PlayMovie(uint32_t resource) {
  const int32_t state = Load<int32_t>(resource + kVideoStateOffset);
  if (state == kVideoIdle || state == kVideoFinished) Store<int32_t>(resource + kVideoStateOffset, kVideoStarting);
}
void StopMovie(uint32_t resource) { Store<int32_t>(resource + kVideoStateOffset, kVideoFinished); }
void PauseMovie(uint32_t, uint32_t) {}
void SetMovieLoop(uint32_t, uint32_t) {}
void SetMovieVolume(uint32_t, float) {}

uint32_t GetMovieFrameTexture(uint32_t resource, uint32_t index) {
  const uint32_t set = Load<uint32_t>(resource + kVideoFrameSetOffset);
  return Load<uint32_t>(resource + kVideoFrameTexturesOffset + 4 * (index - 3 * set));
}

uint32_t GetMovieDirectory() { return kMovieDirectoryText; }
void MovieLibPoll(uint32_t) {}
void MovieEndStream(uint32_t) {}

}  // namespace game
