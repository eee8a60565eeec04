/*
 * Plays, stops, moves and switches display objects by id, at once where the object exists, and
 * through a command queued with the host where it does not or where the change is to persist. The
 * operations share ApplyById, which resolves the id, applies the change and asks the host for
 * command memory. A queued command is a small guest record headed by a class table, so it can
 * later be invoked on an object without the caller knowing its payload.
 * WriteDeferredCommandClasses must fill those tables before a command is invoked.
 */
#include "game/ui_movie_player/frame_control.h"

#include <array>

#include "game/support/class_table.h"
#include "game/support/stack_frame.h"
#include "game/ui_movie_player/display_objects.h"
#include "game/ui_movie_player/movie_records.h"
#include "game/ui_runtime/movie_host.h"
#include "game/ui_runtime/ui_pool.h"
#include "rex/memory/guest_heap.h"
#include "rex/ppc/function_table.h"
#include "rex/ppc/guest_call.h"

namespace game {

namespace {

// Moves the effective object's timeline to `frame` and holds it there.
void HoldAt(uint32_t object, int32_t frame) {
  auto o = ObjectAt(object);
  o->hold = 1;
  o->currentFrame = frame;
  o->playing = 0;
}

constexpr ClassSlot kDeleteSlot = MakeClassSlot<&DeleteDeferredCommand>();
constexpr ClassSlot kNoOpSlot = MakeClassSlot<&DeferredCommandNoOp>();
// The four command classes share one slot order: delete, invoke, no-op. Calls through a class
// table go by position, so the order must stay the same in all of them.
constexpr std::array<ClassSlot, 3> kCallClass = {kDeleteSlot, MakeClassSlot<&InvokeDeferredCall>(), kNoOpSlot};
constexpr std::array<ClassSlot, 3> kWordClass = {kDeleteSlot, MakeClassSlot<&InvokeDeferredWord>(), kNoOpSlot};
constexpr std::array<ClassSlot, 3> kPairClass = {kDeleteSlot, MakeClassSlot<&InvokeDeferredPair>(), kNoOpSlot};
constexpr std::array<ClassSlot, 3> kActiveClass = {kDeleteSlot, MakeClassSlot<&InvokeDeferredActive>(), kNoOpSlot};
constexpr std::array<ClassSlot, 1> kBaseClass = {kNoOpSlot};

constexpr ClassSlot kPlaySlot = MakeClassSlot<&PlayDisplayObject>();
constexpr ClassSlot kStopSlot = MakeClassSlot<&StopDisplayObject>();
constexpr ClassSlot kGotoFrameSlot = MakeClassSlot<&GotoFrameAndStop>();
constexpr ClassSlot kActiveFlagSlot = MakeClassSlot<&StoreActiveFlag>();

// Four classes of three words and a base class of one make 13 words, or 52 bytes.
constexpr uint32_t kClassWords = 4 * 3 + 1;

uint32_t DeferredClassRoom() {
  // One allocation serves for the whole run. The class addresses must stay the same, because
  // SameDeferredCommand tells the classes apart by comparing them.
  static const uint32_t room = rex::memory::AllocateGuestData(4 * kClassWords);
  return room;
}

// The common body of the operations by id: `apply` changes the object with
// the id now when there is one (and, unless persisting, that is all); then
// a command of `size` bytes from the host, filled by `fill` when the host
// gave one, goes to the host's queue (0 when it gave none). A player
// without a host queues nothing.
template <typename Apply, typename Fill>
uint32_t ApplyById(uint32_t player, int32_t id, uint32_t persist, uint32_t size, Apply apply, Fill fill) {
  uint32_t applied = 0;
  if (const uint32_t object = ResolveMovieObject(player, id); object != 0) {
    apply(object);
    applied = 1;
    // Only the low byte of persist counts, so 0x100 is the same as 0. This matches the single byte
    // that FillHead stores.
    if ((persist & 0xFF) == 0) return 1;
  }
  const uint32_t host = PlayerAt(player)->host;
  // The result tells whether the change was made now, not whether it was queued. A missing object
  // gives 0 and still queues a command, even with persist 0; an existing one with persist 1 gives
  // 1 and queues as well.
  if (host == 0) return applied;
  const uint32_t command = CallGuest<uint32_t>(VirtualRoutine(host, kMovieHostAllocSlot), host, size);
  if (command != 0) fill(command);
  CallGuest(VirtualRoutine(host, kMovieHostQueueSlot), host, command);
  return applied;
}

// The class must fit the command's payload, since it decides which Invoke routine will later read
// the fields behind the head.
void FillHead(uint32_t command, uint32_t klass, int32_t id, uint32_t persist) {
  auto c = GuestRef<DeferredObjectCommand>(command);
  c->classTable = klass;
  c->id = id;
  c->persist = uint8_t(persist);
}

}  // namespace

uint32_t DeferredCallClass() { return DeferredClassRoom(); }
// Each class before the base takes three words, so the tables start 12 bytes apart, at 0, 12, 24
// and 36, with the base class at 48.
uint32_t DeferredWordClass() { return DeferredClassRoom() + 12; }
uint32_t DeferredFloatPairClass() { return DeferredClassRoom() + 24; }
uint32_t DeferredActiveClass() { return DeferredClassRoom() + 36; }
uint32_t DeferredCommandBaseClass() { return DeferredClassRoom() + 48; }

uint32_t DeleteDeferredCommand(uint32_t command, uint32_t flags) {
  // The command takes on the base class before its memory is given up. A command that is not freed
  // keeps that class, whose only slot does nothing.
  Store<uint32_t>(command, DeferredCommandBaseClass());
  // Bit 0 of flags asks for the memory to go back to the pool. The address is returned either way,
  // so after a free it must not be read.
  if ((flags & 1) != 0) PoolFree(command);
  return command;
}

// Class, id and walker decide; the payload is left out. Two commands that send the same object to
// frame 3 and to frame 7 therefore count as the same.
bool SameDeferredCommand(uint32_t a, uint32_t b) {
  const uint32_t klass = Load<uint32_t>(a);
  if (klass != Load<uint32_t>(b) || GuestRef<DeferredObjectCommand>(a)->id != GuestRef<DeferredObjectCommand>(b)->id) {
    return false;
  }
  uint32_t walker = 0;
  // Sharing this branch relies on walker lying at the same offset in the active command as in the
  // call command.
  if (klass == DeferredCallClass() || klass == DeferredActiveClass()) {
    walker = offsetof(DeferredCallCommand, walker);
  } else if (klass == DeferredWordClass()) {
    walker = offsetof(DeferredWordCommand, walker);
  } else if (klass == DeferredFloatPairClass()) {
    walker = offsetof(DeferredFloatPairCommand, walker);
  } else {
    // A command of any other class, the base class included, matches nothing, not even itself.
    return false;
  }
  return Load<uint32_t>(a + walker) == Load<uint32_t>(b + walker);
}

void InvokeDeferredCall(uint32_t command, uint32_t object) {
  CallGuest(uint32_t(GuestRef<DeferredCallCommand>(command)->walker), object);
}
// The walker receives the address of the value inside the command, not the value, so the command
// must stay allocated until the call returns.
void InvokeDeferredWord(uint32_t command, uint32_t object) {
  CallGuest(uint32_t(GuestRef<DeferredWordCommand>(command)->walker), object,
            uint32_t(command + offsetof(DeferredWordCommand, value)));
}
void InvokeDeferredPair(uint32_t command, uint32_t object) {
  CallGuest(uint32_t(GuestRef<DeferredFloatPairCommand>(command)->walker), object,
            uint32_t(command + offsetof(DeferredFloatPairCommand, x)),
            uint32_t(command + offsetof(DeferredFloatPairCommand, y)));
}
void InvokeDeferredActive(uint32_t command, uint32_t object) {
  CallGuest(uint32_t(GuestRef<DeferredActiveCommand>(command)->walker), object,
            uint32_t(command + offsetof(DeferredActiveCommand, active)));
}
void DeferredCommandNoOp(uint32_t) {}

void PlayDisplayObject(uint32_t object) { ObjectAt(Effective(object))->playing = 1; }
void StopDisplayObject(uint32_t object) { ObjectAt(Effective(object))->playing = 0; }
// The second argument is a guest address from which the frame number is loaded. That lets the same
// routine serve an immediate call and a queued word command.
void GotoFrameAndStop(uint32_t object, uint32_t frame) { HoldAt(Effective(object), Load<int32_t>(frame)); }
void NextFrameAndStop(uint32_t object) {
  // Effective is resolved once and used for both reading and writing, so the step counts from the
  // same timeline that it changes.
  const uint32_t e = Effective(object);
  HoldAt(e, ObjectAt(e)->currentFrame + 1);
}
void PrevFrameAndStop(uint32_t object) {
  const uint32_t e = Effective(object);
  HoldAt(e, ObjectAt(e)->currentFrame - 1);
}
void GotoLabelAndStop(uint32_t object, uint32_t label) {
  const uint32_t e = Effective(object);
  HoldAt(e, LookupLabelFrame(e, Load<int32_t>(label)));
}
// Writes to the object given, not to its effective object, which is also what the immediate path
// of SetActiveById does.
void StoreActiveFlag(uint32_t object, uint32_t active) { ObjectAt(object)->active = Load<uint8_t>(active); }

void GetDisplayObjectPosition(uint32_t object, uint32_t x, uint32_t y) {
  const auto o = ObjectAt(object);
  const auto local = GuestRef<AffineMatrix2D>(o->localMatrix);
  // Elements 12 and 13 hold the translation. The position is the sum of the local matrix's part
  // and the user matrix's offset.
  Store<float>(x, float(local->m[12]) + float(o->userMatrix.m[12]));
  Store<float>(y, float(local->m[13]) + float(o->userMatrix.m[13]));
}
void SetDisplayObjectPosition(uint32_t object, uint32_t x, uint32_t y) {
  auto o = ObjectAt(object);
  const auto local = GuestRef<AffineMatrix2D>(o->localMatrix);
  // Only the difference from the local translation is stored. With a local x of 100 and a wanted x
  // of 130, the offset is 30, and GetDisplayObjectPosition adds them up to 130 again. If the local
  // matrix changes later, the position moves along with it.
  o->userMatrix.m[13] = Load<float>(y) - float(local->m[13]);
  o->userMatrix.m[12] = Load<float>(x) - float(local->m[12]);
  o->userMatrixEnabled = 1;
}

// The addresses come from the same slots that RegisterFrameControlRoutines registers, so they can
// be passed to CallGuest as walkers.
uint32_t PlayDisplayObjectAddress() { return kPlaySlot.address(); }
uint32_t StopDisplayObjectAddress() { return kStopSlot.address(); }
uint32_t GotoFrameAndStopAddress() { return kGotoFrameSlot.address(); }
uint32_t StoreActiveFlagAddress() { return kActiveFlagSlot.address(); }
uint32_t SetDisplayObjectPositionAddress() { return kSetDisplayObjectPositionAddress; }

// The same walker runs either now, through CallGuest, or later, when InvokeDeferredCall reads it
// from the command.
uint32_t ApplyWalkerToObject(uint32_t player, int32_t id, uint32_t persist, uint32_t walker) {
  return ApplyById(
      player, id, persist, sizeof(DeferredCallCommand), [&](uint32_t object) { CallGuest(walker, object); },
      [&](uint32_t command) {
        FillHead(command, DeferredCallClass(), id, persist);
        GuestRef<DeferredCallCommand>(command)->walker = walker;
      });
}

uint32_t ApplyWordById(uint32_t player, int32_t id, uint32_t persist, uint32_t walker, uint32_t value) {
  return ApplyById(
      player, id, persist, sizeof(DeferredWordCommand), [&](uint32_t object) { CallGuest(walker, object, value); },
      [&](uint32_t command) {
        FillHead(command, DeferredWordClass(), id, persist);
        auto c = GuestRef<DeferredWordCommand>(command);
        // The word is copied into the command because the address may not last:
        // ApplyToDisplayObjectA passes a stack slot that is gone by the time a queued command
        // runs.
        c->value = Load<uint32_t>(value);
        c->walker = walker;
      });
}

uint32_t ApplyFloatPairById(uint32_t player, int32_t id, uint32_t persist, uint32_t walker, uint32_t x, uint32_t y) {
  return ApplyById(
      player, id, persist, sizeof(DeferredFloatPairCommand), [&](uint32_t object) { CallGuest(walker, object, x, y); },
      [&](uint32_t command) {
        FillHead(command, DeferredFloatPairClass(), id, persist);
        auto c = GuestRef<DeferredFloatPairCommand>(command);
        c->x = Load<float>(x);
        c->y = Load<float>(y);
        c->walker = walker;
      });
}

// Sends the object to a frame and stops it there. The walker expects an address, so the number is
// first placed in guest stack memory.
uint32_t ApplyToDisplayObjectA(uint32_t player, int32_t id, int32_t frame, uint32_t persist) {
  GuestStackFrame stack;
  const uint32_t value = stack.Allocate(4);
  Store<int32_t>(value, frame);
  return ApplyWordById(player, id, persist, GotoFrameAndStopAddress(), value);
}

uint32_t SetPositionById(uint32_t player, int32_t id, float x, float y, uint32_t persist) {
  GuestStackFrame stack;
  // One slot of 8 bytes holds x at + 0 and y at + 4, and the walker gets the two addresses
  // separately.
  const uint32_t pair = stack.Allocate(8);
  Store<float>(pair, x);
  Store<float>(pair + 4, y);
  return ApplyFloatPairById(player, id, persist, SetDisplayObjectPositionAddress(), pair, pair + 4);
}

uint32_t SetActiveById(uint32_t player, int32_t id, uint32_t active, uint32_t persist) {
  return ApplyById(
      player, id, persist, sizeof(DeferredActiveCommand),
      [&](uint32_t object) { ObjectAt(object)->active = uint8_t(active); },
      [&](uint32_t command) {
        FillHead(command, DeferredActiveClass(), id, persist);
        auto c = GuestRef<DeferredActiveCommand>(command);
        c->active = uint8_t(active);
        c->walker = StoreActiveFlagAddress();
      });
}

uint32_t FindHostObjectById(uint32_t player, int32_t id) {
  const uint32_t host = PlayerAt(player)->host;
  // Without a host no object can be found; the focus code takes this 0 as an item without a
  // button.
  if (host == 0) return 0;
  return CallGuest<uint32_t>(VirtualRoutine(host, kMovieHostButtonSlot), host, id);
}

uint32_t PlayObjectById(uint32_t player, int32_t id, uint32_t persist) {
  return ApplyWalkerToObject(player, id, persist, PlayDisplayObjectAddress());
}
uint32_t StopObjectById(uint32_t player, int32_t id, uint32_t persist) {
  return ApplyWalkerToObject(player, id, persist, StopDisplayObjectAddress());
}

void WriteDeferredCommandClasses() {
  WriteClassTable(DeferredCallClass(), kCallClass);
  WriteClassTable(DeferredWordClass(), kWordClass);
  WriteClassTable(DeferredFloatPairClass(), kPairClass);
  WriteClassTable(DeferredActiveClass(), kActiveClass);
  WriteClassTable(DeferredCommandBaseClass(), kBaseClass);
}

void RegisterFrameControlRoutines(rex::FunctionTableBuilder& builder) {
  // The base class is not listed because its only slot, the no-op, is already registered with each
  // of these four tables.
  for (const auto* table : {&kCallClass, &kWordClass, &kPairClass, &kActiveClass}) {
    RegisterClassTable(builder, *table);
  }
  // These routines serve as walkers and stand in no class table, so each is registered as a table
  // of one slot.
  for (const ClassSlot* slot : {&kPlaySlot, &kStopSlot, &kGotoFrameSlot, &kActiveFlagSlot}) {
    RegisterClassTable(builder, {slot, 1});
  }
  builder.Add(kGetDisplayObjectPositionAddress, &rex::GuestAdapter<&GetDisplayObjectPosition>);
  builder.Add(kSetDisplayObjectPositionAddress, &rex::GuestAdapter<&SetDisplayObjectPosition>);
  builder.Add(rex::HostRoutineAddress<&NextFrameAndStop>(), &rex::GuestAdapter<&NextFrameAndStop>);
  builder.Add(rex::HostRoutineAddress<&PrevFrameAndStop>(), &rex::GuestAdapter<&PrevFrameAndStop>);
  builder.Add(rex::HostRoutineAddress<&GotoLabelAndStop>(), &rex::GuestAdapter<&GotoLabelAndStop>);
}

}  // namespace game
