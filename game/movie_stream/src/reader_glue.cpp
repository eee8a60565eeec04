#include "game/movie_stream/reader_glue.h"

#include "game/movie/movie_library.h"
#include "game/movie_sound/file_queues.h"
#include "game/media_platform/voice_layer.h"
#include "game/movie_sound/sound_player.h"
#include "game/movie_sound/stream_decoder.h"
#include "game/movie_stream/stream_layer.h"

namespace game {

// The sound player's calls by the names the stream layer gives them: its
// AcquireReaderPlayer is CreateFileReader, SetPlayerReadWords the reader's
// read sizes (refill threshold first, then the largest read),
// SetPlayerReadRequest SetFileReaderSource, StartPlayerRead StartFileReader,
// PollPlayerFile the file service's pass, GetPlayerStatusByteFast the
// reader's state byte and GetPlayerPendingState its open request,
// ReleasePlayerRecord ReleaseFileReader; SetPlayerFlagByte is
// SetFileQueuePause and GetPlayerBusyWord GetFileQueueCount. A movie
// handle's readerPlayer is its readerOutput (a file reader), its
// soundPlayer its fileReader (the file queue its sound data comes through).

namespace {

// A reader's poll: the file service's step, after which a pending open is
// the reader's state.
void UpdatePlayerStreamState(uint32_t) { RunFileService(); }

}  // namespace

uint32_t CreateReaderPlayer(uint32_t module) { return CreateFileReader(module, 0); }

int32_t SetReaderWords(uint32_t player, int32_t first, int32_t second) {
  if (player == 0) return 0;
  return SetFileReaderReadSizes(player, second, first);
}

int32_t GetReaderPendingState(uint32_t player) {
  if (player == 0) return 0;
  LockMiddleware();
  const int32_t request = GuestRef<FileReader>(player)->openRequest;
  UnlockMiddleware();
  return request;
}
int32_t GetReaderStatus(uint32_t player) { return int32_t(GetStateByte(player)); }
int32_t IsReaderFailed(uint32_t player) { return GetStateByte(player) == kReaderFailed ? 1 : 0; }

// The request the reader works on: its stretch's sectors; a negative one
// keeps the previous.
void SetPlayerCurrentRequest(uint32_t player, int32_t d) {
  if (player == 0 || d < 0) return;
  LockMiddleware();
  GuestRef<FileReader>(player)->sizeSectors = d;
  UnlockMiddleware();
}

void StartReaderRead(uint32_t player, uint32_t a, uint32_t b, int32_t c, int32_t d) {
  UpdatePlayerStreamState(player);
  if (player == 0) return;
  SetFileReaderSource(player, a, int32_t(b), c, d);
  SetPlayerCurrentRequest(player, d);
}

int32_t ResetReaderStatus(uint32_t player) { return player != 0 ? StartFileReader(player) : 1; }

void PollReader(uint32_t player) {
  RunFileService();
  UpdatePlayerStreamState(player);
}

void ReleaseReaderPlayer(uint32_t player) { ReleaseFileReader(player); }

void SetPlayerFlagByte(uint32_t player, int32_t flag) {
  if (player == 0) {
    MovieDebugPrint("movie sound player: no player for the flag");
    return;
  }
  SetFileQueuePause(player, flag);
}

int32_t GetPlayerBusyWord(uint32_t player) {
  return player != 0 ? GetFileQueueCount(player) : 0;
}

}  // namespace game
