/*
 * Builds script values in a pool inside guest memory, calls their routines and reads the results
 * back out of guest memory. A value's address is the place of its class table pointer: the block
 * size lies 4 bytes before it and the payload, where there is one, 8 bytes after it. Routines are
 * reached in two ways, through the table of the value itself or through the fixed thunk address of
 * a slot, and both must end in the same code. The fixture makes the pool and writes the class
 * tables before a test builds its first value.
 */
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "console/crt.h"
#include "game/ui_runtime/pool_containers.h"
#include "game/ui_runtime/pool_string.h"
#include "game/ui_runtime/shared_ref.h"
#include "game/ui_runtime/value_cells.h"
#include "game/ui_script/script_value.h"
#include "ui_pool_fixture.h"

namespace {

using game::ValueKind;
using game::ValueSlot;

// These four addresses lie in the one range of 0x400 bytes that SetUp claims from kRef, which ends
// at 0x40001400. An address added here must stay below that end or be claimed by its test.
constexpr uint32_t kRef = 0x40001000;
constexpr uint32_t kText = 0x40001100;
constexpr uint32_t kList = 0x40001200;
constexpr uint32_t kKey = 0x40001300;

// Fixture with a pool of 0x10000 bytes and the class tables in place. The helpers take guest
// addresses of values, so a test can mix cells from the builders with blocks it fills by hand.
class ScriptValues : public vk8test::UiPoolTest {
 protected:
  void SetUp() override {
    UiPoolTest::SetUp();
    MakePool(0x10000);
    WriteValueClasses();
    Claim(kRef, 0x400);
  }
  // A value of a class with no payload (12-byte block).
  uint32_t NewEmpty(uint32_t class_table) {
    // The size word is written by hand because the block does not come from a value builder.
    // Returning block + 4 puts the size at value - 4, the table at value + 0 and a zero word at
    // value + 4, the layout the tests read back from clones.
    const uint32_t block = game::PoolAlloc(12);
    rex::Store<uint32_t>(block, 12);
    rex::Store<uint32_t>(block + 4, class_table);
    rex::Store<uint32_t>(block + 8, 0);
    return block + 4;
  }
  // Finds the routine in the value's own table and passes the value as first argument. It does not
  // fit slots that take a result address first, such as GetMember and ToScriptString.
  template <typename R = uint32_t, typename... Args> R Slot(uint32_t value, ValueSlot slot, Args... args) {
    return rex::CallGuest<R>(game::ValueRoutine(value, slot), value, args...);
  }
  // Starts from the slot's fixed thunk address, so the value has to be among the arguments. The
  // thunk picks the table from that value, which lets one call serve cells of different classes.
  template <typename R = void, typename... Args> R Thunk(ValueSlot slot, Args... args) {
    return rex::CallGuest<R>(game::ValueSlotThunkAddress(slot), args...);
  }
  int32_t IntegerOf(uint32_t cell) { return rex::Load<int32_t>(cell + 8); }
  float NumberOf(uint32_t cell) { return rex::Load<float>(cell + 8); }
  // A boolean's payload is the single byte at +8. Reading a whole word here would take in the
  // three bytes after it, and on big-endian data the flag would land in the top byte.
  uint8_t BooleanOf(uint32_t cell) { return rex::Load<uint8_t>(cell + 8); }
};

// Each class through its written table: kind, type name, the block of a
// clone, and no display object.
TEST_F(ScriptValues, EachClassAnswersItsKindTypeNameAndClone) {
  // The frame marker is a 20-byte block filled by hand. Only its size and class are written, so
  // the loop below checks no payload for it.
  const uint32_t marker = game::PoolAlloc(20) + 4;
  rex::Store<uint32_t>(marker - 4, 20);
  rex::Store<uint32_t>(marker, game::kFrameMarkerCellClass);
  struct Case {
    uint32_t value;
    ValueKind kind;
    uint32_t type_name;
    const char* text;
    uint32_t clone_block;
  };
  // The base class row answers Undefined as its kind although its type name is "value", so kind
  // and name have to be checked separately. Type names are compared by address as well as by text,
  // because the address must also equal the class table plus kTypeNameOffset.
  const Case cases[] = {
      {NewEmpty(game::kScriptValueClass), ValueKind::Undefined, 0x82010770, "value", 12},
      {NewEmpty(game::kNullValueClass), ValueKind::Null, 0x8201097C, "null", 12},
      {NewEmpty(game::kUndefinedValueClass), ValueKind::Undefined, 0x82010A34, "undefined", 12},
      {marker, ValueKind::FrameMarker, 0x82010DA4, "frame marker", 20},
      {game::NewIntegerCell(-9), ValueKind::Integer, 0x82010E5C, "integer", 16},
      {game::NewBooleanCell(1), ValueKind::Boolean, 0x82010F14, "boolean", 16},
      {game::NewNumberCell(2.5), ValueKind::Number, 0x82010FCC, "number", 16},
  };
  for (const Case& c : cases) {
    const uint32_t table = rex::Load<uint32_t>(c.value);
    EXPECT_EQ(Slot<int32_t>(c.value, ValueSlot::GetKind), int32_t(c.kind)) << c.text;
    EXPECT_EQ(Slot(c.value, ValueSlot::GetTypeName), c.type_name) << c.text;
    EXPECT_EQ(c.type_name, table + game::kTypeNameOffset);
    EXPECT_EQ(rex::ReadGuestString(c.type_name), c.text);
    EXPECT_EQ(Slot(c.value, ValueSlot::GetDisplayObject), 0u) << c.text;
    const uint32_t clone = Slot(c.value, ValueSlot::CloneValue);
    ASSERT_NE(clone, 0u) << c.text;
    EXPECT_NE(clone, c.value);
    // The clone is addressed like its source, past its size word, so the size read here shows that
    // the clone got a block of its class's own size: 20 bytes for the marker, 16 for cells with a
    // payload, 12 for the rest.
    EXPECT_EQ(rex::Load<uint32_t>(clone - 4), c.clone_block) << c.text;
    EXPECT_EQ(rex::Load<uint32_t>(clone + 4), 0u);
    EXPECT_EQ(Slot<int32_t>(clone, ValueSlot::GetKind), int32_t(c.kind)) << c.text;
    EXPECT_LT(int32_t(c.kind), game::kValueKindCount);
    // Valid kinds run from 1 to kValueKindCount - 1, so a zero word can't pass for a kind.
    EXPECT_GT(int32_t(c.kind), 0);
  }
  // The names are written after the tables: neither ran into the other.
  for (const game::ValueClassInfo& c : game::kPlainValueClasses) {
    EXPECT_NE(ReadBE<uint32_t>(c.classTable), 0u);
    EXPECT_NE(ReadBE<uint32_t>(c.classTable + 4 * 41), 0u);
  }
}

TEST_F(ScriptValues, ANumberHoldsTheNearestSingleAndTheLastReleaseFreesItsBlock) {
  // Taken before the cell and its count exist, so the comparison at the end covers both
  // allocations.
  const uint64_t free_before = game::PoolFreeBytes();
  const uint32_t number = game::NewNumberCell(0.1);
  // Comparing bits asks for exactly the single nearest to 0.1. The next check widens it to double,
  // where it differs from 0.1, so the cell can't have kept the double's precision.
  EXPECT_EQ(std::bit_cast<uint32_t>(NumberOf(number)), std::bit_cast<uint32_t>(0.1f));
  EXPECT_NE(double(NumberOf(number)), 0.1);
  EXPECT_EQ(rex::Load<uint32_t>(number - 4), 16u);
  game::InitSharedRef(kRef, number);
  // Each reference takes 8 bytes, so the copy sits at kRef + 8. With two holders the first release
  // only lowers the count, and the cell must still show its number class.
  game::CopySharedRef(kRef + 8, kRef);
  game::ReleaseSharedRef(kRef);
  EXPECT_EQ(rex::Load<uint32_t>(number), game::kNumberCellClass) << "still held";
  game::ReleaseSharedRef(kRef + 8);
  // This word is read after the block went back to the pool. The check therefore depends on the
  // pool leaving the word at +4 of a freed block as the destructor wrote it.
  EXPECT_EQ(rex::Load<uint32_t>(number), game::kScriptValueClass) << "its destructor stored the base class";
  EXPECT_EQ(game::PoolFreeBytes(), free_before) << "value and count cell freed";
}

TEST_F(ScriptValues, IntegerOperatorsThroughTheThunks) {
  struct Case {
    ValueSlot slot;
    int32_t value, other, expected;
    bool trap;
  };
  // Modulo keeps the sign of the left operand, and the two cases without a usable quotient leave
  // it unchanged and log a trap. Right shifts use the low six bits of the count: 65 acts as 1, so
  // 16 becomes 8, while 32 to 63 leave only the sign, 0 or -1. ShiftRightUnsignedValue keeps the
  // sign and rounds toward zero, so -7 by 1 gives -3 and not -4. Multiply and increment wrap at 32
  // bits, and dividing 7 by 0 gives the largest integer without a trap.
  const Case cases[] = {
      {ValueSlot::ModuloValue, 7, 3, 1, false},
      {ValueSlot::ModuloValue, -7, 3, -1, false},
      {ValueSlot::ModuloValue, 7, -3, 1, false},
      {ValueSlot::ModuloValue, 5, 0, 5, true},
      {ValueSlot::ModuloValue, std::numeric_limits<int32_t>::min(), -1, std::numeric_limits<int32_t>::min(), true},
      {ValueSlot::ShiftRightValue, -8, 1, -4, false},
      {ValueSlot::ShiftRightValue, 5, 32, 0, false},
      {ValueSlot::ShiftRightValue, -5, 40, -1, false},
      {ValueSlot::ShiftRightValue, 16, 65, 8, false},
      {ValueSlot::ShiftRightUnsignedValue, -7, 1, -3, false},
      {ValueSlot::MultiplyValue, 65536, 65536, 0, false},
      {ValueSlot::IncrementValue, std::numeric_limits<int32_t>::max(), 0, std::numeric_limits<int32_t>::min(), false},
      {ValueSlot::DivideValue, 7, 0, std::numeric_limits<int32_t>::max(), false},
      {ValueSlot::AddValue, 2, 3, 5, false},
  };
  for (const Case& c : cases) {
    // A fresh capture for each case keeps the trap message of one case from satisfying the next.
    vk8test::LogCapture log;
    const uint32_t self = game::NewIntegerCell(c.value);
    const uint32_t other = game::NewIntegerCell(c.other);
    // The operator stores its result in the left operand. IncrementValue takes no second operand,
    // and the one passed here for the sake of a common call has no effect on it.
    Thunk(c.slot, self, other);
    EXPECT_EQ(IntegerOf(self), c.expected) << int(c.slot) << ": " << c.value << ", " << c.other;
    EXPECT_EQ(IntegerOf(other), c.other) << "the other operand is not changed";
    EXPECT_EQ(log.Contains("tw/td trap hit (type 0)"), c.trap) << c.value << " % " << c.other;
  }
  const uint32_t seven = game::NewIntegerCell(7);
  EXPECT_EQ((Thunk<uint32_t>(ValueSlot::EqualsValue, seven, game::NewNumberCell(7.9))), 1u)
      << "the number's ToInteger truncates";
  EXPECT_EQ((Thunk<uint32_t>(ValueSlot::LessThanValue, seven, game::NewIntegerCell(8))), 1u);
  EXPECT_EQ((Thunk<double>(ValueSlot::ToNumber, seven)), 7.0);
}

TEST_F(ScriptValues, BooleanAndNumberOperators) {
  // The steps on these cells build on each other. The or turns "no" into 1, and the later and with
  // 0 has something to clear only because of that.
  const uint32_t no = game::NewBooleanCell(0), yes = game::NewBooleanCell(1);
  Thunk(ValueSlot::BitOrValue, no, game::NewIntegerCell(3));
  EXPECT_EQ(BooleanOf(no), 1) << "false | ToBoolean 1";
  Thunk(ValueSlot::BitXorValue, yes, game::NewBooleanCell(1));
  EXPECT_EQ(BooleanOf(yes), 0);
  Thunk(ValueSlot::BitAndValue, no, game::NewBooleanCell(0));
  EXPECT_EQ(BooleanOf(no), 0);
  EXPECT_EQ(Slot<int32_t>(game::NewBooleanCell(1), ValueSlot::ToInteger), 1);
  EXPECT_EQ(Slot<double>(game::NewBooleanCell(1), ValueSlot::ToNumber), 1.0);

  struct Case {
    ValueSlot slot;
    float value;
    uint32_t other;
    float expected;
  };
  // 16777216 is 2 to the 24th, where singles are 2 apart, so adding 1 rounds back to the same
  // number. Division by zero gives infinity here, unlike the integer cell's largest value. Modulo
  // again follows the sign of the left operand: -7.5 by 2 leaves -1.5.
  const Case cases[] = {
      {ValueSlot::AddValue, 16777216.0f, game::NewIntegerCell(1), 16777216.0f},
      {ValueSlot::AddValue, 0.5f, game::NewNumberCell(0.25), 0.75f},
      {ValueSlot::DivideValue, 3.0f, game::NewIntegerCell(0), std::numeric_limits<float>::infinity()},
      {ValueSlot::DivideValue, 3.0f, game::NewNumberCell(2.0), 1.5f},
      {ValueSlot::ModuloValue, 7.5f, game::NewNumberCell(2.0), 1.5f},
      {ValueSlot::ModuloValue, -7.5f, game::NewNumberCell(2.0), -1.5f},
      {ValueSlot::BitAndValue, 3.0f, game::NewIntegerCell(1), 3.0f},  // a number has no bitwise operators
      {ValueSlot::ShiftLeftValue, 3.0f, game::NewIntegerCell(1), 3.0f},
  };
  for (const Case& c : cases) {
    const uint32_t self = game::NewNumberCell(c.value);
    Thunk(c.slot, self, c.other);
    EXPECT_EQ(NumberOf(self), c.expected) << int(c.slot) << " " << c.value;
  }
}

TEST_F(ScriptValues, ClonesAreIndependent) {
  const uint32_t integer = game::NewIntegerCell(4);
  const uint32_t integer_clone = Slot(integer, ValueSlot::CloneValue);
  Thunk(ValueSlot::IncrementValue, integer);
  EXPECT_EQ(IntegerOf(integer), 5);
  EXPECT_EQ(IntegerOf(integer_clone), 4);
  const uint32_t number = game::NewNumberCell(1.5);
  const uint32_t number_clone = Slot(number, ValueSlot::CloneValue);
  // The integer test above changes the original and this one changes the clone, so sharing would
  // show in either direction.
  Thunk(ValueSlot::DecrementValue, number_clone);
  EXPECT_EQ(NumberOf(number), 1.5f);
  EXPECT_EQ(NumberOf(number_clone), 0.5f);
  EXPECT_EQ(rex::Load<uint32_t>(number_clone), game::kNumberCellClass);

  const uint32_t undefined = NewEmpty(game::kUndefinedValueClass);
  // The mark at +4 shows whether the clone copies its source or is built anew; the clone must hold
  // 0 there.
  rex::Store<uint32_t>(undefined + 4, 0x1234);
  const uint32_t undefined_clone = Slot(undefined, ValueSlot::CloneValue);
  EXPECT_EQ(rex::Load<uint32_t>(undefined_clone), game::kUndefinedValueClass);
  EXPECT_EQ(rex::Load<uint32_t>(undefined_clone + 4), 0u) << "every undefined value is alike";
  game::InitSharedRef(kRef, undefined_clone);
  const uint64_t free = game::PoolFreeBytes();
  game::ReleaseSharedRef(kRef);
  // The free count is taken after InitSharedRef, when the count cell is already allocated. The
  // release then returns two blocks, and each of them, the 12-byte one included, counts as 32
  // bytes in the pool.
  EXPECT_EQ(game::PoolFreeBytes(), free + 32 + 32) << "its 12-byte block and the count go back";
}

// Undefined and null: their texts, the zero conversions, kind equality and
// empty members.
TEST_F(ScriptValues, UndefinedAndNullAnswerTheContractsOfTheirSlots) {
  const uint32_t undefined = NewEmpty(game::kUndefinedValueClass);
  const uint32_t null = NewEmpty(game::kNullValueClass);
  NewString(kText);
  // The text comes back by value, so the address of the result goes first and the value second.
  // The second call reuses the same string and must replace the text of the first.
  Thunk<uint32_t>(ValueSlot::ToScriptString, kText, undefined);
  EXPECT_EQ(game::StringText(kText), "undefined");
  Thunk<uint32_t>(ValueSlot::ToScriptString, kText, null);
  EXPECT_EQ(game::StringText(kText), "null");
  for (uint32_t v : {undefined, null}) {
    EXPECT_EQ(Thunk<uint32_t>(ValueSlot::ToBoolean, v), 0u);
    EXPECT_EQ(Slot<int32_t>(v, ValueSlot::ToInteger), 0);
    EXPECT_EQ(Slot<double>(v, ValueSlot::ToNumber), 0.0);
  }
  // Two separate undefined cells are equal, while undefined and null differ: the kind decides, not
  // the address.
  EXPECT_EQ((Thunk<uint32_t>(ValueSlot::EqualsValue, undefined, NewEmpty(game::kUndefinedValueClass))), 1u);
  EXPECT_EQ((Thunk<uint32_t>(ValueSlot::EqualsValue, undefined, null)), 0u);

  // A number's members: reads are empty, writes release the value, the
  // enumeration appends only the end marker.
  const uint32_t number = game::NewNumberCell(1.0);
  Claim(kRef + 0x20, 8);
  // GetMember also returns through an address that comes before the value, so the routine is
  // called directly and not through Slot, which would pass the value first.
  rex::CallGuest(game::ValueRoutine(number, ValueSlot::GetMember), kRef + 0x20, number, kKey);
  EXPECT_EQ(rex::Load<uint32_t>(kRef + 0x20), 0u);
  game::InitSharedRef(kRef, game::NewIntegerCell(3));
  game::CopySharedRef(kRef + 8, kRef);
  Slot(number, ValueSlot::SetMember, kKey, kRef + 8);
  // The word at kRef + 4 points to the count. It stood at 2 with both references, and SetMember
  // gives up the one it was handed; kRef still holds the value, which keeps the count cell valid
  // to read.
  EXPECT_EQ(rex::Load<uint32_t>(rex::Load<uint32_t>(kRef + 4)), 1u) << "the written value is released";

  // An empty list is a head node whose two links point to itself, with the head's address at kList
  // + 4 and the length at kList + 8. Appending needs these links in place. The first node is then
  // found through the head's first word and its value at +8.
  const uint32_t head = game::PoolAlloc(12);
  rex::Store<uint32_t>(head, head);
  rex::Store<uint32_t>(head + 4, head);
  rex::Store<uint32_t>(kList + 4, head);
  rex::Store<uint32_t>(kList + 8, 0);
  Slot(number, ValueSlot::EnumerateMemberNames, kList);
  ASSERT_EQ(rex::Load<uint32_t>(kList + 8), 1u);
  const uint32_t marker = rex::Load<uint32_t>(rex::Load<uint32_t>(head) + 8);
  EXPECT_EQ(Slot<int32_t>(marker, ValueSlot::GetKind), int32_t(ValueKind::Null));
}

// Each of the 19 thunks continues in its slot of the value it is given (r4
// for the by-value text), every argument register as it was.
TEST_F(ScriptValues, EveryThunkContinuesInItsSlotOfTheValue) {
  constexpr uint32_t kTable = 0x40003000;
  constexpr uint32_t kValue = 0x40003400;
  WriteBE<uint32_t>(kValue, kTable);
  uint32_t seen_slot = 0;
  std::vector<uint32_t> seen_args;
  // Every slot gets its own fake that records its index and the first three argument registers. A
  // thunk that jumps to a neighbouring slot, or alters a register on the way, shows up in what was
  // recorded.
  for (uint32_t slot = 0; slot < game::kValueSlotCount; ++slot) {
    WriteSlots(kTable, {{slot, fakes_.AddAnywhere([&seen_slot, &seen_args, slot](rex::PPCContext& ctx, uint8_t*) {
                           seen_slot = slot;
                           seen_args = {ctx.r3.u32, ctx.r4.u32, ctx.r5.u32};
                           ctx.r3.u64 = 0x77;
                         })}});
  }
  EXPECT_EQ(std::size(game::kValueSlotThunks), 19u);
  for (const game::ValueSlotThunkEntry& e : game::kValueSlotThunks) {
    const bool text = e.slot == ValueSlot::ToScriptString;
    const uint32_t r3 = text ? 0x40004000 : kValue;
    const uint32_t r4 = text ? kValue : 0x40004100;
    seen_slot = 99;
    // The 0x77 set by the fake must come back as the thunk's result, so the thunk may not change
    // r3 after the slot's routine either.
    EXPECT_EQ(rex::CallGuest<uint32_t>(e.address, r3, r4, uint32_t{5}), 0x77u);
    EXPECT_EQ(seen_slot, uint32_t(e.slot)) << std::hex << e.address;
    EXPECT_EQ(seen_args, (std::vector<uint32_t>{r3, r4, 5}));
  }
}

TEST_F(ScriptValues, TheRunTimeCastKnowsTheValueClasses) {
  // No size word is written for this block, since the test neither clones nor releases it; the
  // cast needs just the class table.
  const uint32_t marker = game::PoolAlloc(20) + 4;
  rex::Store<uint32_t>(marker, game::kFrameMarkerCellClass);
  const uint32_t integer = game::NewIntegerCell(1);
  EXPECT_EQ(console::RTDynamicCast(marker, 0, game::kScriptValueType, game::kFrameMarkerCellType, 0), marker);
  // An integer is a script value but no frame marker, so the cast down yields 0. The cast to its
  // own base gives back the same address.
  EXPECT_EQ(console::RTDynamicCast(integer, 0, game::kScriptValueType, game::kFrameMarkerCellType, 0), 0u);
  EXPECT_EQ(console::RTDynamicCast(integer, 0, game::kScriptValueType, game::kScriptValueType, 0), integer);
  EXPECT_EQ(console::RTDynamicCast(integer, 0, game::kScriptValueType, game::kScriptObjectType, 0), 0u);
}

TEST_F(ScriptValues, AnExhaustedPoolRaisesFromTheBuilders) {
  // The pool made in SetUp is shut down first, and one of size 0 takes its place, so even a single
  // 16-byte cell cannot be had and the builder has to raise instead of returning an address.
  game::ShutdownPool();
  MakePool(0);
  EXPECT_THROW(game::NewIntegerCell(1), console::LogicError);
  EXPECT_THROW(game::NewNumberCell(1), console::LogicError);
}

}  // namespace
