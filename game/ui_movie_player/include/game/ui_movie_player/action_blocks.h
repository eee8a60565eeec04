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
// ended", once per movie).
//
// Each advance gives a movie's blocks kOpcodeBudget units of work: one per
// opcode, and what one opcode does beyond that is charged to the same
// budget by the code that does it (ChargeScriptWork). A script that never
// ends is stopped when the budget is spent and runs again on the next
// advance.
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

// A new budget of work for the player's blocks (each advance).
void ResetOpcodeBudget(uint32_t player);
// What each advance gives the player's blocks from now on (kOpcodeBudget
// unless set; the fuzz targets keep their inputs short with less).
void SetScriptWorkBudget(uint32_t player, uint32_t units);
// A new movie in the player's place: the budget back to kOpcodeBudget.
void ForgetScriptWorkBudget(uint32_t player);
// Charges `units` of work to the running block's budget: values a push
// run pushes, array cells and child entries grown, members a walk visits,
// scopes a name lookup asks, key listeners run, and one per
// kScriptTextUnit bytes of text copied, compared or read. False when the
// budget cannot pay it: the budget is spent and the block ends ("script
// work beyond the frame's budget"); growth is then refused, other work
// finishes the operation under way. Outside a block nothing is counted.
bool ChargeScriptWork(uint64_t units);
inline constexpr uint32_t kScriptTextUnit = 64;
// The text work of `bytes` bytes (ChargeScriptWork of whole units).
inline bool ChargeScriptText(uint64_t bytes) { return ChargeScriptWork(bytes / kScriptTextUnit); }

// The drawer's movie-function call (slot 6) and data command (slot 7).
void SendHostCommand(uint32_t player, uint32_t index, uint32_t object, uint32_t button);
void SendHostCommandData(uint32_t player, uint32_t data, uint32_t object, uint32_t button);

// The opcode table (routine addresses of ours, indexed by opcode).
uint32_t ScriptOpcodeTable();
void WriteScriptOpcodeTable();
void RegisterActionBlockRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
