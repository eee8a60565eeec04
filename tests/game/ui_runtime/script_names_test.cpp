/*
 * Resolves script name keys against a script context built in guest memory and checks which object
 * comes back and who holds a count on it. The fixture installs five symbols, and a test then fills
 * the context's references, scope chain, preset names or object members before it resolves a text.
 * Resolve builds the key, copies it to kName and calls the guest routine, which leaves an
 * eight-byte counted reference in kScriptNamesResult. That reference stays held after Resolve
 * returns, so a test that goes on resolving usually releases it first.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "game/ui_runtime/script_names.h"
#include "game/ui_runtime/shared_ref.h"
#include "game/ui_script/script_context.h"
#include "ui_script_fixture.h"

namespace {

using game::ScriptContext;

constexpr uint32_t kScriptNamesResult = 0x40001000;
constexpr uint32_t kName = 0x40001010;
constexpr uint32_t kDisplayTable = 0x40002000;
constexpr uint32_t kDisplayValue = 0x40002100;
constexpr uint32_t kDisplayNode = 0x40002200;

// A symbol's index is its position in the list given to SetUpScript, so alpha is 0, beta 1, gamma
// 2, score 3 and zeta 4. The preset indices in the tests depend on this order.
class ScriptNames : public vk8test::UiScriptTest {
 protected:
  void SetUp() override {
    UiScriptTest::SetUp();
    // Five kind-7 names; the sixth text of the tests is no symbol.
    SetUpScript({"alpha", "beta", "gamma", "score", "zeta"});
    // The result is a reference of two words: the object's address at +0 and the address of its
    // count cell at +4.
    Claim(kScriptNamesResult, 8);
    Claim(kName, 16);
  }
  uint32_t Field(uint32_t offset) { return kContext + offset; }
  // Copies a 16-byte key as four words. MakeKey hands back the same scratch address again, so a
  // key that must outlive the next MakeKey has to be moved out.
  void CopyKey(uint32_t to, uint32_t from) {
    for (uint32_t i = 0; i < 16; i += 4) rex::Store<uint32_t>(to + i, rex::Load<uint32_t>(from + i));
  }
  // Returns the object's address only; the caller still owes a release of the reference in
  // kScriptNamesResult.
  uint32_t Resolve(std::string_view text) {
    CopyKey(kName, MakeKey(text));
    rex::CallGuest<uint32_t>(game::kResolveScriptNameAddress, kScriptNamesResult, kContext, kName);
    return rex::Load<uint32_t>(kScriptNamesResult);
  }
};

TEST_F(ScriptNames, NamesAreSymbolsOrInternedTexts) {
  // A text found among the symbols is named by index alone: gamma is third, hence 2, and both
  // intern words stay zero.
  CopyKey(kName, MakeKey("gamma"));
  auto key = rex::GuestRef<game::ScriptNameKey>(kName);
  EXPECT_EQ(key->owner, kContext);
  EXPECT_EQ(key->symbolIndex, 2);
  EXPECT_EQ(key->internSet, 0u);
  EXPECT_EQ(key->internedString, 0u);
  EXPECT_EQ(game::ContextAt(kContext)->internedNames.count, 0u) << "the set is not touched";
  // A text that is no symbol gets index -1, and the key then carries the address of the context's
  // set together with the string interned there.
  CopyKey(kName, MakeKey("not a symbol"));
  EXPECT_EQ(key->symbolIndex, -1);
  EXPECT_EQ(key->internSet, Field(offsetof(ScriptContext, internedNames)));
  const uint32_t interned = key->internedString;
  EXPECT_EQ(game::StringText(interned), "not a symbol");
  // The second MakeKey overwrites the scratch key, while kName still holds the first one. The word
  // at +12 is internedString, so the comparison shows the same string address came back, and the
  // set still counts 1.
  EXPECT_EQ(MakeKey("not a symbol") + 0, kScratchKey);
  EXPECT_EQ(rex::Load<uint32_t>(kScratchKey + 12), interned) << "equal texts, one copy";
  EXPECT_EQ(game::ContextAt(kContext)->internedNames.count, 1u);
}

// The special names, by their index: the last scope, the target, the root
// (twice), the display object's entry (or the root) and the global object.
TEST_F(ScriptNames, TheSpecialNamesResolveToTheContextsObjects) {
  auto c = game::ContextAt(kContext);
  // alpha, beta, gamma, (no text), zeta, score.
  const int32_t presets[6] = {0, 1, 2, 7, 4, 3};
  // Slot 3 gets 7, which matches none of the symbols 0 to 4, so it stays out of the way until it
  // is set further down. Slot 5 gets 3, which makes score the name of the global object.
  for (uint32_t k = 0; k < 6; ++k) c->presetNames[k].symbolIndex = presets[k];
  const uint32_t scope = NewObject(), target = NewObject(), root = NewObject(), global = NewObject();
  const uint32_t scope_ref = 0x40003000;
  Claim(scope_ref, 8);
  HoldIn(scope_ref, scope);
  PushBack(Field(offsetof(ScriptContext, scopeChain)), scope_ref);
  HoldIn(Field(offsetof(ScriptContext, target)), target);
  HoldIn(Field(offsetof(ScriptContext, root)), root);
  HoldIn(Field(offsetof(ScriptContext, global)), global);
  struct Case {
    const char* name;
    uint32_t object;
  };
  // The target is a plain object at this point, not a display script object, so zeta in slot 4
  // falls back to the root.
  for (const Case& c : {Case{"alpha", scope}, Case{"beta", target}, Case{"gamma", root}, Case{"score", global},
                        Case{"zeta", root}}) {
    EXPECT_EQ(Resolve(c.name), c.object) << c.name;
    game::ReleaseSharedRef(kScriptNamesResult);
  }
  // +68 (the fourth) is the root too, before the others.
  c->presetNames[3].symbolIndex = 1;
  // Slot 1 held beta's index too. With 99 there, slot 3 is the one left that matches beta, and the
  // answer changes from the target to the root.
  c->presetNames[1].symbolIndex = 99;
  EXPECT_EQ(Resolve("beta"), root);
  game::ReleaseSharedRef(kScriptNamesResult);

  // The fifth through a display script object: its display node's word +20
  // is the key of the display-object map's entry.
  WriteSlots(kDisplayTable, {{9, fakes_.AddAnywhere([](rex::PPCContext& ctx, uint8_t*) { ctx.r3.u64 = kDisplayNode; })}});
  // The type registered for the class table is what marks the value as a display script object;
  // its slot 9 then returns kDisplayNode.
  console::RegisterClassType(kDisplayTable, game::kDisplayScriptObjectType);
  WriteBE<uint32_t>(kDisplayValue, kDisplayTable);
  WriteBE<uint32_t>(kDisplayNode + 20, 0x1234);
  game::AssignSharedRef(Field(offsetof(ScriptContext, target)), HoldIn(0x40003010, kDisplayValue));
  Claim(0x40003010, 8);
  const uint32_t entry_object = NewObject();
  Claim(0x40003020, 4);
  rex::Store<uint32_t>(0x40003020, 0x1234);
  // The map takes the address of a key, not the key itself, so 0x1234 is stored in memory first.
  // The result is the address of the entry, whose reference sits at +16.
  const uint32_t mapped = game::ValueMapIndex(Field(offsetof(ScriptContext, displayObjects)), 0x40003020);
  game::InitSharedRef(mapped + 16, entry_object);
  EXPECT_EQ(Resolve("zeta"), entry_object);
  game::ReleaseSharedRef(kScriptNamesResult);
  // ... and its node's key 0: the root.
  WriteBE<uint32_t>(kDisplayNode + 20, 0);
  EXPECT_EQ(Resolve("zeta"), root);
  game::ReleaseSharedRef(kScriptNamesResult);
}

TEST_F(ScriptNames, TheLookupChainStopsAtTheFirstObjectThatHasTheName) {
  const uint32_t activation = NewObject(), target = NewObject(), scope = NewObject(), global = NewObject();
  const uint32_t first = NewObject(), second = NewObject();
  HoldIn(Field(offsetof(ScriptContext, activation)), activation);
  HoldIn(Field(offsetof(ScriptContext, target)), target);
  HoldIn(Field(offsetof(ScriptContext, global)), global);
  Claim(0x40003000, 8);
  PushBack(Field(offsetof(ScriptContext, scopeChain)), HoldIn(0x40003000, scope));
  // The same name gets different values on different objects, so the object returned tells which
  // holder answered: first can come only from the activation.
  SetMember(activation, "alpha", first);
  SetMember(target, "alpha", second);
  SetMember(global, "alpha", second);
  SetMember(scope, "beta", second);
  SetMember(global, "not a symbol", first);
  EXPECT_EQ(Resolve("alpha"), first);
  EXPECT_EQ(lookups_[target], 0) << "found on the activation: looked no further";
  EXPECT_EQ(CountOf(first), 2u) << "the result holds one more count";
  game::ReleaseSharedRef(kScriptNamesResult);
  EXPECT_EQ(Resolve("beta"), second) << "the scope chain before the global object";
  // A zero lookup count proves more than the returned value does: the global object was not even
  // asked once the scope chain had beta.
  EXPECT_EQ(lookups_[global], 0);
  game::ReleaseSharedRef(kScriptNamesResult);
  // An unindexed name is never special: the chain down to the global object.
  auto c = game::ContextAt(kContext);
  // The key of an unindexed text also has index -1. Were the two compared without regard to that,
  // slot 5 would match and give the global object itself instead of its member.
  c->presetNames[5].symbolIndex = -1;
  EXPECT_EQ(Resolve("not a symbol"), first);
  EXPECT_EQ(lookups_[global], 1);
  game::ReleaseSharedRef(kScriptNamesResult);
}

TEST_F(ScriptNames, AMissGivesAFreshUndefinedValueEachTime) {
  const uint32_t global = NewObject();
  HoldIn(Field(offsetof(ScriptContext, global)), global);
  const uint32_t a = Resolve("gamma");
  const uint32_t b = 0x40003100;
  Claim(b, 8);
  // The copy keeps the first value alive after the result slot is released. Without it the value's
  // memory could be reused, and the two addresses might be equal although both values were new.
  game::CopySharedRef(b, kScriptNamesResult);
  game::ReleaseSharedRef(kScriptNamesResult);
  const uint32_t second = Resolve("gamma");
  EXPECT_NE(a, second);
  EXPECT_EQ(rex::Load<uint32_t>(a), game::kUndefinedValueClass);
  // Each value has its own count cell at 1: the second is held by the result slot, the first by b
  // alone.
  EXPECT_EQ(rex::Load<uint32_t>(rex::Load<uint32_t>(kScriptNamesResult + 4)), 1u);
  EXPECT_EQ(rex::Load<uint32_t>(rex::Load<uint32_t>(b + 4)), 1u);
  // An empty scope chain for the first special name: a fresh undefined value
  // too (after the trap), never an empty reference.
  vk8test::LogCapture log;
  // Index 0 makes alpha the first special name, and no scope has been pushed in this test.
  game::ContextAt(kContext)->presetNames[0].symbolIndex = 0;
  EXPECT_EQ(rex::Load<uint32_t>(Resolve("alpha")), game::kUndefinedValueClass);
  EXPECT_TRUE(log.Contains("trap hit"));
  // An empty target for the second: the same.
  game::ContextAt(kContext)->presetNames[1].symbolIndex = 1;
  EXPECT_EQ(rex::Load<uint32_t>(Resolve("beta")), game::kUndefinedValueClass);
}

TEST_F(ScriptNames, ResettingTheContextDropsItsRunningReferences) {
  const uint32_t o = NewObject();
  // The same object is held in nine reference fields. Seven must be emptied by the reset; 260 and
  // 284 are included to show that they survive it.
  for (uint32_t offset : {268u, 276u, 292u, 300u, 308u, 316u, 324u, 260u, 284u}) HoldIn(Field(offset), o);
  Claim(0x40003000, 8);
  HoldIn(0x40003000, o);
  PushBack(Field(offsetof(ScriptContext, operandStack)), 0x40003000);
  PushBack(Field(offsetof(ScriptContext, scopeChain)), 0x40003000);
  rex::CallGuest(game::kResetScriptContextRefsAddress, kContext);
  for (uint32_t offset : {268u, 276u, 292u, 300u, 308u, 316u, 324u}) {
    EXPECT_EQ(rex::Load<uint32_t>(Field(offset)), 0u) << offset;
  }
  EXPECT_EQ(rex::Load<uint32_t>(Field(260)), o) << "the global object stays";
  EXPECT_EQ(rex::Load<uint32_t>(Field(284)), o) << "the root stays";
  // Both containers are emptied as well, each having held one reference.
  EXPECT_EQ(game::ContextAt(kContext)->operandStack.count, 0u);
  EXPECT_EQ(game::ContextAt(kContext)->scopeChain.count, 0u);
}

}  // namespace
