/*
 * Gives guest code two tiny accessors, a signed word store at offset 4 and an address moved on by
 * 56 bytes, and registers both.
 */
#include "game/ui_runtime/object_fields.h"

#include "game/support/guest.h"
#include "rex/ppc/guest_call.h"

namespace game {

void SetFieldAt4(uint32_t object, int32_t value) { Store<int32_t>(object + 4, value); }

uint32_t AdvancePointer56(uint32_t address) { return address + 56; }

void RegisterObjectFieldRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kSetFieldAt4Address, &rex::GuestAdapter<&SetFieldAt4>);
  builder.Add(kAdvancePointer56Address, &rex::GuestAdapter<&AdvancePointer56>);
}

}  // namespace game
