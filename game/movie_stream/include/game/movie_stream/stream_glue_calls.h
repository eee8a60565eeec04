// Small calls of the stream layer that the movie glue makes: the reader
// output's status, the end of the reader's input, the marked user data
// and the rescaling of times.
#pragma once

#include <cstdint>

namespace game {

// The sound player's status of a reader output (3 = reading finished).
int32_t GetReaderOutputStatus(uint32_t object);
void MovieEndReaderInput(uint32_t handle);
// User data: the marked entry (least: none), and the mark test.
void FindMarkedUserData(uint32_t data, int32_t length, uint32_t entry_out, uint32_t length_out);
int32_t UserDataMark(uint32_t address, int32_t length);
inline constexpr uint8_t kUserDataMarkCharacter = 'V';
// a x b / c in 64 bits, truncated; c = 0 gives the largest value, or the
// smallest when a and b have opposite signs.
int32_t MulDiv32(int32_t a, int32_t b, int32_t c);

}  // namespace game
