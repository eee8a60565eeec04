// The option table of a stream handle: 100 numbered words, the effective
// values the layer reads and the user-set copies that outlast a rebuild, with
// the library's defaults for handles yet to be made. Numbers outside 0-99 are
// refused (nothing stored, nothing read, logged once).
#pragma once

#include <cstdint>

namespace game {

inline constexpr int32_t kOptionVideoOn = 5;
inline constexpr int32_t kOptionSoundOn = 6;
inline constexpr int32_t kOptionSlotFlag = 49;
inline constexpr int32_t kOptionSlotValue = 56;
inline constexpr int32_t kOptionSlotFlag57 = 57;

bool IsOptionNumber(int32_t option);
int32_t GetHandleSlotWord(uint32_t stream, int32_t option);
void SetHandleSlotWord(uint32_t stream, int32_t option, int32_t value);
void SetHandleUserOption(uint32_t stream, int32_t option, int32_t value);
int32_t IsOptionValueAllowed(uint32_t stream, int32_t option, int32_t value);
// A null handle sets the option on every live handle, then the default.
int32_t SetHandleOption(uint32_t stream, int32_t option, int32_t value);
void SetOptionOnLiveHandles(int32_t option, int32_t value);
int32_t GetHandleOption(uint32_t stream, int32_t option, uint32_t out);
int32_t GetHandleSlotFlag(uint32_t stream);
int32_t GetHandleSlotValue(uint32_t stream);
int32_t GetHandleSlotFlag57(uint32_t stream);
int32_t SetHandleSlotFlag(uint32_t stream);

}  // namespace game
