/*
 * Gives native script objects their named members: a class supplies a static table of member
 * records, and each object indexes it in a tree keyed by script name. BuildMemberMap must run
 * before the first lookup, as it stores the context and fills that tree. A get, set or call then
 * finds the record, checks its kind, leaves self and the arguments in the object's fields and
 * enters the class's dispatcher slot, which may pick a routine by the record's index. Those fields
 * are shared by all three paths and overwritten by the next access, so a routine that re-enters
 * the same object has to read them first.
 */
#include "game/ui_script/builtin_object.h"

#include <vector>

#include "console/crt.h"
#include "rex/memory.h"
#include "game/support/stack_frame.h"
#include "game/ui_runtime/pool_trees.h"
#include "game/ui_runtime/shared_ref.h"
#include "game/ui_runtime/tree_engine.h"
#include "game/ui_runtime/ui_pool.h"
#include "game/ui_runtime/ui_runtime_data.h"
#include "game/ui_script/script_value.h"
#include "rex/ppc/guest_call.h"

namespace game {

namespace {

using tree::kNameWordShape;
// Offsets inside a tree node: the 16-byte name key fills +12 to +27, so the record address follows
// at +28.
constexpr uint32_t kMemberKey = 12;
constexpr uint32_t kMemberWord = 28;

uint32_t MembersOf(uint32_t object) { return object + offsetof(BuiltinObject, members); }

// The member record of the key, or 0.
uint32_t RecordOf(uint32_t object, uint32_t key) {
  GuestStackFrame frame;
  const uint32_t position = frame.Allocate(sizeof(TreeIterator));
  const uint32_t map = MembersOf(object);
  FindBuiltinMember(position, map, key);
  const uint32_t node = tree::Iter(position)->node;
  // Two answers mean "not found": node 0 from a map without a head, and the head itself from a
  // search that missed. The word read otherwise is the address of the class's record, which the
  // node only points to.
  return node == 0 || node == tree::Head(map) ? 0 : Load<uint32_t>(node + kMemberWord);
}

void Dispatch(uint32_t result, uint32_t object, MemberMode mode, uint32_t record) {
  CallGuest(VirtualRoutine(object, kMemberDispatcherSlot), result, object, uint32_t(mode), record);
}

void Empty(uint32_t ref) {
  SharedRefAt(ref)->object = 0;
  SharedRefAt(ref)->countCell = 0;
}

}  // namespace

// Builds the object in place, base part first, and leaves the builtin class table installed; a
// derived class has to store its own table afterwards. The context stays 0 and the member tree
// empty until BuildMemberMap runs.
uint32_t InitScriptObjectBase(uint32_t object) {
  auto o = GuestRef<BuiltinObject>(object);
  o->base.classTable = kScriptObjectClass;
  o->base.memberProvider = 0;
  PropertyTreeConstruct(object + offsetof(ScriptObject, properties));
  o->base.classTable = kBuiltinObjectClass;
  TreeInit33(MembersOf(object));
  o->context = 0;
  o->self = 0;
  o->argumentCount = 0;
  o->arguments = 0;
  return object;
}

uint32_t DestroyBuiltinObject(uint32_t object) {
  auto o = GuestRef<BuiltinObject>(object);
  // Puts this class's table back, so virtual calls made during the teardown no longer reach a
  // derived class.
  o->base.classTable = kBuiltinObjectClass;
  const uint32_t map = MembersOf(object);
  if (tree::Head(map) != 0) {
    TreeClear(map);
    PoolFree(tree::Head(map));
    // A zero head marks the map as gone: lookups then answer node 0, BuildMemberMap returns early
    // and a repeated teardown skips the free.
    GuestRef<PoolTree>(map)->head = 0;
  }
  DestroyScriptObjectBase(object);
  return object;
}

int32_t BuiltinGetKind(uint32_t) { return int32_t(ValueKind::Builtin); }
uint32_t BuiltinGetTypeName(uint32_t) { return kBuiltinObjectTypeName; }
uint32_t BuiltinGetContext(uint32_t object) { return GuestRef<BuiltinObject>(object)->context; }

// Result is an iterator at the match, at the head when the key is absent, or at node 0 when the
// map has no head. CompareScriptIds is used as "orders before", so the lower bound is a match only
// if the key does not order before it either.
uint32_t FindBuiltinMember(uint32_t result, uint32_t map, uint32_t key) {
  const uint32_t head = tree::Head(map);
  if (head == 0) return tree::SetIterator(result, map, 0);
  const uint32_t lb = tree::LowerBound(kNameWordShape, map, [key](uint32_t v) { return CompareScriptIds(v, key) != 0; });
  if (lb == head || CompareScriptIds(key, lb + kMemberKey) != 0) return tree::SetIterator(result, map, head);
  return tree::SetIterator(result, map, lb);
}

// A property found through the object's own GetMember slot hides a builtin member of the same
// name. Only then is the member map tried, and a Method record is not dispatched by a read, so the
// result stays empty for it.
uint32_t GetBuiltinMember(uint32_t result, uint32_t object, uint32_t self, uint32_t key) {
  Empty(result);
  GuestStackFrame frame;
  const uint32_t temporary = frame.Allocate(sizeof(SharedRef));
  Empty(temporary);
  CallGuest(ValueRoutine(object, ValueSlot::GetMember), temporary, object, key);
  if (SharedRefAt(temporary)->object != 0) {
    CopySharedRef(result, temporary);
  } else if (const uint32_t record = RecordOf(object, key);
             record != 0 && GuestRef<script::MemberRecord>(record)->kind != uint32_t(MemberKind::Method)) {
    GuestRef<BuiltinObject>(object)->self = self;
    GuestRef<BuiltinObject>(object)->argumentCount = 0;
    Dispatch(result, object, MemberMode::Get, record);
  }
  ReleaseSharedRef(temporary);
  return result;
}

// Takes over the by-value reference and releases it on every path, errors included. Answers 1 only
// when a ReadWrite member took the value; an unknown name, a method or any other kind gives 0.
uint32_t SetBuiltinMember(uint32_t object, uint32_t self, uint32_t key, uint32_t value) {
  uint32_t taken = 0;
  try {
    const uint32_t record = RecordOf(object, key);
    if (record != 0 && GuestRef<script::MemberRecord>(record)->kind == uint32_t(MemberKind::ReadWrite)) {
      auto o = GuestRef<BuiltinObject>(object);
      o->self = self;
      // The address of the single reference doubles as an argument array of length 1, so setters
      // read it as argument 0.
      o->arguments = value;
      o->argumentCount = 1;
      GuestStackFrame frame;
      const uint32_t temporary = frame.Allocate(sizeof(SharedRef));
      Empty(temporary);
      Dispatch(temporary, object, MemberMode::Set, record);
      ReleaseSharedRef(temporary);
      taken = 1;
    }
  } catch (...) {
    ReleaseSharedRef(value);
    throw;
  }
  ReleaseSharedRef(value);
  return taken;
}

// Only Method records are called; a missing name or a plain property leaves the result empty. The
// argument array stays the caller's and is not released here.
uint32_t CallBuiltinMember(uint32_t result, uint32_t object, uint32_t self, uint32_t key, uint32_t count,
                           uint32_t arguments) {
  Empty(result);
  const uint32_t record = RecordOf(object, key);
  if (record == 0 || GuestRef<script::MemberRecord>(record)->kind != uint32_t(MemberKind::Method)) return result;
  auto o = GuestRef<BuiltinObject>(object);
  o->self = self;
  o->argumentCount = count;
  o->arguments = arguments;
  Dispatch(result, object, MemberMode::Call, record);
  return result;
}

// Rebuilds the name index from the table that the class's member table slot returns, a run of
// records closed by one whose name is 0. Names are made into keys for the given context, so the
// map belongs to that context. A slot answering 0 leaves the map empty.
void BuildMemberMap(uint32_t object, uint32_t context) {
  auto o = GuestRef<BuiltinObject>(object);
  o->context = context;
  const uint32_t map = MembersOf(object);
  if (tree::Head(map) == 0) return;
  TreeClear(map);
  uint32_t record = CallGuest<uint32_t>(VirtualRoutine(object, kMemberTableSlot), object);
  if (record == 0) return;
  GuestStackFrame frame;
  const uint32_t key = frame.Allocate(sizeof(ScriptNameKey));
  for (; GuestRef<script::MemberRecord>(record)->name != 0; record += sizeof(script::MemberRecord)) {
    MakeScriptName(key, context, GuestRef<script::MemberRecord>(record)->name);
    const uint32_t head = tree::Head(map);
    const uint32_t lb =
        tree::LowerBound(kNameWordShape, map, [key](uint32_t v) { return CompareScriptIds(v, key) != 0; });
    if (lb != head && CompareScriptIds(key, lb + kMemberKey) == 0) {
      // A name listed twice keeps one node, and the later record wins.
      Store<uint32_t>(lb + kMemberWord, record);
      continue;
    }
    // The length check and the allocation both come before any link changes, so an error from
    // either leaves the tree as it was.
    tree::CheckInsertLength(map);
    uint32_t parent = head;
    bool add_left = true;
    // Walks down again to find the leaf position: parent ends as the last real node passed, or the
    // head for an empty tree, and add_left tells on which side the new node hangs.
    for (uint32_t n = tree::Root(map); !tree::IsNil(kNameWordShape, n);) {
      parent = n;
      add_left = CompareScriptIds(key, n + kMemberKey) != 0;
      n = add_left ? tree::Left(n) : tree::Right(n);
    }
    const uint32_t node = PoolAllocOrThrow(sizeof(NameWordTreeNode));
    // The head serves as the nil leaf, so both children start there. The node goes in red and the
    // rebalance restores the colour rules.
    tree::SetLeft(node, head);
    tree::SetParent(node, parent);
    tree::SetRight(node, head);
    for (uint32_t i = 0; i < 16; i += 4) Store<uint32_t>(node + kMemberKey + i, Load<uint32_t>(key + i));
    Store<uint32_t>(node + kMemberWord, record);
    tree::SetColour(kNameWordShape, node, kRed);
    Store<uint8_t>(node + kNameWordShape.nil, 0);
    tree::SetCount(map, tree::Count(map) + 1);
    tree::LinkAndRebalance(kNameWordShape, map, add_left, parent, node);
  }
}

// Bit 0 of the guard word marks the table as filled, so later calls return at once. The storage
// needs count + 1 records: seven members take eight, the last being the closing one.
uint32_t BuildMemberTableOnce(uint32_t table, uint32_t guard, const MemberSpec* records, uint32_t count) {
  if ((Load<uint32_t>(guard) & 1) != 0) return table;
  Store<uint32_t>(guard, Load<uint32_t>(guard) | 1);
  for (uint32_t i = 0; i < count; ++i) {
    auto r = GuestRef<script::MemberRecord>(table + sizeof(script::MemberRecord) * i);
    r->name = records[i].name;
    r->kind = uint32_t(records[i].kind);
    r->arity = records[i].arity;
    r->index = records[i].index;
  }
  auto closing = GuestRef<script::MemberRecord>(table + sizeof(script::MemberRecord) * count);
  closing->name = 0;
  closing->kind = uint32_t(MemberKind::ReadWrite);
  closing->arity = 0;
  closing->index = 0;
  return table;
}

// Calls the routine whose position equals the record's index: index 2 reads the word at table + 8.
// An index outside the table gives an empty result. The routine answers into a local reference,
// which is released even if an error unwinds the call.
uint32_t DispatchThroughRoutineTable(uint32_t table, uint32_t count, uint32_t result, uint32_t object, uint32_t mode,
                                     uint32_t record) {
  Empty(result);
  const uint32_t index = GuestRef<script::MemberRecord>(record)->index;
  if (index >= count) return result;
  ScriptLocals temporary(1);
  CallGuest(Load<uint32_t>(table + 4 * index), temporary[0], object, mode, record);
  CopySharedRef(result, temporary[0]);
  return result;
}

MemberArguments::MemberArguments(uint32_t object)
    : array_(GuestRef<BuiltinObject>(object)->arguments), count_(GuestRef<BuiltinObject>(object)->argumentCount) {
  // A missing array or a negative count is treated as no arguments, so Ref never reads through
  // them.
  if (array_ == 0 || int32_t(count_) < 0) count_ = 0;
}

// With two arguments, Ref(1) is array + 8 and Ref(2) the spare. The spare undefined value is made
// on first need, shared by later misses, and lives only as long as this MemberArguments.
uint32_t MemberArguments::Ref(uint32_t i) {
  if (i < count_) return array_ + 8 * i;
  if (spare_.Object(0) == 0) InitSharedRef(spare_[0], NewUndefinedValue());
  return spare_[0];
}

void EmptyResult(uint32_t result) { Empty(result); }

uint32_t BuildMemberTableFrom(uint32_t table, uint32_t guard, const BuiltinMember* members, uint32_t count) {
  if ((Load<uint32_t>(guard) & 1) != 0) return table;
  std::vector<MemberSpec> specs(count);
  // The position in the list becomes the index, which is also the order WriteMemberRoutineTable
  // uses; both must be given the same list.
  for (uint32_t i = 0; i < count; ++i) specs[i] = {members[i].nameText, members[i].kind, members[i].arity, i};
  return BuildMemberTableOnce(table, guard, specs.data(), count);
}

void WriteMemberRoutineTable(uint32_t routine_table, const BuiltinMember* members, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) Store<uint32_t>(routine_table + 4 * i, members[i].routine);
}

void WriteMemberNames(const BuiltinMember* members, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) rex::WriteGuestString(members[i].nameText, members[i].name);
}

uint32_t BuiltinAnswersNoTable(uint32_t) { return 0; }
void BuiltinDispatchesNothing(uint32_t result, uint32_t, uint32_t, uint32_t) { Empty(result); }
uint32_t DeleteBuiltinObject(uint32_t object, uint32_t flags) {
  DestroyBuiltinObject(object);
  // The block starts 4 bytes before the object, at its size word. Without bit 0 the object is torn
  // down but its storage stays with the caller.
  if ((flags & 1) != 0) PoolFree(object - 4);
  return object;
}

// Starts from the script object's slots and then overwrites those that builtins answer
// differently, so the copy has to come first. Slots 44 to 46 lie past the 42 common value slots
// and exist only in builtin tables.
void WriteBuiltinClassTable(uint32_t table, const BuiltinClassSlots& own) {
  const auto slots = ScriptObjectSlots();
  for (uint32_t slot = 0; slot < kValueSlotCount; ++slot) Store<uint32_t>(table + 4 * slot, slots[slot]);
  Store<uint32_t>(table + 4 * uint32_t(ValueSlot::DeleteValue), own.destructor);
  Store<uint32_t>(table + 4 * uint32_t(ValueSlot::GetKind), kBuiltinGetKindAddress);
  Store<uint32_t>(table + 4 * uint32_t(ValueSlot::GetTypeName), own.typeName);
  Store<uint32_t>(table + 4 * uint32_t(ValueSlot::GetContext), rex::HostRoutineAddress<&BuiltinGetContext>());
  Store<uint32_t>(table + 4 * kMemberTableSlot, own.memberTable);
  Store<uint32_t>(table + 4 * kRegisterMembersSlot, kBuildMemberMapAddress);
  Store<uint32_t>(table + 4 * kMemberDispatcherSlot, own.dispatcher);
  Store<uint32_t>(table + 4 * 44, kGetBuiltinMemberAddress);
  Store<uint32_t>(table + 4 * 45, kSetBuiltinMemberAddress);
  Store<uint32_t>(table + 4 * 46, kCallBuiltinMemberAddress);
  // Registered under its own type and both base types, so a run-time cast to any of the three
  // accepts the object.
  console::RegisterClassType(table, kBuiltinObjectType);
  console::RegisterClassType(table, kScriptObjectType);
  console::RegisterClassType(table, kScriptValueType);
}

// The plain base class has no member table and an empty dispatcher, so its objects offer only
// their ordinary properties.
void WriteBuiltinObjectClassTable() {
  WriteBuiltinClassTable(kBuiltinObjectClass, {kDeleteBuiltinObjectAddress, kBuiltinGetTypeNameAddress,
                                               rex::HostRoutineAddress<&BuiltinAnswersNoTable>(),
                                               rex::HostRoutineAddress<&BuiltinDispatchesNothing>()});
}

void WriteBuiltinTypeName() { rex::WriteGuestString(kBuiltinObjectTypeName, "builtin"); }

// Routines named by HostRoutineAddress are registered too, because the class tables hold those
// addresses and guest code calls through them.
void RegisterBuiltinObjectRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(rex::HostRoutineAddress<&BuiltinAnswersNoTable>(), &rex::GuestAdapter<&BuiltinAnswersNoTable>);
  builder.Add(rex::HostRoutineAddress<&BuiltinDispatchesNothing>(), &rex::GuestAdapter<&BuiltinDispatchesNothing>);
  builder.Add(kDeleteBuiltinObjectAddress, &rex::GuestAdapter<&DeleteBuiltinObject>);
  builder.Add(kInitScriptObjectBaseAddress, &rex::GuestAdapter<&InitScriptObjectBase>);
  builder.Add(kDestroyBuiltinObjectAddress, &rex::GuestAdapter<&DestroyBuiltinObject>);
  builder.Add(kBuiltinGetKindAddress, &rex::GuestAdapter<&BuiltinGetKind>);
  builder.Add(kBuiltinGetTypeNameAddress, &rex::GuestAdapter<&BuiltinGetTypeName>);
  builder.Add(rex::HostRoutineAddress<&BuiltinGetContext>(), &rex::GuestAdapter<&BuiltinGetContext>);
  builder.Add(kFindBuiltinMemberAddress, &rex::GuestAdapter<&FindBuiltinMember>);
  builder.Add(kGetBuiltinMemberAddress, &rex::GuestAdapter<&GetBuiltinMember>);
  builder.Add(kSetBuiltinMemberAddress, &rex::GuestAdapter<&SetBuiltinMember>);
  builder.Add(kCallBuiltinMemberAddress, &rex::GuestAdapter<&CallBuiltinMember>);
  builder.Add(kBuildMemberMapAddress, &rex::GuestAdapter<&BuildMemberMap>);
}

}  // namespace game
