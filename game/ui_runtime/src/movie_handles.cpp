/*
 * Manages the handle through which a UI movie player is owned, and reads and writes integer
 * variables of its script. A variable call goes from the handle to the player's script context,
 * then looks the name up in that context's global object and receives a counted reference, which
 * has to be released. Releasing a handle tears down the player and the helpers the handle owns,
 * then puts the fields back to their empty state.
 */
#include "game/ui_runtime/movie_handles.h"

#include "game/support/stack_frame.h"
#include "game/ui_movie_player/display_objects.h"
#include "game/ui_movie_player/movie_resource.h"
#include "game/ui_runtime/ui_pool.h"
#include "game/ui_movie_player/movie_player.h"
#include "game/ui_runtime/script_objects.h"
#include "game/ui_runtime/shared_ref.h"
#include "game/ui_script/script_context.h"
#include "game/ui_script/script_value.h"
#include "rex/ppc/guest_call.h"

namespace game {

namespace {

// Looks the name up in the global object into `found` (empty without a
// global object); returns the symbol index the name had.
int32_t LookUpMember(uint32_t context, uint32_t name, uint32_t found, bool only_symbols) {
  const int32_t index = CallGuest<int32_t>(kFindMovieSymbolAddress, uint32_t(ContextAt(context)->movie), kScriptNameSymbols, name);
  // Callers pass raw stack memory, so the reference is emptied before the early returns; otherwise
  // releasing it would act on garbage.
  SharedRefAt(found)->object = 0;
  SharedRefAt(found)->countCell = 0;
  // An index of -1 means the name is no known symbol. The setter stops here, while the getters go
  // on and search with that index in the key.
  if (only_symbols && index == -1) return index;
  const uint32_t global = ContextAt(context)->global.object;
  if (global == 0) return index;
  GuestStackFrame frame;
  const uint32_t key = frame.Allocate(sizeof(ScriptNameKey));
  auto k = GuestRef<ScriptNameKey>(key);
  k->owner = context;
  k->symbolIndex = index;
  k->internSet = 0;
  k->internedString = 0;
  const uint32_t temporary = frame.Allocate(sizeof(SharedRef));
  SharedRefAt(temporary)->object = 0;
  SharedRefAt(temporary)->countCell = 0;
  CallGuest(ValueRoutine(global, ValueSlot::GetMember), temporary, global, key);
  // found takes its reference before the temporary gives its own up, so the object stays alive in
  // between.
  AssignSharedRef(found, temporary);
  ReleaseSharedRef(temporary);
  return index;
}

uint32_t ContextOf(uint32_t handle) {
  const uint32_t instance = UiHandleAt(handle)->player;
  return instance == 0 ? 0 : Load<uint32_t>(instance + kMoviePlayerScriptContext);
}

}  // namespace

void InitUiMovieHandle(uint32_t handle) {
  ResetUiMovieHandle(handle);
  // EmptyUiMovieHandle does not touch this field, so its value outlasts a release and is cleared
  // here.
  UiHandleAt(handle)->defaultImageTable = 0;
}

// Forgets the pointers without freeing anything, so ReleaseUiMovieHandle calls it last. After that
// a second release finds no player and just resets the fields.
void EmptyUiMovieHandle(uint32_t handle) {
  auto h = UiHandleAt(handle);
  h->player = 0;
  h->ownsRenderer = 0;
  h->ownsSoundHook = 0;
  h->ownsDrawer = 0;
  h->busy = 0;
  h->spare = 0;
  h->padSource = 0;
  h->directionSource = 1;
  h->resource = 0;
}

namespace {

// Slot 0 with f: f = 1 also frees the object's memory.
void DeleteThrough(uint32_t object, uint32_t flags) { CallGuest(VirtualRoutine(object, 0), object, flags); }

}  // namespace

void ReleaseUiMovieHandle(uint32_t handle) {
  auto h = UiHandleAt(handle);
  h->padSource = 0;
  h->directionSource = 1;
  const uint32_t player = h->player;
  if (player != 0) {
    // A copy of the player's fields, because the context and host are still needed after the
    // player's memory is freed.
    const auto p = *PlayerAt(player);
    const uint32_t host = p.host, renderer = p.renderer, sound_hook = p.soundHook, context = p.scriptContext,
                   drawer = p.drawer;
    if (drawer != 0 && h->ownsDrawer != 0) {
      auto d = GuestRef<MovieDrawer>(drawer);
      // The drawer's name blocks are freed and zeroed first, so its own deleter, called next,
      // finds no stale addresses.
      if (d->textNames != 0) PoolFree(d->textNames);
      d->textNames = 0;
      if (d->functionNames != 0) PoolFree(d->functionNames);
      d->functionNames = 0;
      DeleteThrough(drawer, 0);
      PoolFree(drawer);
    }
    if (sound_hook != 0 && h->ownsSoundHook != 0) {
      DeleteThrough(sound_hook, 0);
      PoolFree(sound_hook);
    }
    if (renderer != 0 && h->ownsRenderer != 0) {
      DeleteThrough(renderer, 0);
      PoolFree(renderer);
    }
    CallGuest(kNotifyDisplayObjectOwnerAddress, player);
    PoolFree(player);
    // No ownership flag guards these two: they go with the player. Flags 1 makes their deleters
    // free the memory as well, so no PoolFree follows.
    if (context != 0) DeleteThrough(context, 1);
    if (host != 0) DeleteThrough(host, 1);
  }
  EmptyUiMovieHandle(handle);
}

void SetScriptIntMember(uint32_t context, uint32_t name, int32_t value) {
  GuestStackFrame frame;
  const uint32_t found = frame.Allocate(sizeof(SharedRef));
  if (LookUpMember(context, name, found, true) == -1) return;
  if (const uint32_t object = SharedRefAt(found)->object; object != 0) {
    // Changes an existing Integer in place, so other holders of the same value object see the new
    // number. A missing member is not created, and one of another kind keeps its value.
    if (CallGuest<int32_t>(ValueRoutine(object, ValueSlot::GetKind), object) == int32_t(ValueKind::Integer)) {
      Store<int32_t>(object + 8, value);
    }
  }
  ReleaseSharedRef(found);
}

uint32_t HasScriptMember(uint32_t context, uint32_t name) {
  GuestStackFrame frame;
  const uint32_t found = frame.Allocate(sizeof(SharedRef));
  LookUpMember(context, name, found, false);
  const uint32_t has = SharedRefAt(found)->object != 0 ? 1 : 0;
  ReleaseSharedRef(found);
  return has;
}

int32_t GetScriptIntMember(uint32_t context, uint32_t name) {
  GuestStackFrame frame;
  const uint32_t found = frame.Allocate(sizeof(SharedRef));
  LookUpMember(context, name, found, false);
  int32_t value = 0;
  if (const uint32_t object = SharedRefAt(found)->object; object != 0) {
    // Unlike the setter, this converts a value of any kind. A missing member gives 0.
    value = CallGuest<int32_t>(ValueRoutine(object, ValueSlot::ToInteger), object);
  }
  ReleaseSharedRef(found);
  return value;
}

void MovieSetIntVariable(uint32_t handle, uint32_t name, int32_t value) {
  const uint32_t context = ContextOf(handle);
  if (context == 0 || name == 0) return;
  SetScriptIntMember(context, name, value);
}

uint32_t MovieGetIntVariable(uint32_t handle, uint32_t name, uint32_t result) {
  const uint32_t context = ContextOf(handle);
  if (context == 0 || name == 0 || Load<uint8_t>(name) == 0) return 0;
  // GetScriptIntMember returns 0 for a missing member too, so existence is asked first. A variable
  // holding 0 returns 1 and stores 0; a missing one returns 0 and leaves result untouched.
  if (HasScriptMember(context, name) == 0) return 0;
  Store<int32_t>(result, GetScriptIntMember(context, name));
  return 1;
}

void RegisterMovieHandleRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kInitUiMovieHandleAddress, &rex::GuestAdapter<&InitUiMovieHandle>);
  builder.Add(kReleaseUiMovieHandleAddress, &rex::GuestAdapter<&ReleaseUiMovieHandle>);
  builder.Add(kMovieSetIntVariableAddress, &rex::GuestAdapter<&MovieSetIntVariable>);
  builder.Add(kMovieGetIntVariableAddress, &rex::GuestAdapter<&MovieGetIntVariable>);
  builder.Add(kSetScriptIntMemberAddress, &rex::GuestAdapter<&SetScriptIntMember>);
  builder.Add(kHasScriptMemberAddress, &rex::GuestAdapter<&HasScriptMember>);
  builder.Add(kGetScriptIntMemberAddress, &rex::GuestAdapter<&GetScriptIntMember>);
}

}  // namespace game
