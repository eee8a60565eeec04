// Script names and their resolution: a name key made from text (a kind-7
// symbol of the movie, else the address of the text's interned copy) and a
// name resolved to a value through the script context: the six special
// names first, then the activation, the target, the scope chain from first
// to last and the global object.
//
// Names come from movie scripts (outside input): a name resolved nowhere,
// an empty scope chain, an empty special reference and a target that is no
// display script object all give a fresh undefined value or the root
// reference, never an empty reference; empty lookup objects are skipped.
#pragma once

#include <cstdint>

namespace rex {
class FunctionTableBuilder;
}

namespace game {

inline constexpr uint32_t kMakeScriptNameFromStringAddress = 0x82161988;
inline constexpr uint32_t kResolveScriptNameAddress = 0x82161BC0;
inline constexpr uint32_t kResetScriptContextRefsAddress = 0x821649C8;

// The display script object's type descriptor, for the fifth special name.
inline constexpr uint32_t kDisplayScriptObjectTypeDescriptor = 0x8236C730;
inline constexpr uint32_t kScriptValueTypeDescriptor = 0x8236C528;

// {context, symbol index, 0, 0}, or for a text no symbol holds {context, -1,
// the intern set, the interned copy}.
uint32_t MakeScriptNameFromString(uint32_t result, uint32_t context, uint32_t text);
// The value the name stands for; the result always holds its own count.
uint32_t ResolveScriptName(uint32_t result, uint32_t context, uint32_t name);
// Drops the context's running references and empties its operand stack and
// scope chain (the global and root references and the map stay).
void ResetScriptContextRefs(uint32_t context);

void RegisterScriptNameRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
