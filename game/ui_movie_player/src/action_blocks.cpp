/*
 * Runs the action blocks of a movie: streams of opcode words and operands read in place from the
 * movie resource. A block starts from a timeline target or a button, ExecuteActionBlock points the
 * executor at its first word, and RunScriptOpcodes then fetches words and calls their handlers
 * through a guest table. Handlers share the executor record: they take operands at its program
 * counter, act on its current target, and pass script work to the script context by slot number. A
 * program counter of 0 means the block has ended, so a handler that calls out must look at it
 * before moving it. Each player has a work budget, which ResetOpcodeBudget refills.
 */
#include "game/ui_movie_player/action_blocks.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

#include "game/support/class_table.h"
#include "game/support/guest.h"
#include "game/support/stack_frame.h"
#include "game/ui_movie_player/display_object.h"
#include "game/ui_movie_player/display_objects.h"
#include "game/ui_movie_player/frame_control.h"
#include "game/ui_movie_player/movie_input.h"
#include "game/ui_movie_player/movie_numbering.h"
#include "game/ui_movie_player/movie_player_data.h"
#include "game/ui_movie_player/movie_records.h"
#include "game/ui_movie_player/movie_resource.h"
#include "game/ui_movie_player/update_pass.h"
#include "game/ui_runtime/display_object_table.h"
#include "game/ui_script/script_slots.h"
#include "rex/memory/guest_heap.h"
#include "rex/ppc/function_table.h"
#include "rex/ppc/guest_call.h"

namespace game {

namespace {

constexpr uint32_t kDrawerCallFunctionSlot = 6;
constexpr uint32_t kDrawerDataCommandSlot = 7;

GuestRef<ActionExecutor> ExecutorAt(uint32_t executor) { return GuestRef<ActionExecutor>(executor); }

// The block that runs now: its executor and the end of the bytes the
// movie's check covered.
struct RunningBlock {
  uint32_t executor = 0;
  uint32_t player = 0;
  // Guest address just past the checked bytes, held in 64 bits so that neither base plus extent
  // nor counter plus operand size can wrap.
  uint64_t end = 0;
  uint32_t* budget = nullptr;
};
// The innermost block running on this thread, null when none is. It points at a local of
// RunScriptOpcodes, which puts the outer block back before it returns.
thread_local RunningBlock* g_running = nullptr;

// A player's work left in this advance and what each advance gives.
struct Budget {
  uint32_t left = kOpcodeBudget;
  // What ResetOpcodeBudget puts back into left; it differs from kOpcodeBudget once
  // SetScriptWorkBudget has been called for the player.
  uint32_t each = kOpcodeBudget;
};
struct Budgets {
  std::mutex lock;
  std::unordered_map<uint32_t, Budget> of;
};
Budgets& OpcodeBudgets() {
  static Budgets budgets;
  return budgets;
}
// A player seen for the first time gets a record with the default budget. The lock covers the map
// lookup only; the reference stays good afterwards because an unordered_map does not move its
// elements when it grows. Erasing the player's record does end it, so ForgetScriptWorkBudget must
// not be called while a block of that player runs.
Budget& BudgetRecord(uint32_t player) {
  std::lock_guard hold(OpcodeBudgets().lock);
  return OpcodeBudgets().of[player];
}
uint32_t* BudgetOf(uint32_t player) { return &BudgetRecord(player).left; }

// Ends the block by clearing the program counter; the interpreter loop sees the 0 before its next
// fetch. The handler that is still running has to return without setting the counter again.
void EndBlock(uint32_t executor, uint32_t player, std::string_view reason) {
  ExecutorAt(executor)->programCounter = 0;
  LogMovieFault(player, std::string(reason) + ": block ended");
}

// Operand access of the running block's handlers: false (and the block
// ended) when `bytes` at the program counter lie past the checked extent.
bool Need(uint32_t executor, uint64_t bytes) {
  const uint64_t pc = ExecutorAt(executor)->programCounter;
  // An operand may end exactly at the limit: with the counter at 0x1000 and the end at 0x1008, 8
  // bytes pass and 9 end the block. An executor that is not the one running now has no known limit
  // and is refused too.
  if (g_running != nullptr && g_running->executor == executor && pc + bytes <= g_running->end) return true;
  EndBlock(executor, ExecutorAt(executor)->player, "operands past the end of the movie");
  return false;
}
// Reads one operand word and steps over it. On false the block has already been ended and logged,
// so callers just return.
bool Take(uint32_t executor, uint32_t& word) {
  if (!Need(executor, 4)) return false;
  auto e = ExecutorAt(executor);
  word = Load<uint32_t>(e->programCounter);
  e->programCounter = e->programCounter + 4;
  return true;
}
bool TakeSigned(uint32_t executor, int32_t& value) {
  uint32_t word = 0;
  if (!Take(executor, word)) return false;
  value = int32_t(word);
  return true;
}

// The script context of a script opcode; without one the block ends (a
// movie without scripts that holds script opcodes).
uint32_t ScriptContextFor(uint32_t executor) {
  const uint32_t context = ExecutorAt(executor)->scriptContext;
  if (context == 0) EndBlock(executor, ExecutorAt(executor)->player, "script opcode without a script context");
  return context;
}
ScriptSlotResult Script(uint32_t context, uint32_t slot, std::initializer_list<uint32_t> words = {}, double f1 = 0.0) {
  return CallScriptSlot(context, ScriptContextSlot(slot), words, f1);
}

// An s32 frame or label word for the frame-control routines that take its
// address.
template <void (*Op)(uint32_t, uint32_t)> void WithWord(uint32_t object, int32_t value) {
  // The routine gets the address of a word in this guest stack frame, which is valid only for the
  // duration of the call.
  GuestStackFrame frame;
  const uint32_t word = frame.Allocate(4);
  Store<int32_t>(word, value);
  Op(object, word);
}

// With no current target the opcode does nothing and the block goes on.
template <void (*Op)(uint32_t)> void OnTarget(uint32_t executor) {
  if (const uint32_t target = ExecutorAt(executor)->currentTarget; target != 0) Op(target);
}

}  // namespace

// --- Timeline handlers.

void OpPlay(uint32_t executor) { OnTarget<&PlayDisplayObject>(executor); }
void OpStop(uint32_t executor) { OnTarget<&StopDisplayObject>(executor); }
void OpNextFrame(uint32_t executor) { OnTarget<&NextFrameAndStop>(executor); }
void OpPrevFrame(uint32_t executor) { OnTarget<&PrevFrameAndStop>(executor); }
void OpNop(uint32_t) {}

void OpGotoFrame(uint32_t executor) {
  uint32_t frame = 0;
  // The operand is taken before the target is looked at. Otherwise, without a target, the frame
  // number would be left in the stream and run as the next opcode.
  if (!Take(executor, frame)) return;
  if (const uint32_t target = ExecutorAt(executor)->currentTarget; target != 0) {
    WithWord<&GotoFrameAndStop>(target, int32_t(frame));
  }
}

void OpGotoLabel(uint32_t executor) {
  uint32_t label = 0;
  if (!Take(executor, label)) return;
  if (const uint32_t target = ExecutorAt(executor)->currentTarget; target != 0) {
    WithWord<&GotoLabelAndStop>(target, int32_t(label));
  }
}

// Walks a path of signed words from the block's own target: -2 goes to the parent, -1 to the
// player's root, and other values are object ids. The path {-1, 7} goes to the root and then looks
// for object 7 from there. A count of 0 or less has no elements and so returns to the block's
// target.
void OpSetTargetPath(uint32_t executor) {
  auto e = ExecutorAt(executor);
  int32_t count = 0;
  if (!TakeSigned(executor, count)) return;
  // Checks the whole path at once, so the reads in the loop cannot fail halfway. The product is
  // formed in 64 bits because a large count times 4 would wrap in 32.
  if (count > 0 && !Need(executor, 4 * uint64_t(count))) return;
  const uint32_t block_target = e->blockTarget;
  uint32_t target = block_target;
  for (int32_t i = 0; i < count; ++i) {
    int32_t element = 0;
    TakeSigned(executor, element);
    if (element == -2) {
      // A step up from no object stays at no object; a later -1 or id element can still find one.
      if (target != 0) target = ObjectAt(target)->parent;
    } else if (element == -1) {
      target = PlayerAt(e->player)->root;
    } else {
      const uint32_t found = target != 0 ? FindMovieObjectById(target, element, 1) : 0;
      // An id not found from the current object, or with no current object, is looked up through
      // the player instead.
      target = found != 0 ? found : ResolveMovieObject(e->player, element);
    }
  }
  // A path that leads nowhere falls back to the block's target, so a bad path does not leave the
  // opcodes after it without one.
  if (target == 0) target = block_target;
  e->currentTarget = target;
  if (const uint32_t context = e->scriptContext; context != 0) {
    // The script context is told of the new target as well, through a different slot when the path
    // ended at the block's own target.
    if (target == block_target) {
      Script(context, 12, {target});
    } else {
      Script(context, 10, {target});
    }
  }
}

void OpJump(uint32_t executor) {
  int32_t distance = 0;
  if (!TakeSigned(executor, distance)) return;
  auto e = ExecutorAt(executor);
  // The distance counts from the word after the operand, and a negative one works by unsigned
  // wrap: counter 0x1000 with distance -8 gives 0xFF8. The result is not checked here; the
  // interpreter loop checks it before the next fetch.
  e->programCounter = e->programCounter + uint32_t(distance);
}

// --- Script handlers.

template <uint32_t Slot> void ForwardToScript(uint32_t executor) {
  if (const uint32_t context = ScriptContextFor(executor); context != 0) Script(context, Slot);
}

void OpSetTargetFromScript(uint32_t executor) {
  const uint32_t context = ScriptContextFor(executor);
  if (context == 0) return;
  const uint32_t object = Script(context, 9).r3;
  if (object != 0) ExecutorAt(executor)->currentTarget = object;
}

void OpTakeTargetA(uint32_t executor) {
  if (const uint32_t context = ScriptContextFor(executor); context != 0) {
    ExecutorAt(executor)->currentTarget = Script(context, 11).r3;
  }
}
void OpTakeTargetB(uint32_t executor) {
  if (const uint32_t context = ScriptContextFor(executor); context != 0) {
    ExecutorAt(executor)->currentTarget = Script(context, 12).r3;
  }
}

void OpScriptWord(uint32_t executor) {
  uint32_t word = 0;
  if (!Take(executor, word)) return;
  if (const uint32_t context = ScriptContextFor(executor); context != 0) Script(context, 13, {word});
}

// Pushes a list of typed elements, where length is the byte size of the whole list. A word element
// followed by a null element has length 12: type and value, then a type alone.
void OpPush(uint32_t executor) {
  uint32_t length = 0;
  if (!Take(executor, length) || !Need(executor, length)) return;
  const uint32_t context = ScriptContextFor(executor);
  if (context == 0) return;
  auto e = ExecutorAt(executor);
  const uint64_t end = uint64_t(e->programCounter) + length;
  // The test for 0 matters because 0 is also below end: if a script call ended the block, the loop
  // would otherwise go on reading from address 0.
  while (e->programCounter != 0 && uint64_t(e->programCounter) < end) {
    uint32_t type = 0, word = 0;
    // Each element costs a unit on top of the opcode's own, so pushing 100 values costs 101 and a
    // long list cannot pass as one step.
    if (!ChargeScriptWork(1) || !Take(executor, type)) return;
    switch (type) {
      case kPushWord:
      case kPushRegisterWord:
        if (!Take(executor, word)) return;
        Script(context, type == kPushWord ? 14 : 17, {word});
        break;
      case kPushFloat:
        if (!Take(executor, word)) return;
        Script(context, 19, {}, double(std::bit_cast<float>(word)));
        break;
      case kPushNullValue:
        Script(context, 15);
        break;
      case kPushUndefinedValue:
        Script(context, 16);
        break;
      case kPushTruth:
        if (!Take(executor, word)) return;
        // Any non-zero word is pushed as 1, so the script side sees only 0 or 1.
        Script(context, 18, {word != 0 ? 1u : 0u});
        break;
      case kPushDouble: {
        uint32_t high = 0, low = 0;
        if (!Take(executor, high) || !Take(executor, low)) return;
        const double value = std::bit_cast<double>(uint64_t(high) << 32 | low);
        // The high word comes first in the stream. The value is rounded to float precision before
        // it is pushed, so a double does not keep its extra digits.
        Script(context, 19, {}, double(float(value)));
        break;
      }
      case kPushInteger:
        if (!Take(executor, word)) return;
        Script(context, 20, {word});
        break;
      default:
        break;  // the element is its type word alone
    }
  }
}

// Pushes the player's time as an integer: time value times scale, divided by the frame period.
// With the scale at 1000, a time of 120 and a period of 60 give 2000.
void OpGetTime(uint32_t executor) {
  const uint32_t context = ScriptContextFor(executor);
  if (context == 0) return;
  const auto p = PlayerAt(ExecutorAt(executor)->player);
  const float product = OpcodeTimeScale() * float(p->timeValue);
  const float quotient = product / float(int32_t(p->framePeriod));
  int32_t ticks = 0;
  // Converting a float outside the int32_t range is undefined in C++, so the ends are handled
  // first. A period of 0 gives infinity for a positive time, which becomes INT32_MAX, and NaN for
  // time 0, which becomes INT32_MIN. The constant 2147483647.0f rounds up to 2147483648, so the
  // upper test catches every value that is too large.
  if (std::isnan(quotient) || quotient < -2147483648.0f) {
    ticks = INT32_MIN;
  } else if (quotient >= 2147483647.0f) {
    ticks = INT32_MAX;
  } else {
    ticks = int32_t(quotient);
  }
  Script(context, 20, {uint32_t(ticks)});
}

template <uint32_t Flag> void OpScriptFlag(uint32_t executor) {
  if (const uint32_t context = ScriptContextFor(executor); context != 0) Script(context, 28, {Flag});
}

void OpIf(uint32_t executor) {
  int32_t distance = 0;
  if (!TakeSigned(executor, distance)) return;
  const uint32_t context = ScriptContextFor(executor);
  if (context == 0) return;
  // Only the low byte of the result is the condition; the upper bits of the register are dropped.
  const uint8_t truth = uint8_t(Script(context, 51).r3);
  auto e = ExecutorAt(executor);
  // The script call may have ended the block. Adding the distance to a counter of 0 would start it
  // again at a meaningless address.
  if (truth != 0 && e->programCounter != 0) e->programCounter = e->programCounter + uint32_t(distance);
}

template <uint32_t Slot> void OpContinueAt(uint32_t executor) {
  const uint32_t context = ScriptContextFor(executor);
  if (context == 0) return;
  auto e = ExecutorAt(executor);
  // The script context works with offsets from the code base, not addresses. With the base at
  // 0x4000 and the counter at 0x4120 it is given 0x120, and an answer of 0x200 continues at
  // 0x4200.
  const uint32_t at = Script(context, Slot, {uint32_t(e->programCounter) - uint32_t(e->codeBase)}).r3;
  if (e->programCounter != 0) e->programCounter = e->codeBase + at;
}

template <uint32_t Flag> void OpContinueOrStop(uint32_t executor) {
  const uint32_t context = ScriptContextFor(executor);
  if (context == 0) return;
  const int32_t at = int32_t(Script(context, 65, {Flag}).r3);
  auto e = ExecutorAt(executor);
  if (e->programCounter == 0) return;
  // An answer of -1 ends the block without a log line, as a normal end; other answers are offsets
  // from the code base.
  e->programCounter = at == -1 ? 0u : uint32_t(e->codeBase) + uint32_t(at);
}

namespace {

// Operands in order: name, parameter count, two more words in the extended form only, the
// parameter words, the body length, and then the body itself. The plain form passes 0 for the two
// extra words. With two parameters it has 20 bytes of operands before the body.
void DefineFunction(uint32_t executor, bool extended) {
  uint32_t name = 0, count = 0, first = 0, second = 0, length = 0;
  if (!Take(executor, name) || !Take(executor, count)) return;
  if (extended && (!Take(executor, first) || !Take(executor, second))) return;
  auto e = ExecutorAt(executor);
  const uint32_t parameters = e->programCounter;
  if (!Need(executor, 4 * uint64_t(count))) return;
  // The 32-bit product cannot wrap here, because the check above has already bounded the 64-bit
  // one by the movie's extent.
  e->programCounter = parameters + 4 * count;
  if (!Take(executor, length) || !Need(executor, length)) return;
  const uint32_t context = ScriptContextFor(executor);
  if (context == 0) return;
  const uint32_t body = e->programCounter;
  // The body is handed over as an offset from the code base, while the parameter words are passed
  // by address.
  Script(context, 61, {body - uint32_t(e->codeBase), name, count, first, second, parameters});
  // Steps over the body, since defining a function must not run it; without this the interpreter
  // would go straight into its opcodes.
  if (e->programCounter != 0) e->programCounter = body + length;
}

}  // namespace

void OpDefineFunction(uint32_t executor) { DefineFunction(executor, false); }
void OpDefineFunctionEx(uint32_t executor) { DefineFunction(executor, true); }

void OpGotoFrameFromScript(uint32_t executor) {
  uint32_t mode = 0, bias = 0;
  if (!Take(executor, mode)) return;
  // Only modes 2 and 3 carry a bias word. Reading it in the other modes would swallow the next
  // opcode.
  if ((mode == 2 || mode == 3) && !Take(executor, bias)) return;
  const bool play = mode == 1 || mode == 3;
  const uint32_t context = ScriptContextFor(executor);
  if (context == 0) return;
  const int32_t frame = int32_t(Script(context, 72).r3);
  const uint32_t target = ExecutorAt(executor)->currentTarget;
  if (target == 0) return;
  // With mode 3, bias 10 and a script value of 4 the object goes to frame 14 and then plays. A
  // negative value skips the move, though modes 1 and 3 still play. Play has to come second,
  // because the move stops the object.
  if (frame >= 0) WithWord<&GotoFrameAndStop>(target, int32_t(bias + uint32_t(frame)));
  if (play) PlayDisplayObject(target);
}

// --- Host handlers.

void OpHostCommand(uint32_t executor) {
  uint32_t index = 0;
  if (!Take(executor, index)) return;
  const auto e = *ExecutorAt(executor);
  SendHostCommand(e.player, index, e.currentTarget, e.button);
}

void OpHostCommandData(uint32_t executor) {
  uint32_t length = 0;
  if (!Take(executor, length) || !Need(executor, length)) return;
  auto e = ExecutorAt(executor);
  const uint32_t data = e->programCounter;
  // The counter passes the data before the drawer is called. If the drawer starts another block on
  // this executor, the state saved for this one then already points at the next opcode.
  e->programCounter = data + length;
  SendHostCommandData(e->player, data, e->currentTarget, e->button);
}

void OpRequestFocusGroup(uint32_t executor) {
  int32_t index = 0;
  if (!TakeSigned(executor, index)) return;
  const auto e = *ExecutorAt(executor);
  // The request carries the block's own target, so opcodes that change the current target do not
  // affect it.
  RequestFocusGroup(e.player, index, e.blockTarget);
}

// A player without a drawer drops the command silently. The button is 0 for blocks that no button
// started.
void SendHostCommand(uint32_t player, uint32_t index, uint32_t object, uint32_t button) {
  if (const uint32_t drawer = PlayerAt(player)->drawer; drawer != 0) {
    CallGuest(VirtualRoutine(drawer, kDrawerCallFunctionSlot), drawer, index, object, button);
  }
}

void SendHostCommandData(uint32_t player, uint32_t data, uint32_t object, uint32_t button) {
  if (const uint32_t drawer = PlayerAt(player)->drawer; drawer != 0) {
    CallGuest(VirtualRoutine(drawer, kDrawerDataCommandSlot), drawer, data, object, button);
  }
}

// --- The interpreter.

void ResetOpcodeBudget(uint32_t player) {
  Budget& b = BudgetRecord(player);
  b.left = b.each;
}

void ForgetScriptWorkBudget(uint32_t player) {
  std::lock_guard hold(OpcodeBudgets().lock);
  OpcodeBudgets().of.erase(player);
}

// Takes effect at once and also for later refills, unlike ResetOpcodeBudget, which only restores
// the amount set here.
void SetScriptWorkBudget(uint32_t player, uint32_t units) {
  Budget& b = BudgetRecord(player);
  b.each = units;
  b.left = units;
}

// Charges work beyond the one unit the interpreter takes for each opcode. Outside a running block
// nothing is charged. With 5 units left, a charge of 8 empties the budget, ends the block and
// returns false; the caller must then stop its work.
bool ChargeScriptWork(uint64_t units) {
  if (g_running == nullptr || units == 0) return true;
  uint32_t& left = *g_running->budget;
  if (units <= left) {
    left -= uint32_t(units);
    return true;
  }
  // Emptied rather than left at the remainder, so the player's other blocks stop as well until the
  // next refill.
  left = 0;
  EndBlock(g_running->executor, g_running->player, "script work beyond the frame's budget");
  return false;
}

void RunScriptOpcodes(uint32_t executor) {
  auto e = ExecutorAt(executor);
  if (e->programCounter == 0) return;
  const uint32_t player = e->player;
  const uint32_t base = e->codeBase;
  const DisplayTreeUse use;
  uint32_t* const budget = BudgetOf(player);
  // An extent of 0, meaning no accepted check, puts the end at the base, so the first fetch is
  // refused.
  RunningBlock block{executor, player, uint64_t(base) + CheckedMovieExtent(PlayerAt(player)->view.resource), budget};
  // From here to the restore at the bottom the loop must be left by break. A return would leave
  // g_running pointing at a dead local.
  RunningBlock* const outer = std::exchange(g_running, &block);
  const uint32_t table = ScriptOpcodeTable();
  for (;;) {
    const uint32_t pc = e->programCounter;
    if (pc == 0) break;
    // Looks for a fault of the previous opcode before running another one, and clears it so that
    // it does not also end a later block.
    if (const uint32_t context = e->scriptContext; context != 0 && ScriptContextFaulted(context)) {
      ClearScriptContextFault(context);
      EndBlock(executor, player, "script fault");
      break;
    }
    // Jumps and script answers set the counter unchecked, so this test on every step is what keeps
    // fetches inside the movie.
    if (pc < base || uint64_t(pc) + 4 > block.end) {
      EndBlock(executor, player, "program counter outside the movie");
      break;
    }
    if (*budget == 0) {
      EndBlock(executor, player, "script that does not end: stopped for this frame");
      break;
    }
    --*budget;
    const uint32_t word = Load<uint32_t>(pc);
    // The counter moves past the opcode before the handler is called, because handlers expect it
    // at their first operand.
    e->programCounter = pc + 4;
    if (word == kOpEnd) break;
    // Words beyond the table and entries left at 0 both count as having no handler.
    const uint32_t handler = word < kScriptOpcodeCount ? Load<uint32_t>(table + 4 * word) : 0;
    if (handler == 0) {
      EndBlock(executor, player, "opcode without a handler");
      break;
    }
    CallGuest(handler, executor);
  }
  // A fault of the block's last step ends nothing more: the next block
  // starts without it.
  if (const uint32_t context = e->scriptContext; context != 0 && ScriptContextFaulted(context)) {
    ClearScriptContextFault(context);
  }
  g_running = outer;
}

// Runs the block at an offset from the resource base. The caller sets the block target and button
// first, as RunActionBlockAt and RunButtonActionBlock do.
void ExecuteActionBlock(uint32_t executor, uint32_t offset) {
  auto e = ExecutorAt(executor);
  const auto p = PlayerAt(e->player);
  const uint32_t resource = p->view.resource;
  // A movie that has scripts does not run its blocks until it has a context. One without scripts
  // runs anyway, since timeline opcodes need no context.
  if ((GuestRef<MovieResource>(resource)->flags & kMovieHasScripts) != 0 && e->scriptContext == 0) return;
  // Every block starts at its own target, so a target chosen by an earlier block does not carry
  // over.
  e->currentTarget = uint32_t(e->blockTarget);
  e->codeBase = uint32_t(p->view.resourceBase);
  e->programCounter = e->codeBase + offset;
  if (const uint32_t context = e->scriptContext; context != 0) {
    CallScriptSlot(context, ScriptContextSlot::BeginActionBlock, {uint32_t(e->blockTarget)});
  }
  RunScriptOpcodes(executor);
  if (const uint32_t context = e->scriptContext; context != 0) {
    // Sent even when the block was ended early, so each begin has its matching end.
    CallScriptSlot(context, ScriptContextSlot::EndActionBlock);
  }
}

namespace {

// A block started while another runs on the same executor (a script that
// runs actions from inside an action) gives the outer block its executor
// back afterwards, so it goes on where it was.
template <typename Start> void StartBlock(uint32_t executor, Start start) {
  const bool nested = g_running != nullptr && g_running->executor == executor;
  ActionExecutor saved{};
  if (nested) saved = *ExecutorAt(executor);
  start();
  // Restoring also brings back the outer counter when the inner block ended with 0. If the inner
  // block used up the budget, the outer one still stops at its next step, because both draw on the
  // same player's count.
  if (nested) *ExecutorAt(executor) = saved;
}

}  // namespace

void RunActionBlockAt(uint32_t executor, uint32_t block, uint32_t target) {
  StartBlock(executor, [&] {
    auto e = ExecutorAt(executor);
    e->blockTarget = target;
    e->button = 0;
    ExecuteActionBlock(executor, block);
  });
}

void RunButtonActionBlock(uint32_t executor, uint32_t block, uint32_t button) {
  StartBlock(executor, [&] {
    auto e = ExecutorAt(executor);
    e->button = button;
    // A button's block acts on the display object that shows the button, so the button must
    // already have an owner.
    e->blockTarget = uint32_t(GuestRef<ButtonRecord>(button)->owner);
    ExecuteActionBlock(executor, block);
  });
}

void RunButtonActions(uint32_t button, uint32_t mask) {
  // Works on a copy of the record, so the loop's bounds stay the same whatever the actions do to
  // it.
  const auto b = *GuestRef<ButtonRecord>(button);
  for (uint32_t entry = b.firstEntry; entry < b.endOfEntries; entry += sizeof(ButtonActionEntry)) {
    RunButtonAction(button, entry, mask);
  }
}

void RunButtonAction(uint32_t button, uint32_t entry, uint32_t mask) {
  const auto a = *GuestRef<ButtonActionEntry>(entry);
  if ((a.condition & mask) == 0) return;
  // For key presses the low byte is a key code and must match whole. Codes 0x0D and 0x0F share
  // bits, so the test above would let one stand for the other.
  if ((mask & kButtonKeyPress) != 0 && (a.condition & 0xFF) != (mask & 0xFF)) return;
  const uint32_t owner = GuestRef<ButtonRecord>(button)->owner;
  if (owner == 0) return;  // a button not placed yet has no executor to run on
  const uint32_t context = ObjectAt(owner)->context;
  const uint32_t executor = CallGuest<uint32_t>(VirtualRoutine(context, kTableExecutorSlot), context);
  RunButtonActionBlock(executor, a.block, button);
}

// --- The opcode table.

namespace {

template <std::size_t... I>
constexpr std::array<ClassSlot, sizeof...(I)> ForwardSlots(std::index_sequence<I...>) {
  // Handlers are called with the executor alone and cannot see which opcode they serve, so each
  // forwarded slot gets a routine of its own with the slot number built in.
  return {MakeClassSlot<&ForwardToScript<kForwardedScriptSlots[I]>>()...};
}

std::array<ClassSlot, kScriptOpcodeCount> OpcodeSlots() {
  std::array<ClassSlot, kScriptOpcodeCount> t{};
  t[kOpPlay] = MakeClassSlot<&OpPlay>();
  t[kOpStop] = MakeClassSlot<&OpStop>();
  t[kOpNextFrame] = MakeClassSlot<&OpNextFrame>();
  t[kOpPrevFrame] = MakeClassSlot<&OpPrevFrame>();
  // Four consecutive opcode numbers share the handler that does nothing.
  for (uint32_t i = 0; i < 4; ++i) t[kOpNop + i] = MakeClassSlot<&OpNop>();
  t[kOpGotoFrame] = MakeClassSlot<&OpGotoFrame>();
  t[kOpGotoLabel] = MakeClassSlot<&OpGotoLabel>();
  t[kOpSetTargetPath] = MakeClassSlot<&OpSetTargetPath>();
  t[kOpJump] = MakeClassSlot<&OpJump>();
  t[kOpSetTargetFromScript] = MakeClassSlot<&OpSetTargetFromScript>();
  t[kOpTakeTargetA] = MakeClassSlot<&OpTakeTargetA>();
  t[kOpTakeTargetB] = MakeClassSlot<&OpTakeTargetB>();
  t[kOpScriptWord] = MakeClassSlot<&OpScriptWord>();
  t[kOpPush] = MakeClassSlot<&OpPush>();
  t[kOpGetTime] = MakeClassSlot<&OpGetTime>();
  t[kOpScriptFlagTrue] = MakeClassSlot<&OpScriptFlag<1>>();
  t[kOpScriptFlagFalse] = MakeClassSlot<&OpScriptFlag<0>>();
  t[kOpIf] = MakeClassSlot<&OpIf>();
  t[kOpContinueAt] = MakeClassSlot<&OpContinueAt<kContinueAtSlots[0]>>();
  t[kOpContinueAt + 1] = MakeClassSlot<&OpContinueAt<kContinueAtSlots[1]>>();
  t[kOpContinueAt + 2] = MakeClassSlot<&OpContinueAt<kContinueAtSlots[2]>>();
  t[kOpContinueAt + 3] = MakeClassSlot<&OpContinueAt<kContinueAtSlots[3]>>();
  t[kOpContinueOrStopTrue] = MakeClassSlot<&OpContinueOrStop<1>>();
  t[kOpContinueOrStopFalse] = MakeClassSlot<&OpContinueOrStop<0>>();
  t[kOpDefineFunction] = MakeClassSlot<&OpDefineFunction>();
  t[kOpDefineFunctionEx] = MakeClassSlot<&OpDefineFunctionEx>();
  t[kOpGotoFrameFromScript] = MakeClassSlot<&OpGotoFrameFromScript>();
  t[kOpHostCommand] = MakeClassSlot<&OpHostCommand>();
  t[kOpHostCommandData] = MakeClassSlot<&OpHostCommandData>();
  t[kOpRequestFocusGroup] = MakeClassSlot<&OpRequestFocusGroup>();
  const auto forward = ForwardSlots(std::make_index_sequence<std::size(kForwardedScriptSlots)>{});
  // The place of a slot in kForwardedScriptSlots decides its opcode number, so reordering that
  // list changes what existing movies do.
  for (std::size_t i = 0; i < forward.size(); ++i) t[kOpForwardToScript + i] = forward[i];
  return t;
}

}  // namespace

uint32_t ScriptOpcodeTable() {
  // Allocated once, on the first call, with one 32-bit routine address per opcode.
  // WriteScriptOpcodeTable must fill it before a block runs.
  static const uint32_t table = rex::memory::AllocateGuestData(4 * kScriptOpcodeCount);
  return table;
}

void WriteScriptOpcodeTable() { WriteClassTable(ScriptOpcodeTable(), OpcodeSlots()); }

void RegisterActionBlockRoutines(rex::FunctionTableBuilder& builder) {
  // Registers the same list that WriteScriptOpcodeTable writes, so every address in the table has
  // a routine behind it.
  RegisterClassTable(builder, OpcodeSlots());
  builder.Add(kRunActionBlockAtAddress, &rex::GuestAdapter<&RunActionBlockAt>);
  builder.Add(rex::HostRoutineAddress<&RunButtonActions>(), &rex::GuestAdapter<&RunButtonActions>);
}

}  // namespace game
