/*
 * Turns text into script name keys and resolves those keys to values in a script context. A key
 * holds either a movie symbol index or, when the index is -1, an interned string. Resolution tries
 * the preset names first, then asks the activation, the target, the scope chain and the global
 * object in that order, and the first non-empty answer wins. Results are counted references
 * written through a result address, and a name found nowhere gives a fresh undefined value.
 */
#include "game/ui_runtime/script_names.h"

#include "console/crt.h"
#include "game/support/stack_frame.h"
#include "game/ui_movie_player/action_blocks.h"
#include "game/ui_movie_player/movie_player.h"
#include "game/ui_runtime/pool_containers.h"
#include "game/ui_runtime/pool_string.h"
#include "game/ui_runtime/pool_trees.h"
#include "game/ui_runtime/script_objects.h"
#include "game/ui_runtime/shared_ref.h"
#include "game/ui_runtime/ui_pool.h"
#include "game/ui_runtime/ui_runtime_data.h"
#include "game/ui_script/script_context.h"
#include "game/ui_script/script_value.h"
#include "rex/ppc/guest_call.h"

namespace game {

namespace {

constexpr uint32_t kRefSize = sizeof(SharedRef);

uint32_t Field(uint32_t context, uint32_t offset) { return context + offset; }
uint32_t SpecialName(uint32_t context, uint32_t k) {
  return context + offsetof(ScriptContext, presetNames) + sizeof(ScriptNameKey) * k;
}

// A fresh undefined value held by the result.
uint32_t NewUndefined(uint32_t result) {
  // The block's first word keeps its size and the object starts 4 bytes in. The reference holds
  // the object address, not the block address.
  const uint32_t block = PoolAllocOrThrow(kEmptyObjectBlockSize);
  Store<uint32_t>(block, kEmptyObjectBlockSize);
  Store<uint32_t>(block + 4, kUndefinedValueClass);
  Store<uint32_t>(block + 8, 0);
  return InitSharedRef(result, block + 4);
}

// The result as a copy of `source`, or a fresh undefined value when the
// source is empty.
uint32_t CopyOrUndefined(uint32_t result, uint32_t source) {
  if (SharedRefAt(source)->object == 0) return NewUndefined(result);
  CopySharedRef(result, source);
  return result;
}

// The fifth special name: the display object map's entry of the target's
// display object (its word +20), else the root.
uint32_t ResolveDisplayName(uint32_t result, uint32_t context) {
  const uint32_t target = ContextAt(context)->target.object;
  const uint32_t display = console::RTDynamicCast(target, 0, kScriptValueTypeDescriptor,
                                                  kDisplayScriptObjectTypeDescriptor, 0);
  const uint32_t root = Field(context, offsetof(ScriptContext, root));
  // The cast gives 0 for a target of another type, and the root answers instead.
  if (display == 0) return CopyOrUndefined(result, root);
  const uint32_t node = CallGuest<uint32_t>(ValueRoutine(display, ValueSlot::GetDisplayObject), display);
  const uint32_t key = node == 0 ? 0 : Load<uint32_t>(node + 20);
  if (key == 0) return CopyOrUndefined(result, root);
  GuestStackFrame frame;
  // The map lookup takes the address of its key, so the key needs a slot in guest memory.
  const uint32_t key_word = frame.Allocate(4);
  Store<uint32_t>(key_word, key);
  const uint32_t mapped = ValueMapIndex(Field(context, offsetof(ScriptContext, displayObjects)), key_word);
  // An entry whose reference is empty resolves to undefined here, not to the root as a zero key
  // does.
  return CopyOrUndefined(result, mapped + offsetof(NamedRef, ref));
}

// Asks one object of the lookup chain (slot 13); true when it has the name.
bool LookUp(uint32_t found, uint32_t object, uint32_t name) {
  if (object == 0) return false;
  GuestStackFrame frame;
  const uint32_t temporary = frame.Allocate(kRefSize);
  SharedRefAt(temporary)->object = 0;
  SharedRefAt(temporary)->countCell = 0;
  CallGuest(ValueRoutine(object, ValueSlot::GetMember), temporary, object, name);
  // Assigning gives found its own reference, so the one in the temporary must still be released. A
  // miss overwrites found as well, which leaves it empty for the next object asked.
  AssignSharedRef(found, temporary);
  ReleaseSharedRef(temporary);
  return SharedRefAt(found)->object != 0;
}

// Clears a reference by assigning an empty one, so that the object it held is let go through the
// counting routines. Zeroing the two words directly would lose that count.
void AssignEmpty(uint32_t ref) {
  GuestStackFrame frame;
  const uint32_t empty = frame.Allocate(kRefSize);
  SharedRefAt(empty)->object = 0;
  SharedRefAt(empty)->countCell = 0;
  AssignSharedRef(ref, empty);
  ReleaseSharedRef(empty);
}

}  // namespace

uint32_t MakeScriptNameFromString(uint32_t result, uint32_t context, uint32_t text) {
  // The charge follows the text length and is made before the symbol search and the interning.
  ChargeScriptText(GuestRef<PoolString>(text)->length);
  auto key = GuestRef<ScriptNameKey>(result);
  key->owner = context;
  key->internSet = 0;
  key->internedString = 0;
  // Symbols win: text is interned only when the movie has no such symbol, so within one context a
  // name gets one form of key. ScriptNameEquals relies on this, as it never matches an index
  // against an interned string.
  const int32_t index = CallGuest<int32_t>(kFindMovieSymbolAddress, uint32_t(ContextAt(context)->movie), kScriptNameSymbols, StringData(text));
  key->symbolIndex = index;
  if (index == -1) {
    GuestStackFrame frame;
    const uint32_t interned = frame.Allocate(sizeof(InternedText));
    InternInsertGet(interned, Field(context, offsetof(ScriptContext, internedNames)), text);
    key->internSet = GuestRef<InternedText>(interned)->set;
    key->internedString = GuestRef<InternedText>(interned)->text;
  }
  return result;
}

uint32_t ResolveScriptName(uint32_t result, uint32_t context, uint32_t name) {
  auto ctx = ContextAt(context);
  if (GuestRef<ScriptNameKey>(name)->symbolIndex != -1) {
    if (ScriptNameEquals(name, SpecialName(context, 0))) {
      // The last scope: an empty chain answers like a miss.
      const uint32_t head = ctx->scopeChain.head;
      // The list is circular through its head node, so the head's prev is the last node, and in an
      // empty list it is the head itself.
      const uint32_t last = head == 0 ? 0 : uint32_t(ListLinksAt(head)->prev);
      if (last == 0 || last == head) {
        ContainerTrap();
        return NewUndefined(result);
      }
      return CopyOrUndefined(result, last + offsetof(SharedRefNode, value));
    }
    if (ScriptNameEquals(name, SpecialName(context, 1))) {
      return CopyOrUndefined(result, Field(context, offsetof(ScriptContext, target)));
    }
    if (ScriptNameEquals(name, SpecialName(context, 2)) || ScriptNameEquals(name, SpecialName(context, 3))) {
      return CopyOrUndefined(result, Field(context, offsetof(ScriptContext, root)));
    }
    if (ScriptNameEquals(name, SpecialName(context, 4))) return ResolveDisplayName(result, context);
    if (ScriptNameEquals(name, SpecialName(context, 5))) {
      return CopyOrUndefined(result, Field(context, offsetof(ScriptContext, global)));
    }
  }
  GuestStackFrame frame;
  const uint32_t found = frame.Allocate(kRefSize);
  SharedRefAt(found)->object = 0;
  SharedRefAt(found)->countCell = 0;
  // The || stops at the first hit, so an activation member hides a target member of the same name.
  bool hit = LookUp(found, ctx->activation.object, name) || LookUp(found, ctx->target.object, name);
  if (!hit) {
    // Scopes are asked from the front of the list, while preset 0 answers with the one at the
    // back. The charge is made per scope asked: a hit in the second of three scopes costs two
    // units.
    const uint32_t head = ctx->scopeChain.head;
    // Each scope asked is script work: a lookup through a deep chain stops
    // (a miss) when the frame's budget is spent.
    for (uint32_t node = head == 0 ? 0 : uint32_t(ListLinksAt(head)->next);
         !hit && node != head && node != 0 && ChargeScriptWork(1); node = ListLinksAt(node)->next) {
      hit = LookUp(found, SharedRefAt(node + offsetof(SharedRefNode, value))->object, name);
    }
  }
  // This is also reached when the scope walk ran out of budget, so the global object can still
  // answer then.
  if (!hit) hit = LookUp(found, ctx->global.object, name);
  if (hit) {
    // The result takes its reference before found gives up its own; the reverse order could
    // destroy the object in between.
    CopySharedRef(result, found);
  } else {
    NewUndefined(result);
  }
  ReleaseSharedRef(found);
  return result;
}

// Drops the references to registers, operands, scopes, activation and target, but leaves the root,
// the global object and both name tables alone. Until a target is set again, preset name 1
// resolves to undefined.
void ResetScriptContextRefs(uint32_t context) {
  AssignEmpty(Field(context, offsetof(ScriptContext, registers)));
  AssignEmpty(Field(context, offsetof(ScriptContext, activation)));
  ClearRefList(Field(context, offsetof(ScriptContext, operandStack)));
  for (uint32_t n = 0; n < 4; ++n) AssignEmpty(Field(context, offsetof(ScriptContext, localRegisters) + kRefSize * n));
  ClearRefList(Field(context, offsetof(ScriptContext, scopeChain)));
  AssignEmpty(Field(context, offsetof(ScriptContext, target)));
}

void RegisterScriptNameRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kMakeScriptNameFromStringAddress, &rex::GuestAdapter<&MakeScriptNameFromString>);
  builder.Add(kResolveScriptNameAddress, &rex::GuestAdapter<&ResolveScriptName>);
  builder.Add(kResetScriptContextRefsAddress, &rex::GuestAdapter<&ResetScriptContextRefs>);
}

}  // namespace game
