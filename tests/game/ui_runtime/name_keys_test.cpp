/*
 * Exercises 16-byte name keys, and the script string values that carry them, at fixed addresses of
 * emulated guest memory. The fixture installs a four-entry symbol table, claims the memory and
 * offers helpers that build a key or a string there and read its text back. A key identifies a
 * text by its table index or, when the index is -1, by the address of an interned copy. A string
 * value answers either from such a key or from a text of its own. Value operations are reached
 * through the value's routine slots or by direct calls.
 */
#include <cstdint>
#include <string>

#include "console/crt.h"
#include "game/ui_runtime/name_keys.h"
#include "game/ui_runtime/pool_string.h"
#include "game/ui_runtime/pool_trees.h"
#include "game/ui_runtime/script_objects.h"
#include "game/ui_runtime/script_string.h"
#include "game/ui_runtime/shared_ref.h"
#include "game/ui_script/script_value.h"
#include "ui_script_fixture.h"

namespace {

constexpr uint32_t kKeyA = 0x40001000;
constexpr uint32_t kKeyB = 0x40001010;
constexpr uint32_t kNameKeysText = 0x40001100;
// A string value takes 56 bytes here: a flag byte at +8, the 16-byte key at +12 and its own pool
// string at +28. Within that pool string the text pointer, size and capacity lie at +4, +20 and
// +24.
constexpr uint32_t kNameKeysString = 0x40001204;  // 4 bytes into a "block"
constexpr uint32_t kNameKeysOther = 0x40001304;

class NameKeys : public vk8test::UiScriptTest {
 protected:
  void SetUp() override {
    UiScriptTest::SetUp();
    // The position in this list is the index a key receives: 0 for "12.5", 1 for "abc", 2 for
    // "abd" and 3 for "x". Tests below check these numbers, so reordering the list breaks them.
    SetUpScript({"12.5", "abc", "abd", "x"});
    Claim(kKeyA, 32);
    Claim(kNameKeysText, 28);
    Claim(kNameKeysString - 4, 60);
    Claim(kNameKeysOther - 4, 60);
  }
  // The key of a text, copied to `to`.
  uint32_t KeyAt(uint32_t to, std::string_view text) {
    const uint32_t key = MakeKey(text);
    // The four words include the owner at +0, the index at +4 and the interned address at +12.
    // Copying them to a chosen address lets a test hold two keys side by side.
    for (uint32_t i = 0; i < 16; i += 4) rex::Store<uint32_t>(to + i, rex::Load<uint32_t>(key + i));
    return to;
  }
  std::string KeyText(uint32_t key) {
    rex::CallGuest<uint32_t>(game::kGetNameKeyTextAddress, kNameKeysText, key);
    std::string text = game::StringText(kNameKeysText);
    // The text is already in a std::string here, so the guest string can give up its block and
    // serve the next call.
    game::PoolStringTidy(kNameKeysText, 1, 0);
    return text;
  }
  uint32_t NamedString(uint32_t s, std::string_view text) { return game::ConstructNameString(s, MakeKey(text)); }
  uint32_t OwningString(uint32_t s, std::string_view text) {
    NewString(kNameKeysText, text);
    game::ConstructScriptString(s, kNameKeysText);
    game::PoolStringTidy(kNameKeysText, 1, 0);
    return s;
  }
  uint32_t Slot(uint32_t value, game::ValueSlot slot) { return game::ValueRoutine(value, slot); }
  std::string ValueText(uint32_t value) {
    // Makes the scratch string a valid empty one before the routine fills it; the tidy with 1
    // after the read gives back what the routine stored.
    game::PoolStringTidy(kNameKeysText, 0, 0);
    rex::CallGuest(Slot(value, game::ValueSlot::ToScriptString), kNameKeysText, value);
    std::string text = game::StringText(kNameKeysText);
    game::PoolStringTidy(kNameKeysText, 1, 0);
    return text;
  }
  uint32_t InternedAddress(uint32_t key) { return rex::Load<uint32_t>(key + 12); }
};

TEST_F(NameKeys, KeysAreMadeOnceAndOrderByIndexThenByInternedAddress) {
  // One text twice: equal keys, with or without a symbol.
  KeyAt(kKeyA, "abd");
  KeyAt(kKeyB, "abd");
  EXPECT_EQ(rex::Load<int32_t>(kKeyA + 4), 2);
  EXPECT_EQ(game::ScriptNameEquals(kKeyA, kKeyB), 1u);
  KeyAt(kKeyA, "zeta");
  KeyAt(kKeyB, "zeta");
  // Index -1 marks a text outside the table. Equality and order then rest on the interned address.
  EXPECT_EQ(rex::Load<int32_t>(kKeyA + 4), -1);
  EXPECT_EQ(InternedAddress(kKeyA), InternedAddress(kKeyB)) << "one interned copy";
  EXPECT_EQ(game::ScriptNameEquals(kKeyA, kKeyB), 1u);
  // "zeta" was interned before "alpha": its copy lies lower, so it orders
  // first although it is later alphabetically.
  KeyAt(kKeyB, "alpha");
  // An ASSERT because the two comparisons below depend on it: they expect the lower address to
  // come first.
  ASSERT_LT(InternedAddress(kKeyA), InternedAddress(kKeyB));
  EXPECT_EQ(game::CompareScriptIds(kKeyA, kKeyB), 1u);
  EXPECT_EQ(game::CompareScriptIds(kKeyB, kKeyA), 0u);
  EXPECT_EQ(game::ScriptNameEquals(kKeyA, kKeyB), 0u);
  // An indexed key orders before every unindexed one, whatever its index.
  KeyAt(kKeyA, "x");
  // "x" has index 3 and "alpha" has -1, so a plain signed comparison of the indices would give the
  // opposite order.
  EXPECT_EQ(game::CompareScriptIds(kKeyA, kKeyB), 1u);
  EXPECT_EQ(game::CompareScriptIds(kKeyB, kKeyA), 0u);
  EXPECT_EQ(game::ScriptNameEquals(kKeyA, kKeyB), 0u);
}

TEST_F(NameKeys, AKeysTextIsItsSymbolOrItsInternedCopyOrEmpty) {
  EXPECT_EQ(KeyText(KeyAt(kKeyA, "abc")), "abc");
  EXPECT_EQ(KeyText(KeyAt(kKeyA, "a text no symbol holds, long enough for a block")),
            "a text no symbol holds, long enough for a block");
  // Hand-built keys that lead to no text. Index 4 is the tightest case, one past the last entry.
  // With owner 0 there is no table to look in, so index 1, which is valid for kContext, gives an
  // empty text too.
  struct Case {
    uint32_t owner;
    int32_t index;
    uint32_t interned;
  };
  // An index outside the table; the {0, -1, 0, 0} key a map look-up
  // inserts; an index on a key of no context.
  for (const Case c : {Case{kContext, 4, 0}, Case{kContext, 99, 0}, Case{0, -1, 0}, Case{0, 1, 0}}) {
    rex::Store<uint32_t>(kKeyA, c.owner);
    rex::Store<int32_t>(kKeyA + 4, c.index);
    rex::Store<uint32_t>(kKeyA + 8, 0);
    rex::Store<uint32_t>(kKeyA + 12, c.interned);
    EXPECT_EQ(KeyText(kKeyA), "") << c.owner << " " << c.index;
  }
}

TEST_F(NameKeys, ValuesOfOneTextGiveEqualKeys) {
  struct Case {
    uint32_t a, b;
    int32_t index;  // of the key both give
  };
  // Each pair reaches one text in two ways. 12 has no table entry, so both keys get -1; the number
  // 12.5 becomes "12.5" and finds entry 0, just as the named string does.
  const Case cases[] = {
      {game::NewIntegerCell(12), OwningString(kNameKeysString, "12"), -1},
      {game::NewNumberCell(12.5), NamedString(kNameKeysOther, "12.5"), 0},
      {game::NewBooleanCell(1), game::NewBooleanCell(1), -1},
  };
  for (const Case& c : cases) {
    rex::CallGuest<uint32_t>(Slot(c.a, game::ValueSlot::GetNameKey), kKeyA, c.a, kContext);
    rex::CallGuest<uint32_t>(Slot(c.b, game::ValueSlot::GetNameKey), kKeyB, c.b, kContext);
    EXPECT_EQ(rex::Load<int32_t>(kKeyA + 4), c.index) << ValueText(c.a);
    EXPECT_EQ(game::ScriptNameEquals(kKeyA, kKeyB), 1u) << ValueText(c.a);
    EXPECT_EQ(rex::Load<uint32_t>(kKeyA), kContext);
  }
  // A string that does not own its text answers with a copy of its key.
  NamedString(kNameKeysString, "x");
  // A newly built key would carry kContext as its owner, as in the loop above.
  rex::Store<uint32_t>(kNameKeysString + 12, 0x1234);  // the owner word shows the copy
  rex::CallGuest<uint32_t>(Slot(kNameKeysString, game::ValueSlot::GetNameKey), kKeyA, kNameKeysString, kContext);
  EXPECT_EQ(rex::Load<uint32_t>(kKeyA), 0x1234u);
  EXPECT_EQ(rex::Load<int32_t>(kKeyA + 4), 3);
}

TEST_F(NameKeys, StringValuesConvertAndCompareAsText) {
  // Numbers: the key's table text and the own text; letters give 0.
  NamedString(kNameKeysString, "12.5");
  EXPECT_DOUBLE_EQ(rex::CallGuest<double>(Slot(kNameKeysString, game::ValueSlot::ToNumber), kNameKeysString), 12.5);
  NamedString(kNameKeysString, "abc");
  EXPECT_DOUBLE_EQ(game::ScriptStringToNumber(kNameKeysString), 0.0);
  // The leading space is skipped and reading stops at the first character that cannot continue the
  // number: "-0.1e1" gives -1 and "xyz" is ignored.
  OwningString(kNameKeysString, " -0.1e1xyz");
  EXPECT_DOUBLE_EQ(game::ScriptStringToNumber(kNameKeysString), -1.0);
  game::DestroyScriptString(kNameKeysString);
  OwningString(kNameKeysString, "0.1");
  // An exact comparison: double(0.1f) is about 0.1000000015, so a result kept in double precision
  // would fail.
  EXPECT_EQ(game::ScriptStringToNumber(kNameKeysString), double(0.1f)) << "rounded to single precision";
  game::DestroyScriptString(kNameKeysString);

  struct Case {
    const char* a;
    const char* b;
    int order;  // a against b
  };
  // Bytes compare as unsigned values and a prefix orders before the longer text. "Z" (0x5A)
  // precedes "a" (0x61), and 0x80 follows 0x7F, where a signed character would be -128 and reverse
  // the result.
  const Case cases[] = {
      {"ab", "abc", -1}, {"abc", "abd", -1}, {"Z", "a", -1}, {"\x80", "\x7F", 1}, {"abd", "abd", 0}, {"", "", 0},
  };
  for (const Case& c : cases) {
    // Six pairs run with an owned left text, and the two whose left text is a symbol run again
    // with a named one: eight rounds.
    for (bool a_named : {false, true}) {
      const bool symbol = std::string(c.a) == "abc" || std::string(c.a) == "abd";
      if (a_named && !symbol) continue;
      a_named ? NamedString(kNameKeysString, c.a) : OwningString(kNameKeysString, c.a);
      OwningString(kNameKeysOther, c.b);
      EXPECT_EQ(rex::CallGuest<uint32_t>(Slot(kNameKeysString, game::ValueSlot::EqualsValue), kNameKeysString, kNameKeysOther),
                c.order == 0 ? 1u : 0u)
          << c.a << " / " << c.b;
      EXPECT_EQ(rex::CallGuest<uint32_t>(Slot(kNameKeysString, game::ValueSlot::LessThanValue), kNameKeysString, kNameKeysOther),
                c.order < 0 ? 1u : 0u)
          << c.a << " / " << c.b;
      EXPECT_EQ(rex::CallGuest<uint32_t>(Slot(kNameKeysString, game::ValueSlot::GreaterThanValue), kNameKeysString, kNameKeysOther),
                c.order > 0 ? 1u : 0u)
          << c.a << " / " << c.b;
      // The next round constructs new values at the same addresses, so blocks owned by these must
      // go back first.
      game::DestroyScriptString(kNameKeysString);
      game::DestroyScriptString(kNameKeysOther);
    }
  }
  // A number compares as its text: "10" orders before "9".
  OwningString(kNameKeysString, "10");
  const uint32_t nine = game::NewNumberCell(9.0);
  EXPECT_EQ(game::ScriptStringLess(kNameKeysString, nine), 1u);
  EXPECT_EQ(game::ScriptStringGreater(kNameKeysString, nine), 0u);
  EXPECT_EQ(game::ScriptStringEquals(kNameKeysString, game::NewIntegerCell(10)), 1u);
}

TEST_F(NameKeys, AppendingMakesTheTextItsOwn) {
  NamedString(kNameKeysString, "abc");
  uint32_t key_words[4];
  for (uint32_t i = 0; i < 4; ++i) key_words[i] = rex::Load<uint32_t>(kNameKeysString + 12 + 4 * i);
  rex::CallGuest(Slot(kNameKeysString, game::ValueSlot::AddValue), kNameKeysString, game::NewIntegerCell(7));
  // The flag selects the own text: "abc7" is read from there although the key still names "abc".
  EXPECT_EQ(rex::Load<uint8_t>(kNameKeysString + 8), 1);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(rex::Load<uint32_t>(kNameKeysString + 12 + 4 * i), key_words[i]) << "+" << 12 + 4 * i;
  EXPECT_EQ(ValueText(kNameKeysString), "abc7");
  OwningString(kNameKeysOther, " and a tail long enough to need a block");
  game::ScriptStringAppend(kNameKeysString, kNameKeysOther);
  EXPECT_EQ(game::ScriptStringText(kNameKeysString), "abc7 and a tail long enough to need a block");
  // Its own text appended to itself.
  game::ScriptStringAppend(kNameKeysOther, kNameKeysOther);
  // 39 characters become 78. The source is the string being grown, so it must be read correctly
  // even if growth moves its block.
  EXPECT_EQ(game::ScriptStringText(kNameKeysOther),
            " and a tail long enough to need a block and a tail long enough to need a block");
  // The empty string constructs owning nothing.
  game::ConstructEmptyScriptString(kNameKeysString);
  EXPECT_EQ(rex::Load<uint8_t>(kNameKeysString + 8), 1);
  EXPECT_EQ(rex::Load<int32_t>(kNameKeysString + 16), -1);
  EXPECT_EQ(ValueText(kNameKeysString), "");
}

TEST_F(NameKeys, AnAppendPastThePoolsLargestSizeRaisesAndKeepsTheText) {
  // A string value whose own text is as long as the pool's free bytes (its
  // record points at test memory): one more byte passes the largest size.
  const uint64_t free = game::PoolFreeBytes();
  constexpr uint32_t kLong = 0x48000000;
  Claim(kLong, std::size_t(free) + 1);
  WriteString(kLong, std::string(std::size_t(free), 'y'));
  game::ConstructEmptyScriptString(kNameKeysString);
  // The string now looks like one that owns a long block. It is not destroyed at the end, since
  // kLong was claimed by the test and not allocated from the pool.
  rex::Store<uint32_t>(kNameKeysString + 28 + 4, kLong);
  rex::Store<uint32_t>(kNameKeysString + 28 + 20, uint32_t(free));
  rex::Store<uint32_t>(kNameKeysString + 28 + 24, uint32_t(free));
  try {
    // The cell is created as the argument, before the append runs, so its 32 bytes are taken even
    // though the append fails.
    game::ScriptStringAppend(kNameKeysString, game::NewIntegerCell(7));
    ADD_FAILURE() << "no length error";
  } catch (const console::LogicError& error) {
    EXPECT_EQ(error.class_table(), console::kLengthErrorClass);
  }
  EXPECT_EQ(rex::Load<uint32_t>(kNameKeysString + 28 + 4), kLong);
  EXPECT_EQ(rex::Load<uint32_t>(kNameKeysString + 28 + 20), uint32_t(free)) << "the target is unchanged";
  // The terminator still stands at the old end, so no "7" was written before the error.
  EXPECT_EQ(rex::Load<uint8_t>(kLong + uint32_t(free)), 0);
  EXPECT_EQ(game::PoolFreeBytes(), free - 32) << "only the cell's block is taken; the temporary was given back";
}

}  // namespace
