// Race captures: the byte stream of a finished race (the race kind, the
// race set-up block and the players' input recordings), written into the
// 524,288-byte capture buffer and read back by the front end and the save
// driver. Both directions go through a bounded memory stream and pack each
// part through a coded stream store (the slot store).
//
// Captures are outside input: the reader takes the whole capture apart into
// temporaries first and changes the game state only when every part is
// accepted; a length past the bytes left is refused before anything is
// allocated.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

// A memory stream (12 bytes, on the caller's stack).
struct MemoryStream {
  be<uint32_t> position;  // bytes read or written so far
  be<uint32_t> end;       // the stream's size
  be<uint32_t> cursor;    // guest address of the next byte
};
static_assert(sizeof(MemoryStream) == 12);

// min(count, end - position) bytes copied, cursor and position moved on;
// the count copied.
uint32_t MemoryStreamRead(uint32_t stream, uint32_t destination, uint32_t count);
uint32_t MemoryStreamWrite(uint32_t stream, uint32_t source, uint32_t count);

// Result codes. Writer: a short header word -2..-5, the set-up chunk -6, car
// chunks -7..-9. Reader: word 1 not 0 or short -2, the race kind -3, words 3
// and 4 -4/-5, the set-up chunk's length -6, its bytes -7, another race kind
// -8, a car chunk -2.
inline constexpr int32_t kCaptureAccepted = 0;

// Writes a capture into `buffer`, whose size the word at `size_word` gives;
// on success the word holds the bytes written. A refused byte of the store
// or a short write ends it with its part's code and the word unchanged.
int32_t WriteRaceCapture(uint32_t buffer, uint32_t size_word);
// Reads a capture of `size` bytes at `data` into the game-state object: the
// set-up block, the slot stores and the entries from the records; 0, or a
// negative code with nothing changed.
int32_t ReadRaceCapture(uint32_t data, uint32_t size);
// The reader's checks alone: ReadRaceCapture's result for the capture as the
// game state stands, with nothing changed.
int32_t CheckRaceCapture(uint32_t data, uint32_t size);

// [stand-in] The result screens, where a finished race is saved into a
// slot, are not built, and the race's capture buffer is freed once its flow
// ends: the race flows keep a copy of each capture they write (at most the
// buffer's size), and the records screen's save puts the last one back into
// the front end's capture buffer before its list for saving. False (and the
// capture left as it is) without a kept race or a capture buffer.
// LastRaceCaptureKept: a race has been kept (none before the first race
// flow's capture); ForgetLastRaceCapture drops it (a fresh start's state).
void KeepLastRaceCapture(uint32_t buffer, uint32_t size);
bool RestoreLastRaceCapture();
bool LastRaceCaptureKept();
void ForgetLastRaceCapture();

}  // namespace game
