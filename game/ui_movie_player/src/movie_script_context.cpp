/*
 * Runs calls whose operands come off the script stack, and ties an action executor to its movie
 * player. The two call routines pop one or two values, copy each into a reference held in a guest
 * stack frame, and pass a pair of references to InvokeScriptValue. The binding routine stores the
 * player and, for a movie with scripts, its script context.
 */
#include "game/ui_movie_player/movie_script_context.h"

#include "game/support/guest.h"
#include "game/support/stack_frame.h"
#include "game/ui_movie_player/movie_records.h"
#include "game/ui_runtime/shared_ref.h"
#include "game/ui_script/invoke_value.h"
#include "game/ui_script/script_calls.h"
#include "game/ui_script/script_slots.h"
#include "game/ui_script/script_stack.h"
#include "rex/ppc/function_table.h"
#include "rex/ppc/guest_call.h"

namespace game {

namespace {

// Pops the top value into `popped` and makes `callee` a further copy of it.
void TakeCallee(uint32_t context, uint32_t popped, uint32_t callee) {
  TakeTop(context, popped);
  CopySharedRef(callee, popped);
}

}  // namespace

uint32_t CallTopOperand(uint32_t context, uint32_t argument) {
  ScriptLocals popped(1);
  GuestStackFrame frame;
  const uint32_t callee = frame.Allocate(sizeof(SharedRef));
  const uint32_t operand = frame.Allocate(sizeof(SharedRef));
  // There is no second operand here, so both fields are cleared and the call gets a null reference
  // in its place.
  SharedRefAt(operand)->object = 0;
  SharedRefAt(operand)->countCell = 0;
  TakeCallee(context, popped[0], callee);
  return InvokeScriptValue(context, argument, callee, operand);
}

uint32_t CallTopTwoOperands(uint32_t context, uint32_t argument) {
  ScriptLocals popped(2);
  GuestStackFrame frame;
  const uint32_t first = frame.Allocate(sizeof(SharedRef));
  const uint32_t second = frame.Allocate(sizeof(SharedRef));
  // The top value becomes the first reference and the one below it the second: with A pushed
  // before B, the call gets B, then A.
  TakeCallee(context, popped[0], first);
  TakeCallee(context, popped[1], second);
  return InvokeScriptValue(context, argument, first, second);
}

void BindDisplayObjectOwner(uint32_t executor, uint32_t player) {
  auto e = GuestRef<ActionExecutor>(executor);
  e->player = player;
  const auto p = PlayerAt(player);
  const uint32_t resource = p->view.resource;
  // The flags are read through the resource, so zero has to be ruled out first. Without scripts
  // the executor gets a zero context and no slot is called.
  const bool scripts = resource != 0 && (GuestRef<MovieResource>(resource)->flags & kMovieHasScripts) != 0;
  const uint32_t context = scripts ? uint32_t(p->scriptContext) : 0;
  e->scriptContext = context;
  if (context != 0) CallScriptSlot(context, ScriptContextSlot::CreateMovieScriptContext, {player});
}

void RegisterMovieScriptContextRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(rex::HostRoutineAddress<&CallTopOperand>(), &rex::GuestAdapter<&CallTopOperand>);
  builder.Add(rex::HostRoutineAddress<&CallTopTwoOperands>(), &rex::GuestAdapter<&CallTopTwoOperands>);
  builder.Add(kBindDisplayObjectOwnerAddress, &rex::GuestAdapter<&BindDisplayObjectOwner>);
}

}  // namespace game
