/*
 * Tests for script values kept in guest memory: plain objects, arrays, functions, display objects
 * and the context's operand stack and scope chain. A value is a guest address, and a test keeps it
 * alive by holding it in a numbered reference slot, then reads and writes its members through the
 * routines of the value's own class. The base fixture supplies those slots, the name keys and the
 * claimed memory. Derived fixtures add class tables whose entries are host lambdas, so a test can
 * see which calls arrive and choose the answers. Many expectations rest on reference counts and
 * object counts, so the order of holding, setting and releasing is part of what is tested.
 */
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/ui_movie_player/display_object.h"
#include "game/ui_movie_player/movie_records.h"
#include "game/ui_runtime/pool_trees.h"
#include "game/ui_runtime/ui_pool.h"
#include "game/ui_script/builtin_object.h"
#include "game/ui_script/context_operations.h"
#include "game/ui_script/display_script_object.h"
#include "game/ui_script/function_objects.h"
#include "game/ui_script/script_array.h"
#include "script_context_fixture.h"

namespace {

using game::ValueKind;
using game::ValueSlot;
using S = game::ScriptContextSlot;

// Key slots 0, 1 and 2 are overwritten by Key's default, Set and Get, so a key that must outlast
// those calls needs slot 3 or higher. Among the reference slots, 0xF00 and 0xF08 (numbers 480 and
// 481) belong to Set and Get, and number 200 to PushScope.
class ScriptMembers : public vk8test::ScriptContextTest {
 protected:
  static constexpr uint32_t kKeys = 0x4D010000;    // name keys, 16 bytes apart
  static constexpr uint32_t kRefs = 0x4D011000;    // references, 8 bytes apart
  static constexpr uint32_t kText = 0x4D012000;
  // At 416 bytes each, numbers 0 to 156 fit below kTables.
  static constexpr uint32_t kDisplays = 0x4D020000;  // display objects, 416 bytes apart
  static constexpr uint32_t kTables = 0x4D030000;    // their display-object table

  void SetUp() override {
    ScriptContextTest::SetUp();
    // The symbols are numbered in sorted order, not in the order given here: alpha 0, beta 1,
    // delta 2, epsilon 3, gamma 4. Tests that compare a symbol index depend on this.
    SetUpContext({"alpha", "beta", "gamma", "delta", "epsilon"});
    Claim(kKeys, 0x1000);
    Claim(kRefs, 0x1000);
    Claim(kText, 0x10000);
    // Preset name 8, the prototype link.
    Key("proto");
    // Copies all 16 bytes of the key into the context, because the next Key call with the default
    // slot overwrites the source.
    for (uint32_t i = 0; i < 16; i += 4) {
      rex::Store<uint32_t>(context_ + offsetof(game::ScriptContext, presetNames) + 16 * 8 + i,
                           rex::Load<uint32_t>(kKeys + i));
    }
  }
  // The key of a text, at key slot k.
  uint32_t Key(std::string_view text, uint32_t k = 0) {
    // Each call overwrites the text at kText, so texts that a test passes by address are written
    // at higher offsets such as kText + 0x100.
    WriteString(kText, text);
    return game::MakeScriptName(kKeys + 16 * k, context_, kText);
  }
  // A reference slot holding a fresh value.
  uint32_t Hold(uint32_t value, uint32_t k) {
    // The slot's reference is what keeps a newly made value alive; releasing the slot may
    // therefore destroy the value unless a member, list or other slot also refers to it.
    game::InitSharedRef(kRefs + 8 * k, value);
    return kRefs + 8 * k;
  }
  uint32_t Held(uint32_t k) const { return rex::Load<uint32_t>(kRefs + 8 * k); }
  void Set(uint32_t object, std::string_view name, uint32_t ref) {
    Key(name, 1);
    // SetMember takes over the reference it is handed, so it gets a counted copy in a scratch slot
    // and the caller's slot keeps its own count. The scratch slot is zeroed first so that the copy
    // starts from an empty reference, whatever the last call left there.
    rex::Store<uint32_t>(kRefs + 0xF00, 0);
    game::CopySharedRef(kRefs + 0xF00, ref);
    rex::CallGuest(game::ValueRoutine(object, ValueSlot::SetMember), object, kKeys + 16, kRefs + 0xF00);
  }
  // The member's value (0 when absent), held until the next Get.
  uint32_t Get(uint32_t object, std::string_view name) {
    // The previous result loses its reference here. A value returned by an earlier Get stays valid
    // after this only if something else, such as the object it was read from, still holds it.
    game::ReleaseSharedRef(kRefs + 0xF08);
    Key(name, 2);
    rex::CallGuest(game::ValueRoutine(object, ValueSlot::GetMember), kRefs + 0xF08, object, kKeys + 32);
    return rex::Load<uint32_t>(kRefs + 0xF08);
  }
  // Lists the stack from the deepest entry to the top, since Entry(0) is the top. The null marker
  // that an enumeration pushes first therefore comes out first.
  std::vector<std::string> StackTexts() {
    std::vector<std::string> out;
    for (uint32_t i = Depth(); i > 0; --i) {
      const uint32_t v = Entry(i - 1);
      out.push_back(Kind(v) == int32_t(ValueKind::Null) ? "<null>" : TopTextOf(v));
    }
    return out;
  }
  std::string TopTextOf(uint32_t value) {
    NewString(kScratchString);
    // The conversion writes into a pool string, which is copied to a host string and then tidied
    // so that its storage goes back to the pool. Tests that compare pool usage would otherwise see
    // it as still taken.
    game::TextOf(kScratchString, value);
    std::string text = game::StringText(kScratchString);
    game::PoolStringTidy(kScratchString, 1, 0);
    return text;
  }
  // A display object of the test's, with the test's table.
  uint32_t NewDisplay(uint32_t n, uint32_t parent, int32_t name = -1) {
    // Only the context, parent and id fields are filled in. The context points at kTables, which
    // holds a usable class table only in the DisplayObjects fixture, and an id of -1 makes the
    // object unnamed.
    const uint32_t d = kDisplays + game::kDisplayObjectSize * n;
    Claim(d, game::kDisplayObjectSize);
    auto r = game::DisplayObjectAt(d);
    r->context = kTables;
    r->parent = parent;
    r->id = name;
    return d;
  }
  void PushRef(uint32_t ref) { game::PushRef(context_, ref); }
  uint32_t PushScope(uint32_t object) {
    const uint32_t chain = context_ + offsetof(game::ScriptContext, scopeChain);
    // The object is held while it is appended, because it may be new and have no other reference.
    // The list adds its own, so releasing the slot afterwards leaves the object to the chain. The
    // scope appended last is the innermost one.
    Hold(object, 200);
    game::AppendToList(chain, kRefs + 8 * 200);
    game::ReleaseSharedRef(kRefs + 8 * 200);
    return object;
  }
};

TEST_F(ScriptMembers, MembersEnumerateSymbolNamesFirstAndAreCaseSensitive) {
  const uint32_t o = game::NewPlainScriptObject();
  Hold(o, 0);
  game::PushNewValue(context_, game::NewNullValue());
  game::DropTop(context_);
  game::ObjectEnumerateNames(o, Stack());
  EXPECT_EQ(StackTexts(), std::vector<std::string>{"<null>"}) << "an empty object: the marker alone";
  game::DropTop(context_);
  // Only "gamma" and "alpha" are among the context's symbols. "zeta" and "Gamma" have to be
  // interned, which puts them in the second group of the enumeration.
  for (const char* name : {"zeta", "gamma", "Gamma", "alpha"}) {
    Set(o, name, Hold(game::NewIntegerCell(int32_t(std::string(name).size())), 1));
    // The object has its own reference by now, so slot 1 is free for the next name's value.
    game::ReleaseSharedRef(kRefs + 8);
  }
  EXPECT_EQ(game::ScriptObjectAt(o)->properties.count, 4u) << "Gamma and gamma are two members";
  game::ObjectEnumerateNames(o, Stack());
  const auto names = StackTexts();
  ASSERT_EQ(names.size(), 5u);
  EXPECT_EQ(names[0], "<null>");
  EXPECT_EQ(names[1], "alpha") << "symbols by index (alpha 0, gamma 4 in sorted order)";
  EXPECT_EQ(names[2], "gamma");
  // The two interned ones follow in the order of their interned texts.
  EXPECT_TRUE((names[3] == "zeta" && names[4] == "Gamma") || (names[3] == "Gamma" && names[4] == "zeta"));
}

TEST_F(ScriptMembers, SettingReplacesAndReleasesTheOldValue) {
  const uint32_t o = game::NewPlainScriptObject();
  Hold(o, 0);
  const uint32_t first = game::NewIntegerCell(1);
  Hold(first, 1);
  Set(o, "beta", kRefs + 8);
  // One count is slot 1's and the other is the property's. Set's scratch copy adds none, because
  // SetMember took it over.
  EXPECT_EQ(CountOfCell(kRefs + 8), 2u);
  Set(o, "beta", Hold(game::NewIntegerCell(2), 2));
  EXPECT_EQ(CountOfCell(kRefs + 8), 1u) << "the old value released";
  EXPECT_EQ(game::ScriptObjectAt(o)->properties.count, 1u);
  EXPECT_EQ(IntegerIn(Get(o, "beta")), 2);
  // The result tells whether a property was removed, so the same call gives 1 and then 0.
  EXPECT_EQ(game::ObjectDeleteMember(o, Key("beta")), 1u);
  EXPECT_EQ(game::ObjectDeleteMember(o, Key("beta")), 0u);
  EXPECT_EQ(Get(o, "beta"), 0u);
}

TEST_F(ScriptMembers, InterningOnceGivesEqualKeys) {
  const uint32_t before = game::ContextAt(context_)->internedNames.count;
  Key("fresh", 3);
  Key("fresh", 4);
  EXPECT_EQ(game::ContextAt(context_)->internedNames.count, before + 1);
  // The word at offset 12 of keys 3 and 4 is the same for both, so the second call found the first
  // one's interned text instead of adding another.
  EXPECT_EQ(rex::Load<uint32_t>(kKeys + 48 + 12), rex::Load<uint32_t>(kKeys + 64 + 12));
  Key("delta", 5);
  EXPECT_EQ(rex::Load<int32_t>(kKeys + 80 + 4), 2) << "a symbol: its index, nothing interned";
  EXPECT_EQ(game::ContextAt(context_)->internedNames.count, before + 1);
}

// A provider of the test's: slot 44 answers one member.
class ScriptMemberProviders : public ScriptMembers {
 protected:
  static constexpr uint32_t kProviderClass = 0x4D040000;
  static constexpr uint32_t kProvider = 0x4D040200;
  void SetUp() override {
    ScriptMembers::SetUp();
    Claim(kProviderClass, 0x200);
    Claim(kProvider, 16);
    // The first word of a provider is the address of its class table, and entry n of that table
    // lies at 4 * n.
    WriteBE<uint32_t>(kProvider, kProviderClass);
    answer_ = game::NewIntegerCell(77);
    // Slot 50 keeps the answer alive for the whole test, however often Get releases its own
    // reference to it.
    Hold(answer_, 50);
    // The result slot arrives in r3 and the key in r6. Both result words are cleared first, so a
    // name other than symbol 2 reads absent and the copy starts from an empty reference.
    WriteBE<uint32_t>(kProviderClass + 4 * 44, fakes_.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
      rex::Store<uint32_t>(ctx.r3.u32, 0);
      rex::Store<uint32_t>(ctx.r3.u32 + 4, 0);
      ++asked_;
      if (rex::Load<int32_t>(ctx.r6.u32 + 4) == 2) game::CopySharedRef(ctx.r3.u32, kRefs + 8 * 50);  // "delta"
    }));
    WriteBE<uint32_t>(kProviderClass + 4 * 45, fakes_.AddAnywhere([](rex::PPCContext& ctx, uint8_t*) {
      // The reference passed to this entry belongs to the callee, so it has to be released here or
      // the value would leak.
      game::ReleaseSharedRef(ctx.r6.u32);
      ctx.r3.u64 = 0;
    }));
  }
  uint32_t answer_ = 0;
  int asked_ = 0;
};

TEST_F(ScriptMemberProviders, AProvidersMemberHidesTheOwnAndDeleteRemovesTheOwn) {
  const uint32_t o = game::NewPlainScriptObject();
  Hold(o, 0);
  // The property is stored before the provider is installed, so it is certain to be the object's
  // own.
  Set(o, "delta", Hold(game::NewIntegerCell(5), 1));
  game::ObjectInstallProvider(o, kProvider);
  EXPECT_EQ(Get(o, "delta"), answer_);
  EXPECT_EQ(game::ObjectDeleteMember(o, Key("delta")), 1u) << "the own property";
  EXPECT_EQ(Get(o, "delta"), answer_);
  // With the provider removed, only own properties can answer. This shows that the delete really
  // took the property, which the provider's answer had hidden until now.
  game::ObjectInstallProvider(o, 0);
  EXPECT_EQ(Get(o, "delta"), 0u);
}

TEST_F(ScriptMemberProviders, ThePrototypeLinkInstallsAProviderOnlyForAValueOfAContext) {
  const uint32_t o = game::NewPlainScriptObject();
  Hold(o, 0);
  Set(o, "proto", Hold(game::NewIntegerCell(3), 1));
  EXPECT_EQ(game::ScriptObjectAt(o)->memberProvider, 0u) << "a plain value: an ordinary member";
  EXPECT_EQ(IntegerIn(Get(o, "proto")), 3);
  // A function has its context: its provider becomes this object's.
  const uint32_t block = game::PoolAlloc(game::kScriptFunctionBlockSize);
  rex::Store<uint32_t>(block, game::kScriptFunctionBlockSize);
  // The object starts four bytes into its pool block, after the word that holds the block's size.
  const uint32_t f = game::ConstructScriptFunction(block + 4, context_, 0x100, 0, 0, 0, 0);
  // The function gets its provider first, because setting the link takes over whatever provider
  // the linked value has at that moment.
  game::ObjectInstallProvider(f, kProvider);
  Set(o, "proto", Hold(f, 2));
  EXPECT_EQ(game::ScriptObjectAt(o)->memberProvider, kProvider);
}

TEST_F(ScriptMembers, CopyTakesAnObjectsMembersAndNothingFromANumber) {
  const uint32_t a = game::NewPlainScriptObject(), b = game::NewPlainScriptObject();
  Hold(a, 0);
  Hold(b, 1);
  Set(a, "alpha", Hold(game::NewIntegerCell(1), 2));
  Set(a, "other", Hold(game::NewIntegerCell(2), 3));
  // A number has no members to give, so the call must leave b empty rather than fail.
  game::ObjectCopyMembersFrom(b, game::NewIntegerCell(9));
  EXPECT_EQ(game::ScriptObjectAt(b)->properties.count, 0u);
  game::ObjectCopyMembersFrom(b, a);
  EXPECT_EQ(game::ScriptObjectAt(b)->properties.count, 2u);
  // The cell itself is compared, not its number: both objects share one value, and copying members
  // does not duplicate it.
  EXPECT_EQ(Get(b, "other"), Held(3));
}

TEST_F(ScriptMembers, BindingAGlobalNameAgainReplacesIt) {
  const uint32_t global = game::NewPlainScriptObject();
  game::InitSharedRef(context_ + offsetof(game::ScriptContext, global), global);
  WriteString(kText + 0x100, "Thing");
  for (int32_t v : {1, 2}) {
    Hold(game::NewIntegerCell(v), 1);
    // The call keeps the reference in slot 2, so only slot 1 is released here. Passing slot 1
    // itself would leave nothing for the release below.
    game::CopySharedRef(kRefs + 16, kRefs + 8);
    game::BindScriptObjectName(context_, kText + 0x100, kRefs + 16);
    game::ReleaseSharedRef(kRefs + 8);
  }
  EXPECT_EQ(game::ScriptObjectAt(global)->properties.count, 1u);
  // The name is bound to a wrapper object whose "proto" member holds the bound value. The next Get
  // releases this result, but the wrapper lives on because the global object still holds it.
  const uint32_t wrapper = Get(global, "Thing");
  ASSERT_NE(wrapper, 0u);
  EXPECT_EQ(IntegerIn(Get(wrapper, "proto")), 2) << "the later binding";
}

TEST_F(ScriptMembers, ProviderCyclesReadAbsentWithoutOverflow) {
  // Two providers that ask each other's object: a cycle.
  constexpr uint32_t kCycleClass = 0x4D041000;
  Claim(kCycleClass, 0x200);
  const uint32_t a = game::NewPlainScriptObject(), b = game::NewPlainScriptObject();
  Hold(a, 0);
  Hold(b, 1);
  const uint32_t pa = 0x4D041400, pb = 0x4D041410;
  // One claim of 32 bytes covers both providers, since pb lies 16 bytes after pa.
  Claim(pa, 32);
  WriteBE<uint32_t>(pa, kCycleClass);
  WriteBE<uint32_t>(pa + 8, b);
  WriteBE<uint32_t>(pb, kCycleClass);
  WriteBE<uint32_t>(pb + 8, a);
  int calls = 0;
  WriteBE<uint32_t>(kCycleClass + 4 * 44, fakes_.AddAnywhere([&calls](rex::PPCContext& ctx, uint8_t*) {
    ++calls;
    const uint32_t out = ctx.r3.u32, provider = ctx.r4.u32, key = ctx.r6.u32;
    // The word at offset 8 is this test's own field: the object to ask next. Provider pa names b
    // and pb names a, so each question leads back to the other object.
    const uint32_t partner = rex::Load<uint32_t>(provider + 8);
    game::ObjectGetMember(out, partner, key);
  }));
  game::ObjectInstallProvider(a, pa);
  game::ObjectInstallProvider(b, pb);
  EXPECT_EQ(Get(a, "missing"), 0u);
  EXPECT_LE(calls, int(game::kProviderDepthLimit));
  // Without this check the test would also pass if no provider had been asked at all.
  EXPECT_GT(calls, 1);
}

// A member is looked for through kProviderDepthLimit objects at most: at
// the end of a chain of providers that long it is found, one object
// further it reads absent.
TEST_F(ScriptMembers, AProviderChainIsFollowedToTheDepthLimit) {
  constexpr uint32_t kChainClass = 0x4D042000, kProviders = 0x4D042400;
  // One object more than the limit allows, so the two runs lie on either side of the boundary.
  constexpr uint32_t kLongest = game::kProviderDepthLimit + 1;
  Claim(kChainClass, 0x200);
  Claim(kProviders, 16 * kLongest);
  // Provider i asks object i + 1 for the member.
  WriteBE<uint32_t>(kChainClass + 4 * 44, fakes_.AddAnywhere([](rex::PPCContext& ctx, uint8_t*) {
    game::ObjectGetMember(ctx.r3.u32, rex::Load<uint32_t>(ctx.r4.u32 + 8), ctx.r6.u32);
  }));
  for (const uint32_t length : {game::kProviderDepthLimit, kLongest}) {
    SCOPED_TRACE(length);
    std::vector<uint32_t> chain;
    for (uint32_t i = 0; i < length; ++i) {
      chain.push_back(game::NewPlainScriptObject());
      // Slots from 2 upwards hold the chain and slot 1 holds the value. The result goes to slot
      // 256 (0x800 / 8), so the chain has to end below that.
      Hold(chain.back(), 2 + i);
    }
    // The last object gets no provider, as it holds the member itself. A chain of n objects thus
    // uses n - 1 providers.
    for (uint32_t i = 0; i + 1 < length; ++i) {
      const uint32_t provider = kProviders + 16 * i;
      WriteBE<uint32_t>(provider, kChainClass);
      WriteBE<uint32_t>(provider + 8, chain[i + 1]);
      game::ObjectInstallProvider(chain[i], provider);
    }
    Set(chain.back(), "deep", Hold(game::NewIntegerCell(7), 1));
    game::ReleaseSharedRef(kRefs + 8);
    Key("deep", 2);
    game::ObjectGetMember(kRefs + 0x800, chain.front(), kKeys + 32);
    const uint32_t found = Held(0x100);
    EXPECT_EQ(found != 0, length == game::kProviderDepthLimit);
    game::ReleaseSharedRef(kRefs + 0x800);
    // The second run writes over the same providers and slots, so the first chain's references are
    // given up here.
    for (uint32_t i = 0; i < length; ++i) game::ReleaseSharedRef(kRefs + 8 * (2 + i));
  }
}

TEST_F(ScriptMembers, ArraysFromLiteralsAndByIndex) {
  PushText("a");
  PushText("b");
  PushText("c");
  // The count is on top and is popped first, then the elements. The last text pushed therefore
  // becomes element 0: c, b, a.
  PushInt(3);
  Slot(S::InitArray);
  ASSERT_EQ(Depth(), 1u);
  const uint32_t array = Entry();
  ASSERT_EQ(Kind(array), int32_t(ValueKind::Array));
  ASSERT_EQ(game::ArrayCount(array), 3u);
  const uint32_t begin = game::ScriptArrayAt(array)->begin;
  EXPECT_EQ(TextIn(rex::Load<uint32_t>(begin)), "c");
  // Elements are 8 bytes apart, so offset 16 is element 2.
  EXPECT_EQ(TextIn(rex::Load<uint32_t>(begin + 16)), "a");
  game::ArrayEnumerateIndices(array, Stack());
  EXPECT_EQ(IntegerIn(Entry()), 2) << "the last index on top";
  // The marker was pushed first, followed by indices 0, 1 and 2, which puts it three entries below
  // the top.
  EXPECT_EQ(Kind(Entry(3)), int32_t(ValueKind::Null));
  while (Depth() > 1) game::DropTop(context_);

  const uint32_t empty = game::NewScriptArray(0);
  Hold(empty, 0);
  // Setting index 5 of an empty array grows it to six elements and fills 0 to 4, the holes, with
  // undefined.
  Set(empty, "5", Hold(game::NewIntegerCell(55), 1));
  ASSERT_EQ(game::ArrayCount(empty), 6u);
  const uint32_t e = game::ScriptArrayAt(empty)->begin;
  EXPECT_EQ(rex::Load<uint32_t>(e), rex::Load<uint32_t>(e + 32)) << "holes share one undefined value";
  EXPECT_EQ(Kind(rex::Load<uint32_t>(e)), int32_t(ValueKind::Undefined));
  EXPECT_EQ(IntegerIn(Get(empty, "5")), 55);
  const uint32_t past = Get(empty, "6");
  EXPECT_EQ(Kind(past), int32_t(ValueKind::Undefined));
  EXPECT_EQ(game::ArrayCount(empty), 6u) << "a read does not grow";
  Set(empty, "-1", Hold(game::NewIntegerCell(1), 2));
  EXPECT_EQ(game::ArrayCount(empty), 6u) << "index 0xFFFFFFFF refused";
  // Clearing an index past the end neither grows the array nor touches an element.
  game::ArrayClearElement(empty, Key("9"));
  EXPECT_EQ(game::ArrayCount(empty), 6u);
  game::ArrayClearElement(empty, Key("5"));
  // Offset 40 is element 5 at 8 bytes each. The address taken earlier still holds because the
  // array has not grown since.
  EXPECT_EQ(rex::Load<uint32_t>(e + 40), 0u) << "element 5 emptied";
  EXPECT_EQ(Get(empty, "5"), 0u) << "an empty element reads empty";
  // Slot 0xF08 still holds the empty result of the last Get, so this pushes an empty reference.
  PushRef(kRefs + 0xF08);
  EXPECT_EQ(Kind(Entry()), int32_t(ValueKind::Undefined)) << "and goes on the stack as undefined";
}

TEST_F(ScriptMembers, ObjectLiteralsPopValueThenName) {
  PushInt(0);
  Slot(S::InitObject);
  EXPECT_EQ(Kind(Entry()), int32_t(ValueKind::Object));
  EXPECT_EQ(game::ScriptObjectAt(Entry())->properties.count, 0u);
  game::DropTop(context_);
  // From the bottom the stack reads beta, 1, beta, 2 and the pair count 2. The pair with value 2
  // is popped and stored first, then the pair with value 1 replaces it.
  PushText("beta");
  PushInt(1);
  PushText("beta");
  PushInt(2);
  PushInt(2);
  Slot(S::InitObject);
  ASSERT_EQ(Depth(), 1u);
  EXPECT_EQ(IntegerIn(Get(Entry(), "beta")), 1) << "the deeper pair, popped last, wins";
}

TEST_F(ScriptMembers, ContextStackOperations) {
  const uint32_t global = game::NewPlainScriptObject();
  game::InitSharedRef(context_ + offsetof(game::ScriptContext, global), global);
  // The chain is outer, then inner. The search for an existing variable starts at the first node,
  // so outer's alpha is changed even though inner has one too.
  const uint32_t outer = PushScope(game::NewPlainScriptObject());
  const uint32_t inner = PushScope(game::NewPlainScriptObject());
  Set(global, "alpha", Hold(game::NewIntegerCell(1), 0));
  Set(outer, "alpha", Hold(game::NewIntegerCell(2), 1));
  Set(inner, "alpha", Hold(game::NewIntegerCell(3), 2));
  PushText("alpha");
  PushInt(10);
  Slot(S::SetVariable);
  EXPECT_EQ(IntegerIn(Get(outer, "alpha")), 10) << "the scope nearer the first node";
  EXPECT_EQ(IntegerIn(Get(inner, "alpha")), 3);
  EXPECT_EQ(IntegerIn(Get(global, "alpha")), 1);
  PushText("nowhere");
  PushInt(11);
  Slot(S::SetVariable);
  EXPECT_EQ(IntegerIn(Get(inner, "nowhere")), 11) << "a new variable in the innermost scope";
  EXPECT_EQ(Get(global, "nowhere"), 0u);

  const uint32_t activation = game::NewPlainScriptObject();
  game::InitSharedRef(context_ + offsetof(game::ScriptContext, activation), activation);
  PushText("local");
  // With the argument 0 there is no initial value on the stack, so the local is defined as
  // undefined in the activation object.
  Slot(S::DefineLocal, {0});
  EXPECT_EQ(Depth(), 0u) << "only the name popped";
  EXPECT_EQ(Kind(Get(activation, "local")), int32_t(ValueKind::Undefined));

  // The popped number is one more than the frame index: 1 gives frame 0, and 0 gives -1.
  for (auto [value, frame] : {std::pair{1, 0}, std::pair{0, -1}}) {
    PushInt(value);
    EXPECT_EQ(int32_t(Slot(S::PopFrameIndex).r3), frame);
  }
  EXPECT_EQ(Slot(S::PopScope).r3, 0u);
  EXPECT_EQ(game::ContextAt(context_)->scopeChain.count, 1u);
  EXPECT_FALSE(game::ScriptContextFaulted(context_));
  // Popping the only scope left is an error: the chain stays as it is and the context is marked
  // faulted, while the pop before it succeeded without a fault.
  Slot(S::PopScope);
  EXPECT_EQ(game::ContextAt(context_)->scopeChain.count, 1u) << "the last scope stays";
  EXPECT_TRUE(game::ScriptContextFaulted(context_));
}

TEST_F(ScriptMembers, DiscardTakesThreeOrSevenEntries) {
  // Eight entries are on the stack each time. With true, seven go and only the 0 at the bottom
  // stays; with false, 99, the boolean and 5 go, which leaves five entries with 4 on top.
  for (bool t : {true, false}) {
    for (int i = 0; i < 6; ++i) PushInt(i);  // a to f
    PushBool(t);
    PushInt(99);
    Slot(S::DiscardStackEntries);
    EXPECT_EQ(Depth(), t ? 1u : 5u) << t;
    EXPECT_EQ(IntegerIn(Entry()), t ? 0 : 4) << t;
    while (Depth() > 0) game::DropTop(context_);
  }
  PushInt(1);
  EXPECT_EQ(Slot(S::PopBoolean).r3, 1u);
  PushInt(1);
  Slot(S::DropValue);
  PushInt(1);
  Slot(S::PopValue);
  EXPECT_EQ(Depth(), 0u);
  EXPECT_FALSE(game::ScriptContextFaulted(context_));
}

TEST_F(ScriptMembers, VariablesTextStoresStringsByName) {
  struct Case {
    const char* text;
    std::vector<std::pair<std::string, std::string>> members;
  };
  // The rules shown: a plus becomes a space, a second equals sign is dropped from the value, a
  // pair without a name is skipped, a name without an equals sign gets an empty text, and a last
  // piece holding only a line break makes no member.
  const Case cases[] = {
      {"a=1&b=x+y", {{"a", "1"}, {"b", "x y"}}},
      {"a=b=c", {{"a", "bc"}}},
      {"=5&c", {{"c", ""}}},
      {"k=v&\n", {{"k", "v"}}},
  };
  for (const Case& c : cases) {
    const uint32_t o = game::NewPlainScriptObject();
    Hold(o, 0);
    WriteString(kText + 0x800, c.text);
    game::LoadVariablesText(o, context_, kText + 0x800);
    EXPECT_EQ(game::ScriptObjectAt(o)->properties.count, c.members.size()) << c.text;
    for (const auto& [name, value] : c.members) {
      const uint32_t v = Get(o, name);
      ASSERT_NE(v, 0u) << c.text << " " << name;
      EXPECT_EQ(Kind(v), int32_t(ValueKind::String));
      EXPECT_EQ(TextIn(v), value) << c.text << " " << name;
    }
    // Gives up this case's object so that slot 0 can hold the next one.
    game::ReleaseSharedRef(kRefs);
  }
}

TEST_F(ScriptMembers, VariablesTextStopsAtItsLimit) {
  const uint32_t o = game::NewPlainScriptObject();
  Hold(o, 0);
  std::string text = "long=";
  text.resize(game::kVariablesTextLimit + 100, 'x');
  Claim(0x4D100000, text.size() + 1);
  WriteBytes(0x4D100000, text.data(), text.size());  // no zero byte within the limit
  WriteBE<uint8_t>(0x4D100000 + uint32_t(text.size()), 0);
  game::LoadVariablesText(o, context_, 0x4D100000);
  const uint32_t v = Get(o, "long");
  ASSERT_NE(v, 0u);
  // The limit counts the characters read from the start of the text, so the five of "long=" are
  // taken from the room for the value.
  EXPECT_EQ(TextIn(v).size(), game::kVariablesTextLimit - 5);
}

TEST_F(ScriptMembers, FunctionsCopyTheirFieldsAndHoldersTheirText) {
  Claim(kText + 0x900, 12);
  // The parameter words are 10, 11 and 12, so the third one, at offset 8, must read 12 in the copy
  // as well.
  for (uint32_t i = 0; i < 3; ++i) WriteBE<uint32_t>(kText + 0x900 + 4 * i, 10 + i);
  const uint32_t block = game::PoolAlloc(game::kScriptFunctionBlockSize);
  const uint32_t f = game::ConstructScriptFunction(block + 4, context_, 0x1234, 3, 4, 0x21, kText + 0x900);
  Hold(f, 0);
  Set(f, "alpha", Hold(game::NewIntegerCell(1), 1));
  const uint32_t copy_block = game::PoolAlloc(game::kScriptFunctionBlockSize);
  const uint32_t g = game::CopyScriptFunction(copy_block + 4, f);
  Hold(g, 2);
  auto fg = rex::GuestRef<game::ScriptFunction>(g);
  EXPECT_EQ(Kind(g), int32_t(ValueKind::Function));
  EXPECT_EQ(fg->codePosition, 0x1234u);
  EXPECT_EQ(fg->registerCount, 4);
  EXPECT_EQ(fg->presetFlags, 0x21u);
  ASSERT_EQ(game::FunctionParameterCount(g), 3u);
  // The copy has its own parameter storage. If the two shared it, destroying one function would
  // leave the other with a dangling pointer.
  EXPECT_NE(fg->parametersBegin, rex::GuestRef<game::ScriptFunction>(f)->parametersBegin);
  EXPECT_EQ(rex::Load<uint32_t>(fg->parametersBegin + 8), 12u);
  EXPECT_EQ(fg->base.properties.count, 0u) << "no properties copied";
  // A function without parameters allocates no storage for them, so its begin pointer is zero.
  const uint32_t none = game::PoolAlloc(game::kScriptFunctionBlockSize);
  EXPECT_EQ(rex::GuestRef<game::ScriptFunction>(game::ConstructScriptFunction(none + 4, context_, 0, 0, 0, 0, 0))
                ->parametersBegin,
            0u);

  // Taken before the holder's block is allocated, so the final comparison covers both the block
  // and the text.
  const uint64_t free_before = game::PoolFreeBytes();
  const uint32_t hb = game::PoolAlloc(game::kStringHolderBlockSize);
  rex::Store<uint32_t>(hb, game::kStringHolderBlockSize);
  const uint32_t h = game::ConstructStringHolderObject(hb + 4);
  EXPECT_EQ(Kind(h), int32_t(ValueKind::StringHolder));
  EXPECT_EQ(TextIn(h + 20), "");
  // The text is too long for a string's inline buffer, so it needs a pool block of its own, which
  // the holder must give back when it is destroyed.
  NewString(kScratchString, "a sound name longer than sixteen");
  // The holder has two strings, the first at offset 20 and the second 28 bytes further on. The
  // text goes into the second.
  game::PoolStringAssign(h + 20 + 28, kScratchString);
  game::PoolStringTidy(kScratchString, 1, 0);
  Hold(h, 3);
  // This was the only reference, so the holder is destroyed here.
  game::ReleaseSharedRef(kRefs + 24);
  EXPECT_EQ(game::PoolFreeBytes(), free_before) << "the holder and its text came back";
}

class DisplayObjects : public ScriptMembers {
 protected:
  void SetUp() override {
    ScriptMembers::SetUp();
    Claim(kTables, 0x100);
    WriteBE<uint32_t>(kTables, kTables + 0x40);  // the table's class
    // Slot 6: remove (recorded); slot 5: duplicate into the next display object.
    WriteBE<uint32_t>(kTables + 0x40 + 24, fakes_.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
      // The removal is only recorded. The display object and its script object stay as they were,
      // so a test can still look at them afterwards.
      removed_.push_back(ctx.r4.u32);
    }));
    WriteBE<uint32_t>(kTables + 0x40 + 20, fakes_.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
      ctx.r3.u64 = NewDisplay(next_display_++, ctx.r4.u32);
    }));
    // A root and its display script object.
    root_ = NewDisplay(0, 0);
    Slot(S::CreateDisplayScriptObject, {root_});
  }
  uint32_t ScriptOf(uint32_t d) const { return game::DisplayObjectAt(d)->attachedElement; }
  // There is no range check, so the depth must be below Children(object). An unoccupied depth
  // reads 0.
  uint32_t ChildAt(uint32_t object, uint32_t depth) const {
    return rex::Load<uint32_t>(rex::GuestRef<game::DisplayScriptObject>(object)->childrenBegin + 4 * depth);
  }
  uint32_t Children(uint32_t object) const {
    auto o = rex::GuestRef<game::DisplayScriptObject>(object);
    // Counts depths and not children: a single child at depth 2 gives 3.
    return o->childrenBegin == 0 ? 0 : (o->childrenEnd - o->childrenBegin) / 4;
  }
  uint32_t root_ = 0;
  // Duplicates are numbered from 10, clear of the numbers 0 to 3 that the tests pick themselves.
  uint32_t next_display_ = 10;
  std::vector<uint32_t> removed_;
};

TEST_F(DisplayObjects, PlacedObjectsRegisterAsMembersAndTheRootAsRoot) {
  const uint32_t s = ScriptOf(root_);
  ASSERT_NE(s, 0u);
  EXPECT_EQ(Kind(s), int32_t(ValueKind::DisplayObject));
  EXPECT_EQ(game::ContextAt(context_)->root.object, s);
  EXPECT_EQ(rex::CallGuest<uint32_t>(game::ValueRoutine(s, ValueSlot::GetDisplayObject), s), root_);
  // A named child (instance name 3 -> symbol 2, "delta") and an unnamed one:
  // word 3 of the view's symbol words.
  Claim(kPlayer + 0x200, 16);
  const uint32_t words = kPlayer + game::kPlayerViewOffset + offsetof(game::MovieDefinitionView, symbolWords);
  // The three words are the begin, the end and the count of a four-word array. Its word 3, at
  // offset 12, maps instance name 3 to symbol 2.
  WriteBE<uint32_t>(words, kPlayer + 0x200);
  WriteBE<uint32_t>(words + 4, kPlayer + 0x210);
  WriteBE<uint32_t>(words + 8, 4);
  WriteBE<uint32_t>(kPlayer + 0x200 + 12, 2);
  const uint32_t child = NewDisplay(1, root_, 3);
  Slot(S::CreateDisplayScriptObject, {child});
  EXPECT_EQ(Get(s, "delta"), ScriptOf(child));
  const uint32_t unnamed = NewDisplay(2, root_);
  Slot(S::CreateDisplayScriptObject, {unnamed});
  EXPECT_EQ(game::ScriptObjectAt(s)->properties.count, 3u) << "the two children and the prototype link";
  EXPECT_EQ(game::ContextAt(context_)->root.object, s) << "children do not replace the root";
}

TEST_F(DisplayObjects, AttachDepthsOccupiedDepthsAndTheWrap) {
  PushScope(ScriptOf(root_));
  const uint32_t source = NewDisplay(1, root_);
  struct Case {
    int32_t depth;
    uint32_t index;
  };
  // Depths wrap at 16384: 16384 becomes 0 and 16400 becomes 16, while 16383 is the highest that
  // stays as it is.
  for (const Case& c : {Case{16384, 0}, Case{16383, 16383}, Case{16400, 16}}) {
    // The address is worked out before the call from the number that the duplicate entry will use
    // next, so the test knows which object to expect.
    const uint32_t made = kDisplays + game::kDisplayObjectSize * next_display_;
    game::AttachDisplayObject(context_, source, Key("beta"), c.depth);
    ASSERT_EQ(ChildAt(ScriptOf(root_), c.index), made) << c.depth;
    EXPECT_EQ(rex::GuestRef<game::DisplayScriptObject>(ScriptOf(made))->createdByScript, 1);
  }
  EXPECT_EQ(Children(ScriptOf(root_)), 16384u);
  // An occupied depth: the old child invalidated, both in the depth map.
  const uint32_t old = ChildAt(ScriptOf(root_), 16);
  const uint32_t made = kDisplays + game::kDisplayObjectSize * next_display_;
  // Depth 16 was taken in the loop by the child attached at 16400. The map ends with four entries
  // because the replaced child keeps its own beside the three others.
  game::AttachDisplayObject(context_, source, Key("beta"), 16);
  EXPECT_EQ(ChildAt(ScriptOf(root_), 16), made);
  EXPECT_EQ(removed_, std::vector<uint32_t>{old});
  EXPECT_EQ(rex::GuestRef<game::DisplayScriptObject>(ScriptOf(root_))->depthMap.count, 4u);
  // Depth -1 is refused.
  game::PlaceChildAtDepth(ScriptOf(root_), 0xFFFFFFFFu, made);
  EXPECT_EQ(Children(ScriptOf(root_)), 16384u);
}

TEST_F(DisplayObjects, RemovingAChildEntry) {
  const uint32_t s = ScriptOf(root_);
  const uint32_t a = NewDisplay(1, root_), b = NewDisplay(2, root_);
  game::PlaceChildAtDepth(s, 2, a);
  game::RemoveChildEntry(s, b);
  EXPECT_EQ(ChildAt(s, 2), a) << "an absent child changes nothing";
  game::PlaceChildAtDepth(s, 2, b);  // b takes a's depth; a stays in the map
  // Removing a drops its map entry, but the vector's entry at depth 2 belongs to b by now and must
  // not be cleared with it.
  game::RemoveChildEntry(s, a);
  EXPECT_EQ(ChildAt(s, 2), b);
  EXPECT_EQ(rex::GuestRef<game::DisplayScriptObject>(s)->depthMap.count, 1u);
  game::RemoveChildEntry(s, b);
  EXPECT_EQ(ChildAt(s, 2), 0u);
  EXPECT_EQ(Children(s), 3u) << "the vector keeps its entries";
}

TEST_F(DisplayObjects, ChildLoopsSkipDeferredChildrenAndSurviveAttachment) {
  const uint32_t s = ScriptOf(root_);
  const uint32_t a = NewDisplay(1, root_), b = NewDisplay(2, root_);
  game::PlaceChildAtDepth(s, 0, a);
  game::PlaceChildAtDepth(s, 1, b);
  // Only a is marked, so the two children take different paths through the drawing loop.
  game::DisplayObjectAt(a)->pendingRemoval = 1;
  std::vector<uint32_t> drawn;
  fakes_.Add(game::kUpdateChildDisplayObjectAddress, [&](rex::PPCContext& ctx, uint8_t*) { drawn.push_back(ctx.r4.u32); });
  game::RenderChildren(s);
  EXPECT_EQ(drawn, std::vector<uint32_t>{b});
  EXPECT_EQ(removed_, std::vector<uint32_t>{a}) << "deferred: invalidated, not drawn";
  // An event that attaches a far child (the storage moves) while delivered.
  std::vector<uint32_t> delivered;
  fakes_.Add(game::kDispatchDisplayObjectEventAddress, [&](rex::PPCContext& ctx, uint8_t*) {
    delivered.push_back(ctx.r3.u32);
    // Placing a child at depth 5000 makes the vector grow and move in the middle of the loop. A
    // loop that kept a pointer into the old storage would read freed memory, and one that read the
    // end anew would also deliver to the new child.
    if (delivered.size() == 1) game::PlaceChildAtDepth(s, 5000, NewDisplay(3, root_));
  });
  game::DispatchEventToChildren(s, 7);
  EXPECT_EQ(delivered, (std::vector<uint32_t>{a, b})) << "the children present when the loop began";
}

TEST_F(DisplayObjects, PropertyNamesForNumbersOnDisplayObjects) {
  Hold(ScriptOf(root_), 0);
  struct Case {
    // A function and not a value, so that each cell is made just before it is held in slot 1.
    std::function<uint32_t()> property;
    std::string name;
  };
  // Only a number is taken as a property index: 0 gives _x and 13 gives _name. 25 has no such name
  // and becomes its own digits, and the text "0" stays text even on a display object.
  const Case cases[] = {
      {[] { return game::NewIntegerCell(0); }, "_x"},
      {[] { return game::NewIntegerCell(13); }, "_name"},
      {[] { return game::NewIntegerCell(25); }, "25"},
      {[this] {
         NewString(kScratchString, "0");
         const uint32_t v = game::NewStringValue(kScratchString);
         game::PoolStringTidy(kScratchString, 1, 0);
         return v;
       },
       "0"},
  };
  for (const Case& c : cases) {
    Hold(c.property(), 1);
    game::MakePropertyName(kKeys + 16 * 10, context_, kRefs, kRefs + 8);
    Key(c.name, 11);
    EXPECT_NE(game::ScriptNameEquals(kKeys + 160, kKeys + 176), 0u) << c.name;
    game::ReleaseSharedRef(kRefs + 8);
  }
}

TEST_F(DisplayObjects, TextsApplyToATargetsDisplayObject) {
  std::vector<std::pair<uint32_t, std::string>> loads;
  fakes_.Add(game::kLoadNestedMovieAddress, [&](rex::PPCContext& ctx, uint8_t*) {
    loads.emplace_back(ctx.r3.u32, std::string(rex::GuestStringView(ctx.r4.u32)));
  });
  PushText("movie.bin");
  // The target goes on top of the text, so the slot pops the target first. Both are gone
  // afterwards.
  game::PushRef(context_, context_ + offsetof(game::ScriptContext, root));
  Slot(S::ApplyTextToTargetA);
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(loads[0].first, root_) << "a kind-10 target used directly";
  EXPECT_EQ(loads[0].second, "movie.bin");
  EXPECT_EQ(Depth(), 0u);
  // A member's text and an object that is no display object.
  Set(ScriptOf(root_), "gamma", Hold(game::NewIntegerCell(42), 0));
  WriteString(kText + 0x300, "gamma");
  EXPECT_EQ(std::string(rex::GuestStringView(game::GetMemberText(context_, ScriptOf(root_), kText + 0x300))), "42");
  // The result is compared by address: for a value that is not a display object the call returns
  // the fixed empty text.
  EXPECT_EQ(game::GetMemberText(context_, game::NewIntegerCell(1), kText + 0x300), game::kEmptyImageText);
}

TEST_F(DisplayObjects, DeletingTheContextBaseGivesEverythingBack) {
  // An operand, a scope and the root are all in place, so the deletion has each kind of reference
  // to give up.
  PushInt(1);
  PushScope(ScriptOf(root_));
  game::DeleteContextBase(context_, 0);
  EXPECT_EQ(game::ContextAt(context_)->classTable, game::kScriptContextRootClass);
  EXPECT_EQ(game::ContextAt(context_)->operandStack.head, 0u);
  EXPECT_EQ(game::ContextAt(context_)->scopeChain.head, 0u);
  EXPECT_EQ(game::ContextAt(context_)->root.object, 0u);
  uint32_t used = 0;
  // Walks the pool's list of used blocks, in which the first word of a block is the address of the
  // next one.
  for (uint32_t h = game::Pool()->usedHead; h != 0; h = rex::Load<uint32_t>(h)) ++used;
  EXPECT_EQ(used, 1u) << "only the context's own block is left";
  // Cleared so that nothing later reaches the deleted context through the fixture.
  context_ = 0;
}

}  // namespace

namespace {

// A built-in class of the test's: three members and a dispatcher that
// records its calls and answers the record's index.
class BuiltinMembers : public ScriptMembers {
 protected:
  static constexpr uint32_t kClass = 0x4D050000;
  static constexpr uint32_t kTable = 0x4D050400;
  static constexpr uint32_t kGuard = 0x4D0504F0;
  static constexpr uint32_t kNames = 0x4D050500;
  void SetUp() override {
    ScriptMembers::SetUp();
    // This one claim covers the class, the member table, its guard and the names, up to
    // 0x4D0505FF.
    Claim(kClass, 0x600);
    WriteString(kNames, "alpha");
    WriteString(kNames + 16, "beta");
    WriteString(kNames + 32, "run");
    const uint32_t getter = fakes_.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
      ++table_calls_;
      // The last number in each record is the index that the dispatcher answers with. alpha
      // appears twice, as 4 and as 7, to show which of the two records counts.
      const game::MemberSpec specs[] = {{kNames, game::MemberKind::ReadOnly, 0, 4},
                                        {kNames + 16, game::MemberKind::ReadWrite, 0, 5},
                                        {kNames + 32, game::MemberKind::Method, 2, 6},
                                        {kNames, game::MemberKind::ReadOnly, 0, 7}};
      // The getter runs on each registration, but the guard word lets the table be built only the
      // first time.
      ctx.r3.u64 = game::BuildMemberTableOnce(kTable, kGuard, specs, 4);
    });
    const uint32_t dispatcher = fakes_.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
      modes_.push_back(ctx.r5.u32);
      // r5 carries the mode, 0 for a get and 1 for a set, and r6 the member's record, whose index
      // is at offset 12.
      const uint32_t index = rex::Load<uint32_t>(ctx.r6.u32 + 12);
      game::InitSharedRef(ctx.r3.u32, game::NewIntegerCell(int32_t(index)));
    });
    game::WriteBuiltinClassTable(kClass, {game::kDeleteScriptObjectAddress, game::kBuiltinGetTypeNameAddress, getter,
                                          dispatcher});
    const uint32_t block = game::PoolAlloc(64);
    object_ = game::InitScriptObjectBase(block + 4);
    // The base initialiser comes first and the test's class replaces the one it set.
    // BuildMemberMap needs this, as it finds the getter through the class table.
    rex::Store<uint32_t>(object_, kClass);
    Hold(object_, 40);
    game::BuildMemberMap(object_, context_);
  }
  uint32_t object_ = 0;
  int table_calls_ = 0;
  std::vector<uint32_t> modes_;
};

TEST_F(BuiltinMembers, MembersThroughTheProviderSlots) {
  EXPECT_EQ(rex::GuestRef<game::BuiltinObject>(object_)->members.count, 3u) << "alpha twice: one entry";
  EXPECT_EQ(rex::GuestRef<game::BuiltinObject>(object_)->context, context_);
  game::BuildMemberMap(object_, context_);
  EXPECT_EQ(rex::GuestRef<game::BuiltinObject>(object_)->members.count, 3u) << "registering again";
  // Once from SetUp and once from the second registration above.
  EXPECT_EQ(table_calls_, 2);
  EXPECT_EQ(ReadBE<uint32_t>(kTable + 16 * 4 + 4), 1u) << "the closing record's kind";
  const uint32_t o = game::NewPlainScriptObject();
  Hold(o, 41);
  // The built-in object is itself the provider here, so o's reads and writes reach its members.
  game::ObjectInstallProvider(o, object_);
  EXPECT_EQ(IntegerIn(Get(o, "alpha")), 7) << "the later record";
  EXPECT_EQ(Get(o, "run"), 0u) << "a method reads empty";
  Set(o, "alpha", Hold(game::NewIntegerCell(1), 42));
  EXPECT_EQ(CountOfCell(kRefs + 8 * 42), 2u) << "refused by the read-only member: an own property";
  Set(o, "beta", Hold(game::NewIntegerCell(2), 43));
  EXPECT_EQ(CountOfCell(kRefs + 8 * 43), 1u) << "taken by the member, the copy released";
  // Only the get of alpha and the set of beta reached the dispatcher. Reading the method and
  // writing the read-only member were settled from the record's kind alone.
  EXPECT_EQ(modes_, (std::vector<uint32_t>{0, 1}));
  // An own property of the built-in hides its member on get.
  Set(object_, "alpha", Hold(game::NewIntegerCell(99), 44));
  EXPECT_EQ(IntegerIn(Get(object_, "alpha")), 99);
}

}  // namespace
