// The movie script context: the script runtime's context of one scripted
// movie (completed for its player by its slot 1, CreateMovieScriptContext
// of the script runtime), the calls of its top operands (slots 80 and 81),
// and the binding of the movie's action executor to the player and its
// context.
#pragma once

#include <cstdint>

namespace rex {
class FunctionTableBuilder;
}

namespace game {

// Pops the top value and calls it (an empty operand); the result of the
// call. A stack shorter than the call needs gives undefined values (the
// context's fault set).
uint32_t CallTopOperand(uint32_t context, uint32_t argument);
// Pops two values and calls the first with the second.
uint32_t CallTopTwoOperands(uint32_t context, uint32_t argument);
// The executor's player; its script context when the movie has scripts
// (completed through slot 1), else 0.
void BindDisplayObjectOwner(uint32_t executor, uint32_t player);

void RegisterMovieScriptContextRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
