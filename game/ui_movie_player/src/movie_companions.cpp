#include "game/ui_movie_player/movie_companions.h"

#include <cstring>

#include "game/support/guest.h"
#include "game/ui_movie_player/movie_player_data.h"
#include "game/ui_movie_player/movie_records.h"
#include "rex/ppc/function_table.h"
#include "rex/ppc/guest_call.h"

namespace game {

namespace {

constexpr uint32_t kListenerCallFunctionSlot = 22;

bool SameText(uint32_t a, uint32_t b) {
  return std::strcmp(reinterpret_cast<const char*>(GuestToHost(a)), reinterpret_cast<const char*>(GuestToHost(b))) == 0;
}

// Stores `value` at the address when there is one; false without.
template <typename T> bool StoreAt(uint32_t address, T value) {
  if (address == 0) return false;
  Store<T>(address, value);
  return true;
}

// The callback at `field` of the hook with the sound name in r3 and the
// words after it moved down one register.
void CallSoundCallback(rex::PPCContext& ctx, uint8_t* base, uint32_t field) {
  const uint32_t hook = ctx.r3.u32;
  const uint32_t callback = Load<uint32_t>(hook + field);
  if (callback == 0) return;
  ctx.r3.u64 = ctx.r4.u64;
  ctx.r4.u64 = ctx.r5.u64;
  ctx.r5.u64 = ctx.r6.u64;
  ctx.r6.u64 = ctx.r7.u64;
  rex::CallIndirect(ctx, base, callback);
}

}  // namespace

void CallMovieFunction(uint32_t drawer, uint32_t index, uint32_t target, uint32_t button) {
  const auto d = *GuestRef<MovieDrawer>(drawer);
  if (d.functionNames == 0 || d.player == 0) return;
  if (index >= ViewAt(d.player + kPlayerViewOffset)->nameTables[kFunctionNames].count) return;
  const uint32_t name = Load<uint32_t>(d.functionNames + 4 * index);
  if (SameText(name, kPadOnFunctionText)) {
    if (StoreAt<uint8_t>(d.directionByte, 1)) return;
  } else if (SameText(name, kPadOffFunctionText)) {
    if (StoreAt<uint8_t>(d.directionByte, 0)) return;
  } else if (SameText(name, kBusyFunctionText)) {
    if (StoreAt<uint32_t>(d.busyWord, 1)) return;
  }
  if (const uint32_t listener = d.listener; listener != 0) {
    CallGuest(VirtualRoutine(listener, kListenerCallFunctionSlot), listener, name, target, button);
  }
}

void StartMovieSound(rex::PPCContext& ctx, uint8_t* base) {
  CallSoundCallback(ctx, base, offsetof(MovieSoundHook, startCallback));
}
void StopMovieSound(rex::PPCContext& ctx, uint8_t* base) {
  CallSoundCallback(ctx, base, offsetof(MovieSoundHook, stopCallback));
}

}  // namespace game
