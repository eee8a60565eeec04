// Script objects (kind 8) and arrays (kind 9): a bag of named members (a
// property map from name keys to references) with an optional member
// provider at +4, and the array's vector of references.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "game/support/guest.h"
#include "game/ui_runtime/pool_containers.h"
#include "game/ui_runtime/pool_trees.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

inline constexpr uint32_t kScriptObjectClass = 0x8201109C;
inline constexpr uint32_t kScriptObjectTypeName = 0x82011144;
static_assert(kScriptObjectTypeName == kScriptObjectClass + 168);
inline constexpr uint32_t kScriptObjectBlockSize = 24;
inline constexpr uint32_t kScriptArrayClass = 0x8201120C;
inline constexpr uint32_t kScriptArrayBlockSize = 40;
inline constexpr uint32_t kScriptArrayTypeName = 0x820112B4;
static_assert(kScriptArrayTypeName == kScriptArrayClass + 168);

struct ScriptObject {
  be<uint32_t> classTable;
  be<uint32_t> memberProvider;  // a built-in object, or 0
  PoolTree properties;          // name key -> reference
};
static_assert(sizeof(ScriptObject) == 20);
static_assert(offsetof(ScriptObject, memberProvider) == 4 && offsetof(ScriptObject, properties) == 8);

struct ScriptArray {
  ScriptObject base;
  be<uint32_t> vectorWord;  // not used
  be<uint32_t> begin;       // 8-byte references; 0 while no storage exists
  be<uint32_t> end;
  be<uint32_t> storageEnd;
};
static_assert(sizeof(ScriptArray) == 36);
static_assert(offsetof(ScriptArray, begin) == 24 && offsetof(ScriptArray, end) == 28 &&
              offsetof(ScriptArray, storageEnd) == 32);

inline GuestRef<ScriptObject> ScriptObjectAt(uint32_t object) { return GuestRef<ScriptObject>(object); }
inline GuestRef<ScriptArray> ScriptArrayAt(uint32_t array) { return GuestRef<ScriptArray>(array); }

inline constexpr uint32_t kDeleteScriptObjectAddress = 0x8216E168;
inline constexpr uint32_t kObjectGetKindAddress = 0x8216C030;
inline constexpr uint32_t kObjectGetTypeNameAddress = 0x8216C038;
inline constexpr uint32_t kObjectEqualsAddress = 0x8216C048;
inline constexpr uint32_t kDeleteScriptArrayAddress = 0x8216E220;
inline constexpr uint32_t kArrayGetKindAddress = 0x8216D870;
inline constexpr uint32_t kArrayGetTypeNameAddress = 0x8216D878;

inline constexpr uint32_t kMakeScriptNameAddress = 0x8216BF00;
inline constexpr uint32_t kObjectGetMemberAddress = 0x8216C600;
inline constexpr uint32_t kObjectSetMemberAddress = 0x8216D0D0;
inline constexpr uint32_t kObjectCallMemberAddress = 0x8216C110;
inline constexpr uint32_t kObjectDeleteMemberAddress = 0x8216CFC8;
inline constexpr uint32_t kObjectCopyMembersFromAddress = 0x8216C188;
inline constexpr uint32_t kObjectEnumerateNamesAddress = 0x8216CA50;
inline constexpr uint32_t kObjectEnumerateValuesAddress = 0x8216CC08;
inline constexpr uint32_t kBindScriptObjectNameAddress = 0x8216F228;
// The built-in object's type descriptor (the prototype link's cast).
inline constexpr uint32_t kBuiltinObjectType = 0x8236CA58;
// The preset name under which a prototype link is stored.
inline constexpr uint32_t kPrototypeLinkName = 8;
// Member access follows member providers this deep at most: a deeper chain
// (a prototype cycle a script built) reads absent and refuses writes.
inline constexpr uint32_t kProviderDepthLimit = 32;

// The name key of a zero-terminated text: its kind-7 symbol of the movie,
// else its interned copy.
uint32_t MakeScriptName(uint32_t out, uint32_t context, uint32_t text);
// The provider's member first, else the own property; empty when neither.
uint32_t ObjectGetMember(uint32_t out, uint32_t object, uint32_t key);
// The provider's write first, else the own property (the prototype link
// installs a provider); the by-value reference is released. 1.
uint32_t ObjectSetMember(uint32_t object, uint32_t key, uint32_t value);
// Through the provider only; empty without one.
uint32_t ObjectCallMember(uint32_t out, uint32_t object, uint32_t key, uint32_t arguments);
// The own property erased: 1, or 0 when absent.
uint32_t ObjectDeleteMember(uint32_t object, uint32_t key);
// Every own property of a script object source set through this object's
// slot 14; a source of any other class changes nothing.
void ObjectCopyMembersFrom(uint32_t object, uint32_t source);
// A null marker, then each name (or value) in key order, onto the list.
void ObjectEnumerateNames(uint32_t object, uint32_t list);
void ObjectEnumerateValues(uint32_t object, uint32_t list);
// A wrapper object whose prototype link is the value, published as a
// member of the global object under the name; the value is released.
void BindScriptObjectName(uint32_t context, uint32_t name, uint32_t value);
// Slots 11 and 12 of the object classes: the provider and its installation.
uint32_t ObjectGetProvider(uint32_t object);
void ObjectInstallProvider(uint32_t object, uint32_t provider);

// The property map's routines (40-byte nodes: key at +12, reference at
// +28). Find answers the node or the head (0 without a head).
uint32_t PropertyFind(uint32_t map, uint32_t key);
// The reference of the key, an empty one inserted when absent.
uint32_t PropertySubscript(uint32_t map, uint32_t key);
void PropertyErase(uint32_t map, uint32_t node);
// Each node in key order (the next one found before the visit), one unit
// of script work each: the walk stops when the frame's budget is spent.
void PropertyWalk(uint32_t map, const std::function<void(uint32_t node)>& visit);
// Every property released and its node freed; the head stays.
void ClearProperties(uint32_t object);
// The script object part of a destructor: the object class, its properties
// and their head freed, then the value class.
void DestroyScriptObjectBase(uint32_t object);

// Appends a copy of the reference to a list of references (a value list
// at the stack's limit takes no more, logged once).
void AppendToList(uint32_t list, uint32_t ref);
// Appends a fresh value (held by no reference yet).
void AppendNewValue(uint32_t list, uint32_t object);

// A plain script object with an empty property map, held by no reference.
uint32_t NewPlainScriptObject();
// Store class 0x8201109C, clear the properties, the base class table; bit
// 0 of the flags frees the block.
uint32_t DeleteScriptObject(uint32_t object, uint32_t flags);
int32_t ObjectGetKind(uint32_t object);
uint32_t ObjectGetTypeName(uint32_t object);
// 1 when other is this object.
uint32_t ObjectEquals(uint32_t object, uint32_t other);

// Releases the elements and frees the storage, then as DeleteScriptObject.
uint32_t DeleteScriptArray(uint32_t array, uint32_t flags);
int32_t ArrayGetKind(uint32_t array);
uint32_t ArrayGetTypeName(uint32_t array);

// The array's element count ((end - begin) / 8, 0 without storage).
uint32_t ArrayCount(uint32_t array);
// Grows the element vector to n elements, each new one a copy of the
// reference at `fill`; raises the length error when the pool cannot hold
// the storage (the vector is then as it was).
void ArrayResize(uint32_t array, uint32_t n, uint32_t fill);

// Slot 5 of display script objects (a loaded attachment handed over): kept
// nowhere, said once.
void DisplayAttachLoadedMovie(uint32_t object, uint32_t word, uint32_t attachment);

// The class tables of the object, array, display, function and holder
// classes, each registered for the run-time cast with its bases.
void WriteScriptObjectClassTables();
// The plain object's 42 slots (the start of every derived object class).
std::array<uint32_t, 42> ScriptObjectSlots();
void WriteScriptObjectTypeNames();
inline constexpr uint32_t kScriptObjectTypeNamesFirst = kScriptObjectTypeName;
inline constexpr uint32_t kScriptObjectTypeNamesEnd = 0x8201137C + 168 + 8;
void RegisterScriptObjectClassRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
