/*
 * Carries out the operations a screen movie asks of its host, through a table of routines indexed
 * by slot. The variable, reference and restart operations turn the host's guest address into its
 * screen and its own movie slot, then work on the screen's pool of movie slots. A movie that
 * restarts itself is only noted in one shared word; RunPendingMovieRestart has to be called after
 * the movie's block to act on it, or DropPendingMovieRestart to forget it. The routines must be
 * registered and the class table written before a movie calls through it.
 */
#include <strings.h>

#include <array>
#include <string>
#include <utility>

#include <spdlog/spdlog.h>

#include "game/front_end/screen_object.h"
#include "game/front_end_screens/arcade_corner.h"
#include "game/front_end_screens/front_end_screen.h"
#include "game/front_end_screens/model_preview.h"
#include "game/front_end_screens/screen_build.h"
#include "game/front_end_screens/screen_commands.h"
#include "game/front_end_screens/screen_queries.h"
#include "game/support/class_table.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "game/support/stack_frame.h"
#include "game/ui_movie_player/movie_control.h"
#include "outside_calls.h"
#include "rex/memory.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

// Both fields are guest addresses: the screen that owns the pool, and the pool slot of the movie
// that is making the call.
struct Host {
  uint32_t screen;
  uint32_t own;
};
Host HostOf(uint32_t host) {
  const auto h = GuestRef<ScreenMovieHost>(host);
  return {h->owner, h->handle};
}

// A pool slot whose first word is 0 holds no movie.
bool Live(uint32_t slot) { return Load<uint32_t>(slot) != 0; }

// A word of our own: the slot of a movie that asked for its own restart
// while its block ran (0 none).
uint32_t PendingRestartWord() {
  // Allocated on first use and shared by all screens, so a second request made before the first
  // has run replaces it.
  static const uint32_t word = rex::memory::AllocateGuestData(4);
  return word;
}

// The first live pool slot whose movie has the name (any letter case), or 0.
uint32_t FindNamedSlot(uint32_t screen, uint32_t name) {
  // Both names are copied into strings because strcasecmp needs a terminated host string, which a
  // view does not promise.
  const std::string wanted(rex::GuestStringView(name));
  for (uint32_t i = 0; i < kFrontEndPoolSlots; ++i) {
    const uint32_t slot = PoolSlot(screen, i);
    if (!Live(slot)) continue;
    const uint32_t movie_name = GetMovieName(slot);
    if (movie_name == 0) continue;
    const std::string have(rex::GuestStringView(movie_name));
    if (strcasecmp(have.c_str(), wanted.c_str()) == 0) return slot;
  }
  return 0;
}

// A negative n works through unsigned wrap: n = -1 adds 0xFFFFFFFC, which steps back 4 bytes.
// Callers check ReferenceInRange before they use the address.
uint32_t ReferenceAddress(uint32_t screen, int32_t n) { return screen + kMainMovieReference + uint32_t(4 * n); }
bool ReferenceInRange(int32_t n) { return n >= kMovieReferenceLow && n <= kMovieReferenceHigh; }

// Copies the own movie's variable into every other live pool movie; true
// when the own movie has it (its value in `value`).
bool Broadcast(const Host& h, uint32_t name, int32_t& value) {
  GuestStackFrame frame;
  const uint32_t v = frame.Allocate(4);
  // A variable the own movie lacks ends the call before any other movie is written, and `value`
  // keeps what the caller put there.
  if (ReadMovieVariable(h.own, name, v) == 0) return false;
  value = Load<int32_t>(v);
  for (uint32_t i = 0; i < kFrontEndPoolSlots; ++i) {
    const uint32_t slot = PoolSlot(h.screen, i);
    if (Live(slot) && slot != h.own) WriteMovieVariable(slot, name, value);
  }
  return true;
}

}  // namespace

// Goes the opposite way to Broadcast: the movie in pool slot 0 is the source and the calling movie
// the target. When the source lacks the variable, the caller's own value stays.
void PullMovieVariable(uint32_t host, uint32_t name) {
  const Host h = HostOf(host);
  GuestStackFrame frame;
  const uint32_t v = frame.Allocate(4);
  if (ReadMovieVariable(PoolSlot(h.screen, 0), name, v) != 0) WriteMovieVariable(h.own, name, Load<int32_t>(v));
}

void PullSharedVariables(uint32_t host) {
  // Stops at the first empty name, while BroadcastSharedVariables stops at kSharedVariableCount,
  // so a change to the name list has to keep both ends in step.
  for (uint32_t k = 0; Load<uint8_t>(SharedVariableName(k)) != 0; ++k) PullMovieVariable(host, SharedVariableName(k));
}

void BroadcastMovieVariable(uint32_t host, uint32_t name) {
  int32_t value = 0;
  Broadcast(HostOf(host), name, value);
}

void BroadcastSharedVariables(uint32_t host) {
  const Host h = HostOf(host);
  for (uint32_t k = 0; k < kSharedVariableCount; ++k) {
    int32_t value = 0;
    // The first shared variable is also the screen's selection code; it is left alone when the
    // calling movie does not have that variable.
    if (Broadcast(h, SharedVariableName(k), value) && k == 0) FrontEndAt(h.screen).selectionCode = value;
  }
}

// A name that matches no live movie leaves the earlier reference in place; only
// UnbindMovieReference clears one.
void BindMovieReference(uint32_t host, uint32_t name, int32_t n) {
  const Host h = HostOf(host);
  const uint32_t slot = FindNamedSlot(h.screen, name);
  if (ReferenceInRange(n) && slot != 0) Store<uint32_t>(ReferenceAddress(h.screen, n), slot);
}

void UnbindMovieReference(uint32_t host, int32_t n) {
  if (ReferenceInRange(n)) Store<uint32_t>(ReferenceAddress(HostOf(host).screen, n), 0);
}

void RestartNamedMovie(uint32_t host, uint32_t name) {
  const Host h = HostOf(host);
  const uint32_t slot = FindNamedSlot(h.screen, name);
  if (slot == 0) return;
  // The movie whose block asks for its own restart restarts after the block
  // (a reset in the middle would free what the block runs on).
  if (slot == h.own) {
    Store<uint32_t>(PendingRestartWord(), slot);
    return;
  }
  Outside<&RestartMovie>(slot);
}

void RunPendingMovieRestart() {
  const uint32_t slot = Load<uint32_t>(PendingRestartWord());
  if (slot == 0) return;
  // Cleared before the restart, so that a request made while RestartMovie runs is kept for the
  // next call and not wiped.
  Store<uint32_t>(PendingRestartWord(), 0);
  Outside<&RestartMovie>(slot);
}

void DropPendingMovieRestart() { Store<uint32_t>(PendingRestartWord(), 0); }

// Answers 0 whatever it is given. Having its own entry in the table keeps these calls from
// reaching HostSlot and its warning.
uint32_t CallScreenMovieFunction(uint32_t, uint32_t, uint32_t, uint32_t) { return 0; }

void ApplyToReferencedMovie(uint32_t host, int32_t n, uint32_t child, uint32_t label) {
  if (!ReferenceInRange(n)) return;
  const uint32_t address = ReferenceAddress(HostOf(host).screen, n);
  if (Load<uint32_t>(address) == 0) return;
  Outside<&GotoNamedObjectLabel>(Load<uint32_t>(address), child, label, 0u);
  // The reference is read again because the label jump may have unbound or replaced it in the
  // meantime.
  if (const uint32_t reference = Load<uint32_t>(address); reference != 0) Outside<&StopNamedObject>(reference, child, 0u);
}

namespace {

// A slot with no operation of the host (a native index the screens do not
// give): the call answers 0; a movie that calls it is told of once.
template <uint32_t Slot> uint32_t HostSlot() {
  // Each Slot value is its own function with its own flag, so every missing operation is reported
  // once under its own number.
  static OnceFlag said;
  if (said.First()) {
    if (auto* log = CoreLogger()) log->warn("[front end] a screen movie called host operation {}, which the screens do not have: it answers 0", Slot);
  }
  return 0;
}
template <uint32_t... N> constexpr std::array<ClassSlot, sizeof...(N)> HostSlots(std::integer_sequence<uint32_t, N...>) {
  return {MakeClassSlot<&HostSlot<N>>()...};
}
// Every index first gets its HostSlot default and the known operations then overwrite theirs, so
// no entry is left empty.
constexpr auto kHostSlots = [] {
  auto slots = HostSlots(std::make_integer_sequence<uint32_t, kScreenHostSlotCount>{});
  // The marked images of a screen movie are the screen's insets.
  slots[kListenerMarkedImageSlot] = MakeClassSlot<&DrawScreenInset>();
  slots[kListenerMarkedImageSlot + 1] = MakeClassSlot<&DrawScreenInset>();
  slots[kListenerCallFunctionSlot] = MakeClassSlot<&CallScreenMovieFunction>();
  slots[kListenerSetValueSlot] = MakeClassSlot<&HandleScreenCommand>();
  slots[kListenerValueSlot] = MakeClassSlot<&QueryScreenValue>();
  slots[kListenerCountSlot] = MakeClassSlot<&QueryScreenListValue>();
  slots[kListenerDrawTextSlot] = MakeClassSlot<&FillScreenTextElement>();
  slots[1] = MakeClassSlot<&PullMovieVariable>();
  slots[5] = MakeClassSlot<&BroadcastMovieVariable>();
  slots[8] = MakeClassSlot<&PullSharedVariables>();
  slots[9] = MakeClassSlot<&BroadcastSharedVariables>();
  slots[10] = MakeClassSlot<&BindMovieReference>();
  slots[11] = MakeClassSlot<&UnbindMovieReference>();
  slots[12] = MakeClassSlot<&RestartNamedMovie>();
  slots[14] = MakeClassSlot<&ApplyToReferencedMovie>();
  slots[kListenerPlayCueSlot] = MakeClassSlot<&ScreenListenerPlayCue>();
  slots[kListenerModelPreviewSlot] = MakeClassSlot<&DrawPreviewElement>();
  return slots;
}();
// The table must be exactly as long as the player's listener table; a difference stops the build.
static_assert(kScreenHostSlotCount == kListenerSlotCount);

}  // namespace

void WriteScreenMovieHostClass(uint32_t table) { WriteClassTable(table, kHostSlots); }

uint32_t ScreenMovieHostClass() {
  // Reserves four bytes a slot, once, and shares the table between callers. The entries themselves
  // come from WriteScreenMovieHostClass.
  static const uint32_t table = rex::memory::AllocateGuestData(4 * kScreenHostSlotCount);
  return table;
}

void RegisterScreenCommandRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kHostSlots);
  RegisterClassTable(builder, FrontEndOutsideSlots());
  RegisterScreenQueryRoutines(builder);
}

}  // namespace game
