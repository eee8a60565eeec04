// Script objects (kind 8) and arrays (kind 9): a bag of named members (a
// property map from name keys to references) with an optional member
// provider at +4, and the array's vector of references.
#pragma once

#include <cstdint>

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

void WriteScriptObjectClassTables();
void WriteScriptObjectTypeNames();
inline constexpr uint32_t kScriptObjectTypeNamesFirst = kScriptObjectTypeName;
inline constexpr uint32_t kScriptObjectTypeNamesEnd = kScriptArrayTypeName + 8;
void RegisterScriptObjectClassRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
