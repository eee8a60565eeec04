// UI movie handles and integer movie variables: the 44-byte handle through
// which a front-end screen holds a running UI movie, and the reads and
// writes of a named integer variable of the movie's global script object.
//
// A handle without a movie instance or script context reads nothing (0)
// and writes nothing.
#pragma once

#include <cstdint>

#include "game/support/guest.h"
#include "game/ui_movie_player/movie_records.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

inline constexpr uint32_t kInitUiMovieHandleAddress = 0x8215BAF8;
inline constexpr uint32_t kReleaseUiMovieHandleAddress = 0x8215BB30;
inline constexpr uint32_t kMovieSetIntVariableAddress = 0x8215D1A8;
inline constexpr uint32_t kMovieGetIntVariableAddress = 0x8215D1B8;
inline constexpr uint32_t kSetScriptIntMemberAddress = 0x8215CAD8;
inline constexpr uint32_t kHasScriptMemberAddress = 0x8215CC68;
inline constexpr uint32_t kGetScriptIntMemberAddress = 0x8215CBB0;

// ConstructUiMovieHandle (the start-up's InitUiRuntimeGlobal): the words 0,
// the flag byte 1 (+29 to +31 kept).
void InitUiMovieHandle(uint32_t handle);
// ReleaseUiMovie: destroys what the handle holds (the companions it owns,
// the root through the host, the player, the script context and the host,
// in that order; the five player words are read before the player is
// freed) and empties it; the default image table and the listener stay.
void ReleaseUiMovieHandle(uint32_t handle);
// The words a release clears: player, ownership words, busy, spare, pad
// source and resource 0, direction source 1.
void EmptyUiMovieHandle(uint32_t handle);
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
