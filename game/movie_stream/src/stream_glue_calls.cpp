/*
 * Thin calls that join the movie stream code to the sound player's reader and the user data
 * checks.
 */
#include "game/movie_stream/stream_glue_calls.h"

#include "game/movie/movie_library.h"
#include "game/movie_sound/file_queues.h"
#include "game/movie_sound/sound_player.h"
#include "game/movie_sound/stream_decoder.h"
#include "game/movie_stream/stream_layer.h"

namespace game {

int32_t GetReaderOutputStatus(uint32_t object) {
  // The sound player's status of the reader output.
  return int32_t(GetStateByte(object));
}

void MovieEndReaderInput(uint32_t handle) {
  // The flag is set first so that the file service run below already finds it.
  SetReaderEndFlag(handle, 1);
  // The sound player's PollReaderOutput.
  RunFileService();
}

void FindMarkedUserData(uint32_t, int32_t, uint32_t entry_out, uint32_t length_out) {
  Store<uint32_t>(entry_out, 0);
  Store<int32_t>(length_out, 0);
}

int32_t UserDataMark(uint32_t address, int32_t length) {
  // A null address or a negative length gives 0 before the byte is read.
  return address != 0 && length >= 0 && Load<uint8_t>(address + 18) == kUserDataMarkCharacter ? 1 : 0;
}

}  // namespace game
