#include "game/movie/movie_player.h"

#include <mutex>
#include <string>
#include <utility>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "console/audio.h"
#include "console/crt.h"
#include "game/media_platform/device_layer.h"
#include "game/media_platform/file_root.h"
#include "game/media_platform/media_core.h"
#include "game/media_platform/server_callbacks.h"
#include "game/movie/movie_control.h"
#include "game/movie/movie_globals.h"
#include "game/movie/movie_handle.h"
#include "game/movie/movie_library.h"
#include "game/movie/movie_stages.h"
#include "game/movie_stream/stream_layer.h"
#include "game/support/class_table.h"
#include "game/support/log.h"
#include "game/support/stand_in.h"
#include "rex/memory.h"

namespace game {

namespace {

constexpr const char* kService = "movie playback";

// The library's routines reached through guest addresses (error callback,
// message hook, packet callback).
constexpr ClassSlot kMovieRoutines[] = {MakeClassSlot<&MovieLibErrorCallback>(),
                                        MakeClassSlot<&MovieMessageForwarder>(),
                                        MakeClassSlot<&MoviePacketCallback>()};

// The sound-track configuration's words other than the two work buffers:
// channels, sample rate, buffer A's size, bits per sample, buffer B's size.
constexpr int32_t kSoundConfigWords[7] = {2, 48000, 0, 24332, 16, 33216, 0};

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
  // The game's library parameters: the refresh rate, 1, 1, then 0.
  Store<float>(kMovieLibInitParamsAddress, kMovieFrameClockRate);
  Store<int32_t>(kMovieLibInitParamsAddress + 4, 1);
  Store<int32_t>(kMovieLibInitParamsAddress + 8, 1);
  for (uint32_t i = 3; i < 8; ++i) Store<int32_t>(kMovieLibInitParamsAddress + 4 * i, 0);
  Store<double>(kMovieRateScale, kMovieRateScaleValue);
  Store<double>(kMovieRateAddend, kMovieRateAddendValue);
  Store<double>(kMovieBufferLevelFactor, kMovieBufferLevelFactorValue);
  // The three create-record templates: the library's stage handler list
  // and no extra track buffers; the set-up writes the rest.
  console::memset(kMovieStreamTemplatesAddress, 0, sizeof(MovieStreamTemplates));
  MovieStreamTemplates& templates = *StreamTemplates();
  WriteMovieStageTables();
  for (MovieStreamCreateRecord* record : {&templates.templateKind1, &templates.templateKind2, &templates.templateKind3}) {
    record->words[0] = int32_t(kMovieStageHandlerList);
  }
  for (uint32_t i = 0; i < 7; ++i) templates.soundConfig[i] = kSoundConfigWords[i];
  templates.readHeaderBytesDefault = kMovieReadHeaderBytesDefault;
  console::memset(kMovieStreamInterfaceTable, 0, 15 * 4);
  rex::WriteGuestString(kMovieLibraryName, "movie library");
  rex::WriteGuestString(kMovieIdleCallbackName, "movie stream tick");
  rex::WriteGuestString(kMovieControlCallbackName, "movie frame step");
  rex::WriteGuestString(kMovieDecodeCallbackName, "movie background step");
}

void RegisterMovieRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kMovieRoutines);
  RegisterMovieStageRoutines(builder);
}

void StartMoviePlayer(uint32_t) {
  {
    std::lock_guard lock(g_player_mutex);
    if (g_player_started) return;
    MwStartServices(kMovieServicesConfig);
    MwForwardA();
    MwInitializeEntry(0, kMovieWorkerSettings);
    MovieLibInitialize(kMovieLibInitParamsAddress);
    g_player_started = true;
    const std::string_view root = rex::GuestStringView(rex::HostToGuest(FileRoot()->root), kMediaPathLength);
    MwLogMessage(fmt::format("core started: {} workers, {} devices, file root {}{}", MwRunningWorkerCount(),
                             MwRegisteredDeviceCount(), root,
                             root.starts_with("D:") ? " (the game folder)" : ""));
    // The groups whose callback the library's registration kept.
    std::string groups;
    const StreamLayerLocks& locks = *StreamLocks();
    for (const auto& [group, slot] : {std::pair{2, int32_t(locks.idleSlot)}, std::pair{5, int32_t(locks.controlSlot)},
                                      std::pair{6, int32_t(locks.decodeSlot)}}) {
      if (slot >= 0) groups += fmt::format("{}{}", groups.empty() ? "" : ", ", group);
    }
    CoreLogger()->info("[movie] library started: {} handles, callbacks in groups {}", kMovieHandleCount,
                       groups.empty() ? "none" : groups);
  }
  console::AddAudioClosingHandler(&StopMoviePlayer);
  LogStandInCall(kService, "start: movie handles are not opened yet, so no movie is decoded");
}

void StopMoviePlayer() {
  std::lock_guard lock(g_player_mutex);
  if (!g_player_started) return;
  g_player_started = false;
  MovieLibFinalize();
  CoreLogger()->info("[movie] library stopped");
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
void MovieEndStream(uint32_t) {}

}  // namespace game
