// Script name keys as texts and values as keys: the text a key stands for
// (its interned copy, or the movie's kind-7 symbol of its index) and the key
// of a value's text.
//
// Keys come from movie scripts (outside input): a key without an interned
// text (the {0, -1, 0, 0} entry a map look-up inserts for a missing key) and
// a key of no context give the empty text; an index outside the movie's
// table gives the empty text.
#pragma once

#include <cstdint>

namespace rex {
class FunctionTableBuilder;
}

namespace game {

inline constexpr uint32_t kGetNameKeyTextAddress = 0x82166F88;
inline constexpr uint32_t kGetValueNameKeyAddress = 0x82161F10;

// Constructs `result` (a pool string) holding the key's text.
uint32_t GetNameKeyText(uint32_t result, uint32_t key);
// The key of the value's ToScriptString text against the context (slot
// GetNameKey of the value classes without their own).
uint32_t GetValueNameKey(uint32_t result, uint32_t value, uint32_t context);

void RegisterNameKeyRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
