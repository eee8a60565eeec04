/*
 * Runs script context slots and checks the operand stack, reference counts, pool bytes and fault
 * flag they leave. Operands go on through push helpers, Slot runs an operation, and Entry, Kind
 * and Depth read the result, with entry 0 as the top. The fixtures build on one another:
 * ScriptStack makes the context, ScriptStackProbes adds a value that counts calls made into it,
 * and ScriptBlocks adds the scope and display node that action blocks work from. Case loops drop
 * their result before the next case, so a depth of 1 shows that the operands were taken.
 */
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "console/random.h"
#include "game/ui_runtime/pool_trees.h"
#include "game/ui_runtime/ui_pool.h"
#include "game/ui_runtime/ui_runtime_data.h"
#include "script_context_fixture.h"

namespace {

using game::ScriptContextSlot;
using game::ValueKind;
using S = ScriptContextSlot;

class ScriptStack : public vk8test::ScriptContextTest {
 protected:
  void SetUp() override {
    ScriptContextTest::SetUp();
    // The context exists from here on, so a derived SetUp must call this one before it touches
    // context_.
    SetUpContext();
  }
  // A register array held by the context's +276 (its elements empty).
  uint32_t InstallRegisterArray(uint32_t elements) {
    // The block's first word keeps its size and the object starts 4 bytes in, which is why block +
    // 4 is the address handed on.
    const uint32_t block = game::PoolAlloc(game::kScriptArrayBlockSize);
    rex::Store<uint32_t>(block, game::kScriptArrayBlockSize);
    const uint32_t array = block + 4;
    auto a = game::ScriptArrayAt(array);
    a->base.classTable = game::kScriptValueClass;
    a->base.memberProvider = 0;
    game::PropertyTreeConstruct(array + 8);
    a->base.classTable = game::kScriptArrayClass;
    // Null begin, end and storageEnd make an empty vector. ArrayResize below grows it, and an
    // elements count of 0 leaves it like this.
    a->vectorWord = 0;
    a->begin = 0;
    a->end = 0;
    a->storageEnd = 0;
    if (elements > 0) {
      Claim(kFill, 8);
      // The elements share one integer, 42. Once kFill is released they hold the remaining
      // references, so an array of 2 leaves the value with a count of 2.
      game::InitSharedRef(kFill, game::NewIntegerCell(42));
      game::ArrayResize(array, elements, kFill);
      game::ReleaseSharedRef(kFill);
    }
    // This initialises the reference instead of assigning it, which suits a new context whose
    // registers word is still 0. Call it at most once per context.
    game::InitSharedRef(context_ + offsetof(game::ScriptContext, registers), array);
    return array;
  }
  // Guest address of an 8-byte shared reference with the object's address in its first word.
  static constexpr uint32_t kFill = 0x4D004000;
};

TEST_F(ScriptStack, ConstructionGivesEmptyListsMapsAndReferences) {
  auto c = game::ContextAt(context_);
  EXPECT_EQ(c->classTable, game::kScriptContextClass);
  // A list keeps its head node's address at +4 and its size at +8. The head node links to the next
  // node at +0 and the previous one at +4, so in an empty list both links lead back to the head
  // itself.
  const uint32_t lists[] = {offsetof(game::ScriptContext, operandStack), offsetof(game::ScriptContext, scopeChain),
                            offsetof(game::ScriptContext, pendingActions)};
  std::vector<uint32_t> heads;
  for (uint32_t offset : lists) {
    const uint32_t head = rex::Load<uint32_t>(context_ + offset + 4);
    ASSERT_NE(head, 0u);
    EXPECT_EQ(rex::Load<uint32_t>(head), head);
    EXPECT_EQ(rex::Load<uint32_t>(head + 4), head);
    EXPECT_EQ(rex::Load<uint32_t>(context_ + offset + 8), 0u);
    heads.push_back(head);
  }
  // Two lists with one head node would see each other's entries, so the heads must differ.
  EXPECT_NE(heads[0], heads[1]);
  EXPECT_NE(heads[1], heads[2]);
  EXPECT_EQ(c->internedNames.count, 0u);
  EXPECT_EQ(c->displayObjects.count, 0u);
  EXPECT_NE(c->internedNames.head, c->displayObjects.head);
  for (uint32_t k = 0; k < game::kPresetNameCount; ++k) EXPECT_EQ(c->presetNames[k].symbolIndex, -1);
  // The first range takes in the registers reference at +276, so a new context has no register
  // array until one is installed.
  for (uint32_t offset = 260; offset < 332; offset += 4) EXPECT_EQ(rex::Load<uint32_t>(context_ + offset), 0u);
  for (uint32_t offset = 388; offset <= 400; offset += 4) EXPECT_EQ(rex::Load<uint32_t>(context_ + offset), 0u);
  EXPECT_EQ(c->frameMarker.list, 0u);
  EXPECT_EQ(c->frameMarker.node, 0u);
}

// Walks the pool's used list, in which a block's first word is the address of the next block and 0
// ends the chain.
uint32_t UsedBlocks() {
  uint32_t n = 0;
  for (uint32_t h = game::Pool()->usedHead; h != 0; h = rex::Load<uint32_t>(h)) ++n;
  return n;
}

TEST_F(ScriptStack, ConstructionTakesThreeListHeadsAndTwoMapHeads) {
  const uint32_t block = game::PoolAlloc(game::kScriptContextSize);
  // Counted after the context's own block is taken, so the difference is what the constructor
  // allocates: 3 list heads + 2 map heads = 5.
  const uint32_t before = UsedBlocks();
  game::ConstructScriptContext(block + 4);
  EXPECT_EQ(UsedBlocks() - before, 5u);
}

TEST_F(ScriptStack, ValueArrayAtCopiesAnElementOrMakesAFreshUndefined) {
  const uint32_t array = InstallRegisterArray(2);
  Claim(kFill + 8, 16);
  const uint32_t element = rex::Load<uint32_t>(game::ScriptArrayAt(array)->begin);
  const uint32_t held = CountOfCell(game::ScriptArrayAt(array)->begin);
  EXPECT_EQ(held, 2u) << "both elements hold the one fill value";
  // The copy is a further reference to the same object: the count goes from 2 to 3, and the
  // release brings it back to 2.
  game::ValueArrayAt(kFill + 8, array, 0);
  EXPECT_EQ(rex::Load<uint32_t>(kFill + 8), element);
  EXPECT_EQ(CountOfCell(game::ScriptArrayAt(array)->begin), held + 1);
  game::ReleaseSharedRef(kFill + 8);
  EXPECT_EQ(CountOfCell(game::ScriptArrayAt(array)->begin), held);
  // Index 2 is the first one past the end. 0xFFFFFFFF is -1 as an unsigned word, so a signed range
  // check would let it through.
  for (uint32_t n : {2u, 0xFFFFFFFFu}) {
    game::ValueArrayAt(kFill + 8, array, n);
    EXPECT_EQ(Kind(rex::Load<uint32_t>(kFill + 8)), int32_t(ValueKind::Undefined)) << n;
    EXPECT_EQ(CountOfCell(kFill + 8), 1u);
    game::ReleaseSharedRef(kFill + 8);
  }
  EXPECT_EQ(game::ArrayCount(array), 2u) << "a read never grows the array";
}

TEST_F(ScriptStack, PushPopKeepsCountsAndTheTopIsTheLastPushed) {
  const uint64_t free_before = game::PoolFreeBytes();
  PushInt(1);
  PushInt(2);
  ASSERT_EQ(Depth(), 2u);
  EXPECT_EQ(IntegerIn(Entry(0)), 2);
  EXPECT_EQ(IntegerIn(Entry(1)), 1);
  EXPECT_EQ(EntryCount(0), 1u) << "the stack holds the only reference";
  {
    // The inner scope ends the local's life before the pool is measured. A value it still held
    // would be missing from the free bytes.
    game::ScriptLocals local(1);
    game::TakeTop(context_, local[0]);
    EXPECT_EQ(IntegerIn(local.Object(0)), 2);
    EXPECT_EQ(Depth(), 1u);
  }
  game::DropTop(context_);
  EXPECT_EQ(Depth(), 0u);
  EXPECT_EQ(game::PoolFreeBytes(), free_before) << "every value and node came back";
  EXPECT_FALSE(game::ScriptContextFaulted(context_));
}

TEST_F(ScriptStack, EachBuiltSlotHoldsItsRoutine) {
  struct Case {
    S slot;
    uint32_t routine;
  };
  const Case cases[] = {
      {S::CreateMovieScriptContext, game::kCreateMovieScriptContextAddress},
      {S::DuplicateTop, game::kDuplicateTopAddress},
      {S::StoreRegister, game::kStoreRegisterAddress},
      {S::PushStringConstant, game::kPushStringConstantAddress},
      {S::PushNull, game::kPushNullAddress},
      {S::PushUndefined, game::kPushUndefinedAddress},
      {S::PushRegister, game::kPushRegisterAddress},
      {S::PushBoolean, game::kPushBooleanAddress},
      {S::PushNumber, game::kPushNumberAddress},
      {S::PushInteger, game::kPushIntegerAddress},
      {S::SwapTop, game::kSwapTopAddress},
      {S::AddOperator, 0x8216BE00},
      {S::ShiftRightUnsignedOperator, 0x8216BEA0},
      {S::DecrementOperator, 0x8216BEF0},
      {S::StrictEquals, game::kStrictEqualsAddress},
      {S::LogicalAnd, game::kLogicalAndAddress},
      {S::LogicalOr, game::kLogicalOrAddress},
      {S::LogicalNot, game::kLogicalNotAddress},
      {S::ConvertToInteger, game::kConvertToIntegerAddress},
      {S::ConvertToString, game::kConvertToStringAddress},
      {S::TypeOfValue, game::kTypeOfValueAddress},
      {S::TextLength, game::kTextLengthAddress},
      {S::Substring, game::kSubstringAddress},
      {S::CharacterCode, game::kCharacterCodeAddress},
      {S::CharacterFromCode, game::kCharacterFromCodeAddress},
      {S::RandomBelow, game::kRandomBelowAddress},
      {S::TopOperandText, game::kTopOperandTextAddress},
  };
  for (const Case& c : cases) {
    // The table is big-endian guest memory with slot n at byte 4 * n, so a routine placed one slot
    // off fails here with its slot number.
    EXPECT_EQ(ReadBE<uint32_t>(game::kScriptContextClass + 4 * uint32_t(c.slot)), c.routine) << uint32_t(c.slot);
  }
  // Every slot holds a routine, distinct from its neighbours.
  for (uint32_t slot = 0; slot + 1 < game::kScriptContextSlotCount; ++slot) {
    // The loop stops one slot early because it also reads the following word, which for the last
    // slot would lie outside the table.
    const uint32_t word = ReadBE<uint32_t>(game::kScriptContextClass + 4 * slot);
    EXPECT_NE(word, 0u) << slot;
    EXPECT_NE(word, ReadBE<uint32_t>(game::kScriptContextClass + 4 * slot + 4)) << slot;
  }
}

TEST_F(ScriptStack, OperatorEntriesApplyTheirSlotInEntryOrder) {
  struct Case {
    S slot;
    int32_t left, right;
    int32_t kind;
    double value;  // integer, number or boolean as a number
  };
  // Shifting -16 right by 2 gives -4, so ShiftRightOperator keeps the sign. Dividing 6 by 4 gives
  // the number 1.5, while 7 modulo 4 stays the integer 3.
  const Case cases[] = {
      {S::AddOperator, 6, 3, 5, 9},         {S::SubtractOperator, 6, 3, 5, 3},
      {S::MultiplyOperator, 6, 3, 5, 18},   {S::DivideOperator, 6, 4, 6, 1.5},
      {S::ModuloOperator, 7, 4, 5, 3},      {S::BitAndOperator, 6, 3, 5, 2},
      {S::BitOrOperator, 6, 3, 5, 7},       {S::BitXorOperator, 6, 3, 5, 5},
      {S::ShiftLeftOperator, 6, 3, 5, 48},  {S::ShiftRightOperator, -16, 2, 5, -4},
      {S::ShiftRightUnsignedOperator, 16, 2, 5, 4},
      {S::EqualsOperator, 6, 6, 4, 1},      {S::LessThanOperator, 6, 3, 4, 0},
      {S::GreaterThanOperator, 6, 3, 4, 1},
  };
  for (const Case& c : cases) {
    // The left operand goes on first and the right one on top. SubtractOperator with 6 and 3 gives
    // 3; operands taken the other way round would give -3.
    PushInt(c.left);
    PushInt(c.right);
    Slot(c.slot);
    ASSERT_EQ(Depth(), 1u) << uint32_t(c.slot);
    const uint32_t v = Entry();
    ASSERT_EQ(Kind(v), c.kind) << uint32_t(c.slot);
    // The kind picks the reader, because integers, numbers and booleans are read differently: 5 is
    // an integer, 6 a number, and the remaining cases are booleans, kind 4.
    const double got = c.kind == 5 ? IntegerIn(v) : c.kind == 6 ? NumberIn(v) : BooleanIn(v);
    EXPECT_EQ(got, c.value) << uint32_t(c.slot);
    game::DropTop(context_);
  }
  PushInt(41);
  Slot(S::IncrementOperator);
  EXPECT_EQ(IntegerIn(Entry()), 42);
  // A one-operand operator replaces the top, so the steps add up: 42, 41, 40.
  Slot(S::DecrementOperator);
  Slot(S::DecrementOperator);
  EXPECT_EQ(IntegerIn(Entry()), 40);
}

TEST_F(ScriptStack, ConstantsAndRegisters) {
  PushBool(false);
  // 0x100 is not zero as a word, but its low byte is, so the value pushed is false.
  Slot(S::PushBoolean, {0x100});
  EXPECT_EQ(Kind(Entry()), int32_t(ValueKind::Boolean));
  EXPECT_EQ(BooleanIn(Entry()), 0) << "only the low byte counts";
  // 16777217 is 2^24 + 1, which a float cannot hold. It rounds to 16777216, which shows that
  // numbers are kept in single precision.
  PushNum(16777217.0);
  EXPECT_EQ(NumberIn(Entry()), 16777216.0f);
  Slot(S::PushNull);
  EXPECT_EQ(Kind(Entry()), int32_t(ValueKind::Null));
  Slot(S::PushStringConstant, {2});
  EXPECT_EQ(TextIn(Entry()), "delta") << "symbol 2 of the sorted names";

  // The context's own four registers: store leaves the stack, read copies.
  PushInt(7);
  Slot(S::StoreRegister, {3});
  // Six values have been pushed so far: two booleans, a number, null, a string and the 7. A store
  // that popped its operand would leave 5.
  EXPECT_EQ(Depth(), 6u);
  // One reference is the stack's and one is register 3's. Reading the register back adds the third
  // below.
  EXPECT_EQ(EntryCount(), 2u);
  Slot(S::PushRegister, {3});
  EXPECT_EQ(Entry(0), Entry(1));
  EXPECT_EQ(EntryCount(), 3u);
  // An unset register reads as a fresh undefined value.
  Slot(S::PushRegister, {1});
  EXPECT_EQ(Kind(Entry()), int32_t(ValueKind::Undefined));
  EXPECT_EQ(EntryCount(), 1u);
  // With the undefined value gone the 7 is on top again, so an undefined read from register 4
  // cannot be the stored value itself.
  game::DropTop(context_);
  // Register 4 and up without an array: reads undefined, the write dropped.
  Slot(S::StoreRegister, {4});
  Slot(S::PushRegister, {4});
  EXPECT_EQ(Kind(Entry()), int32_t(ValueKind::Undefined));
}

TEST_F(ScriptStack, RegisterArrayReadsPastItsEndAndStoresGrowIt) {
  const uint32_t array = InstallRegisterArray(1);
  Slot(S::PushRegister, {3});
  EXPECT_EQ(Kind(Entry()), int32_t(ValueKind::Undefined));
  EXPECT_EQ(game::ArrayCount(array), 1u) << "a read leaves the array";
  game::DropTop(context_);
  PushInt(9);
  // The register number is the array index. Storing to register 4 grows the array from 1 element
  // to 5: 42 at index 0, undefined at 1 to 3, and 9 at 4.
  Slot(S::StoreRegister, {4});
  ASSERT_EQ(game::ArrayCount(array), 5u);
  // Loaded after the store, since growing may move the elements. They are 8 bytes apart, so
  // element n lies at begin + 8 * n.
  const uint32_t begin = game::ScriptArrayAt(array)->begin;
  EXPECT_EQ(IntegerIn(rex::Load<uint32_t>(begin)), 42) << "the old element stays";
  const uint32_t hole = rex::Load<uint32_t>(begin + 8);
  EXPECT_EQ(Kind(hole), int32_t(ValueKind::Undefined));
  EXPECT_EQ(rex::Load<uint32_t>(begin + 16), hole);
  EXPECT_EQ(rex::Load<uint32_t>(begin + 24), hole) << "the new elements share one undefined value";
  // A count of 3 for three new elements means that filling them left no extra reference behind.
  EXPECT_EQ(CountOfCell(begin + 8), 3u);
  EXPECT_EQ(rex::Load<uint32_t>(begin + 32), Entry()) << "register 4 holds the top value";
  EXPECT_EQ(Depth(), 1u);
  Slot(S::PushRegister, {4});
  EXPECT_EQ(IntegerIn(Entry()), 9);
}

TEST_F(ScriptStack, DuplicateSharesOneObjectAndSwapExchanges) {
  PushInt(1);
  Slot(S::DuplicateTop);
  ASSERT_EQ(Depth(), 2u);
  EXPECT_EQ(Entry(0), Entry(1));
  EXPECT_EQ(EntryCount(), 2u);
  game::DropTop(context_);
  PushInt(2);  // a = 1 below, b = 2 on top
  Slot(S::SwapTop);
  EXPECT_EQ(IntegerIn(Entry(0)), 1);
  EXPECT_EQ(IntegerIn(Entry(1)), 2);
}

TEST_F(ScriptStack, OperatorsChooseTheirReceiver) {
  // Each case pushes its operands itself.
  auto run = [this](auto push, S slot) {
    push();
    Slot(slot);
  };
  struct Expect {
    const char* what;
    int32_t kind;
    std::string text;
  };
  // Kinds 5, 6 and 7 are integer, number and string. A number or string on either side sets the
  // result's kind, so 5 + 2.5 and 2.5 + 5 both give 7.5. Two integers divide to a number even when
  // the result is whole (6 / 3), while 7 / false gives an integer, the largest 32-bit one.
  // Undefined counts as 0 here.
  std::vector<std::pair<Expect, std::function<void()>>> cases = {
      {{"7 / 2", 6, "3.5"}, [&] { run([&] { PushInt(7); PushInt(2); }, S::DivideOperator); }},
      {{"7 % 2", 5, "1"}, [&] { run([&] { PushInt(7); PushInt(2); }, S::ModuloOperator); }},
      {{"6 / 3", 6, "2"}, [&] { run([&] { PushInt(6); PushInt(3); }, S::DivideOperator); }},
      {{"7 / false", 5, "2147483647"}, [&] { run([&] { PushInt(7); PushBool(false); }, S::DivideOperator); }},
      {{"5 + 2.5", 6, "7.5"}, [&] { run([&] { PushInt(5); PushNum(2.5); }, S::AddOperator); }},
      {{"2.5 + 5", 6, "7.5"}, [&] { run([&] { PushNum(2.5); PushInt(5); }, S::AddOperator); }},
      {{"1 + s", 7, "1s"}, [&] { run([&] { PushInt(1); PushText("s"); }, S::AddOperator); }},
      {{"s + 1", 7, "s1"}, [&] { run([&] { PushText("s"); PushInt(1); }, S::AddOperator); }},
      {{"undefined + 5", 5, "5"}, [&] { run([&] { PushUndef(); PushInt(5); }, S::AddOperator); }},
      {{"++undefined", 5, "1"}, [&] { run([&] { PushUndef(); }, S::IncrementOperator); }},
      {{"object + 1 (no copy of an object)", 5, "1"},
       [&] { run([&] { PushInt(0); Slot(S::InitObject); PushInt(1); }, S::AddOperator); }},
  };
  for (auto& [expect, body] : cases) {
    body();
    // The object case first pushes a 0, which InitObject takes and replaces with the object, so
    // there too two operands become one result.
    ASSERT_EQ(Depth(), 1u) << expect.what;
    EXPECT_EQ(Kind(Entry()), expect.kind) << expect.what;
    EXPECT_EQ(TopText(), expect.text) << expect.what;
    game::DropTop(context_);
  }
}

TEST_F(ScriptStack, OperatorsLeaveTheirOperandsUnchanged) {
  PushInt(5);
  // The store leaves the 5 on the stack as the left operand, with register 0 holding the same
  // object. An add that wrote its result into that operand would turn the register into 8.
  Slot(S::StoreRegister, {0});  // a variable shares the value
  PushInt(3);
  Slot(S::AddOperator);
  EXPECT_EQ(IntegerIn(Entry()), 8);
  game::DropTop(context_);
  Slot(S::PushRegister, {0});
  EXPECT_EQ(IntegerIn(Entry()), 5);
  // The same check for a one-operand operator: the top is the register's own object, so the 6 has
  // to be a new value.
  Slot(S::IncrementOperator);
  EXPECT_EQ(IntegerIn(Entry()), 6);
  game::DropTop(context_);
  Slot(S::PushRegister, {0});
  EXPECT_EQ(IntegerIn(Entry()), 5);
}

// A value of a test class: an integer whose boolean and equality slots
// count their calls.
class ScriptStackProbes : public ScriptStack {
 protected:
  static constexpr uint32_t kProbeClass = 0x4D005000;
  // Builds an integer cell whose class table is a copy with two slots replaced. The table is
  // written again on every call, and the probes of one test add to the same two counters.
  uint32_t NewProbe(int32_t value) {
    Claim(kProbeClass, 4 * game::kValueSlotCount);
    // Starting from the integer table keeps the remaining slots working as they do for an integer.
    for (uint32_t slot = 0; slot < game::kValueSlotCount; ++slot) {
      WriteBE<uint32_t>(kProbeClass + 4 * slot, ReadBE<uint32_t>(game::kIntegerCellClass + 4 * slot));
    }
    // r3 carries the result of a PowerPC call. The answer is 1 whatever the cell holds, so even a
    // probe of 0 counts as true.
    WriteBE<uint32_t>(kProbeClass + 4 * 22, fakes_.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
      ++to_boolean_;
      ctx.r3.u64 = 1;
    }));
    // Equality also answers 1 whatever the other operand is, so a result of 0 cannot come from
    // this routine.
    WriteBE<uint32_t>(kProbeClass + 4 * 38, fakes_.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
      ++equals_;
      ctx.r3.u64 = 1;
    }));
    const uint32_t cell = game::NewIntegerCell(value);
    // A cell's first word is its class table address. Changing it here redirects this one cell and
    // leaves ordinary integers alone.
    rex::Store<uint32_t>(cell, kProbeClass);
    return cell;
  }
  // Both counters keep adding up, so a test sets the one it checks back to 0 before each case.
  int to_boolean_ = 0;
  int equals_ = 0;
};

TEST_F(ScriptStackProbes, LogicalOperatorsShortCircuitOnTheLeft) {
  struct Case {
    S slot;
    bool left;
    uint8_t result;
    int right_asked;
  };
  const Case cases[] = {
      {S::LogicalAnd, false, 0, 0},
      {S::LogicalAnd, true, 1, 1},
      {S::LogicalOr, true, 1, 0},
      {S::LogicalOr, false, 1, 1},
  };
  for (const Case& c : cases) {
    to_boolean_ = 0;
    PushBool(c.left);
    // The probe is the right operand, and the left is a plain boolean whose conversion is not
    // counted. With false on the left, LogicalAnd gives 0 and asks nothing; with true it asks the
    // probe once and the probe's 1 becomes the result. Both operands leave the stack either way.
    game::PushNewValue(context_, NewProbe(0));
    Slot(c.slot);
    ASSERT_EQ(Depth(), 1u);
    EXPECT_EQ(BooleanIn(Entry()), c.result) << uint32_t(c.slot) << c.left;
    EXPECT_EQ(to_boolean_, c.right_asked) << uint32_t(c.slot) << c.left;
    game::DropTop(context_);
  }
  PushInt(0);
  Slot(S::LogicalNot);
  EXPECT_EQ(BooleanIn(Entry()), 1);
}

TEST_F(ScriptStackProbes, StrictEqualsAsksOnlyComparableKinds) {
  struct Case {
    const char* what;
    std::function<void()> push_right;
    int equals_calls;
    uint8_t result;
  };
  const Case cases[] = {
      {"integer and integer", [&] { PushInt(4); }, 1, 1},
      {"integer and number", [&] { PushNum(4.0); }, 1, 1},
      {"integer and string", [&] { PushText("4"); }, 0, 0},
      {"integer and boolean", [&] { PushBool(true); }, 0, 0},
  };
  for (const Case& c : cases) {
    equals_ = 0;
    // The probe is the left operand. Its equality slot would answer 1 for any right side, so a
    // result of 0 with no call shows that the kinds alone decided.
    game::PushNewValue(context_, NewProbe(4));
    c.push_right();
    Slot(S::StrictEquals);
    ASSERT_EQ(Depth(), 1u) << c.what;
    EXPECT_EQ(equals_, c.equals_calls) << c.what;
    EXPECT_EQ(BooleanIn(Entry()), c.result) << c.what;
    game::DropTop(context_);
  }
  // The image's table: equal kinds from 2 on, and integer with number both ways.
  for (int32_t l = 0; l < 14; ++l) {
    for (int32_t r = 0; r < 14; ++r) {
      // Kinds 0 and 1 do not match even themselves. The table has 14 bytes per left kind: left 5
      // with right 6 is byte 14 * 5 + 6 = 76, and the reverse is 14 * 6 + 5 = 89.
      const bool expected = (l == r && l >= 2) || (l == 5 && r == 6) || (l == 6 && r == 5);
      EXPECT_EQ(ReadBE<uint8_t>(game::kStrictEqualityTable + 14 * l + r) != 0, expected) << l << "," << r;
    }
  }
}

TEST_F(ScriptStack, TextOperations) {
  struct Case {
    const char* what;
    std::function<void()> body;
    int32_t kind;
    std::string text;
  };
  // Substring takes the text, the start and the length, pushed in that order. The start counts
  // from 1 and 0 is taken as 1, so 12345 from 2 for 3 gives "234"; a length past the end is cut.
  // CharacterFromCode uses the low byte: 321 - 256 = 65 is "A", and 256 leaves 0, the empty text.
  // CharacterCode reads its byte as unsigned, hence 233 and not -23. The length of 2.5 is that of
  // its text, 3 characters.
  const Case cases[] = {
      {"substring from 1", [&] { PushInt(12345); PushInt(1); PushInt(2); Slot(S::Substring); }, 7, "12"},
      {"substring from 0", [&] { PushInt(12345); PushInt(0); PushInt(2); Slot(S::Substring); }, 7, "12"},
      {"substring 2, 3", [&] { PushInt(12345); PushInt(2); PushInt(3); Slot(S::Substring); }, 7, "234"},
      {"substring past the text", [&] { PushText("abc"); PushInt(2); PushInt(100); Slot(S::Substring); }, 7, "bc"},
      {"substring from past the end", [&] { PushText("abc"); PushInt(9); PushInt(1); Slot(S::Substring); }, 7, ""},
      {"substring at the end", [&] { PushText("abc"); PushInt(4); PushInt(1); Slot(S::Substring); }, 7, ""},
      {"character of 321", [&] { PushInt(321); Slot(S::CharacterFromCode); }, 7, "A"},
      {"character of 256", [&] { PushInt(256); Slot(S::CharacterFromCode); }, 7, ""},
      {"code of the empty text", [&] { PushText(""); Slot(S::CharacterCode); }, 5, "0"},
      {"code of a byte above 127", [&] { PushText("\xE9"); Slot(S::CharacterCode); }, 5, "233"},
      {"length of 2.5", [&] { PushNum(2.5); Slot(S::TextLength); }, 5, "3"},
      {"integer of 2.5", [&] { PushNum(2.5); Slot(S::ConvertToInteger); }, 5, "2"},
      {"string of 12", [&] { PushInt(12); Slot(S::ConvertToString); }, 7, "12"},
      {"type of an integer", [&] { PushInt(1); Slot(S::TypeOfValue); }, 7, "integer"},
      {"random below 1", [&] { PushInt(1); Slot(S::RandomBelow); }, 5, "0"},
      {"random below 0", [&] { PushInt(0); Slot(S::RandomBelow); }, 5, "0"},
  };
  for (const Case& c : cases) {
    c.body();
    ASSERT_EQ(Depth(), 1u) << c.what;
    EXPECT_EQ(Kind(Entry()), c.kind) << c.what;
    EXPECT_EQ(TopText(), c.text) << c.what;
    game::DropTop(context_);
  }
  // Starts past the end, a length too long and a random bound of 0 are ordinary input, so none of
  // them may set the fault.
  EXPECT_FALSE(game::ScriptContextFaulted(context_));
}

TEST_F(ScriptStack, RandomBelowIsTheRemainderOfTheLibrarysDraw) {
  console::srand(7);
  const int32_t draw = console::rand();
  // Seeding again with the same number makes the slot draw the value just read into draw.
  console::srand(7);
  PushInt(-10);
  Slot(S::RandomBelow);
  // In C++ the remainder takes the sign of the dividend, and the draw is not negative, so a bound
  // of -10 gives the same result as 10.
  EXPECT_EQ(IntegerIn(Entry()), draw % 10) << "non-negative also for a negative bound";
}

TEST_F(ScriptStack, ConstructionByCountConvertsTheFirstArgument) {
  // A value other than 0 shows that the result is read from this constant.
  WriteBE<float>(game::kValueZero, 0.25f);  // the image constant a count of 0 gives
  PushInt(99);  // below the call
  PushNum(2.5);  // second argument
  PushNum(7.5);  // first argument
  // The count goes on top of the arguments, the first argument directly below it. From the bottom
  // the stack is 99, 2.5, 7.5, 2; the call takes the upper three, converts 7.5 with the routine
  // passed in and pushes the result, which leaves a depth of 2.
  PushInt(2);
  game::ConstructNumberValue(context_, game::ValueSlotThunkAddress(game::ValueSlot::ToNumber));
  ASSERT_EQ(Depth(), 2u) << "both arguments popped";
  EXPECT_EQ(NumberIn(Entry()), 7.5f);
  EXPECT_EQ(IntegerIn(Entry(1)), 99);
  PushInt(0);
  game::ConstructNumberValue(context_, game::ValueSlotThunkAddress(game::ValueSlot::ToNumber));
  ASSERT_EQ(Depth(), 3u) << "nothing popped";
  EXPECT_EQ(NumberIn(Entry()), 0.25f);
  PushInt(5);
  PushInt(1);
  game::ConstructStringValue(context_, game::ValueSlotThunkAddress(game::ValueSlot::ToScriptString));
  EXPECT_EQ(TextIn(Entry()), "5");
  PushInt(0);
  PushInt(1);
  game::ConstructBooleanValue(context_, game::ValueSlotThunkAddress(game::ValueSlot::ToBoolean));
  EXPECT_EQ(Kind(Entry()), int32_t(ValueKind::Boolean));
  EXPECT_EQ(BooleanIn(Entry()), 0);
  EXPECT_FALSE(game::ScriptContextFaulted(context_));
  // A count past the stack pops what there is.
  PushInt(10);
  // Below the count lie five values: 99, 7.5, 0.25, "5" and false. A count of 10 takes all five,
  // and the one result pushed afterwards makes the depth 1.
  game::ConstructNumberValue(context_, game::ValueSlotThunkAddress(game::ValueSlot::ToNumber));
  EXPECT_EQ(Depth(), 1u);
  EXPECT_TRUE(game::ScriptContextFaulted(context_));
}

TEST_F(ScriptStack, AnEmptyStackGivesUndefinedOperandsAndSetsTheFault) {
  // Both operands are missing, yet a result is still pushed, so the depth is what code after an
  // add expects.
  Slot(S::AddOperator);
  ASSERT_EQ(Depth(), 1u);
  EXPECT_EQ(Kind(Entry()), int32_t(ValueKind::Integer)) << "undefined + undefined: the integer receiver";
  EXPECT_TRUE(game::ScriptContextFaulted(context_));
  // Cleared so that the check at the end speaks for SwapTop and DuplicateTop, which push nothing
  // when the stack is empty.
  game::ClearScriptContextFault(context_);
  game::DropTop(context_);
  Slot(S::SwapTop);
  Slot(S::DuplicateTop);
  EXPECT_EQ(Depth(), 0u);
  EXPECT_TRUE(game::ScriptContextFaulted(context_));
}

TEST_F(ScriptStack, AFullStackRefusesThePushAndReleasesTheValue) {
  for (uint32_t i = 0; i < game::kScriptStackLimit; ++i) PushInt(int32_t(i));
  ASSERT_EQ(Depth(), game::kScriptStackLimit);
  EXPECT_FALSE(game::ScriptContextFaulted(context_));
  // Measured with the stack already full, so equal bytes afterwards mean that neither the refused
  // value nor a list node for it was kept.
  const uint64_t free_before = game::PoolFreeBytes();
  PushInt(-1);
  EXPECT_EQ(Depth(), game::kScriptStackLimit);
  EXPECT_EQ(IntegerIn(Entry()), int32_t(game::kScriptStackLimit - 1));
  EXPECT_EQ(game::PoolFreeBytes(), free_before) << "the refused value was released";
  EXPECT_TRUE(game::ScriptContextFaulted(context_));
}

TEST_F(ScriptStack, PoolExhaustionAbandonsTheOperation) {
  // Take every block the pool has left.
  while (game::PoolAlloc(16) != 0) {
  }
  // The slot cannot get memory for its value, so the call comes back marked as abandoned and the
  // stack has no half-made entry.
  const auto result = Slot(S::PushInteger, {5});
  EXPECT_TRUE(result.abandoned);
  EXPECT_TRUE(game::ScriptContextFaulted(context_));
  EXPECT_EQ(Depth(), 0u);
}

class ScriptBlocks : public ScriptStack {
 protected:
  // Gives the last scope and the script object of kNode one and the same object, which ScopeObject
  // returns for comparison with the context's target.
  void SetUp() override {
    ScriptStack::SetUp();
    // A scope for top-level code to take its target from.
    Claim(kScope, 8);
    game::InitSharedRef(kScope, game::NewPlainScriptObject());
    const uint32_t chain = context_ + offsetof(game::ScriptContext, scopeChain);
    const uint32_t head = rex::Load<uint32_t>(chain + 4);
    // Appends by hand at the end of the circular list: the new node's next is the head and its
    // previous is the old last node. In an empty list that last node is the head itself, so no
    // special case is needed.
    const uint32_t node = game::NewPoolPair(chain, head, rex::Load<uint32_t>(head + 4), kScope);
    game::ListIncreaseSize(chain, 1);
    // The old last node is reached through head + 4, so its next link has to be set before the
    // line below overwrites that word.
    rex::Store<uint32_t>(rex::Load<uint32_t>(head + 4), node);
    rex::Store<uint32_t>(head + 4, node);
    // The display node top-level code runs on: its script object is the scope.
    WriteBE<uint32_t>(kNode, kNode);
    // The map entry for kNode keeps its reference at +16.
    const uint32_t entry =
        game::ValueMapIndex(context_ + offsetof(game::ScriptContext, displayObjects), kNode) + 16;
    game::AssignSharedRef(entry, kScope);
    // The scope chain and the map entry hold references of their own, so the object outlives this
    // release and can still be read through the node.
    game::ReleaseSharedRef(kScope);
    Store(kScopeObject, rex::Load<uint32_t>(node + 8));
  }
  static constexpr uint32_t kNode = 0x4D006100;
  void Store(uint32_t at, uint32_t word) { WriteBE<uint32_t>(at, word); }
  uint32_t ScopeObject() const { return ReadBE<uint32_t>(kScopeObject); }
  static constexpr uint32_t kScopeObject = 0x4D006010;
  static constexpr uint32_t kScope = 0x4D006000;
};

TEST_F(ScriptBlocks, BeginSetsUpTopLevelCodeAndEndRestores) {
  PushInt(100);
  auto c = game::ContextAt(context_);
  const uint32_t marker_before = c->frameMarker.node;
  Slot(S::BeginActionBlock, {kNode});
  EXPECT_EQ(c->target.object, ScopeObject()) << "the target is the last scope";
  ASSERT_EQ(Depth(), 2u);
  EXPECT_EQ(IntegerIn(Entry()), -1) << "the integer -1 through slot 20";
  EXPECT_EQ(c->frameMarker.list, Stack());
  // Entry 1 is the 100, which was the top when the block began. The marker therefore separates the
  // block's own values from those below it.
  EXPECT_EQ(c->frameMarker.node, EntryNode(1)) << "the stack's first node";
  EXPECT_EQ(Kind(c->activation.object), int32_t(ValueKind::Object));
  EXPECT_EQ(c->registers.object, 0u);
  const uint32_t outer_activation = c->activation.object;

  // Two more values for the outer block. The inner block adds its own -1 and the 3, so the stack
  // from the bottom is 100, -1, 1, 2, -1, 3.
  PushInt(1);
  PushInt(2);
  Slot(S::BeginActionBlock, {kNode});
  EXPECT_EQ(game::ActionBlockDepth(context_), 2u);
  EXPECT_NE(c->activation.object, outer_activation);
  PushInt(3);
  Slot(S::EndActionBlock);
  // The last two go and 100, -1, 1, 2 stay.
  EXPECT_EQ(Depth(), 4u) << "the inner block's values dropped";
  EXPECT_EQ(c->activation.object, outer_activation);
  // The 100 is now entry 3, so the marker is back on the node it had in the outer block.
  EXPECT_EQ(c->frameMarker.node, EntryNode(3));
  Slot(S::EndActionBlock);
  EXPECT_EQ(Depth(), 1u);
  EXPECT_EQ(IntegerIn(Entry()), 100);
  EXPECT_EQ(c->activation.object, 0u);
  EXPECT_EQ(c->target.object, 0u);
  EXPECT_EQ(c->frameMarker.node, marker_before);
  EXPECT_EQ(game::ActionBlockDepth(context_), 0u);
  EXPECT_FALSE(game::ScriptContextFaulted(context_));
}

TEST_F(ScriptBlocks, BlocksNestAtMostThirtyTwoDeep) {
  // The blocks are left open on purpose, so the next begin meets the depth limit.
  for (uint32_t i = 0; i < game::kActionBlockDepthLimit; ++i) Slot(S::BeginActionBlock, {kNode});
  EXPECT_FALSE(game::ScriptContextFaulted(context_));
  const uint32_t depth = Depth();
  Slot(S::BeginActionBlock, {kNode});
  EXPECT_TRUE(game::ScriptContextFaulted(context_));
  EXPECT_EQ(Depth(), depth) << "the refused block set nothing up";
  EXPECT_EQ(game::ActionBlockDepth(context_), game::kActionBlockDepthLimit);
  // Callers pair each begin with an end. The end of a refused block must close nothing, or it
  // would end the innermost accepted block too early.
  Slot(S::EndActionBlock);  // the refused one's end
  EXPECT_EQ(game::ActionBlockDepth(context_), game::kActionBlockDepthLimit);
  // One end for each accepted block is then enough to bring both the stack and the block depth
  // back to 0.
  for (uint32_t i = 0; i < game::kActionBlockDepthLimit; ++i) Slot(S::EndActionBlock);
  EXPECT_EQ(Depth(), 0u);
  EXPECT_EQ(game::ActionBlockDepth(context_), 0u);
}

TEST_F(ScriptBlocks, ABlockThatTookTheOuterValuesLeavesNoStaleMarker) {
  // This node is the top when the outer block begins, so the outer frame's marker points at it.
  PushInt(1);
  Slot(S::BeginActionBlock, {kNode});
  Slot(S::BeginActionBlock, {kNode});
  // The inner block pops everything, the outer frame's marker node included.
  while (Depth() > 0) game::DropTop(context_);
  // The saved outer marker names a node that has been popped. Restoring it would leave the context
  // pointing at released memory, so the marker goes to the list's head and the fault is set.
  Slot(S::EndActionBlock);
  auto c = game::ContextAt(context_);
  EXPECT_TRUE(game::ScriptContextFaulted(context_));
  EXPECT_EQ(c->frameMarker.node, rex::Load<uint32_t>(Stack() + 4)) << "the empty stack's head: no frame";
  // Ending the outer block still works with its values gone, and the block depth returns to 0.
  Slot(S::EndActionBlock);
  EXPECT_EQ(game::ActionBlockDepth(context_), 0u);
}

}  // namespace
