// Action blocks: the interpreter loop over a block's opcode words, the
// starts of a block for a display object or a button, the button actions
// picked by event, the opcode handlers and the two host commands the
// blocks send to the player's drawer.
//
// Blocks are outside input (read from the movie resource): the program
// counter and every operand stay inside the extent the movie's check
// covered; an opcode or operand past it, an opcode without a handler, a
// script opcode in a movie without a script context, or a fault of the
// script context ends the block ("[ui] movie '<name>': <reason>: block
// ended", once per movie). kOpcodeBudget opcodes run per advance of a
// movie; a script that never ends is stopped there and runs again on the
// next advance.
#pragma once

#include <cstdint>

namespace rex {
class FunctionTableBuilder;
}

namespace game {

inline constexpr uint32_t kOpcodeBudget = 100000;

// Button event masks.
inline constexpr uint32_t kButtonKeyPress = 0x1000;

void RunScriptOpcodes(uint32_t executor);
void ExecuteActionBlock(uint32_t executor, uint32_t block);
void RunActionBlockAt(uint32_t executor, uint32_t block, uint32_t target);
void RunButtonActionBlock(uint32_t executor, uint32_t block, uint32_t button);
void RunButtonActions(uint32_t button, uint32_t mask);
void RunButtonAction(uint32_t button, uint32_t entry, uint32_t mask);

// A new budget of opcodes for the player's blocks (each advance).
void ResetOpcodeBudget(uint32_t player);

// The drawer's movie-function call (slot 6) and data command (slot 7).
void SendHostCommand(uint32_t player, uint32_t index, uint32_t object, uint32_t button);
void SendHostCommandData(uint32_t player, uint32_t data, uint32_t object, uint32_t button);

// The opcode table (routine addresses of ours, indexed by opcode).
uint32_t ScriptOpcodeTable();
void WriteScriptOpcodeTable();
void RegisterActionBlockRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
