// Small calls of the stream layer that the movie glue makes: the reader
// output's status, the end of the reader's input and the marked user
// data.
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

}  // namespace game
