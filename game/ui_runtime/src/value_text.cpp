#include "game/ui_runtime/value_text.h"

#include "game/support/stand_in.h"
#include "game/ui_runtime/pool_string.h"
#include "game/ui_runtime/script_objects.h"
#include "rex/ppc/guest_call.h"

namespace game {

namespace {

uint32_t EmptyText(uint32_t result) {
  static StandInOnce said;
  said.Log("UI runtime", "the values' text conversions are not built: they give the empty text");
  return ReturnEmptyPoolString(result);
}

}  // namespace

uint32_t IntegerToText(uint32_t result, uint32_t) { return EmptyText(result); }
uint32_t BooleanToText(uint32_t result, uint32_t) { return EmptyText(result); }
uint32_t NumberToText(uint32_t result, uint32_t) { return EmptyText(result); }

uint32_t GetValueNameKey(uint32_t result, uint32_t, uint32_t context) {
  static StandInOnce said;
  said.Log("UI runtime", "the values' name keys are not built: a value names no member");
  auto key = GuestRef<ScriptNameKey>(result);
  key->owner = context;
  key->symbolIndex = -1;
  key->internSet = 0;
  key->internedString = 0;
  return result;
}

void RegisterValueTextRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kIntegerToTextAddress, &rex::GuestAdapter<&IntegerToText>);
  builder.Add(kBooleanToTextAddress, &rex::GuestAdapter<&BooleanToText>);
  builder.Add(kNumberToTextAddress, &rex::GuestAdapter<&NumberToText>);
  builder.Add(kGetValueNameKeyAddress, &rex::GuestAdapter<&GetValueNameKey>);
}

}  // namespace game
