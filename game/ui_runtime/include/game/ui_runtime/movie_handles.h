// UI movie handles and integer movie variables: the 44-byte handle through
// which a front-end screen holds a running UI movie, and the reads and
// writes of a named integer variable of the movie's global script object.
//
// A handle without a movie instance or script context reads nothing (0)
// and writes nothing.
#pragma once

#include <cstdint>

#include "game/support/guest.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

inline constexpr uint32_t kUiMovieHandleSize = 44;

struct UiMovieHandle {
  be<uint32_t> instance;      // the running movie instance, or 0
  be<uint32_t> playerWords[6];  // +4 to +24: the movie player's
  uint8_t initialised;        // 1 after InitUiMovieHandle
  uint8_t unused29[3];
  be<uint32_t> playerTail[3];   // +32 to +40: the movie player's
};
static_assert(sizeof(UiMovieHandle) == kUiMovieHandleSize);
static_assert(offsetof(UiMovieHandle, initialised) == 28 && offsetof(UiMovieHandle, playerTail) == 32);

inline constexpr uint32_t kInitUiMovieHandleAddress = 0x8215BAF8;
inline constexpr uint32_t kMovieSetIntVariableAddress = 0x8215D1A8;
inline constexpr uint32_t kMovieGetIntVariableAddress = 0x8215D1B8;
inline constexpr uint32_t kSetScriptIntMemberAddress = 0x8215CAD8;
inline constexpr uint32_t kHasScriptMemberAddress = 0x8215CC68;
inline constexpr uint32_t kGetScriptIntMemberAddress = 0x8215CBB0;

// ConstructUiMovieHandle: the words 0, the flag byte 1 (+29 to +31 kept).
void InitUiMovieHandle(uint32_t handle);
// SetMovieNumberVariable: writes an integer member of the global object.
void MovieSetIntVariable(uint32_t handle, uint32_t name, int32_t value);
// 1 (and the result word written) when the movie has the variable.
uint32_t MovieGetIntVariable(uint32_t handle, uint32_t name, uint32_t result);
// Writes only into a member of kind 5 (an IntegerCell); nothing when the
// name is no kind-7 symbol of the movie.
void SetScriptIntMember(uint32_t context, uint32_t name, int32_t value);
uint32_t HasScriptMember(uint32_t context, uint32_t name);
// The member's ToInteger, 0 when absent.
int32_t GetScriptIntMember(uint32_t context, uint32_t name);

void RegisterMovieHandleRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
