/*
 * Turns script names into text and script values into names. A name key carries either a movie
 * symbol index or the address of an interned string, and the index decides which source is read.
 * Both routines build their answer in storage the caller passes as the result address and hand
 * that address back, and the last function makes them callable by guest address.
 */
#include "game/ui_runtime/name_keys.h"

#include "game/support/stack_frame.h"
#include "game/ui_movie_player/movie_player.h"
#include "game/ui_runtime/pool_string.h"
#include "game/ui_runtime/script_names.h"
#include "game/ui_runtime/script_objects.h"
#include "game/ui_runtime/script_string.h"
#include "game/ui_script/script_context.h"
#include "game/ui_script/script_value.h"
#include "rex/ppc/guest_call.h"

namespace game {

uint32_t GetNameKeyText(uint32_t result, uint32_t key) {
  const ScriptNameKey k = *GuestRef<ScriptNameKey>(key);
  if (k.symbolIndex == -1) {
    if (k.internedString == 0) return ReturnEmptyPoolString(result);
    return PoolStringAssign(result, k.internedString);
  }
  // An owner of 0 still reaches the symbol lookup, with movie 0.
  const uint32_t movie = k.owner == 0 ? 0 : uint32_t(ContextAt(k.owner)->movie);
  const uint32_t text =
      CallGuest<uint32_t>(kGetMovieSymbolNameAddress, movie, kScriptNameSymbols, int32_t(k.symbolIndex));
  return PoolStringAssignCStr(result, text);
}

uint32_t GetValueNameKey(uint32_t result, uint32_t value, uint32_t context) {
  GuestStackFrame frame;
  const uint32_t text = frame.Allocate(sizeof(PoolString));
  PoolStringTidy(text, 0, 0);
  CallGuest(ValueRoutine(value, ValueSlot::ToScriptString), text, value);
  try {
    MakeScriptNameFromString(result, context, text);
  } catch (...) {
    // The temporary text is given up on this path too, before the error goes on.
    PoolStringTidy(text, 1, 0);
    throw;
  }
  PoolStringTidy(text, 1, 0);
  return result;
}

void RegisterNameKeyRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kGetNameKeyTextAddress, &rex::GuestAdapter<&GetNameKeyText>);
  builder.Add(kGetValueNameKeyAddress, &rex::GuestAdapter<&GetValueNameKey>);
}

}  // namespace game
