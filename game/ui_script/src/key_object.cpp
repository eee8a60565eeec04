/*
 * Gives scripts a key object with key constants, the last key code, a key-down test and listener
 * registration, and runs the listeners' handlers on key events. The order of kKeyMembers underlies
 * the member table, the routine table and the name texts, and DispatchKeyMember goes through that
 * routine table. Listeners sit in the script context's pendingActions list, which AddKeyListener
 * and RemoveKeyListener change and RunPendingActions copies before calling anyone.
 */
#include "game/ui_script/key_object.h"

#include "game/support/guest.h"
#include "game/support/stack_frame.h"
#include "game/ui_movie_player/action_blocks.h"
#include "game/ui_movie_player/display_objects.h"
#include "game/ui_movie_player/movie_player.h"
#include "game/ui_movie_player/movie_records.h"
#include "game/ui_runtime/pool_containers.h"
#include "game/ui_runtime/shared_ref.h"
#include "game/ui_runtime/ui_pool.h"
#include "game/ui_script/builtin_object.h"
#include "game/ui_script/function_objects.h"
#include "game/ui_script/script_calls.h"
#include "game/ui_script/script_context.h"
#include "game/ui_script/script_object.h"
#include "game/ui_script/script_stack.h"
#include "game/ui_script/script_value.h"
#include "console/crt.h"
#include "rex/memory.h"
#include "rex/ppc/guest_call.h"

namespace game {

namespace {

constexpr MemberKind kKeyMethod = MemberKind::Method;
constexpr MemberKind kKeyConstant = MemberKind::ReadOnly;

void IntegerResult(uint32_t result, int32_t value) { InitSharedRef(result, NewIntegerCell(value)); }
// Gives the address of the list inside the context, not a copy, so key objects with the same
// context share one set of listeners.
uint32_t PendingList(uint32_t object) {
  return GuestRef<BuiltinObject>(object)->context + offsetof(ScriptContext, pendingActions);
}

}  // namespace

// Each row holds the name, the guest address of its text, the member kind, the argument count and
// the handler's address. A text must fit before the next one in memory: "RIGHT" at 0x8201186C has
// 8 bytes up to "DOWN" at 0x82011874 and needs 6 with its closing zero.
const BuiltinMember kKeyMembers[kKeyMemberCount] = {
    {"UP", 0x8201187C, kKeyConstant, 0, kGetKeyConstant0Address},
    {"DOWN", 0x82011874, kKeyConstant, 0, kGetKeyConstant1Address},
    {"RIGHT", 0x8201186C, kKeyConstant, 0, kGetKeyConstant2Address},
    {"LEFT", 0x82011864, kKeyConstant, 0, kGetKeyConstant3Address},
    {"SPACE", 0x8201185C, kKeyConstant, 0, kGetKeyConstant4Address},
    {"BACKSPACE", 0x82011850, kKeyConstant, 0, kGetKeyConstant5Address},
    {"getCode", 0x82011848, kKeyMethod, 0, kGetLastKeyCodeAddress},
    {"isDown", 0x82011840, kKeyMethod, 1, kTestKeyDownAddress},
    // The name texts' room decides the last two: 12 bytes for "addListener",
    // 16 for "removeListener".
    {"addListener", 0x82011834, kKeyMethod, 1, kAddKeyListenerAddress},
    {"removeListener", 0x82011824, kKeyMethod, 1, kRemoveKeyListenerAddress},
};

uint32_t BuildKeyMemberTable(uint32_t) {
  return BuildMemberTableFrom(kKeyMemberTable, kKeyMemberTableGuard, kKeyMembers, kKeyMemberCount);
}

// The count passed here has to match the table that WriteKeyHandlerTable fills; both use
// kKeyMemberCount.
uint32_t DispatchKeyMember(uint32_t result, uint32_t object, uint32_t mode, uint32_t record) {
  return DispatchThroughRoutineTable(kKeyHandlerTable, kKeyMemberCount, result, object, mode, record);
}

// The number in each constant getter is both its row in kKeyMembers and its index in
// kKeyConstants, so the two arrays must keep the same order.
void GetKeyConstant0(uint32_t result, uint32_t, uint32_t, uint32_t) { IntegerResult(result, kKeyConstants[0]); }
void GetKeyConstant1(uint32_t result, uint32_t, uint32_t, uint32_t) { IntegerResult(result, kKeyConstants[1]); }
void GetKeyConstant2(uint32_t result, uint32_t, uint32_t, uint32_t) { IntegerResult(result, kKeyConstants[2]); }
void GetKeyConstant3(uint32_t result, uint32_t, uint32_t, uint32_t) { IntegerResult(result, kKeyConstants[3]); }
void GetKeyConstant4(uint32_t result, uint32_t, uint32_t, uint32_t) { IntegerResult(result, kKeyConstants[4]); }
void GetKeyConstant5(uint32_t result, uint32_t, uint32_t, uint32_t) { IntegerResult(result, kKeyConstants[5]); }

void GetLastKeyCode(uint32_t result, uint32_t object, uint32_t, uint32_t) {
  const uint32_t player = GuestRef<KeyObject>(object)->player;
  IntegerResult(result, int32_t(PlayerAt(player)->lastKey));
}

// Without an argument the player is not asked and the answer is false.
void TestKeyDown(uint32_t result, uint32_t object, uint32_t, uint32_t) {
  MemberArguments args(object);
  uint8_t down = 0;
  if (args.Count() > 0) {
    const int32_t n = IntegerOf(args.Value(0));
    const uint32_t player = GuestRef<KeyObject>(object)->player;
    // Only the low byte of the code counts, and it is sign-extended: 200 is 0xC8, becomes -56 and
    // is passed as 0xFFFFFFC8.
    down = uint8_t(CallGuest<uint32_t>(kIsMovieKeyDownAddress, player, uint32_t(int32_t(int8_t(n & 0xFF)))));
  }
  InitSharedRef(result, NewBooleanCell(down));
}

// Erases every entry that refers to the same object as ref, so a listener added twice is gone
// after one call. Entries are compared by object address, not by content.
void RemoveListEntries(uint32_t list, uint32_t ref) {
  const uint32_t head = ListAt(list)->head;
  // Read once before the loop, so the comparison does not depend on ref after entries have been
  // erased.
  const uint32_t object = SharedRefAt(ref)->object;
  GuestStackFrame frame;
  const uint32_t it = frame.Allocate(sizeof(ListIterator));
  // The list is a ring closed by its head node, which carries no entry; in an empty list head's
  // next is head itself and the loop does not start.
  for (uint32_t node = ListLinksAt(head)->next; node != head;) {
    if (SharedRefAt(node + offsetof(SharedRefNode, value))->object == object) {
      ListIteratorAt(it)->list = list;
      ListIteratorAt(it)->node = node;
      // The same iterator serves as position and as result. It must be read back afterwards,
      // because the erased node's links can no longer be followed.
      ListErase(it, list, it);
      node = ListIteratorAt(it)->node;
    } else {
      node = ListLinksAt(node)->next;
    }
  }
}

// A listener that is not in the list changes nothing, and the script gets the empty result either
// way.
void RemoveKeyListener(uint32_t result, uint32_t object, uint32_t, uint32_t) {
  MemberArguments args(object);
  RemoveListEntries(PendingList(object), args.Ref(0));
  EmptyResult(result);
}

// Duplicates are not looked for: an object added twice is called twice per key event.
void AddKeyListener(uint32_t result, uint32_t object, uint32_t, uint32_t) {
  MemberArguments args(object);
  LinkRefAtBack(PendingList(object), args.Ref(0));
  EmptyResult(result);
}

namespace {

// The listeners as the run starts: one held reference each, in a pool
// block, released when the run ends (also when it unwinds).
class ListenerSnapshot {
 public:
  // Handlers can add and remove listeners while they run, which would pull nodes from under a walk
  // of the live list. With the copy, a listener removed during the run is still called for this
  // event, and one added waits for the next.
  explicit ListenerSnapshot(uint32_t list) {
    const uint32_t head = ListAt(list)->head;
    for (uint32_t node = ListLinksAt(head)->next; node != head; node = ListLinksAt(node)->next) ++count_;
    if (count_ == 0) return;
    // One 8-byte reference per listener, so three listeners take 24 bytes. An empty list has
    // returned above and owns no block.
    block_ = PoolAllocOrThrow(8 * count_);
    uint32_t i = 0;
    for (uint32_t node = ListLinksAt(head)->next; node != head && i < count_; node = ListLinksAt(node)->next, ++i) {
      CopySharedRef(block_ + 8 * i, node + offsetof(SharedRefNode, value));
    }
  }
  ~ListenerSnapshot() {
    if (block_ == 0) return;
    for (uint32_t i = 0; i < count_; ++i) ReleaseSharedRef(block_ + 8 * i);
    PoolFree(block_);
  }
  ListenerSnapshot(const ListenerSnapshot&) = delete;
  ListenerSnapshot& operator=(const ListenerSnapshot&) = delete;
  uint32_t Count() const { return count_; }
  uint32_t Ref(uint32_t i) const { return block_ + 8 * i; }

 private:
  uint32_t count_ = 0;
  uint32_t block_ = 0;
};

}  // namespace

// The low byte of which selects the handler: nonzero for key down, zero for key up. Each listener
// is asked for a member of that name, and those without a function there are passed over.
void RunPendingActions(uint32_t context, uint32_t executor, uint32_t which) {
  GuestStackFrame frame;
  const uint32_t key = frame.Allocate(sizeof(ScriptNameKey));
  MakeScriptName(key, context, (which & 0xFF) != 0 ? kKeyDownHandlerName : kKeyUpHandlerName);
  const ListenerSnapshot listeners(context + offsetof(ScriptContext, pendingActions));
  // When the work charge is refused the run stops, and the remaining listeners miss this event.
  for (uint32_t i = 0; i < listeners.Count() && ChargeScriptWork(1); ++i) {
    const uint32_t entry = SharedRefAt(listeners.Ref(i))->object;
    if (entry == 0) continue;
    ScriptLocals member(1);
    CallGuest(ValueRoutine(entry, ValueSlot::GetMember), member[0], entry, key);
    // The cast gives 0 for a value that is not a script function, so a handler name bound to a
    // number or text is skipped like a missing one.
    const uint32_t function =
        member.Object(0) == 0 ? 0
                              : console::RTDynamicCast(member.Object(0), 0, kScriptValueType, kScriptFunctionType, 0);
    if (function == 0) continue;
    const uint32_t display = CallGuest<uint32_t>(ValueRoutine(entry, ValueSlot::GetDisplayObject), entry);
    const uint32_t chain = context + offsetof(ScriptContext, scopeChain);
    // The chain's length before anything is added, so that the pop below takes it back to exactly
    // this point.
    const uint32_t scopes = ListAt(chain)->count;
    // A listener without a display object is put at the back of the scope chain for its run; one
    // that has a display object hands that to the action block instead.
    if (display == 0) LinkRefAtBack(chain, listeners.Ref(i));
    CallGuest(kRunActionBlockAtAddress, executor, uint32_t(GuestRef<ScriptFunction>(function)->codePosition), display);
    // The listener's scope goes with its run: one kept per key event would
    // fill the chain.
    PopListTo(chain, scopes);
  }
}

void WriteKeyHandlerTable() { WriteMemberRoutineTable(kKeyHandlerTable, kKeyMembers, kKeyMemberCount); }

void WriteKeyMemberNames() { WriteMemberNames(kKeyMembers, kKeyMemberCount); }

// These two names are looked up on the listeners rather than on the key object, so they are not
// part of kKeyMembers. They must be written before RunPendingActions builds its key.
void WriteKeyHandlerNames() {
  rex::WriteGuestString(kKeyUpHandlerName, "onKeyUp");
  rex::WriteGuestString(kKeyDownHandlerName, "onKeyDown");
}

// The addresses for the member handlers are the ones named in kKeyMembers; a handler left out here
// would have a table entry with no routine behind it.
void RegisterKeyObjectRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(rex::HostRoutineAddress<&BuildKeyMemberTable>(), &rex::GuestAdapter<&BuildKeyMemberTable>);
  builder.Add(kDispatchKeyMemberAddress, &rex::GuestAdapter<&DispatchKeyMember>);
  builder.Add(kGetKeyConstant0Address, &rex::GuestAdapter<&GetKeyConstant0>);
  builder.Add(kGetKeyConstant1Address, &rex::GuestAdapter<&GetKeyConstant1>);
  builder.Add(kGetKeyConstant2Address, &rex::GuestAdapter<&GetKeyConstant2>);
  builder.Add(kGetKeyConstant3Address, &rex::GuestAdapter<&GetKeyConstant3>);
  builder.Add(kGetKeyConstant4Address, &rex::GuestAdapter<&GetKeyConstant4>);
  builder.Add(kGetKeyConstant5Address, &rex::GuestAdapter<&GetKeyConstant5>);
  builder.Add(kGetLastKeyCodeAddress, &rex::GuestAdapter<&GetLastKeyCode>);
  builder.Add(kTestKeyDownAddress, &rex::GuestAdapter<&TestKeyDown>);
  builder.Add(kRemoveListEntriesAddress, &rex::GuestAdapter<&RemoveListEntries>);
  builder.Add(kRemoveKeyListenerAddress, &rex::GuestAdapter<&RemoveKeyListener>);
  builder.Add(kAddKeyListenerAddress, &rex::GuestAdapter<&AddKeyListener>);
  builder.Add(kRunPendingActionsAddress, &rex::GuestAdapter<&RunPendingActions>);
}

}  // namespace game
