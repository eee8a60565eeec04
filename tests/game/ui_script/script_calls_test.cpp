/*
 * Runs the script context's slots on guest memory and checks the value stack, frames, targets and
 * reference counts they leave. Tests push operands through the slots, make a call that returns
 * either a code position to enter or the resume position, then read the stack by depth from the
 * top. No script body is executed: a test that enters a function plays the body itself by pushing
 * values, and closes the frame with the return slot. State shared through the fixture is the
 * context, the root display object and the depth recorded after the opening action block. Setup
 * must create the globals before the root's script object, and that object before the block that
 * runs on it.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "game/ui_movie_player/display_object.h"
#include "game/ui_runtime/pool_trees.h"
#include "game/ui_runtime/ui_pool.h"
#include "game/ui_script/builtin_object.h"
#include "game/ui_script/context_operations.h"
#include "game/ui_script/display_script_object.h"
#include "game/ui_script/function_objects.h"
#include "game/ui_script/invoke_value.h"
#include "game/ui_script/script_array.h"
#include "game/ui_script/script_calls.h"
#include "script_context_fixture.h"

namespace {

using game::ValueKind;
using game::ValueSlot;
using S = game::ScriptContextSlot;

// A context with its globals (the folder's preset names) and a root
// display object, as a movie's instantiation leaves it.
class ScriptCalls : public vk8test::ScriptContextTest {
 protected:
  // Fixed guest addresses, each claimed before use. kRefs is an array of 8-byte references (object
  // word, then count cell word), kText holds strings and map keys, kParams one parameter list, and
  // kDisplays the display objects side by side.
  static constexpr uint32_t kRefs = 0x4D060000;
  static constexpr uint32_t kText = 0x4D061000;
  static constexpr uint32_t kParams = 0x4D062000;
  static constexpr uint32_t kDisplays = 0x4D070000;

  void SetUp() override {
    ScriptContextTest::SetUp();
    // The position in this list is the symbol index that tests pass as a number: "alpha" is 0, "f"
    // is 2 and "gamma" is 3. Reordering the names changes which member a parameter or a named
    // definition binds.
    SetUpContext({"alpha", "beta", "f", "gamma", "x"});
    Claim(kRefs, 0x1000);
    Claim(kText, 0x1000);
    Claim(kParams, 0x100);
    game::CreateScriptGlobals(context_, kPlayer);
    root_ = NewDisplay(0, 0);
    Slot(S::CreateDisplayScriptObject, {root_});
    Slot(S::BeginActionBlock, {root_});  // top-level code on the root
    // Taken after the action block has begun, so whatever that block keeps on the stack is already
    // counted and tests compare against the depth a top-level script sees.
    base_depth_ = Depth();
  }
  // Makes the n-th display object in the kDisplays row; n must be new within a test, as the same
  // number gives the same address. A parent of 0 makes it a root. It has no script object until
  // CreateDisplayScriptObject is called for it.
  uint32_t NewDisplay(uint32_t n, uint32_t parent) {
    const uint32_t d = kDisplays + game::kDisplayObjectSize * n;
    Claim(d, game::kDisplayObjectSize);
    game::DisplayObjectAt(d)->parent = parent;
    game::DisplayObjectAt(d)->id = -1;
    return d;
  }
  uint32_t ScriptOf(uint32_t d) const { return game::DisplayObjectAt(d)->attachedElement; }
  uint32_t Field(uint32_t offset) const { return rex::Load<uint32_t>(context_ + offset); }
  uint32_t Global() const { return Field(offsetof(game::ScriptContext, global)); }
  uint32_t Target() const { return Field(offsetof(game::ScriptContext, target)); }
  uint32_t Activation() const { return Field(offsetof(game::ScriptContext, activation)); }
  uint32_t Registers() const { return Field(offsetof(game::ScriptContext, registers)); }
  uint32_t Root() const { return Field(offsetof(game::ScriptContext, root)); }
  // A script function in its own block (no reference yet).
  uint32_t NewFunction(uint32_t position, std::vector<int32_t> params, int32_t registers, uint32_t flags) {
    // The list is written big-endian, as guest code reads it, at the one address kParams, so a
    // later function with parameters overwrites the words an earlier one was given.
    for (std::size_t i = 0; i < params.size(); ++i) WriteBE<int32_t>(kParams + 4 * uint32_t(i), params[i]);
    const uint32_t block = game::PoolAlloc(game::kScriptFunctionBlockSize);
    // The block's first word holds its size and the object starts 4 bytes in, which is why the
    // size of a pool object is read at its address minus 4.
    rex::Store<uint32_t>(block, game::kScriptFunctionBlockSize);
    return game::ConstructScriptFunction(block + 4, context_, position, int32_t(params.size()), registers, flags,
                                         kParams);
  }
  // Puts a first reference to the value in slot k of kRefs and returns the slot's address: k = 3
  // gives kRefs + 24. Tests name slots by that address too, so kRefs + 8 is slot 1.
  uint32_t Hold(uint32_t value, uint32_t k) {
    game::InitSharedRef(kRefs + 8 * k, value);
    return kRefs + 8 * k;
  }
  // Calls the function with `this` = a copy of the reference.
  uint32_t Call(uint32_t function, uint32_t this_ref, uint32_t resume, bool push_this) {
    // The call consumes the reference it is given, so it gets a copy in slot 100 (byte 800) and
    // the caller's own stays valid. Slot 100 must therefore not be used with Hold.
    game::CopySharedRef(kRefs + 800, this_ref);
    return game::CallScriptFunction(context_, kRefs + 800, function, resume, push_this ? 1 : 0);
  }
  // The reference the display-object map holds for a display object.
  uint32_t MapRef(uint32_t d) {
    // The map takes the address of a key, not the key itself, so the display object's address is
    // first stored in guest memory. An entry begins with the member's name, and its reference to
    // the script object follows 16 bytes in.
    WriteBE<uint32_t>(kText + 0xF00, d);
    return game::ValueMapIndex(context_ + offsetof(game::ScriptContext, displayObjects), kText + 0xF00) + 16;
  }
  uint32_t RootRef() const { return context_ + offsetof(game::ScriptContext, root); }
  // Reads the object word of the n-th 8-byte reference in the register array. It needs a frame
  // with registers, since a function declared with none leaves the array pointer null.
  uint32_t Register(uint32_t n) const {
    const uint32_t array = Registers();
    return rex::Load<uint32_t>(game::ScriptArrayAt(array)->begin + 8 * n);
  }
  void PushHeld(uint32_t ref) { game::PushRef(context_, ref); }

  uint32_t root_ = 0;
  uint32_t base_depth_ = 0;
};

TEST_F(ScriptCalls, GlobalsHoldTheirObjects) {
  auto c = game::ContextAt(context_);
  EXPECT_EQ(c->movie, kPlayer);
  EXPECT_NE(Global(), 0u);
  // The word before the object is its block size, so this checks the amount allocated for the
  // global object; the class objects below are measured the same way.
  EXPECT_EQ(rex::Load<uint32_t>(Global() - 4), 24u);
  const uint32_t display_class = c->displayClassObject.object, sound_class = c->soundClassObject.object;
  EXPECT_EQ(rex::Load<uint32_t>(display_class), game::kDisplayObjectClassObjectClass);
  EXPECT_EQ(rex::Load<uint32_t>(display_class - 4), 56u);
  EXPECT_EQ(rex::Load<uint32_t>(display_class + 48), kPlayer);
  EXPECT_EQ(rex::Load<uint32_t>(sound_class), game::kSoundClassObjectClass);
  const uint32_t math = Get(Global(), "Math");
  ASSERT_NE(math, 0u);
  EXPECT_EQ(rex::Load<uint32_t>(game::ScriptObjectAt(math)->memberProvider), game::kMathObjectClass)
      << "the bound wrapper's provider is the Math object";
  EXPECT_EQ(rex::Load<uint32_t>(game::ScriptObjectAt(math)->memberProvider - 4), 52u);
  EXPECT_NE(Get(Global(), "Key"), 0u);
  // The two properties are Math and Key, read just above; the display and sound class objects are
  // reached through context fields instead.
  EXPECT_EQ(game::ScriptObjectAt(Global())->properties.count, 2u) << "the class objects are not bound";
  // The preset names: symbol 2 is "f", the others interned.
  EXPECT_EQ(c->presetNames[0].symbolIndex, -1);
  // A second creation empties the root, the map and the pending list.
  game::CreateScriptGlobals(context_, kPlayer);
  EXPECT_EQ(Root(), 0u);
  EXPECT_EQ(c->displayObjects.count, 0u);
  EXPECT_EQ(c->pendingActions.count, 0u);
}

TEST_F(ScriptCalls, ANullFunctionPopsItsArgumentsAndReturnsTheResumePosition) {
  PushInt(1);
  PushInt(2);
  PushInt(3);
  PushInt(3);
  // Arguments go on first and their count last, so the call has four entries to remove: the values
  // 1, 2, 3 and the count 3.
  const uint32_t before = Depth() - 4;
  const uint32_t object = game::NewPlainScriptObject();
  Hold(object, 0);
  // Asking for the this object to be pushed has no effect here: without a function there is no
  // frame, and the depth ends where it was before the arguments.
  EXPECT_EQ(Call(0, kRefs, 0x77, true), 0x77u);
  EXPECT_EQ(Depth(), before);
  EXPECT_EQ(CountOfCell(kRefs), 1u) << "the this reference released";
}

TEST_F(ScriptCalls, ACallPushesTheFrameAndReturnRestoresTheCaller) {
  const uint32_t f = NewFunction(0x400, {}, 0, 0);
  Hold(f, 0);
  const uint32_t self = game::NewPlainScriptObject();
  Hold(self, 1);
  const uint32_t activation = Activation(), target = Target(), marker = game::ContextAt(context_)->frameMarker.node;
  // A count of -1 must act like 0. Taken as a real number of arguments, it would upset the depth
  // checked below.
  for (int32_t count : {0, -1}) {
    PushInt(count);
    EXPECT_EQ(Call(f, kRefs + 8, 0x123, true), 0x400u);
    // Six entries: the this object, the frame marker, the resume position, and the previous
    // activation, registers and target. The return has to take them back in the opposite order, so
    // a change to the push order must be matched there.
    ASSERT_EQ(Depth(), base_depth_ + 6) << count;
    EXPECT_EQ(Entry(0), target) << "previous target on top";
    EXPECT_EQ(Kind(Entry(1)), int32_t(ValueKind::Undefined)) << "previous registers: none";
    EXPECT_EQ(Entry(2), activation);
    EXPECT_EQ(IntegerIn(Entry(3)), 0x123);
    EXPECT_EQ(Kind(Entry(4)), int32_t(ValueKind::FrameMarker));
    EXPECT_EQ(Entry(5), self) << "the this object at the bottom";
    EXPECT_EQ(Target(), self);
    EXPECT_EQ(Registers(), 0u) << "no registers";
    EXPECT_NE(Activation(), activation);
    // Stands for the function's body leaving a result. The argument 1 tells the return to take
    // that top value, unwind the five frame entries and push the value again above the this
    // object.
    PushInt(42);
    EXPECT_EQ(int32_t(Slot(S::ReturnFromFunction, {1}).r3), 0x123);
    ASSERT_EQ(Depth(), base_depth_ + 2);
    EXPECT_EQ(IntegerIn(Entry(0)), 42);
    EXPECT_EQ(Entry(1), self) << "the this object stays below the value";
    EXPECT_EQ(Activation(), activation);
    EXPECT_EQ(Target(), target);
    EXPECT_EQ(game::ContextAt(context_)->frameMarker.node, marker);
    game::DropTop(context_);
    game::DropTop(context_);
  }
  // Without a value the caller gets undefined; at top level -1.
  PushInt(0);
  // With push_this off, the this object is not left on the stack, so after the return a single
  // drop brings the depth back to the base.
  Call(f, kRefs + 8, 5, false);
  EXPECT_EQ(int32_t(Slot(S::ReturnFromFunction, {0}).r3), 5);
  EXPECT_EQ(Kind(Entry()), int32_t(ValueKind::Undefined));
  game::DropTop(context_);
  EXPECT_EQ(Depth(), base_depth_);
  // No call is open now, so there is no frame to unwind: the return answers -1, pushes nothing and
  // does not mark the context as faulted.
  EXPECT_EQ(int32_t(Slot(S::ReturnFromFunction, {0}).r3), -1);
  EXPECT_EQ(Depth(), base_depth_);
  EXPECT_FALSE(game::ScriptContextFaulted(context_));
}

TEST_F(ScriptCalls, ArgumentsBindToLocalsAndRegisters) {
  // A parameter of 0 or more is a symbol index and binds a local in the activation; a negative
  // one, -n, goes to register n. Here 0 is "alpha" and -2 is register 2.
  const uint32_t f = NewFunction(0x10, {0, -2}, 3, 0);  // "alpha" local, register 2
  Hold(f, 0);
  PushInt(30);  // third argument: dropped
  PushInt(20);
  // The first argument is pushed last, just under the count, so 10 goes to "alpha" and 20 to
  // register 2, while 30 has no parameter to bind to.
  PushInt(10);
  PushInt(3);
  const uint32_t below = Depth() - 4;
  Call(f, RootRef(), 0, false);
  // The four entries of the argument list are gone and five frame entries stand in their place;
  // the this object is not among them, because push_this is false.
  EXPECT_EQ(Depth(), below + 5) << "all three arguments popped, the frame pushed";
  EXPECT_EQ(IntegerIn(Get(Activation(), "alpha")), 10);
  EXPECT_EQ(IntegerIn(Register(2)), 20);
}

TEST_F(ScriptCalls, PresetFlagsFillRegistersFromOneInOrder) {
  // A child display object whose parent is the root.
  const uint32_t child = NewDisplay(1, root_);
  Slot(S::CreateDisplayScriptObject, {child});
  // Six flag bits and six registers: each set bit takes the next register from 1 upwards, in bit
  // order. A register's number thus depends on how many lower bits are set, not on the bit itself.
  const uint32_t f = NewFunction(0x10, {}, 6, 0x3F);
  Hold(f, 0);
  PushInt(0);
  const uint32_t root = Root();
  // The presets read the caller's target: the child.
  game::AssignSharedRef(context_ + offsetof(game::ScriptContext, target), MapRef(child));
  Call(f, RootRef(), 0, false);
  EXPECT_EQ(Register(1), ScriptOf(child)) << "the caller's this";
  EXPECT_EQ(Kind(Register(2)), int32_t(ValueKind::Undefined));
  EXPECT_EQ(Kind(Register(3)), int32_t(ValueKind::Undefined));
  EXPECT_NE(Register(2), Register(3));
  EXPECT_EQ(Register(4), root);
  EXPECT_EQ(Register(5), root) << "the child's parent is the root";
  EXPECT_EQ(Register(6), Global());
  Slot(S::ReturnFromFunction, {0});
  const uint32_t g = NewFunction(0x10, {}, 1, 0x20);
  Hold(g, 1);
  PushInt(0);
  Call(g, RootRef(), 0, false);
  // The global object is the same preset that landed in register 6 above. With the five lower bits
  // clear it moves down to register 1, so one register is enough.
  EXPECT_EQ(Register(1), Global()) << "flag 0x20 alone";
}

TEST_F(ScriptCalls, EndlessRecursionStopsAtTheBoundAndTheBlockEndsClean) {
  const uint32_t f = NewFunction(0x10, {}, 0, 0);
  Hold(f, 0);
  const uint32_t activation = Activation(), target = Target();
  uint32_t entered = 0;
  // None of these calls is returned from, so the depth grows by one for each accepted call. The
  // loop runs ten past the limit to show that a refused call gives back the resume position 0x99
  // instead of entering at 0x10.
  for (uint32_t i = 0; i < game::kCallDepthLimit + 10; ++i) {
    PushInt(0);
    if (Call(f, RootRef(), 0x99, false) == 0x10u) ++entered;
  }
  EXPECT_EQ(entered, game::kCallDepthLimit);
  EXPECT_EQ(game::CallDepth(context_), game::kCallDepthLimit);
  EXPECT_TRUE(game::ScriptContextFaulted(context_));
  // Ending the block has to discard the open frames as well: the stack goes down to 0, below
  // base_depth_, and the activation is cleared, so the next block starts without remains of the
  // recursion.
  Slot(S::EndActionBlock);
  EXPECT_EQ(Depth(), 0u);
  EXPECT_EQ(Activation(), 0u);
  Slot(S::BeginActionBlock, {root_});
  EXPECT_NE(Activation(), activation) << "a fresh block";
  EXPECT_EQ(Target(), target);
}

TEST_F(ScriptCalls, DeleteWithPathAndUnbind) {
  const uint32_t o = game::NewPlainScriptObject();
  Hold(o, 0);
  // The member exists but holds undefined. Deleting it removes it and still answers false, the
  // same answer as for a name that was never set, so the result alone does not tell the two apart.
  Set(o, "alpha", game::NewUndefinedValue());
  for (const char* name : {"missing", "alpha"}) {
    PushHeld(kRefs);
    PushText(name);
    Slot(S::DeleteMemberOfValue);
    EXPECT_EQ(BooleanIn(Entry()), 0) << name;
    game::DropTop(context_);
  }
  EXPECT_EQ(game::ScriptObjectAt(o)->properties.count, 0u) << "the undefined member removed";
  const uint32_t chain = game::ContextAt(context_)->scopeChain.count;
  PushInt(5);
  // An integer cannot serve as a scope. The slot still has to lengthen the chain, because a later
  // step that leaves the with block will take one scope off.
  EXPECT_EQ(Slot(S::PushWithScope).r3, 0u);
  EXPECT_EQ(game::ContextAt(context_)->scopeChain.count, chain + 1) << "the innermost scope again";
  PushInt(5);
  Slot(S::GetTargetPath);
  EXPECT_EQ(TextIn(Entry()), "") << "no display object: the empty path";
  game::DropTop(context_);
  // A child bound as a member of the root; the member rebound to another
  // value before the child is unbound stays.
  const uint32_t child = NewDisplay(1, root_);
  Slot(S::CreateDisplayScriptObject, {child});
  PushHeld(MapRef(child));
  Slot(S::GetTargetPath);
  const std::string path = TextIn(Entry());
  // The first and the last dot being the same one, together with the check that a dot exists,
  // means the path has exactly one separator.
  EXPECT_EQ(path.rfind('.'), path.find('.')) << path;
  EXPECT_NE(path.find('.'), std::string::npos) << "root name, separator, child name";
  game::DropTop(context_);
  const uint32_t before = game::ScriptObjectAt(ScriptOf(root_))->properties.count;
  Slot(S::UnbindDisplayNode, {child});
  EXPECT_EQ(game::ScriptObjectAt(ScriptOf(root_))->properties.count, before - 1);
  const uint32_t second = NewDisplay(2, root_);
  Slot(S::CreateDisplayScriptObject, {second});
  const uint32_t count = game::ScriptObjectAt(ScriptOf(root_))->properties.count;
  // Rebind the second child's member name to a number, then unbind it.
  const uint32_t entry = game::ValueMapIndex(context_ + offsetof(game::ScriptContext, displayObjects),
                                             (WriteBE<uint32_t>(kText + 0x800, second), kText + 0x800));
  // The map entry is passed as the member key in the write below, which works because the child's
  // member name stands at its start. That way the test need not know which name the child was
  // given.
  Hold(game::NewIntegerCell(7), 2);
  // The member write takes over the reference it is given, so it gets this copy in slot 3, while
  // slot 2 keeps its own hold on the number.
  game::CopySharedRef(kRefs + 24, kRefs + 16);
  game::ObjectSetMember(ScriptOf(root_), entry, kRefs + 24);
  Slot(S::UnbindDisplayNode, {second});
  // Unbinding compares the member's present value with the child's own script object before
  // removing it. A removal by name alone would delete the script's number 7.
  EXPECT_EQ(game::ScriptObjectAt(ScriptOf(root_))->properties.count, count) << "the rebound member stays";
}

TEST_F(ScriptCalls, MemberReadsAndWrites) {
  const uint32_t array = game::NewScriptArray(0);
  Hold(array, 0);
  // Writing element 3 by number grows the array; reading 9 pushes undefined.
  PushHeld(kRefs);
  PushInt(3);
  PushInt(33);
  Slot(S::ScriptContextSetMember);
  // Writing index 3 into an empty array makes the count 4, one more than the index.
  EXPECT_EQ(game::ArrayCount(array), 4u);
  PushHeld(kRefs);
  PushInt(3);
  Slot(S::ScriptContextGetMember);
  EXPECT_EQ(IntegerIn(Entry()), 33);
  game::DropTop(context_);
  for (int i = 0; i < 2; ++i) {
    PushHeld(kRefs);
    PushInt(9);
    Slot(S::ScriptContextGetMember);
  }
  EXPECT_EQ(Kind(Entry(0)), int32_t(ValueKind::Undefined));
  // Two reads past the end must not share one undefined value, and neither may grow the array: its
  // count is still 4 after reading element 9.
  EXPECT_NE(Entry(0), Entry(1)) << "a fresh undefined each time";
  EXPECT_EQ(game::ArrayCount(array), 4u);
  game::DropTop(context_);
  game::DropTop(context_);
  // A string name on an array goes through the member path.
  PushHeld(kRefs);
  PushText("3");
  Slot(S::ScriptContextGetMember);
  EXPECT_EQ(IntegerIn(Entry()), 33) << "the array's own member read of element 3";
  game::DropTop(context_);
  // The key-0 string stands for the innermost scope (the root here).
  PushText("this");
  PushText("gamma");
  PushInt(8);
  Slot(S::ScriptContextSetMember);
  EXPECT_EQ(IntegerIn(Get(ScriptOf(root_), "gamma")), 8);
  PushText("this");
  PushText("gamma");
  Slot(S::ScriptContextGetMember);
  EXPECT_EQ(IntegerIn(Entry()), 8);
  game::DropTop(context_);
  // Every write took its three operands and left nothing; every read took two and left one value,
  // which the test dropped. Any entry left behind would show here.
  EXPECT_EQ(Depth(), base_depth_);
}

TEST_F(ScriptCalls, MethodCallsNativeAndScripted) {
  // A native member: the fake provider's call slot records the target it sees.
  constexpr uint32_t kProviderClass = 0x4D063000, kProvider = 0x4D063400;
  Claim(kProviderClass, 0x200);
  Claim(kProvider, 16);
  WriteBE<uint32_t>(kProvider, kProviderClass);
  std::vector<uint32_t> targets, counts;
  // A class table has 4-byte entries, so method 44 sits at byte 176. This one writes an empty
  // reference to the result address in r3, so the provider offers no member value and the call
  // goes on to entry 46.
  WriteBE<uint32_t>(kProviderClass + 4 * 44, fakes_.AddAnywhere([](rex::PPCContext& ctx, uint8_t*) {
    rex::Store<uint32_t>(ctx.r3.u32, 0);
    rex::Store<uint32_t>(ctx.r3.u32 + 4, 0);
  }));
  WriteBE<uint32_t>(kProviderClass + 4 * 46, fakes_.AddAnywhere([&](rex::PPCContext& ctx, uint8_t*) {
    // Read during the call, since the target is set to the object just for that time and restored
    // before the slot returns. The argument count arrives in r7 and is handed back as the result.
    targets.push_back(Target());
    counts.push_back(ctx.r7.u32);
    game::InitSharedRef(ctx.r3.u32, game::NewIntegerCell(int32_t(ctx.r7.u32)));
  }));
  const uint32_t o = game::NewPlainScriptObject();
  Hold(o, 0);
  game::ObjectInstallProvider(o, kProvider);
  const uint32_t target = Target();
  // From the bottom up a method call reads its arguments, their count, the object and then the
  // method name on top.
  PushInt(1);
  PushInt(2);
  PushInt(2);
  PushHeld(kRefs);
  PushText("beta");
  // A native method has finished by the time the slot returns, so the answer is the resume
  // position and the result already lies on the stack. A scripted method answers its code
  // position, 0x600 further down, and its frame stays open.
  EXPECT_EQ(Slot(S::ScriptContextCallMethod, {0x55}).r3, 0x55u);
  EXPECT_EQ(targets, std::vector<uint32_t>{o});
  EXPECT_EQ(counts, std::vector<uint32_t>{2});
  EXPECT_EQ(Target(), target) << "the target restored";
  ASSERT_EQ(Depth(), base_depth_ + 1);
  EXPECT_EQ(IntegerIn(Entry()), 2);
  game::DropTop(context_);
  // A method that is missing: the arguments popped, undefined pushed.
  const uint32_t plain = game::NewPlainScriptObject();
  Hold(plain, 1);
  PushInt(7);
  PushInt(1);
  PushHeld(kRefs + 8);
  PushText("nothing");
  Slot(S::ScriptContextCallMethod, {0x55});
  ASSERT_EQ(Depth(), base_depth_ + 1);
  EXPECT_EQ(Kind(Entry()), int32_t(ValueKind::Undefined));
  game::DropTop(context_);
  // A scripted method: entered with the object as this.
  const uint32_t f = NewFunction(0x600, {}, 0, 0);
  Set(plain, "run", f);
  PushInt(0);
  PushHeld(kRefs + 8);
  PushText("run");
  EXPECT_EQ(Slot(S::ScriptContextCallMethod, {0x55}).r3, 0x600u);
  EXPECT_EQ(Target(), plain);
}

TEST_F(ScriptCalls, ARequestToALoadedMovieSendsTheEmptyTextWithoutArguments) {
  std::vector<std::pair<std::string, std::string>> requests;
  int32_t status = 0;
  // Stands in for the player's method call: r4 points to the method name, r5 to the argument text
  // and r6 to the reply buffer. The status in r3 is sign-extended, so -1 reads as negative at
  // either register width.
  fakes_.Add(game::kCallPlayerMethodAddress, [&](rex::PPCContext& ctx, uint8_t*) {
    requests.emplace_back(std::string(rex::GuestStringView(ctx.r4.u32)), std::string(rex::GuestStringView(ctx.r5.u32)));
    rex::WriteGuestString(ctx.r6.u32, "reply");
    ctx.r3.u64 = uint64_t(int64_t(status));
  });
  // A nonzero nested player sends method calls on this display object to that player first. The
  // address is used just as a marker, as the fake never reads it.
  game::DisplayObjectAt(root_)->nestedPlayer = 0x4D064000;
  PushInt(0);
  game::PushRef(context_, context_ + offsetof(game::ScriptContext, root));
  PushText("ask");
  Slot(S::ScriptContextCallMethod, {1});
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0], (std::pair<std::string, std::string>{"ask", ""}));
  EXPECT_EQ(TextIn(Entry()), "reply");
  game::DropTop(context_);
  status = -1;  // refused: the native call follows (none: undefined)
  PushText("arg");
  PushInt(1);
  game::PushRef(context_, context_ + offsetof(game::ScriptContext, root));
  PushText("ask");
  Slot(S::ScriptContextCallMethod, {1});
  EXPECT_EQ(requests.back().second, "arg");
  // The fake fills the reply buffer even when it refuses, so finding undefined here shows that the
  // text is used for an accepted status and ignored otherwise.
  EXPECT_EQ(Kind(Entry()), int32_t(ValueKind::Undefined));
  EXPECT_EQ(Depth(), base_depth_ + 1);
}

TEST_F(ScriptCalls, HandlersAndFunctionCallsByName) {
  // A missing handler and a node without a script object: -1, nothing pushed.
  WriteString(kText + 0x100, "onEvent");
  WriteString(kText + 0x200, "payload");
  EXPECT_EQ(int32_t(Slot(S::ScriptContextCallHandler, {root_, kText + 0x100, kText + 0x200}).r3), -1);
  EXPECT_EQ(int32_t(Slot(S::ScriptContextCallHandler, {0x4D065000, kText + 0x100, kText + 0x200}).r3), -1);
  EXPECT_EQ(Depth(), base_depth_);
  const uint32_t f = NewFunction(0x700, {0}, 0, 0);  // its parameter "alpha"
  Set(ScriptOf(root_), "onEvent", f);
  EXPECT_EQ(Slot(S::ScriptContextCallHandler, {root_, kText + 0x100, kText + 0x200}).r3, 0x700u);
  // The payload text arrives as the handler's first argument and is bound to parameter 0, "alpha",
  // in the new activation.
  EXPECT_EQ(TextIn(Get(Activation(), "alpha")), "payload");
  EXPECT_EQ(Target(), ScriptOf(root_));
  Slot(S::ReturnFromFunction, {0});
  game::DropTop(context_);
  // A function found by name through the scopes.
  Set(Global(), "gamma", NewFunction(0x800, {}, 0, 0));
  PushInt(0);
  PushText("gamma");
  EXPECT_EQ(Slot(S::ScriptContextCallFunction, {0x11}).r3, 0x800u);
  Slot(S::ReturnFromFunction, {0});
  game::DropTop(context_);
  PushInt(0);
  PushText("nowhere");
  // A function name that resolves to nothing has its count and name popped and pushes no value,
  // unlike a missing method, which leaves undefined on the stack.
  EXPECT_EQ(Slot(S::ScriptContextCallFunction, {0x11}).r3, 0x11u);
  EXPECT_EQ(Depth(), base_depth_);
}

// The call of a value by its kind (the stack-top calls of the movie script
// context): a function is entered with the operand as its one argument, a
// name calls the function it resolves to, anything else calls nothing and
// goes on at the given position; both references are consumed.
TEST_F(ScriptCalls, AValueIsCalledByItsKind) {
  // These are slots 32, 33 and 34 of kRefs, so the Hold into slot 32 below fills callee.
  const uint32_t callee = kRefs + 0x100, operand = kRefs + 0x108, kept = kRefs + 0x110;
  auto take = [&](uint32_t ref) { game::TakeTop(context_, ref); };
  // Zero in both words is an empty reference, which stands for no operand. It has to be written
  // again before each call, because the words may still hold an earlier, consumed reference.
  auto empty = [this](uint32_t ref) {
    WriteBE<uint32_t>(ref, 0);
    WriteBE<uint32_t>(ref + 4, 0);
  };
  const uint32_t target = Target();
  const uint32_t depth = Depth();
  // A function with the parameter "alpha" and an operand.
  Hold(NewFunction(0x600, {0}, 0, 0), 32);
  // A second reference keeps the function alive after the call takes the first, so its count can
  // still be read: 1 afterwards means that just this one remains.
  game::CopySharedRef(kept, callee);
  PushText("payload");
  take(operand);
  EXPECT_EQ(game::InvokeScriptValue(context_, 0x11, callee, operand), 0x600u);
  EXPECT_EQ(TextIn(Get(Activation(), "alpha")), "payload");
  EXPECT_EQ(Target(), target) << "this is the current target";
  EXPECT_EQ(game::CallDepth(context_), 1u);
  EXPECT_EQ(CountOfCell(kept), 1u) << "the callee's reference consumed";
  EXPECT_EQ(Slot(S::ReturnFromFunction, {0}).r3, 0x11u) << "the return goes on at the caller's position";
  game::DropTop(context_);
  EXPECT_EQ(Depth(), depth);
  game::ReleaseSharedRef(kept);
  // A name: the function it resolves to, entered with no argument.
  Set(Global(), "gamma", NewFunction(0x800, {0}, 0, 0));
  PushText("gamma");
  take(callee);
  empty(operand);
  // The function declares a parameter but gets no argument; it is entered all the same, and the
  // return goes on at 0x22.
  EXPECT_EQ(game::InvokeScriptValue(context_, 0x22, callee, operand), 0x800u);
  EXPECT_EQ(Slot(S::ReturnFromFunction, {0}).r3, 0x22u);
  game::DropTop(context_);
  EXPECT_EQ(Depth(), depth);
  // Values that are not callable, with and without an operand: the given
  // position, no frame, the stack as it was.
  for (const bool with_operand : {false, true}) {
    PushInt(5);
    take(callee);
    empty(operand);
    if (with_operand) {
      PushInt(9);
      take(operand);
    }
    EXPECT_EQ(game::InvokeScriptValue(context_, 0x33, callee, operand), 0x33u);
    PushText("nowhere");
    take(callee);
    empty(operand);
    EXPECT_EQ(game::InvokeScriptValue(context_, 0x44, callee, operand), 0x44u);
    EXPECT_EQ(game::CallDepth(context_), 0u);
    EXPECT_EQ(Depth(), depth);
  }
  EXPECT_FALSE(game::ScriptContextFaulted(context_));
}

TEST_F(ScriptCalls, DefinitionsLinkAPrototypeWithACopy) {
  // The first two arguments are the code position and the symbol index; 0xFFFFFFFF is -1, no name.
  // A named definition, such as symbol 2 below, binds the function in the innermost scope and
  // leaves the stack alone.
  Slot(S::ScriptContextDefineFunction, {0x900, 0xFFFFFFFFu, 0, 0, 0, kParams});
  ASSERT_EQ(Depth(), base_depth_ + 1) << "anonymous: onto the stack";
  const uint32_t f = Entry();
  EXPECT_EQ(Kind(f), int32_t(ValueKind::Function));
  const uint32_t p = Get(f, "prototype");
  ASSERT_NE(p, 0u);
  EXPECT_EQ(Kind(p), int32_t(ValueKind::Builtin));
  const uint32_t g = Get(p, "constructor");
  EXPECT_EQ(Kind(g), int32_t(ValueKind::Function));
  // The prototype's constructor is a second function object with the same code position. If it
  // were f itself, f and its prototype would hold counted references to each other.
  EXPECT_NE(g, f);
  EXPECT_EQ(rex::GuestRef<game::ScriptFunction>(g)->codePosition, 0x900u);
  game::DropTop(context_);
  // Named (symbol 2, "f") into the innermost scope, then redefined.
  Slot(S::ScriptContextDefineFunction, {0x910, 2, 0, 0, 0, kParams});
  EXPECT_EQ(Depth(), base_depth_);
  const uint32_t first = Get(ScriptOf(root_), "f");
  Slot(S::ScriptContextDefineFunction, {0x920, 2, 0, 0, 0, kParams});
  const uint32_t again = Get(ScriptOf(root_), "f");
  EXPECT_NE(again, first);
  EXPECT_EQ(rex::GuestRef<game::ScriptFunction>(again)->codePosition, 0x920u);
}

TEST_F(ScriptCalls, ConstructionByName) {
  struct Case {
    const char* name;
    int32_t kind;
  };
  // Array, Boolean, Number, Object, String with one argument each.
  for (const Case& c : {Case{"Array", 9}, Case{"Boolean", 4}, Case{"Number", 6}, Case{"Object", 8},
                        Case{"String", 7}}) {
    // Object counts pairs, not values: a count of 1 covers two entries, the name "alpha" and the
    // value 1 above it. The other constructors take one entry for each argument.
    if (std::string(c.name) == "Object") {
      PushText("alpha");
      PushInt(1);
    } else {
      PushInt(1);
    }
    PushInt(1);
    PushText(c.name);
    EXPECT_EQ(Slot(S::ContextConstructByName, {0x42}).r3, 0x42u) << c.name;
    // The operands are gone, and two entries replace them: the new object and an undefined value
    // above it, hence the two drops after each case.
    ASSERT_EQ(Depth(), base_depth_ + 2) << c.name;
    EXPECT_EQ(Kind(Entry(0)), int32_t(ValueKind::Undefined)) << "slot 16 once";
    EXPECT_EQ(Kind(Entry(1)), c.kind) << c.name;
    game::DropTop(context_);
    game::DropTop(context_);
  }
  // The holder with three arguments: they are discarded.
  PushInt(1);
  PushInt(2);
  PushInt(3);
  PushInt(3);
  PushText("Sound");
  Slot(S::ContextConstructByName, {0x42});
  ASSERT_EQ(Depth(), base_depth_ + 2);
  EXPECT_EQ(Kind(Entry(1)), int32_t(ValueKind::StringHolder));
  EXPECT_EQ(game::ScriptObjectAt(Entry(1))->memberProvider,
            game::ContextAt(context_)->soundClassObject.object) << "linked to the sound class object";
  game::DropTop(context_);
  game::DropTop(context_);
  // Bound nowhere: nothing constructed, slot 16 twice.
  PushInt(5);
  PushInt(1);
  PushText("Nothing");
  Slot(S::ContextConstructByName, {0x42});
  // An unknown name still consumes its argument and leaves two entries, so the code that follows
  // finds the same depth whether or not something was built.
  ASSERT_EQ(Depth(), base_depth_ + 2);
  EXPECT_EQ(Kind(Entry(0)), int32_t(ValueKind::Undefined));
  EXPECT_EQ(Kind(Entry(1)), int32_t(ValueKind::Undefined));
  game::DropTop(context_);
  game::DropTop(context_);
  // A script constructor: its position, the fresh object as this, linked
  // to its prototype; the second value released.
  const uint32_t f = NewFunction(0xA00, {}, 0, 0);
  Set(Global(), "Thing", f);
  const uint32_t proto = game::NewPlainScriptObject();
  Set(f, "prototype", proto);
  const uint32_t second = game::NewIntegerCell(1);
  Hold(second, 3);
  PushInt(0);
  // This variant takes one more operand between the argument count and the name. It is consumed
  // without being used as an argument, and slot 3 then holds the last reference to it.
  PushHeld(kRefs + 24);
  PushText("Thing");  // the name on top, the second value below it
  EXPECT_EQ(Slot(S::ContextConstructByNameB, {0x42}).r3, 0xA00u);
  EXPECT_EQ(CountOfCell(kRefs + 24), 1u) << "the second value released";
  // Inside the entered constructor the target is the fresh object, so it can be read here while
  // the frame is still open. The same object lies below the five frame entries, where it remains
  // for the caller after the return.
  const uint32_t made = Target();
  EXPECT_EQ(Kind(made), int32_t(ValueKind::Object));
  EXPECT_EQ(Get(made, "__proto__"), proto);
  EXPECT_EQ(Entry(5), made) << "the fresh object pushed below the frame";
}

}  // namespace
