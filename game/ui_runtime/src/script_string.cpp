#include "game/ui_runtime/script_string.h"

#include "console/crt.h"
#include "game/ui_movie_player/movie_player.h"
#include "game/ui_runtime/ui_pool.h"
#include "game/ui_runtime/ui_runtime_data.h"
#include "game/ui_script/script_context.h"
#include "rex/memory.h"
#include "rex/ppc/guest_call.h"

namespace game {

namespace {

GuestRef<ScriptString> StringAt(uint32_t s) { return GuestRef<ScriptString>(s); }
constexpr uint32_t kText = offsetof(ScriptString, text);
constexpr uint32_t kName = offsetof(ScriptString, name);

void CopyKey(uint32_t target, uint32_t source) {
  for (uint32_t i = 0; i < 16; i += 4) Store<uint32_t>(target + i, Load<uint32_t>(source + i));
}

}  // namespace

uint32_t PoolStringAssign(uint32_t s, uint32_t source) {
  PoolStringTidy(s, 0, 0);
  return PoolStringAssignSub(s, source, 0, kWholeString);
}

uint32_t ScriptStringTextAddress(uint32_t self) {
  if (StringAt(self)->ownsText != 0) return StringData(self + kText);
  const auto key = StringAt(self)->name;
  if (key.symbolIndex == -1) {
    // A key without an interned text (a map's {0, -1, 0, 0}) reads as empty.
    return key.internedString == 0 ? kEmptyImageText : StringData(key.internedString);
  }
  const uint32_t context = key.owner;
  return CallGuest<uint32_t>(kGetMovieSymbolNameAddress, context == 0 ? 0 : uint32_t(ContextAt(context)->movie),
                            kScriptNameSymbols, int32_t(key.symbolIndex));
}

std::string ScriptStringText(uint32_t self) {
  if (StringAt(self)->ownsText != 0) return StringText(self + kText);
  return rex::ReadGuestString(ScriptStringTextAddress(self), 1 << 20);
}

uint32_t ConstructScriptString(uint32_t self, uint32_t text) {
  auto s = StringAt(self);
  s->classTable = kScriptStringClassTable;
  s->baseWord = 0;
  s->ownsText = 1;
  s->name.owner = 0;
  s->name.symbolIndex = -1;
  s->name.internSet = 0;
  s->name.internedString = 0;
  PoolStringAssign(self + kText, text);
  return self;
}

uint32_t ConstructNameString(uint32_t self, uint32_t name) {
  auto s = StringAt(self);
  s->classTable = kScriptStringClassTable;
  s->baseWord = 0;
  s->ownsText = 0;
  CopyKey(self + kName, name);
  PoolStringTidy(self + kText, 0, 0);
  return self;
}

uint32_t CopyScriptString(uint32_t self, uint32_t source) {
  auto s = StringAt(self);
  s->classTable = kScriptStringClassTable;
  s->baseWord = 0;
  s->ownsText = StringAt(source)->ownsText;
  CopyKey(self + kName, source + kName);
  PoolStringAssign(self + kText, source + kText);
  return self;
}

uint32_t StringClone(uint32_t self) {
  const uint32_t block = PoolAllocOrThrow(kScriptStringBlockSize);
  Store<uint32_t>(block, kScriptStringBlockSize);
  return CopyScriptString(block + 4, self);
}

uint32_t StringToBoolean(uint32_t self) {
  if (StringAt(self)->ownsText != 0) return StringAt(self)->text.length != 0 ? 1 : 0;
  return Load<uint8_t>(ScriptStringTextAddress(self)) != 0 ? 1 : 0;
}

int32_t StringToInteger(uint32_t self) { return console::strtol(ScriptStringTextAddress(self), 0, 0); }

uint32_t PoolStringEquals(uint32_t a, uint32_t b) {
  const uint32_t length_a = GuestRef<PoolString>(a)->length;
  return StringCompareText(a, 0, length_a, StringData(b), GuestRef<PoolString>(b)->length) == 0 ? 1 : 0;
}

uint32_t DestroyScriptString(uint32_t self) {
  Store<uint32_t>(self, kScriptStringClassTable);
  PoolStringTidy(self + kText, 1, 0);
  Store<uint32_t>(self, kScriptValueClass);
  return self;
}

uint32_t DeleteStringValue(uint32_t self, uint32_t flags) {
  DestroyScriptString(self);
  if ((flags & 1) != 0) PoolFree(self - 4);
  return self;
}

int32_t StringKind(uint32_t) { return 7; }
uint32_t StringTypeName(uint32_t) { return kScriptStringTypeName; }

void RegisterScriptStringRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kConstructScriptStringAddress, &rex::GuestAdapter<&ConstructScriptString>);
  builder.Add(kConstructNameStringAddress, &rex::GuestAdapter<&ConstructNameString>);
  builder.Add(kStringCloneAddress, &rex::GuestAdapter<&StringClone>);
  builder.Add(kStringToBooleanAddress, &rex::GuestAdapter<&StringToBoolean>);
  builder.Add(kStringToIntegerAddress, &rex::GuestAdapter<&StringToInteger>);
  builder.Add(kPoolStringEqualsAddress, &rex::GuestAdapter<&PoolStringEquals>);
  builder.Add(kDeleteStringValueAddress, &rex::GuestAdapter<&DeleteStringValue>);
  builder.Add(kStringKindAddress, &rex::GuestAdapter<&StringKind>);
  builder.Add(kStringTypeNameAddress, &rex::GuestAdapter<&StringTypeName>);
  builder.Add(kDestroyScriptStringAddress, &rex::GuestAdapter<&DestroyScriptString>);
  builder.Add(kCopyScriptStringAddress, &rex::GuestAdapter<&CopyScriptString>);
  builder.Add(kPoolStringAssignAddress, &rex::GuestAdapter<&PoolStringAssign>);
}

}  // namespace game
