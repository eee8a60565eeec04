// The library entries through which the game drives an open movie handle:
// queue a file, start, the start flag, pause, stop and restart, the stream
// table, the extra sound output and the volume; the per-frame update that
// hands out the next picture (dropping late ones), the playback status,
// the end of supply, and the steps the library's server callbacks run on a
// handle.
#pragma once

#include <cstdint>

#include "game/movie/movie_outputs.h"

namespace game {

// --- Control entries --------------------------------------------------------------

// A file that cannot be queued sets status 4.
void MovieEnqueueFile(uint32_t handle, uint32_t file_name);
void MovieStartHandle(uint32_t handle);
void MovieSetStartFlag(uint32_t handle, int32_t flag);
void MovieClearStartFlag(uint32_t handle);
// pause 0 on a handle that is not paused does nothing.
void MovieSetPause(uint32_t handle, int32_t pause);
int32_t MovieIsPaused(uint32_t handle);
// Under the movie library lock.
void MovieStopHandle(uint32_t handle);
void MovieStopUnlocked(uint32_t handle);
void MovieRestartLocked(uint32_t handle, uint32_t source);
void MovieRestartWithSource(uint32_t handle, uint32_t source);
void MoviePrepareRestart(uint32_t handle);
int32_t MovieReconnectStream(uint32_t handle);
int32_t MovieRequestPrepare(uint32_t handle);
// The input descriptor {kind, source, a, b, c, d} of the stream table.
int32_t MovieSetupStreamTable(uint32_t handle);
int32_t MovieCalcSoundOutputSize();
void MovieAttachSoundOutput(uint32_t handle, uint32_t memory, int32_t size);
void MovieDetachSoundOutput(uint32_t handle);
void MovieSetVolume(uint32_t handle, int32_t volume);

// The output records: movie_outputs.h.

// --- Per-frame update, status, server steps -------------------------------------------

// info: a MoviePictureInfo (144 bytes).
void MovieUpdateHandle(uint32_t handle, uint32_t info);
int32_t MovieGetRawStatus(uint32_t handle);
int32_t MovieGetUserStatus(uint32_t handle);
int32_t MovieGetLengthValue(uint32_t handle);
void MovieGetTime(uint32_t handle, uint32_t count, uint32_t rate);
// No more files are queued: the stream's reading and decoding end (also
// named MovieEndStream).
void MovieTerminateSupply(uint32_t handle);
void MovieRunHandleStateMachine(uint32_t handle);
int32_t MovieServiceHandleA(uint32_t handle);
void MovieServiceHandleB(uint32_t handle);
int32_t MovieServiceHandleC(uint32_t handle);

}  // namespace game
