/*
 * Lets game code steer a movie through its UI handle: restart, advance, draw, move objects, change
 * frames and call script functions. Most calls follow one path: the handle yields the player, a
 * name is resolved to an instance id, and a by-id routine of the player does the work. A handle
 * without a player turns the call into a no-op with a neutral result such as 0 or -1. Script calls
 * go further, through the player's host to its action executor, which runs the function's bytecode
 * between a begin and an end call on the script context.
 */
#include "game/ui_movie_player/movie_control.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include <spdlog/spdlog.h>

#include "game/support/guest.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "game/support/stack_frame.h"
#include "game/ui_movie_player/action_blocks.h"
#include "game/ui_movie_player/display_objects.h"
#include "game/ui_movie_player/draw_pass.h"
#include "game/ui_movie_player/focus_groups.h"
#include "game/ui_movie_player/frame_control.h"
#include "game/ui_movie_player/movie_player.h"
#include "game/ui_movie_player/movie_player_data.h"
#include "game/ui_movie_player/movie_records.h"
#include "game/ui_movie_player/update_pass.h"
#include "game/ui_runtime/movie_host.h"
#include "game/ui_script/script_calls.h"
#include "game/ui_script/script_slots.h"
#include "rex/ppc/function_table.h"
#include "rex/ppc/guest_call.h"

namespace game {

namespace {

// Shared by all handles, so a single warning is written for the whole run, not one per handle.
OnceFlag g_empty_handle_logged;

// The handle's player; 0, logged once, for an empty handle.
uint32_t PlayerOf(uint32_t handle) {
  const uint32_t player = UiHandleAt(handle)->player;
  if (player == 0 && g_empty_handle_logged.First()) {
    if (auto* log = CoreLogger()) log->warn("[ui] movie control call on a handle without a movie: ignored");
  }
  return player;
}

// The lookup result is handed on unchecked, so the by-id routines also receive whatever an unknown
// name yields.
int32_t IdOf(uint32_t player, uint32_t name) { return FindMovieSymbol(player, kInstanceNames, name); }

bool SameInstanceName(uint32_t a, uint32_t b) {
  return std::strcmp(reinterpret_cast<const char*>(GuestToHost(a)), reinterpret_cast<const char*>(GuestToHost(b))) == 0;
}

// Labels belong to an object's own timeline, so the object must be resolved before the label can
// become a frame number. An id that resolves to nothing returns 0 and changes nothing.
uint32_t GotoLabel(uint32_t player, int32_t id, uint32_t label, uint32_t persist) {
  const uint32_t object = ResolveMovieObject(player, id);
  if (object == 0) return 0;
  return ApplyToDisplayObjectA(player, id, FindFrameByLabel(object, label), persist);
}

}  // namespace

// Returns an address inside the movie's resource, not a copy, so it is of use only as long as that
// resource stays in place.
uint32_t GetMovieName(uint32_t handle) {
  const auto h = UiHandleAt(handle);
  if (h->player == 0) return 0;
  return uint32_t(h->resource) + offsetof(MovieResource, name);
}

void SetMovieImageTable(uint32_t handle, uint32_t image_table) {
  auto h = UiHandleAt(handle);
  // The handle keeps the table even while it has no player. A running player has its own copy of
  // the address, which DrawImageItem reads, so both must be updated.
  h->defaultImageTable = image_table;
  if (const uint32_t player = h->player; player != 0) PlayerAt(player)->imageTable = image_table;
}

void RestartMovie(uint32_t handle) {
  const uint32_t player = PlayerOf(handle);
  if (player == 0) return;
  // The busy mark belongs to the handle, so it is cleared here apart from the player state.
  UiHandleAt(handle)->busy = 0;
  ResetMoviePlayerState(player);
}

// Each call advances the player by the same constant step; the caller does not pass an elapsed
// time.
void AdvanceMovie(uint32_t handle) {
  if (const uint32_t player = PlayerOf(handle); player != 0) AdvanceMoviePlayer(player, MatrixConstantK());
}

void DrawUiMovie(uint32_t handle) {
  if (const uint32_t player = PlayerOf(handle); player != 0) DrawMovie(player, 0, 0);
}

// The -1 for an empty handle can be passed straight to FindChildIdByName as a parent, which
// answers -1 in turn.
int32_t GetMovieObjectId(uint32_t handle, uint32_t name) {
  const uint32_t player = PlayerOf(handle);
  return player == 0 ? -1 : IdOf(player, name);
}

// Searches the direct children only, not deeper levels, and returns the first match in sibling
// order. Two children with the same name therefore always yield the earlier one.
int32_t FindChildIdByName(uint32_t handle, int32_t parent_id, uint32_t name) {
  // Tested before the handle is looked at, so a failed earlier lookup does not trigger the
  // empty-handle warning.
  if (parent_id == -1) return -1;
  const uint32_t player = PlayerOf(handle);
  if (player == 0) return -1;
  const uint32_t parent = ResolveMovieObject(player, parent_id);
  if (parent == 0) return -1;
  for (uint32_t child = ObjectAt(parent)->firstChild; child != 0; child = ObjectAt(child)->nextSibling) {
    const int32_t id = ObjectAt(child)->id;
    // Display objects carry ids rather than names, so each child's id is turned back into its name
    // for the comparison.
    if (SameInstanceName(GetMovieSymbolName(player, kInstanceNames, id), name)) return id;
  }
  return -1;
}

void SetMovieObjectPosition(uint32_t handle, int32_t id, float x, float y) {
  if (const uint32_t player = PlayerOf(handle); player != 0) SetPositionById(player, id, x, y, 0);
}

void SetNamedObjectPosition(uint32_t handle, uint32_t name, float x, float y) {
  if (const uint32_t player = PlayerOf(handle); player != 0) SetPositionById(player, IdOf(player, name), x, y, 0);
}

// Here x and y are guest addresses that receive the result. They stay untouched when the movie or
// the object is missing, so callers should set them beforehand.
void GetNamedObjectPosition(uint32_t handle, uint32_t name, uint32_t x, uint32_t y) {
  const uint32_t player = PlayerOf(handle);
  if (player == 0) return;
  const uint32_t object = ResolveMovieObject(player, IdOf(player, name));
  if (object != 0) GetDisplayObjectPosition(object, x, y);
}

uint32_t SetMovieObjectActive(uint32_t handle, int32_t id, uint32_t active) {
  const uint32_t player = PlayerOf(handle);
  // Only the low byte of the flag counts, as with the persist flags below: 0x100 means off and
  // 0x101 means on.
  return player == 0 ? 0 : SetActiveById(player, id, active & 0xFF, 0);
}

uint32_t SetNamedObjectActive(uint32_t handle, uint32_t name, uint32_t active) {
  const uint32_t player = PlayerOf(handle);
  return player == 0 ? 0 : SetActiveById(player, IdOf(player, name), active & 0xFF, 0);
}

// The frame number is used as given, whereas the label variants below first look the frame up in
// the object.
uint32_t GotoNamedObjectFrame(uint32_t handle, uint32_t name, int32_t frame, uint32_t persist) {
  const uint32_t player = PlayerOf(handle);
  return player == 0 ? 0 : ApplyToDisplayObjectA(player, IdOf(player, name), frame, persist & 0xFF);
}

// Differs from GotoNamedObjectLabel only in taking an id, which saves the name search when the
// caller has already looked it up.
uint32_t GotoObjectLabel(uint32_t handle, int32_t id, uint32_t label, uint32_t persist) {
  const uint32_t player = PlayerOf(handle);
  return player == 0 ? 0 : GotoLabel(player, id, label, persist & 0xFF);
}

uint32_t GotoNamedObjectLabel(uint32_t handle, uint32_t name, uint32_t label, uint32_t persist) {
  const uint32_t player = PlayerOf(handle);
  return player == 0 ? 0 : GotoLabel(player, IdOf(player, name), label, persist & 0xFF);
}

uint32_t PlayMovieObject(uint32_t handle, int32_t id, uint32_t persist) {
  const uint32_t player = PlayerOf(handle);
  return player == 0 ? 0 : PlayObjectById(player, id, persist & 0xFF);
}

uint32_t PlayNamedObject(uint32_t handle, uint32_t name, uint32_t persist) {
  const uint32_t player = PlayerOf(handle);
  return player == 0 ? 0 : PlayObjectById(player, IdOf(player, name), persist & 0xFF);
}

uint32_t StopNamedObject(uint32_t handle, uint32_t name, uint32_t persist) {
  const uint32_t player = PlayerOf(handle);
  return player == 0 ? 0 : StopObjectById(player, IdOf(player, name), persist & 0xFF);
}

// Resolves two names in turn: the group name gives an index for which the host returns the group,
// and the item name gives an id that is searched for inside that group. A missing movie, group
// name, host or group returns -1.
int32_t SelectFocusItemByName(uint32_t handle, uint32_t group_name, uint32_t item_name) {
  const uint32_t player = PlayerOf(handle);
  if (player == 0) return -1;
  const int32_t index = FindMovieSymbol(player, kFocusGroupNames, group_name);
  if (index == -1) return -1;
  const uint32_t host = PlayerAt(player)->host;
  // The host is called through its virtual table with the group index; UpdateFocusGroup fetches
  // its group through the same slot.
  const uint32_t group = host == 0 ? 0 : CallGuest<uint32_t>(VirtualRoutine(host, kMovieHostRecordSlot), host, index);
  // A host without a group of that index selects nothing.
  if (group == 0) return -1;
  return FindDisplayRecordById(group, FindMovieSymbol(player, kFocusItemNames, item_name));
}

void SetMovieSoundCallbacks(uint32_t handle, uint32_t start, uint32_t stop) {
  const uint32_t player = PlayerOf(handle);
  if (player == 0) return;
  const uint32_t hook = PlayerAt(player)->soundHook;
  // The callbacks are replaced only when the handle owns the hook, so a hook that belongs to
  // someone else keeps its own.
  if (hook == 0 || UiHandleAt(handle)->ownsSoundHook == 0) return;
  auto s = GuestRef<MovieSoundHook>(hook);
  s->startCallback = start;
  s->stopCallback = stop;
}

// Runs a script function on the movie's root object. The executor comes from the host, so a player
// without a host returns -1 and leaves the reply buffer alone.
int32_t CallPlayerMethod(uint32_t player, uint32_t name, uint32_t argument, uint32_t reply, uint32_t size) {
  const uint32_t host = PlayerAt(player)->host;
  if (host == 0) return -1;
  const uint32_t executor = CallGuest<uint32_t>(VirtualRoutine(host, kMovieHostExecutorSlot), host);
  return CallMovieScriptFunction(executor, PlayerAt(player)->root, name, argument, reply, size);
}

// Looks a function up by name, runs its code on the executor and optionally copies the top operand
// out as text. Returns 0 when the function ran and -1 when it was not found; in the latter case
// the reply is not written, so check the result before reading it.
int32_t CallMovieScriptFunction(uint32_t executor, uint32_t target, uint32_t name, uint32_t argument, uint32_t reply,
                                uint32_t size) {
  auto e = GuestRef<ActionExecutor>(executor);
  // The target is set before the script context is touched, and the button is cleared so that the
  // function does not inherit one from an earlier button action.
  e->blockTarget = target;
  e->button = 0;
  e->currentTarget = target;
  // Without a script context no function can be found.
  const uint32_t context = e->scriptContext;
  if (context == 0) return -1;
  // From here on there is no early return, because the block opened now must be closed by
  // EndActionBlock on failure as well.
  CallScriptSlot(context, ScriptContextSlot::BeginActionBlock, {target});
  // A null argument is replaced by a fixed text, so the call handler gets an address in each case.
  if (argument == 0) argument = kNoNameText;
  const ScriptSlotResult found = CallScriptSlot(context, ScriptContextSlot::ScriptContextCallHandler, {target, name, argument});
  // The handler answers with an offset into the movie's code; a negative one means there is no
  // such function.
  const int32_t offset = int32_t(found.r3);
  int32_t result = -1;
  if (!found.abandoned && offset >= 0) {
    e->codeBase = uint32_t(PlayerAt(e->player)->view.resourceBase);
    // The offset is relative to the resource base: base 0x1000 and offset 0x24 start execution at
    // 0x1024.
    e->programCounter = e->codeBase + uint32_t(offset);
    RunScriptOpcodes(executor);
    // A size of 0 must be excluded here, since size - 1 below would wrap around to a huge length.
    if (reply != 0 && size != 0) {
      // The operand is read after the opcodes have run and before the block ends. An abandoned
      // call or a null text counts as an empty string.
      const ScriptSlotResult text = CallScriptSlot(context, ScriptContextSlot::TopOperandText);
      const char* from = text.abandoned || text.r3 == 0 ? "" : reinterpret_cast<const char*>(GuestToHost(text.r3));
      // Callers read the reply as text: it always ends with a zero.
      const std::size_t length = std::min<std::size_t>(strnlen(from, size), size - 1);
      // Clearing the whole buffer supplies the closing zero and wipes old contents. With size 8
      // and a text of ten characters, seven are copied and the eighth byte stays 0.
      std::memset(GuestToHost(reply), 0, size);
      std::memcpy(GuestToHost(reply), from, length);
    }
    result = 0;
  }
  CallScriptSlot(context, ScriptContextSlot::EndActionBlock);
  return result;
}

// Makes these two routines callable from guest code at their fixed addresses.
void RegisterMovieControlRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kSelectFocusItemByNameAddress, &rex::GuestAdapter<&SelectFocusItemByName>);
  builder.Add(kCallPlayerMethodAddress, &rex::GuestAdapter<&CallPlayerMethod>);
}

}  // namespace game
