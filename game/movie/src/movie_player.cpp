#include "game/movie/movie_player.h"

#include "game/support/stand_in.h"
#include "rex/memory.h"

namespace game {

namespace {

constexpr const char* kService = "movie playback";

}  // namespace

void WriteMovieImageData() { Store<uint32_t>(kMovieDirectoryText, 0); }

void StartMoviePlayer(uint32_t) { LogStandInCall(kService, "start: no movies are decoded in this build"); }
void StopMoviePlayer() { LogStandInCall(kService, "stop"); }
void RunMovieServer() {}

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
