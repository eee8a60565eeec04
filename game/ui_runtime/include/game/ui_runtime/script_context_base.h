// The script context's base construction (the 416-byte object a movie
// instance keeps for its scripts) and the element read of a reference
// array that yields a fresh undefined value for a missing element.
#pragma once

#include <cstdint>

namespace rex {
class FunctionTableBuilder;
}

namespace game {

inline constexpr uint32_t kConstructScriptContextAddress = 0x82161F80;
inline constexpr uint32_t kValueArrayAtAddress = 0x82163690;
// The base class of the context (the movie player stores the derived one).
inline constexpr uint32_t kScriptContextBaseClass = 0x82010BAC;

// Every field of the base: empty lists and maps (three list heads and two
// map heads from the pool), empty references, no frame marker. A pool that
// cannot give a head raises the length error.
uint32_t ConstructScriptContext(uint32_t object);
// Element n of the array as a new reference, or a fresh undefined value
// when the array has no such element (n compared unsigned).
uint32_t ValueArrayAt(uint32_t result, uint32_t array, uint32_t n);

void RegisterScriptContextBaseRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
