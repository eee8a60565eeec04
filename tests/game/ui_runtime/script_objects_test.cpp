/*
 * Checks the script object helpers: name equality, string order, member access, reference lists,
 * kinds and the creation of empty objects. Objects and class tables are written by hand in guest
 * memory, and fake functions in their slots record arguments or destructor calls. Member access
 * runs from the object's word at +4 to a provider and on through the provider's table, with
 * references passed by address. The tests follow the count cells along the way, since a missed or
 * doubled release shows there or in destroyed_.
 */
#include <cstdint>
#include <vector>

#include "game/ui_runtime/pool_containers.h"
#include "game/ui_runtime/script_objects.h"
#include "game/ui_runtime/shared_ref.h"
#include "game/ui_runtime/ui_runtime_data.h"
#include "ui_pool_fixture.h"

namespace {

using game::ScriptNameKey;
using game::SharedRef;

constexpr uint32_t kA = 0x40001000;
constexpr uint32_t kB = 0x40001100;
constexpr uint32_t kObject = 0x40002000;
constexpr uint32_t kProvider = 0x40002100;
constexpr uint32_t kProviderTable = 0x40003000;
constexpr uint32_t kObjectTable = 0x40003400;
constexpr uint32_t kRef = 0x40004000;
constexpr uint32_t kResult = 0x40004010;
constexpr uint32_t kList = 0x40004100;
constexpr uint32_t kVector = 0x40004200;

// Gives each test a pool of 0x4000 bytes, one plain object and one provider. The object starts
// without a provider, and a test that wants one links it in itself.
class ScriptObjects : public vk8test::UiPoolTest {
 protected:
  void SetUp() override {
    UiPoolTest::SetUp();
    MakePool(0x4000);
    // A plain object of a class whose destructor counts its calls, and a
    // member provider whose slots the tests fill.
    destroy_ = fakes_.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
      // The destructor only records the address and frees nothing, so the order of releases can be
      // read from destroyed_ and the memory of a destroyed object stays in use.
      destroyed_.push_back(ctx.r3.u32);
      EXPECT_EQ(ctx.r4.u32, 1u);
    });
    WriteSlots(kObjectTable, {{0, destroy_}});
    // Empty objects made by the pool helpers use this class, so their destruction is recorded in
    // the same vector.
    WriteSlots(game::kNullValueClass, {{0, destroy_}});
    WriteBE<uint32_t>(kObject, kObjectTable);
    // The word at +4 is the member provider's address; zero means the object has none.
    WriteBE<uint32_t>(kObject + 4, 0);
    WriteBE<uint32_t>(kProvider, kProviderTable);
    Claim(kRef, 0x20);
  }
  rex::GuestRef<SharedRef> Ref(uint32_t ref) { return rex::GuestRef<SharedRef>(ref); }
  // Reads through the count cell, so the reference must not be empty.
  uint32_t Count(uint32_t ref) { return rex::Load<uint32_t>(Ref(ref)->countCell); }
  // An empty list: a 12-byte head node linked to itself.
  uint32_t EmptyList(uint32_t list) {
    Claim(list, sizeof(game::PoolList));
    const uint32_t head = game::PoolAlloc(12);
    // Word 0 links to the next node and +4 to the previous one; nodes with a value carry their
    // reference at +8 and +12. In the list itself, +4 holds the head and +8 the length.
    rex::Store<uint32_t>(head, head);
    rex::Store<uint32_t>(head + 4, head);
    rex::Store<uint32_t>(list + 4, head);
    rex::Store<uint32_t>(list + 8, 0);
    return head;
  }

  uint32_t destroy_ = 0;
  std::vector<uint32_t> destroyed_;
};

TEST_F(ScriptObjects, NamesAreEqualByIndexOrByTheirInternedString) {
  struct Case {
    int32_t index_a;
    uint32_t string_a;
    int32_t index_b;
    uint32_t string_b;
    uint32_t equal;
  };
  // The interned strings matter only when both indices are -1. An index on one side alone gives
  // unequal, even with the same string 0x111 on both.
  const Case cases[] = {
      {5, 0x111, 5, 0x222, 1},  // indices decide, whatever the +12 words
      {5, 0x111, 6, 0x111, 0},
      {5, 0x111, -1, 0x111, 0},
      {-1, 0x111, 5, 0x111, 0},
      {-1, 0x333, -1, 0x333, 1},
      {-1, 0x333, -1, 0x334, 0},
  };
  auto a = Record<ScriptNameKey>(kA);
  auto b = Record<ScriptNameKey>(kB);
  for (const Case& c : cases) {
    a->symbolIndex = c.index_a;
    a->internedString = c.string_a;
    b->symbolIndex = c.index_b;
    b->internedString = c.string_b;
    EXPECT_EQ(rex::CallGuest<uint32_t>(game::kScriptNameEqualsAddress, kA, kB), c.equal)
        << c.index_a << " " << c.index_b;
  }
}

TEST_F(ScriptObjects, PoolStringsOrderByteByByteTheShorterFirst) {
  struct Case {
    const char* a;
    const char* b;
    uint32_t less;
  };
  // Bytes compare as unsigned: 0x80 is 128 and follows 0x7f, whereas as signed chars it would be
  // -128 and come first. Equal strings give 0, which keeps the order strict.
  const Case cases[] = {
      {"abc", "abd", 1}, {"abc", "abcd", 1}, {"abc", "abc", 0}, {"abd", "abc", 0}, {"\x80", "\x7f", 0},
      {"\x7f", "\x80", 1}, {"", "a", 1},
  };
  for (const Case& c : cases) {
    NewString(kA, c.a);
    NewString(kB, c.b);
    EXPECT_EQ(rex::CallGuest<uint32_t>(game::kPoolStringLessAddress, kA, kB), c.less) << c.a << " / " << c.b;
  }
}

TEST_F(ScriptObjects, MembersAreReadWrittenAndCalledThroughTheProvider) {
  game::InitSharedRef(kRef, kObject);  // the member's value, count 1
  std::vector<uint32_t> args;
  // The reader receives the address for its result in r3, which moves provider, object and key to
  // r4 through r6. Its copy adds a count that the caller has to give back.
  const uint32_t get = fakes_.AddAnywhere([&](rex::PPCContext& ctx, uint8_t*) {
    args = {ctx.r3.u32, ctx.r4.u32, ctx.r5.u32, ctx.r6.u32};
    game::CopySharedRef(ctx.r3.u32, kRef);
  });
  // The writer returns a plain value, so provider, object and key start at r3 and r6 is the
  // address of a reference. The callee owns that reference and must release it.
  const uint32_t set = fakes_.AddAnywhere([&](rex::PPCContext& ctx, uint8_t*) {
    args = {ctx.r3.u32, ctx.r4.u32, ctx.r5.u32};
    EXPECT_EQ(Count(ctx.r6.u32), 3u) << "the caller's, the by-value one and the provider's copy";
    game::ReleaseSharedRef(ctx.r6.u32);
    // A test of the whole register would take 0x100 for success; its low byte is 0, so the call
    // reports failure.
    ctx.r3.u64 = 0x100;  // only the low byte counts
  });
  // Records from r4 on: provider, object, key, argument count and the address of the first
  // argument. It writes no result, which is why kResult is expected to be empty afterwards.
  const uint32_t call = fakes_.AddAnywhere([&](rex::PPCContext& ctx, uint8_t*) {
    args = {ctx.r4.u32, ctx.r5.u32, ctx.r6.u32, ctx.r7.u32, ctx.r8.u32};
  });
  WriteSlots(kProviderTable, {{44, get}, {45, set}, {46, call}});
  WriteBE<uint32_t>(kObject + 4, kProvider);

  Claim(kResult, 8);
  game::GetMemberThroughClass(kResult, kObject, kA);
  // The first argument is the address of a temporary that the test cannot know, so args[0] is
  // compared with itself and only the other three are really checked.
  EXPECT_EQ(args, (std::vector<uint32_t>{args[0], kProvider, kObject, kA}));
  EXPECT_EQ(Ref(kResult)->object, kObject);
  EXPECT_EQ(Count(kRef), 2u) << "the result holds one count; the temporary gave its own back";
  game::ReleaseSharedRef(kResult);

  // This raises the count to 2, and the provider's copy makes it 3 during the call. The provider
  // releases its copy and SetMemberThroughClass the argument, which leaves 1 for kRef.
  game::CopySharedRef(kRef + 8, kRef);  // the by-value argument
  EXPECT_EQ(game::SetMemberThroughClass(kObject, kA, kRef + 8), 0u) << "the low byte is 0";
  EXPECT_EQ(args, (std::vector<uint32_t>{kProvider, kObject, kA}));
  EXPECT_EQ(Count(kRef), 1u);
  EXPECT_EQ(Ref(kRef + 8)->countCell, 0u) << "released";

  // An empty argument vector passes count 0 and address 0; a vector of two
  // passes both.
  Claim(kVector, 16);
  game::CallMemberThroughClass(kResult, kObject, kA, kVector);
  EXPECT_EQ(args, (std::vector<uint32_t>{kProvider, kObject, kA, 0, 0}));
  EXPECT_EQ(Ref(kResult)->object, 0u);
  WriteBE<uint32_t>(kVector + 4, 0x40005000);
  // The words at +4 and +8 are the begin and end of the vector. They lie 0x10 bytes apart, and at
  // 8 bytes a reference that makes 2 arguments.
  WriteBE<uint32_t>(kVector + 8, 0x40005010);
  game::CallMemberThroughClass(kResult, kObject, kA, kVector);
  EXPECT_EQ(args, (std::vector<uint32_t>{kProvider, kObject, kA, 2, 0x40005000}));
  EXPECT_TRUE(destroyed_.empty());
}

TEST_F(ScriptObjects, WithoutAProviderReadsAreEmptyAndWritesStillRelease) {
  game::InitSharedRef(kRef, kObject);
  game::CopySharedRef(kRef + 8, kRef);
  Claim(kResult, 8);
  // Filling the result with a junk value first proves that the read without a provider writes an
  // empty reference instead of leaving the slot alone.
  WriteBE<uint32_t>(kResult, 0xDEAD);
  game::GetMemberThroughClass(kResult, kObject, kA);
  EXPECT_EQ(Ref(kResult)->object, 0u);
  EXPECT_EQ(Ref(kResult)->countCell, 0u);
  EXPECT_EQ(game::SetMemberThroughClass(kObject, kA, kRef + 8), 0u);
  EXPECT_EQ(Count(kRef), 1u) << "the by-value reference is released";
  // The count was back at 1, so this release is the last one and runs the destructor exactly once.
  game::ReleaseSharedRef(kRef);
  EXPECT_EQ(destroyed_, (std::vector<uint32_t>{kObject}));
}

TEST_F(ScriptObjects, AppendAndClearAListOfReferences) {
  const uint32_t head = EmptyList(kList);
  // Clearing a list that is already empty must leave the head linked to itself and the length at
  // 0.
  game::ClearRefList(kList);
  EXPECT_EQ(rex::Load<uint32_t>(head), head);
  EXPECT_EQ(rex::Load<uint32_t>(kList + 8), 0u);

  // Taken after the head node was allocated, so the head does not enter into the later comparison.
  const uint64_t free_before = game::PoolFreeBytes();
  for (int i = 0; i < 3; ++i) rex::CallGuest(game::kAppendNewEmptyObjectAddress, uint32_t{0x1234}, kList);
  EXPECT_EQ(rex::Load<uint32_t>(kList + 8), 3u);
  // In order at the back, each holding a new empty object with count 1.
  std::vector<uint32_t> objects;
  uint32_t node = rex::Load<uint32_t>(head);
  for (int i = 0; i < 3; ++i) {
    const uint32_t object = rex::Load<uint32_t>(node + 8);
    EXPECT_EQ(rex::Load<uint32_t>(object - 4), 12u) << "the block's size word";
    EXPECT_EQ(rex::Load<uint32_t>(object), game::kNullValueClass);
    EXPECT_EQ(rex::Load<uint32_t>(object + 4), 0u);
    EXPECT_EQ(rex::Load<uint32_t>(rex::Load<uint32_t>(node + 12)), 1u);
    objects.push_back(object);
    // Each step also checks the link back from the next node. After three nodes the walk must be
    // at the head again, which shows that the ring is closed.
    const uint32_t next = rex::Load<uint32_t>(node);
    EXPECT_EQ(rex::Load<uint32_t>(next + 4), node);
    node = next;
  }
  EXPECT_EQ(node, head);

  game::ClearRefList(kList);
  // The nodes held the only count on each object, so clearing the list destroys all three, from
  // front to back.
  EXPECT_EQ(destroyed_, objects) << "three releases, in list order";
  EXPECT_EQ(rex::Load<uint32_t>(head), head);
  EXPECT_EQ(rex::Load<uint32_t>(head + 4), head);
  EXPECT_EQ(rex::Load<uint32_t>(kList + 8), 0u);
  // The destructor here does not free the objects: 3 x 16 bytes stay in use.
  EXPECT_EQ(game::PoolFreeBytes(), free_before - 3 * 32);
}

TEST_F(ScriptObjects, TheListLengthCheckLeavesTheCountWhenItFails) {
  EmptyList(kList);
  const uint64_t free = game::PoolFreeBytes();
  // The length is set by hand, with no nodes behind it, to come close to the limit. Adding 2 to
  // free - 2 reaches exactly the number of free bytes, which is still allowed; one more must
  // throw.
  WriteBE<uint32_t>(kList + 8, uint32_t(free - 2));
  game::ListIncreaseSize(kList, 2);
  EXPECT_EQ(rex::Load<uint32_t>(kList + 8), uint32_t(free));
  try {
    game::ListIncreaseSize(kList, 1);
    ADD_FAILURE();
  } catch (const console::LogicError& error) {
    EXPECT_TRUE(error.IsLengthError());
    EXPECT_EQ(error.message_text(), game::kListTooLongText);
  }
  // The check comes before the store: after the exception the length is still free, not free + 1.
  EXPECT_EQ(rex::Load<uint32_t>(kList + 8), uint32_t(free));
}

TEST_F(ScriptObjects, KindsAndTheIntegerValueAsANumber) {
  constexpr uint32_t kTableA = 0x40006000, kTableB = 0x40006200;
  std::vector<char> order;
  int32_t integer = 0;
  // Slot 6 answers with the kind and slot 23 with the integer value, which the test changes
  // through the captured variable.
  WriteSlots(kTableA, {{6, fakes_.AddAnywhere([&](rex::PPCContext& ctx, uint8_t*) {
                          order.push_back('a');
                          ctx.r3.u64 = 5;
                        })},
                       {23, fakes_.AddAnywhere([&](rex::PPCContext& ctx, uint8_t*) { ctx.r3.s64 = integer; })}});
  WriteSlots(kTableB, {{6, fakes_.AddAnywhere([&](rex::PPCContext& ctx, uint8_t*) {
                          order.push_back('b');
                          ctx.r3.u64 = 5;
                        })}});
  WriteBE<uint32_t>(kA, kTableA);
  WriteBE<uint32_t>(kB, kTableB);
  EXPECT_EQ(rex::CallGuest<uint32_t>(game::kSameKindAddress, kA, kB), 1u);
  EXPECT_EQ(order, (std::vector<char>{'b', 'a'})) << "b's kind is asked first";
  // Switching b to another class table changes its kind to 6 against a's 5, so the two no longer
  // match.
  WriteBE<uint32_t>(kB, kObjectTable);
  WriteSlots(kObjectTable, {{6, fakes_.AddAnywhere([](rex::PPCContext& ctx, uint8_t*) { ctx.r3.u64 = 6; })}});
  EXPECT_EQ(game::SameKind(kA, kB), 0u);

  // 16777217 is 2^24 + 1, which a float cannot hold, so it rounds to 16777216. The -1 shows that
  // the value is converted as signed.
  for (auto [value, number] : {std::pair{-1, -1.0f}, std::pair{16777217, 16777216.0f}, std::pair{7, 7.0f}}) {
    integer = value;
    EXPECT_EQ(rex::CallGuest<float>(game::kIntegerValueToNumberAddress, kA), number) << value;
  }
}

TEST_F(ScriptObjects, TheEmptyObjectIsAZeroWhenThePoolIsExhausted) {
  // The fixture's pool has to be shut down before a smaller one can take its place. Sixteen bytes
  // are too few for even one empty object, and the failure comes back as address 0.
  game::ShutdownPool();
  MakePool(16);
  EXPECT_EQ(rex::CallGuest<uint32_t>(game::kNewEmptyObject8Address), 0u);
  game::ShutdownPool();
  MakePool(32);
  const uint32_t object = game::NewEmptyObject8();
  ASSERT_NE(object, 0u);
  // The object starts 4 bytes past a 16-byte boundary because its block's size word lies directly
  // before it.
  EXPECT_EQ(object % 16, 4u);
  EXPECT_EQ(rex::Load<uint32_t>(object), game::kNullValueClass);
}

}  // namespace
