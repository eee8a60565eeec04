// The call of a script value taken from the operand stack (the movie
// script context's calls of its top operands).
#pragma once

#include <cstdint>

namespace game {

// Calls the callee value according to its kind with the argument and the
// operand; consumes both references. Least until the script runtime calls
// values by kind: says so once, releases both and answers 0.
uint32_t InvokeScriptValue(uint32_t context, uint32_t argument, uint32_t callee, uint32_t operand);

}  // namespace game
