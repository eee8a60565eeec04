/*
 * Implements the script string value, which holds its text in one of two forms: its own pool
 * string when ownsText is set, or a name key whose text is looked up on demand. Readers choose by
 * ownsText, and appending first turns the key form into the own form. Comparison, conversion and
 * copying accept either. Values cloned on the heap sit 4 bytes into a pool block whose first word
 * is its size.
 */
#include "game/ui_runtime/script_string.h"

#include "console/crt.h"
#include "game/support/stack_frame.h"
#include "game/ui_movie_player/action_blocks.h"
#include "game/ui_movie_player/movie_player.h"
#include "game/ui_runtime/name_keys.h"
#include "game/ui_runtime/script_names.h"
#include "game/ui_runtime/ui_pool.h"
#include "game/ui_runtime/ui_runtime_data.h"
#include "game/ui_script/script_context.h"
#include "game/ui_script/script_value.h"
#include "rex/memory.h"
#include "rex/ppc/guest_call.h"

namespace game {

namespace {

GuestRef<ScriptString> StringAt(uint32_t s) { return GuestRef<ScriptString>(s); }
constexpr uint32_t kText = offsetof(ScriptString, text);
constexpr uint32_t kName = offsetof(ScriptString, name);

// Copies the four words of a key. The interned string is shared by address, not duplicated.
void CopyKey(uint32_t target, uint32_t source) {
  for (uint32_t i = 0; i < 16; i += 4) Store<uint32_t>(target + i, Load<uint32_t>(source + i));
}

}  // namespace

// Treats s as raw storage: the tidy takes 0, as in the constructors, not the 1 used on release. Do
// not pass a string that still holds a buffer.
uint32_t PoolStringAssign(uint32_t s, uint32_t source) {
  PoolStringTidy(s, 0, 0);
  return PoolStringAssignSub(s, source, 0, kWholeString);
}

// The address returned is borrowed. For own text it points into the string's buffer, so it can go
// stale as soon as the string is appended to or destroyed.
uint32_t ScriptStringTextAddress(uint32_t self) {
  if (StringAt(self)->ownsText != 0) return StringData(self + kText);
  const auto key = StringAt(self)->name;
  if (key.symbolIndex == -1) {
    // A key without an interned text (a map's {0, -1, 0, 0}) reads as empty.
    return key.internedString == 0 ? kEmptyImageText : StringData(key.internedString);
  }
  const uint32_t context = key.owner;
  // A key without an owner passes movie 0, which avoids reading a context at address 0.
  return CallGuest<uint32_t>(kGetMovieSymbolNameAddress, context == 0 ? 0 : uint32_t(ContextAt(context)->movie),
                            kScriptNameSymbols, int32_t(key.symbolIndex));
}

std::string ScriptStringText(uint32_t self) {
  if (StringAt(self)->ownsText != 0) return StringText(self + kText);
  return rex::ReadGuestString(ScriptStringTextAddress(self), 1 << 20);
}

uint32_t ConstructScriptString(uint32_t self, uint32_t text) {
  ConstructEmptyScriptString(self);
  PoolStringAssignSub(self + kText, text, 0, kWholeString);
  return self;
}

// Only the key is taken, but the text member is still set up as an empty string, because
// DestroyScriptString tidies it in both forms.
uint32_t ConstructNameString(uint32_t self, uint32_t name) {
  auto s = StringAt(self);
  s->classTable = kScriptStringClassTable;
  s->baseWord = 0;
  s->ownsText = 0;
  CopyKey(self + kName, name);
  PoolStringTidy(self + kText, 0, 0);
  return self;
}

// Copies key and text whatever the form, so ownsText stays true to the copy. Nothing already in
// self is released, so self must be raw storage.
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
  // The object starts after the size word, which is why DeleteStringValue frees self - 4.
  return CopyScriptString(block + 4, self);
}

// Only the first character or the length matters, so the texts "0" and "false" both count as true.
uint32_t StringToBoolean(uint32_t self) {
  if (StringAt(self)->ownsText != 0) return StringAt(self)->text.length != 0 ? 1 : 0;
  return Load<uint8_t>(ScriptStringTextAddress(self)) != 0 ? 1 : 0;
}

// Base 0 lets the prefix choose the radix: "0x10" gives 16, "010" gives 8 and "10" gives 10. Text
// that does not start with a number gives 0.
int32_t StringToInteger(uint32_t self) { return console::strtol(ScriptStringTextAddress(self), 0, 0); }

uint32_t PoolStringEquals(uint32_t a, uint32_t b) {
  const uint32_t length_a = GuestRef<PoolString>(a)->length;
  return StringCompareText(a, 0, length_a, StringData(b), GuestRef<PoolString>(b)->length) == 0 ? 1 : 0;
}

uint32_t DestroyScriptString(uint32_t self) {
  Store<uint32_t>(self, kScriptStringClassTable);
  PoolStringTidy(self + kText, 1, 0);
  // The base class table goes in last, as in a C++ destructor chain, so a virtual call after this
  // point would reach the base value's routines.
  Store<uint32_t>(self, kScriptValueClass);
  return self;
}

// Bit 0 of flags asks for the block to be freed as well; without it only the contents are
// destroyed. After a free the returned address must not be used.
uint32_t DeleteStringValue(uint32_t self, uint32_t flags) {
  DestroyScriptString(self);
  if ((flags & 1) != 0) PoolFree(self - 4);
  return self;
}

int32_t StringKind(uint32_t) { return 7; }
uint32_t StringTypeName(uint32_t) { return kScriptStringTypeName; }

namespace {

// A temporary pool string on the guest stack, released however the scope
// ends.
class TemporaryText {
 public:
  explicit TemporaryText(GuestStackFrame& frame) : s_(frame.Allocate(sizeof(PoolString))) { PoolStringTidy(s_, 0, 0); }
  ~TemporaryText() { PoolStringTidy(s_, 1, 0); }
  TemporaryText(const TemporaryText&) = delete;
  TemporaryText& operator=(const TemporaryText&) = delete;
  uint32_t address() const { return s_; }

 private:
  // Guest address inside the frame given to the constructor. That frame must outlive this object,
  // because the destructor still tidies the string there, so declare the frame first.
  uint32_t s_;
};

// The value's ToScriptString text into the temporary.
void ValueText(const TemporaryText& text, uint32_t value) {
  CallGuest(ValueRoutine(value, ValueSlot::ToScriptString), text.address(), value);
}

// -1, 0 or 1: the string's current text against the value's text.
int32_t CompareWithValue(uint32_t self, uint32_t value) {
  GuestStackFrame frame;
  TemporaryText other(frame);
  ValueText(other, value);
  TemporaryText key_text(frame);
  uint32_t own = self + kText;
  // A key's text is built in a temporary, so comparing leaves self in key form, unlike
  // ScriptStringAppend.
  if (StringAt(self)->ownsText == 0) {
    GetNameKeyText(key_text.address(), self + kName);
    own = key_text.address();
  }
  const int32_t order = StringCompareText(own, 0, GuestRef<PoolString>(own)->length, StringData(other.address()),
                                          GuestRef<PoolString>(other.address())->length);
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

}  // namespace

// A new string owns its empty text. The key is set to {0, -1, 0, 0}, which refers to no symbol and
// no interned string.
uint32_t ConstructEmptyScriptString(uint32_t self) {
  auto s = StringAt(self);
  s->classTable = kScriptStringClassTable;
  s->baseWord = 0;
  s->ownsText = 1;
  s->name.owner = 0;
  s->name.symbolIndex = -1;
  s->name.internSet = 0;
  s->name.internedString = 0;
  PoolStringTidy(self + kText, 0, 0);
  return self;
}

double ScriptStringToNumber(uint32_t self) {
  const uint32_t text = ScriptStringTextAddress(self);
  // The length is charged before the parse. The number then goes through float, so "0.1" comes
  // back as about 0.1000000015.
  ChargeScriptText(rex::GuestStringView(text).size());
  return double(float(console::strtod(text, 0)));
}

uint32_t ScriptStringToText(uint32_t result, uint32_t self) {
  if (StringAt(self)->ownsText != 0) return PoolStringAssign(result, self + kText);
  return GetNameKeyText(result, self + kName);
}

void ScriptStringAppend(uint32_t self, uint32_t value) {
  GuestStackFrame frame;
  // A key's text must become the string's own before anything is added, or the result would lose
  // its beginning. The flag is set only once the text is in place; the old key words stay but are
  // no longer read.
  if (StringAt(self)->ownsText == 0) {
    TemporaryText key_text(frame);
    GetNameKeyText(key_text.address(), self + kName);
    PoolStringAssignSub(self + kText, key_text.address(), 0, kWholeString);
    StringAt(self)->ownsText = 1;
  }
  TemporaryText other(frame);
  // The value's text is complete in the temporary before self is changed, so a string can be
  // appended to itself: "ab" becomes "abab".
  ValueText(other, value);
  PoolStringAppendSub(self + kText, other.address(), 0, kWholeString);
}

uint32_t ScriptStringEquals(uint32_t self, uint32_t value) { return CompareWithValue(self, value) == 0 ? 1 : 0; }
// The order is that of the texts, not of numbers, so "10" is less than "9".
uint32_t ScriptStringLess(uint32_t self, uint32_t value) { return CompareWithValue(self, value) < 0 ? 1 : 0; }
uint32_t ScriptStringGreater(uint32_t self, uint32_t value) { return CompareWithValue(self, value) > 0 ? 1 : 0; }

// Own text is turned into a key for the given context on each call. A stored key is returned as it
// is, so its owner may be a different context from the one passed.
uint32_t StringGetNameKey(uint32_t result, uint32_t self, uint32_t context) {
  if (StringAt(self)->ownsText != 0) return MakeScriptNameFromString(result, context, self + kText);
  CopyKey(result, self + kName);
  return result;
}

// ScriptStringText and ScriptStringTextAddress are not registered here; the former returns a host
// std::string.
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
  builder.Add(kConstructEmptyScriptStringAddress, &rex::GuestAdapter<&ConstructEmptyScriptString>);
  builder.Add(kScriptStringToNumberAddress, &rex::GuestAdapter<&ScriptStringToNumber>);
  builder.Add(kScriptStringToTextAddress, &rex::GuestAdapter<&ScriptStringToText>);
  builder.Add(kScriptStringAppendAddress, &rex::GuestAdapter<&ScriptStringAppend>);
  builder.Add(kScriptStringEqualsAddress, &rex::GuestAdapter<&ScriptStringEquals>);
  builder.Add(kScriptStringLessAddress, &rex::GuestAdapter<&ScriptStringLess>);
  builder.Add(kScriptStringGreaterAddress, &rex::GuestAdapter<&ScriptStringGreater>);
  builder.Add(kStringGetNameKeyAddress, &rex::GuestAdapter<&StringGetNameKey>);
}

}  // namespace game
