// The stream layer's forwarders to the movie sound player: the reader that
// reads a movie file (a file reader: status 2 reading, 3 all read, 4
// failed) and the handle's sound player proper (its file queue, which plays
// the movie's sound data in): created, started, polled, queried and
// released through these entry points only.
#pragma once

#include <cstdint>

namespace game {

// The reader, or 0.
uint32_t CreateReaderPlayer(uint32_t module);
// 1, or 0 for a null reader.
int32_t SetReaderWords(uint32_t player, int32_t first, int32_t second);
// 1 while the reader's open request is still pending.
int32_t GetReaderPendingState(uint32_t player);
int32_t GetReaderStatus(uint32_t player);
int32_t IsReaderFailed(uint32_t player);
// Polls the reader, hands it the file and stretch (a: name, b: open
// argument, c: first sector, d: sectors), and makes d its current request.
void StartReaderRead(uint32_t player, uint32_t a, uint32_t b, int32_t c, int32_t d);
void SetPlayerCurrentRequest(uint32_t player, int32_t d);
// Status 2 when the request has sectors, else 3; 1 always.
int32_t ResetReaderStatus(uint32_t player);
void PollReader(uint32_t player);
void ReleaseReaderPlayer(uint32_t player);

// The sound player proper.
void SetPlayerFlagByte(uint32_t player, int32_t flag);
// 0 once the sound player has nothing more to do.
int32_t GetPlayerBusyWord(uint32_t player);

}  // namespace game
