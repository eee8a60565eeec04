/*
 * Drives the pool strings, and the heap strings that share their record, through construction,
 * growth, assignment, append, comparison and release. Tests that need a pool make one of a chosen
 * size, build string records at fixed guest addresses, call the routines directly or through the
 * function table, then read back length, capacity and text. The pool's free byte count is the
 * shared state that shows whether a block was taken, kept or given back. Calls that must be
 * refused are expected to raise a logic error and leave existing text as it was.
 */
#include <cstdint>
#include <string>

#include "console/crt.h"
#include "console/heap.h"
#include "game/support/stack_frame.h"
#include "game/ui_runtime/pool_string.h"
#include "game/ui_runtime/ui_runtime_data.h"
#include "rex/memory/guest_heap.h"
#include "ui_pool_fixture.h"

namespace {

using game::PoolString;
using game::StringText;

// The two records lie 0x100 apart, which leaves room behind kT for the scratch text that some
// tests write at kT + 0x40.
constexpr uint32_t kS = 0x40001000;
constexpr uint32_t kT = 0x40001100;

class PoolStrings : public vk8test::UiPoolTest {
 protected:
  rex::GuestRef<PoolString> Str(uint32_t s) { return rex::GuestRef<PoolString>(s); }

  // A string record with its own pool block of the given capacity.
  uint32_t StringOfCapacity(uint32_t s, uint32_t capacity, std::string_view text) {
    // Makes an empty inline string first, then turns it into one with a block by hand. A capacity
    // above 15 is what makes the word at +4 a pointer rather than inline text. Capacity 100 asks
    // the pool for 101 bytes, one of them for the closing zero.
    NewString(s);
    const uint32_t block = game::PoolAlloc(capacity + 1);
    rex::WriteGuestString(block, text);
    WriteBE<uint32_t>(s + 4, block);
    Str(s)->capacity = capacity;
    Str(s)->length = uint32_t(text.size());
    return s;
  }

  // After `first` (which may make a string of its own), the free bytes lie
  // only on the class-0 list: the length checks pass, yet no block of
  // another class is to be had.
  template <typename F> void FreeBytesOnlyOnTheClass0List(uint32_t first_bytes, F first) {
    // Each PoolAlloc(16) uses 32 bytes, so the eight calls below use up the added 256, provided
    // `first` takes exactly first_bytes. If it takes less, bump bytes remain and the assertion on
    // them fails.
    MakePool(first_bytes + 32 * 8);
    first();
    uint32_t blocks[8];
    for (uint32_t& b : blocks) b = game::PoolAlloc(16);
    // The eighth block stays allocated, so 7 * 32 = 224 bytes are free, all of them in blocks that
    // hold 16 bytes.
    for (int i = 0; i < 7; ++i) game::PoolFree(blocks[i]);
    ASSERT_EQ(game::Pool()->bumpRemainder, 0u);
    ASSERT_EQ(game::PoolFreeBytes(), 7u * 32);
  }

  // `f` must raise a LogicError of exactly this class table. An exception of another type is not
  // caught here and fails the test in the framework.
  template <typename F> void ExpectLogicError(uint32_t class_table, F f) {
    try {
      f();
      ADD_FAILURE() << "no logic error";
    } catch (const console::LogicError& error) {
      EXPECT_EQ(error.class_table(), class_table);
    }
  }
};

TEST_F(PoolStrings, ConstructionKeepsShortTextsInline) {
  MakePool(0x1000);
  WriteString(kT + 0x40, "0123456789abcdef");
  struct Case {
    uint32_t length;
    uint32_t capacity;
  };
  // 15 is the longest inline text. A length of 16 needs a block, and 16 OR 15 gives capacity 31.
  for (const Case c : {Case{0, 15}, Case{15, 15}, Case{16, 31}}) {
    const uint32_t free_before = uint32_t(game::PoolFreeBytes());
    // Cuts the source to the wanted length with a zero. The full text is written again at the end
    // of the round, since the next case needs the byte lost here.
    WriteBE<uint8_t>(kT + 0x40 + c.length, 0);
    game::PoolStringAssignCStr(kS, kT + 0x40);
    EXPECT_EQ(Str(kS)->length, c.length);
    EXPECT_EQ(Str(kS)->capacity, c.capacity);
    EXPECT_EQ(StringText(kS), std::string("0123456789abcdef").substr(0, c.length));
    EXPECT_EQ(rex::Load<uint8_t>(game::StringData(kS) + c.length), 0);
    // The 32-byte block costs 48 free bytes because its header takes 16 more. Inline texts must
    // leave the count alone.
    EXPECT_EQ(uint32_t(game::PoolFreeBytes()), c.capacity < 16 ? free_before : free_before - 48)
        << "a 32-byte block for 31 bytes and the zero";
    game::PoolStringTidy(kS, 1, 0);
    WriteString(kT + 0x40, "0123456789abcdef");
  }
  EXPECT_EQ(game::PoolFreeBytes(), 0x1000u) << "the tidy gave the block back";
}

// Growth: n OR 15, or the old capacity and a half, unless the pool's
// largest size forbids it.
TEST_F(PoolStrings, GrowthFollowsTheCapacityRule) {
  struct Case {
    uint32_t capacity;  // before (15: inline)
    uint32_t grow_to;
    uint32_t expected;
  };
  // In these cases the larger of the two results wins. From 47 to 48, OR gives 63 and the half
  // more gives 47 + 23 = 70, so 70. From 31 to 32, OR gives 47 and the half more only 46, so 47.
  const Case cases[] = {
      {15, 20, 31}, {100, 101, 150}, {31, 32, 47}, {47, 48, 70}, {31, 100, 111},
  };
  MakePool(0x4000);
  for (const Case& c : cases) {
    if (c.capacity == 15) {
      NewString(kS, "abc");
    } else {
      StringOfCapacity(kS, c.capacity, "abc");
    }
    EXPECT_EQ(game::PoolStringGrow(kS, c.grow_to, 0), 1u);
    EXPECT_EQ(Str(kS)->capacity, c.expected) << c.capacity << " to " << c.grow_to;
    EXPECT_EQ(Str(kS)->length, 3u) << "the length is the caller's";
    EXPECT_EQ(StringText(kS), "abc");
    // Gives the block back before the next case builds a new record over this one, which would
    // lose the pointer.
    game::PoolStringTidy(kS, 1, 0);
  }
}

TEST_F(PoolStrings, TheLargestSizeIsTheFreeBytesLessOne) {
  // 0x38 free bytes in the bump region; the blocks come from a large free
  // block, which does not count.
  MakePool(0x80020 + 32 + 0x38);
  // The request for 0x80001 bytes takes 0x80020 with rounding and header, and the 16-byte one
  // takes 32. Together they use up the pool but for the 0x38 bytes the test wants left.
  const uint32_t large = game::PoolAlloc(0x80001);
  game::PoolAlloc(16);
  game::PoolFree(large);
  ASSERT_EQ(game::PoolFreeBytes(), 0x38u);
  NewString(kS, "keep");
  // 0x30 OR 15 is 0x3F, above the largest size of 0x37, so the capacity falls back to the very
  // size asked for.
  EXPECT_EQ(game::PoolStringGrow(kS, 0x30, 0), 1u);
  EXPECT_EQ(Str(kS)->capacity, 0x30u) << "0x3F would pass the largest size 0x37";
  EXPECT_EQ(StringText(kS), "keep");
  // Remembered so that the refused growth can be shown to leave the string on the same block, not
  // merely with equal text.
  const uint32_t block = rex::Load<uint32_t>(kS + 4);
  ExpectLogicError(console::kLengthErrorClass, [&] { game::PoolStringGrow(kS, 0x38, 0); });
  EXPECT_EQ(Str(kS)->capacity, 0x30u);
  EXPECT_EQ(rex::Load<uint32_t>(kS + 4), block);
  EXPECT_EQ(StringText(kS), "keep");
  EXPECT_EQ(game::PoolStringGrow(kS, 0x37, 0), 1u) << "one below passes";
}

TEST_F(PoolStrings, AFailedReallocationKeepsTheText) {
  FreeBytesOnlyOnTheClass0List(48, [&] {
    NewString(kS, "inline");
    NewString(kT, "a text in its own block");  // capacity 31: a 48-byte block
  });
  const uint32_t block = rex::Load<uint32_t>(kT + 4);
  // Size 20 passes the length check, as 224 bytes are free, but capacity 31 needs a 32-byte block
  // and the free ones hold 16. The failed allocation is reported as a length error too.
  ExpectLogicError(console::kLengthErrorClass, [&] { game::PoolStringGrow(kS, 20, 0); });
  EXPECT_EQ(Str(kS)->capacity, 15u);
  EXPECT_EQ(StringText(kS), "inline");
  // This string already owns a block, so the new one must be obtained before the old one is freed.
  // In the other order the failure would leave the record pointing at a freed block.
  ExpectLogicError(console::kLengthErrorClass, [&] { game::PoolStringGrow(kT, 40, 0); });
  EXPECT_EQ(Str(kT)->capacity, 31u);
  EXPECT_EQ(rex::Load<uint32_t>(kT + 4), block);
  EXPECT_EQ(StringText(kT), "a text in its own block");
  EXPECT_EQ(game::PoolFreeBytes(), 7u * 32) << "the block was not given up";
}

TEST_F(PoolStrings, SubstringAssignment) {
  MakePool(0x1000);
  NewString(kT, "abcdefghijklmnopqrstuvwxyz");
  struct Case {
    uint32_t position, count;
    const char* text;
  };
  // The count is cut to what is left: position 20 with count 100 yields the last six letters.
  // Position 26 equals the length and is still valid, giving an empty text; 27 is the first to
  // raise.
  for (const Case c : {Case{0, game::kWholeString, "abcdefghijklmnopqrstuvwxyz"}, Case{3, 4, "defg"},
                       Case{20, 100, "uvwxyz"}, Case{26, 5, ""}}) {
    NewString(kS, "old");
    game::PoolStringAssignSub(kS, kT, c.position, c.count);
    EXPECT_EQ(StringText(kS), c.text) << c.position;
    EXPECT_EQ(Str(kS)->length, std::string(c.text).size());
    // The first case needs a block for its 26 letters, so the string is released before the next
    // round sets up kS again.
    game::PoolStringTidy(kS, 1, 0);
  }
  NewString(kS, "old");
  ExpectLogicError(console::kOutOfRangeClass, [&] { game::PoolStringAssignSub(kS, kT, 27, 1); });
  EXPECT_EQ(StringText(kS), "old");
  // Its own tail: the first three bytes are erased in place.
  game::PoolStringAssignSub(kT, kT, 3, game::kWholeString);
  EXPECT_EQ(StringText(kT), "defghijklmnopqrstuvwxyz");
  // The text now starts at "d", so position 2 is "f". Here both the tail and the front have to be
  // cut in place.
  game::PoolStringAssignSub(kT, kT, 2, 3);
  EXPECT_EQ(StringText(kT), "fgh");
}

TEST_F(PoolStrings, AssigningFromItsOwnTextReadsNoFreedStorage) {
  MakePool(0x1000);
  // Twenty characters do not fit inline, so the text lies in a block and the source pointer below
  // points into the middle of it. The ten bytes must be copied out before that block may be freed
  // or overwritten.
  NewString(kS, "0123456789abcdefghij");
  const uint32_t data = game::StringData(kS);
  game::PoolStringAssignText(kS, data + 10, 10);
  EXPECT_EQ(StringText(kS), "abcdefghij");
}

TEST_F(PoolStrings, EraseAndCompare) {
  MakePool(0x1000);
  NewString(kS, "abcdef");
  game::StringErase(kS, 6, 3);
  EXPECT_EQ(StringText(kS), "abcdef") << "at the length: nothing";
  ExpectLogicError(console::kOutOfRangeClass, [&] { game::StringErase(kS, 7, 1); });
  game::StringErase(kS, 1, 2);
  EXPECT_EQ(StringText(kS), "adef");
  game::StringErase(kS, 2, game::kWholeString);
  EXPECT_EQ(StringText(kS), "ad");

  struct Case {
    const char* s;
    const char* text;
    int32_t expected;
  };
  // The result is the difference of the first unequal bytes, not just a sign: "a" against "c"
  // gives -2. Bytes count as unsigned, so 0x80 - 0x7F gives 1. If one text is the start of the
  // other, the shorter one orders first.
  const Case cases[] = {
      {"abc", "abd", -1}, {"abc", "ab", 1}, {"b", "a", 1}, {"a", "c", -2}, {"abc", "abc", 0}, {"ab", "abc", -1},
      {"\x80", "\x7f", 1},
  };
  for (const Case& c : cases) {
    // No tidy is needed between rounds, because these short texts stay inline and own no block.
    NewString(kS, c.s);
    WriteString(kT, c.text);
    EXPECT_EQ(game::StringCompareText(kS, 0, game::kWholeString, kT, uint32_t(std::string(c.text).size())),
              c.expected)
        << c.s << " / " << c.text;
  }
  NewString(kS, "abc");
  ExpectLogicError(console::kOutOfRangeClass, [&] { game::StringCompareText(kS, 4, 1, kT, 1); });
  EXPECT_EQ(game::StringCompareText(kS, 1, 1, kT, 0), 1) << "b against nothing";
}

TEST_F(PoolStrings, AppendsAndConcatenations) {
  MakePool(0x1000);
  constexpr uint32_t kR = 0x40001200;
  Claim(kR, sizeof(PoolString));
  NewString(kS, "abcdef");
  NewString(kT, "0123456789");
  struct Case {
    uint32_t position, count;
    const char* text;
  };
  // Parts of the source, then past the inline buffer into a block.
  for (const Case c : {Case{2, 3, "abcdef234"}, Case{8, game::kWholeString, "abcdef23489"},
                       Case{10, 5, "abcdef23489"}, Case{0, game::kWholeString, "abcdef234890123456789"}}) {
    // The cases build on each other, so their order matters. Position 10 is the source's length
    // and adds nothing, and the last case brings 11 characters to 21, which moves the text into a
    // block of capacity 31.
    game::PoolStringAppendSub(kS, kT, c.position, c.count);
    EXPECT_EQ(StringText(kS), c.text) << c.position;
    EXPECT_EQ(rex::Load<uint8_t>(game::StringData(kS) + Str(kS)->length), 0);
  }
  EXPECT_EQ(Str(kS)->capacity, 31u);
  ExpectLogicError(console::kOutOfRangeClass, [&] { game::PoolStringAppendSub(kS, kT, 11, 1); });
  EXPECT_EQ(StringText(kS), "abcdef234890123456789");
  // Its own text, grown into a new block while it is read.
  game::PoolStringAppendSub(kS, kS, 6, game::kWholeString);
  // The 15 characters from position 6 bring the length from 21 to 36, past capacity 31. The source
  // lies in the block being replaced, so the old text has to outlive the copying.
  EXPECT_EQ(StringText(kS), "abcdef234890123456789234890123456789");

  WriteString(kR + 0x40, "text ");
  // The result record kR is only claimed memory; the routine builds the string there. The 5 and 10
  // characters make 15, just what fits inline, while the next concatenation makes 46 and needs a
  // block.
  rex::CallGuest<uint32_t>(game::kPoolStringConcatTextAddress, kR, kR + 0x40, kT);
  EXPECT_EQ(StringText(kR), "text 0123456789");
  game::PoolStringTidy(kR, 1, 0);
  rex::CallGuest<uint32_t>(game::kPoolStringConcatAddress, kR, kT, kS);
  EXPECT_EQ(StringText(kR), "0123456789abcdef234890123456789234890123456789");
  game::PoolStringTidy(kR, 1, 0);

  // The heap string's assignment, from outside and from its own text.
  Claim(kR + 0x80, sizeof(PoolString));
  // The first 0 tells the tidy that the record holds nothing to free yet. With 1 it would treat
  // the unset words as a live string.
  game::StringTidy(kR + 0x80, 0, 0);
  WriteString(kR + 0x40, "a heap text longer than the inline buffer");
  rex::CallGuest<uint32_t>(game::kStringAssignTextAddress, kR + 0x80, kR + 0x40, 11);
  EXPECT_EQ(StringText(kR + 0x80), "a heap text");
  game::StringAssignText(kR + 0x80, game::StringData(kR + 0x80) + 2, 4);
  EXPECT_EQ(StringText(kR + 0x80), "heap");
  game::StringDestroy(kR + 0x80);
}

// The length error of appends and concatenations, each leaving the target
// as it was and giving back what it took.
TEST_F(PoolStrings, AppendsPastTheLargestSizeRaiseAndKeepTheTarget) {
  MakePool(0x400);
  NewString(kS, "kept");
  const uint32_t free = uint32_t(game::PoolFreeBytes());
  // A source as long as the free bytes: its record points at test memory.
  constexpr uint32_t kLong = 0x48000000;
  // One byte more than the text, for its closing zero.
  Claim(kLong, free + 1);
  WriteString(kLong, std::string(free, 'y'));
  Claim(kT, sizeof(PoolString));
  WriteBE<uint32_t>(kT + 4, kLong);
  // The length is chosen so that the sum fails and not the source itself: 1020 characters are
  // below the largest size of 1023, but with the four of "kept" they make 1024.
  Str(kT)->length = free - 4;
  Str(kT)->capacity = free;
  ExpectLogicError(console::kLengthErrorClass, [&] { game::PoolStringAppendSub(kS, kT, 0, game::kWholeString); });
  EXPECT_EQ(StringText(kS), "kept");
  EXPECT_EQ(Str(kS)->capacity, 15u);
  constexpr uint32_t kR = 0x40001200;
  Claim(kR, sizeof(PoolString));
  ExpectLogicError(console::kLengthErrorClass, [&] { game::PoolStringConcat(kR, kS, kT); });
  EXPECT_EQ(Str(kR)->capacity, 15u) << "the result is left empty";
  EXPECT_EQ(Str(kR)->length, 0u);
  EXPECT_EQ(uint32_t(game::PoolFreeBytes()), free);
}

TEST_F(PoolStrings, HeapStringsTidyKeepingTheirFirstBytes) {
  Claim(kS, sizeof(PoolString));
  game::StringTidy(kS, 0, 0);
  WriteString(kT, "twenty bytes of text");
  // Grow to 20: capacity 31, from operator new.
  ASSERT_EQ(game::StringGrow(kS, 20, 0), 1u);
  EXPECT_EQ(Str(kS)->capacity, 31u);
  const uint32_t block = rex::Load<uint32_t>(kS + 4);
  EXPECT_NE(rex::memory::GeneralHeap().BlockSize(block), 0u);
  // Growth changes only storage and capacity, so text and length are filled in by hand. The 21
  // bytes are the 20 characters and the zero.
  console::memcpy(block, kT, 21);
  Str(kS)->length = 20;
  // Keeping 10 bytes brings the text back inline, so they must be copied out of the block before
  // it is freed.
  game::StringTidy(kS, 1, 10);
  EXPECT_EQ(Str(kS)->capacity, 15u);
  EXPECT_EQ(StringText(kS), "twenty byt");
  EXPECT_EQ(rex::memory::GeneralHeap().BlockSize(block), 0u) << "the block is freed";
  ExpectLogicError(console::kLengthErrorClass, [&] { game::StringGrow(kS, 0xFFFFFFFF, 0); });
}

TEST_F(PoolStrings, TheTypeNameStringsHoldTheImageTexts) {
  MakePool(0x1000);
  WriteString(game::kNullTypeName, "null");
  WriteString(game::kUndefinedTypeName, "undefined");
  Claim(kS, sizeof(PoolString));
  // kS is not yet a string: the routine builds its result there and returns the same address.
  EXPECT_EQ(rex::CallGuest<uint32_t>(game::kReturnConstPoolStringAAddress, kS), kS);
  EXPECT_EQ(StringText(kS), "null");
  rex::CallGuest<uint32_t>(game::kReturnConstPoolStringBAddress, kS);
  EXPECT_EQ(StringText(kS), "undefined");
  // The record still holds "undefined", so a length of 0 shows that it was really written anew.
  rex::CallGuest<uint32_t>(game::kReturnEmptyPoolStringAddress, kS);
  EXPECT_EQ(Str(kS)->length, 0u);
  EXPECT_EQ(Str(kS)->capacity, 15u);
}

// A length error raised two function-table calls deep unwinds to the
// caller with the guest stack as it was.
TEST_F(PoolStrings, ALogicErrorUnwindsThroughTableCallsAndGivesTheStackBack) {
  MakePool(0x100);
  NewString(kS);
  rex::PPCContext& ctx = rex::CurrentContext();
  uint32_t inner_sp = 0;
  const uint32_t outer = fakes_.AddAnywhere([&](rex::PPCContext&, uint8_t*) {
    // This frame is given up while the exception passes through, not by a normal return. Its
    // destructor is what puts the guest stack pointer back.
    game::GuestStackFrame frame;
    frame.Allocate(64);
    inner_sp = ctx.r1.u32;
    // The pool has only 0x100 bytes, so a size of 0x1000 is sure to raise.
    rex::CallGuest<uint32_t>(game::kPoolStringGrowAddress, kS, uint32_t{0x1000}, uint32_t{0});
  });
  game::GuestStackFrame caller;
  caller.Allocate(16);
  const uint64_t sp = ctx.r1.u64;
  try {
    rex::CallGuest(outer);
    ADD_FAILURE() << "no length error";
  } catch (const console::LogicError& error) {
    EXPECT_TRUE(error.IsLengthError());
    EXPECT_EQ(error.message_text(), game::kStringTooLongText);
  }
  // Proves that the inner frame did move the stack pointer down. Without this, the equality below
  // could hold simply because nothing had changed.
  EXPECT_LT(inner_sp, uint32_t(sp));
  EXPECT_EQ(ctx.r1.u64, sp);
}

}  // namespace
