// Script arrays (kind 9) and the array and object literals built from the
// operand stack.
//
// Indexes come from scripts: element 0xFFFFFFFF is never written (one past
// it would wrap), clearing at or past the count changes nothing, growth the
// pool cannot hold raises the length error, and a literal longer than the
// stack takes what there is (the context's fault set).
#pragma once

#include <cstdint>

namespace rex {
class FunctionTableBuilder;
}

namespace game {

inline constexpr uint32_t kConstructScriptArrayAddress = 0x8216D810;
inline constexpr uint32_t kArrayGetMemberAddress = 0x8216D888;
inline constexpr uint32_t kArraySetMemberAddress = 0x8216DDA0;
inline constexpr uint32_t kArrayClearElementAddress = 0x8216DA18;
inline constexpr uint32_t kArrayEnumerateIndicesAddress = 0x8216DB10;
inline constexpr uint32_t kArrayEnumerateValuesAddress = 0x8216DC58;
inline constexpr uint32_t kDestroyScriptArrayAddress = 0x8216DF30;
inline constexpr uint32_t kInitArrayAddress = 0x8216E960;
inline constexpr uint32_t kInitObjectAddress = 0x8216EAF0;

// The element index a name key stands for: its text's integer value.
uint32_t ArrayElementIndex(uint32_t key);
// An empty array with room for n elements.
uint32_t ConstructScriptArray(uint32_t object, uint32_t n);
void ArrayReserve(uint32_t array, uint32_t n);
// A new array in its own block, held by no reference yet.
uint32_t NewScriptArray(uint32_t n);
uint32_t ArrayGetMember(uint32_t out, uint32_t array, uint32_t key);
uint32_t ArraySetMember(uint32_t array, uint32_t key, uint32_t value);
void ArrayClearElement(uint32_t array, uint32_t key);
void ArrayEnumerateIndices(uint32_t array, uint32_t list);
void ArrayEnumerateValues(uint32_t array, uint32_t list);
uint32_t DestroyScriptArray(uint32_t array);
// Context operations: n popped values as [last popped, ..., first popped],
// and n popped value/name pairs as a plain object.
void InitArray(uint32_t context);
void InitObject(uint32_t context);

void RegisterScriptArrayRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
