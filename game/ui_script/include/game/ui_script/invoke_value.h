// The call of a script value taken from the operand stack (the movie
// script context's calls of its top operands).
#pragma once

#include <cstdint>

namespace game {

// Calls the callee value according to its kind; consumes both references.
// A name (a string) calls the value it resolves to; a script function is
// entered with the operand as its one argument (none when it is empty), and
// the answer is its code position; any other value calls nothing and the
// answer is `argument`, the position the block goes on at.
uint32_t InvokeScriptValue(uint32_t context, uint32_t argument, uint32_t callee, uint32_t operand);

}  // namespace game
