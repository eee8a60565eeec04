// The stream handle's life: creation (at most eight live handles), the
// construction in caller memory (13,976 bytes at the first 32-byte boundary
// of 14,008 to 28,016 bytes; every handle's memory of one size), the reset
// that stops a handle and rebuilds it to state 1 keeping its user options,
// callbacks, clock sources, decoder parameters and source information, the
// stop and the close. With them the source stage's information calls, the
// decoder-parameter calls of the video decode stage, and the set-up of the
// clock record and of the timing block.
#pragma once

#include <cstdint>

namespace game {

// 0, with 0xFF000204 (no track buffer area), 0xFF000205 (memory of 14,007
// bytes or less) or 0xFF000206 (eight live handles) recorded on the library.
uint32_t CreateStreamHandle(uint32_t params, uint32_t stage_argument);
// 0 with nothing recorded for unusable memory or a memory size other than
// the first one; 0 when a track, stage or start step fails.
uint32_t ConstructStreamHandle(uint32_t params, uint32_t stage_argument);
int32_t ResetStreamHandle(uint32_t stream);
int32_t RebuildStreamHandle(uint32_t stream);
int32_t StopStreamHandle(uint32_t stream);
int32_t CloseStreamHandle(uint32_t stream);

// Slots 9 and 10 of the source stage.
int32_t GetSourceInfo(uint32_t stream, uint32_t buffer);
int32_t SetSourceInfo(uint32_t stream, uint32_t old_word, uint32_t new_word);

// The video decode stage's decoder instance: its 16 parameters saved (the
// number of words) and given back, and the macroblock hook's three words.
int32_t MovieTrackCallA(uint32_t stream, uint32_t buffer, uint32_t bytes);
void MovieTrackCallB(uint32_t stream, uint32_t buffer, int32_t count);
void MovieTrackCallC(uint32_t stream, uint32_t interval, uint32_t callback, uint32_t argument);

// Track 1's entry ring over memory of size bytes (16 per entry).
int32_t SetVideoRingMemory(uint32_t stream, uint32_t memory, int32_t size);

}  // namespace game
