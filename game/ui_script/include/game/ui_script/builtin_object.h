// Built-in objects (kind 13): the base class of the runtime's built-in
// classes. Their members are described by tables of member records; a
// member access finds the name in the object's member map and hands the
// record to the class's dispatcher (slot 43). A built-in object is what a
// script object names as its member provider (slots 44 to 46).
#pragma once

#include <cstdint>

#include "game/support/guest.h"
#include "game/ui_runtime/pool_trees.h"
#include "game/ui_script/script_object.h"
#include "game/ui_script/script_stack.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

inline constexpr uint32_t kBuiltinObjectClass = 0x82011514;
inline constexpr uint32_t kBuiltinObjectTypeName = 0x820115D4;
inline constexpr uint32_t kBuiltinSlotCount = 47;

struct BuiltinObject {
  ScriptObject base;
  PoolTree members;         // +20 name key -> member record address (36-byte nodes)
  be<uint32_t> context;     // +32 the context the members were registered for
  be<uint32_t> self;        // +36 this of the current access
  be<uint32_t> argumentCount;  // +40
  be<uint32_t> arguments;   // +44 set: the value reference; call: 8-byte references
};
static_assert(sizeof(BuiltinObject) == 48);
static_assert(offsetof(BuiltinObject, members) == 20 && offsetof(BuiltinObject, context) == 32 &&
              offsetof(BuiltinObject, self) == 36 && offsetof(BuiltinObject, argumentCount) == 40 &&
              offsetof(BuiltinObject, arguments) == 44);

enum class MemberKind : uint32_t { ReadOnly = 0, ReadWrite = 1, Method = 2 };

// The package layer has a record of this name too: the script runtime's
// lives in its own namespace.
namespace script {
struct MemberRecord {
  be<uint32_t> name;  // 0 ends the table
  be<uint32_t> kind;
  be<uint32_t> arity;
  be<uint32_t> index;
};
static_assert(sizeof(MemberRecord) == 16);
}  // namespace script

// Built-in class slots beyond the value slots.
inline constexpr uint32_t kMemberTableSlot = 41;
inline constexpr uint32_t kRegisterMembersSlot = 42;
inline constexpr uint32_t kMemberDispatcherSlot = 43;
enum class MemberMode : uint32_t { Get = 0, Set = 1, Call = 2 };

inline constexpr uint32_t kInitScriptObjectBaseAddress = 0x8216FE98;
inline constexpr uint32_t kDestroyBuiltinObjectAddress = 0x821702F8;
inline constexpr uint32_t kBuiltinGetKindAddress = 0x8216FEF8;
inline constexpr uint32_t kBuiltinGetTypeNameAddress = 0x8216FF00;
inline constexpr uint32_t kFindBuiltinMemberAddress = 0x8216FF10;
inline constexpr uint32_t kGetBuiltinMemberAddress = 0x8216FFA8;
inline constexpr uint32_t kSetBuiltinMemberAddress = 0x821700F8;
inline constexpr uint32_t kCallBuiltinMemberAddress = 0x821701F8;
inline constexpr uint32_t kBuildMemberMapAddress = 0x8216BFB0;
inline constexpr uint32_t kDeleteBuiltinObjectAddress = 0x82174240;

uint32_t InitScriptObjectBase(uint32_t object);
uint32_t DestroyBuiltinObject(uint32_t object);
// The deleting destructor of a built-in class without one of its own.
uint32_t DeleteBuiltinObject(uint32_t object, uint32_t flags);
int32_t BuiltinGetKind(uint32_t object);
uint32_t BuiltinGetTypeName(uint32_t object);
// Slot 10 of the built-in classes: the context at +32.
uint32_t BuiltinGetContext(uint32_t object);
// {map, node} of the key, or {map, head}.
uint32_t FindBuiltinMember(uint32_t result, uint32_t map, uint32_t key);
uint32_t GetBuiltinMember(uint32_t result, uint32_t object, uint32_t self, uint32_t key);
// Takes the value reference over; 1 when a read-write member took it.
uint32_t SetBuiltinMember(uint32_t object, uint32_t self, uint32_t key, uint32_t value);
uint32_t CallBuiltinMember(uint32_t result, uint32_t object, uint32_t self, uint32_t key, uint32_t count,
                           uint32_t arguments);
// The context at +32, the member map rebuilt from the slot-41 table.
void BuildMemberMap(uint32_t object, uint32_t context);
// Writes a member table (records, then the closing record) once, guarded
// by bit 0 of the guard word; returns its address.
struct MemberSpec {
  uint32_t name;
  MemberKind kind;
  uint32_t arity;
  uint32_t index;
};
uint32_t BuildMemberTableOnce(uint32_t table, uint32_t guard, const MemberSpec* records, uint32_t count);
// A member of a class with a static table: its name (image data at
// nameText), kind, arity and routine; its index is its position.
struct BuiltinMember {
  const char* name;
  uint32_t nameText;
  MemberKind kind;
  uint32_t arity;
  uint32_t routine;
};
// BuildMemberTableOnce over the members in index order.
uint32_t BuildMemberTableFrom(uint32_t table, uint32_t guard, const BuiltinMember* members, uint32_t count);
// Writes the routine addresses in index order, and the names.
void WriteMemberRoutineTable(uint32_t routine_table, const BuiltinMember* members, uint32_t count);
void WriteMemberNames(const BuiltinMember* members, uint32_t count);

// A built-in class's own slots: its destructor, type name, member-table
// getter (41) and dispatcher (43); the rest are the base's.
struct BuiltinClassSlots {
  uint32_t destructor;
  uint32_t typeName;
  uint32_t memberTable;
  uint32_t dispatcher;
};
void WriteBuiltinClassTable(uint32_t table, const BuiltinClassSlots& own);
// The base class (no member table, a dispatcher answering empty).
void WriteBuiltinObjectClassTable();
void WriteBuiltinTypeName();
inline constexpr uint32_t kBuiltinTypeNameEnd = kBuiltinObjectTypeName + 8;

// The member dispatcher of the classes with a routine table: entry [record
// index] of the table of `count` guest routine addresses is called with (a
// temporary, object, mode, record); the result is a copy of the temporary.
// An index past the table answers empty.
uint32_t DispatchThroughRoutineTable(uint32_t table, uint32_t count, uint32_t result, uint32_t object, uint32_t mode,
                                     uint32_t record);

// The arguments of the current access (+40 count, +44 array) as a member
// routine reads them: an argument the access did not pass (fewer than the
// routine reads, or no array at all) reads as a fresh undefined value.
class MemberArguments {
 public:
  explicit MemberArguments(uint32_t object);
  // The reference of argument i (the caller's, or the spare one).
  uint32_t Ref(uint32_t i);
  uint32_t Value(uint32_t i) { return SharedRefAt(Ref(i))->object; }
  uint32_t Count() const { return count_; }

 private:
  uint32_t array_;
  uint32_t count_;
  ScriptLocals spare_{1};
};

// An empty result reference.
void EmptyResult(uint32_t result);

void RegisterBuiltinObjectRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
