// The request buffers, the posting of each record kind, the direct entries
// and the worker's dispatch walk (handlers are fakes in the handler table).
#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "effect_test.h"
#include "game/support/stack_frame.h"

namespace {

using game::EffectRequestBuffer;

// Drives one request buffer through its whole cycle: a post appends a record to the write half, a
// swap makes that half the read half, and a dispatch walks it, calls a handler for the records
// that have one and leaves it empty. The first fixture owns the buffer's storage and four test
// vectors, and its tests check sizes, limits, record bytes and the pause. The second adds a group
// B block with marker values and fake handlers that note their registers. Its tests always swap
// before they dispatch, since the walk reads only the read half.
constexpr uint32_t kBuffer = 0x40050000;
constexpr uint32_t kOwner = 0x40050100;
constexpr uint32_t kGroupA = 0x40050200;
constexpr uint32_t kGroupB = 0x40050300;
constexpr uint32_t kVectors = 0x40050400;  // four vectors of 16 bytes
constexpr uint8_t kUntouched = 0xEE;

class EffectRequestTest : public vk8test::EffectTest {
 protected:
  // The buffer must be initialised before its storage is allocated, and the storage before a post
  // can write. Storage allocation also records kOwner, which the direct entries need later.
  void SetUp() override {
    EffectTest::SetUp();
    Claim(kBuffer, sizeof(EffectRequestBuffer));
    game::InitEffectRequestBuffer(kBuffer);
    game::AllocEffectRequestStorage(kBuffer, kOwner);
    for (uint32_t v = 0; v < 4; ++v) {
      // Vector v holds 10v + 1 to 10v + 4, so vector 2 is (21, 22, 23, 24). No value repeats, so a
      // swapped vector or lane is visible.
      PutFloats(Vector(v), {float(10 * v + 1), float(10 * v + 2), float(10 * v + 3), float(10 * v + 4)});
    }
  }
  void TearDown() override {
    game::DestroyEffectRequestBuffer(kBuffer);
    EffectTest::TearDown();
  }

  static uint32_t Vector(uint32_t v) { return kVectors + 16 * v; }
  static rex::GuestRef<EffectRequestBuffer> B() { return rex::GuestRef<EffectRequestBuffer>(kBuffer); }
  // Bytes posted to the write half; a record that was refused or dropped leaves this unchanged.
  static uint32_t Used() { return B()->writePosition - B()->writeBase; }
  void Fill(uint32_t address, uint32_t size) { std::memset(rex::GuestToHost(address), kUntouched, size); }
};

TEST_F(EffectRequestTest, StorageStartsWithBothHalvesEmptyAndTheOwnerSet) {
  EXPECT_NE(B()->storageA, 0u);
  EXPECT_NE(B()->storageB, 0u);
  EXPECT_EQ(B()->writeBase, B()->storageA);
  EXPECT_EQ(B()->writePosition, B()->storageA);
  EXPECT_EQ(B()->readBase, B()->storageB);
  EXPECT_EQ(B()->readEnd, B()->storageB);
  EXPECT_EQ(B()->owner, kOwner);
  // Freeing zeroes both storage words and the four positions. TearDown still destroys the buffer
  // after this, so destruction has to accept one whose storage is already gone.
  game::FreeEffectRequestStorage(kBuffer);
  for (uint32_t word : {B()->storageA, B()->storageB, B()->readBase, B()->writeBase, B()->readEnd, B()->writePosition}) {
    EXPECT_EQ(word, 0u);
  }
}

TEST_F(EffectRequestTest, SizesByKind) {
  const std::vector<std::pair<int32_t, uint32_t>> sizes = {
      {0, 16}, {1, 16}, {2, 16}, {3, 96}, {4, 48}, {5, 96},  {6, 64},  {7, 80},  {8, 80},  {9, 96},
      {10, 32}, {11, 64}, {12, 64}, {13, 80}, {14, 96}, {15, 48}, {16, 0}, {17, 48}, {18, 0}, {-1, 0}};
  // The sizes are multiples of 16, which keeps each vector in a record on a 16-byte step from its
  // start. A kind without a record answers 0.
  for (const auto& [kind, size] : sizes) EXPECT_EQ(game::GetEffectRequestSize(kind), size) << kind;
}

TEST_F(EffectRequestTest, ARecordIsGrantedOnlyWhenItEndsBelowTheEndOfTheHalf) {
  // Each half takes records up to 512,000 bytes, and the end must stay below that: 511,904 + 96
  // reaches it and is refused, 511,904 + 48 = 511,952 fits.
  B()->writePosition = B()->writeBase + 511'904;
  EXPECT_EQ(game::AllocEffectRequest(kBuffer, 3), 0u) << "96 bytes would end at the limit";
  // Allocation only answers with an address and does not move the write position; Used is still
  // 511,904 after it.
  EXPECT_EQ(game::AllocEffectRequest(kBuffer, 4), B()->writeBase + 511'904);
  // A post that does not fit is dropped, a smaller one still goes in.
  game::PostEffectKind3(kBuffer, 1, Vector(0), Vector(1), 1, 2, 3, Vector(2));
  EXPECT_EQ(Used(), 511'904u);
  // The count is 1 although a direct allocation failed as well, so it is the post that counts a
  // drop and not the allocator.
  EXPECT_EQ(game::TakeDroppedEffectRequests(), 1u);
  game::PostEffectKind4(kBuffer, 7, Vector(0));
  EXPECT_EQ(Used(), 511'952u);
  EXPECT_EQ(ReadBE<int32_t>(B()->writeBase + 511'904), 4);
  // After the swap and the walk the other half takes requests again.
  game::SwapEffectRequestHalves(kBuffer);
  // The position was moved by hand, so no record was posted at the start of this half. The test
  // relies only on the walk leaving the read range empty.
  game::DispatchEffectBuffer(kGroupB, kBuffer);
  EXPECT_EQ(B()->readEnd, B()->readBase);
  game::PostEffectKind3(kBuffer, 1, Vector(0), Vector(1), 1, 2, 3, Vector(2));
  EXPECT_EQ(Used(), 96u);
}

TEST_F(EffectRequestTest, ResetDropsWhatWasPostedAndTwoSwapsRestoreTheHalves) {
  game::PostEffectKind4(kBuffer, 1, Vector(0));
  game::PostEffectKind4(kBuffer, 2, Vector(0));
  const uint32_t write_base = B()->writeBase;
  game::SwapEffectRequestHalves(kBuffer);
  EXPECT_EQ(B()->readBase, write_base);
  EXPECT_EQ(B()->readEnd, write_base + 96);
  EXPECT_EQ(B()->writePosition, B()->writeBase);
  // A swap keeps the old read end as the new write position. Records that were not dispatched
  // therefore return to the write half, and new posts go behind them.
  game::SwapEffectRequestHalves(kBuffer);
  EXPECT_EQ(B()->writeBase, write_base);
  EXPECT_EQ(Used(), 96u) << "the records still wait in the write half";
  game::PostEffectKind4(kBuffer, 3, Vector(0));
  // Two kind 4 records of 48 bytes precede this one, and a kind 4 record keeps its integer at
  // offset 16.
  EXPECT_EQ(ReadBE<int32_t>(write_base + 96 + 16), 3) << "later posts append";
  // The reset must come before the swap: it empties the write half, and the swap then hands over
  // an empty range.
  game::ResetEffectCounts(kBuffer);
  game::SwapEffectRequestHalves(kBuffer);
  EXPECT_EQ(B()->readEnd, B()->readBase) << "nothing to dispatch after the reset";
}

// Each post's bytes: (offset, 32-bit word) pairs; every other byte of the
// record is left as it was.
struct PostCase {
  const char* name;
  int32_t kind;
  // Runs the post with the same arguments that the words list expects.
  std::function<void()> post;
  // Offsets count from the start of the record. The kind at offset 0 is not listed, because the
  // test checks it separately.
  std::vector<std::pair<uint32_t, uint32_t>> words;
};

// Comparing bit patterns lets integers and floats share one list of words; 1.0f becomes
// 0x3F800000.
uint32_t F(float f) { return std::bit_cast<uint32_t>(f); }
// The four words of test vector v.
std::vector<std::pair<uint32_t, uint32_t>> V(uint32_t offset, uint32_t v) {
  std::vector<std::pair<uint32_t, uint32_t>> words;
  // V(32, 3) expects 31, 32, 33 and 34 at offsets 32, 36, 40 and 44.
  for (uint32_t i = 0; i < 4; ++i) words.emplace_back(offset + 4 * i, F(float(10 * v + i + 1)));
  return words;
}
std::vector<std::pair<uint32_t, uint32_t>> Join(std::initializer_list<std::vector<std::pair<uint32_t, uint32_t>>> parts) {
  std::vector<std::pair<uint32_t, uint32_t>> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST_F(EffectRequestTest, EachPostWritesItsKindAndArgumentsAtTheirOffsets) {
  const std::vector<PostCase> cases = {
      {"kind 3", 3, [] { game::PostEffectKind3(kBuffer, -5, Vector(0), Vector(1), 1.5f, 2.5f, 3.5f, Vector(2)); },
       Join({{{16, uint32_t(-5)}}, V(32, 0), V(48, 1), {{64, F(1.5f)}, {68, F(2.5f)}, {72, F(3.5f)}}, V(80, 2)})},
      {"kind 4", 4, [] { game::PostEffectKind4(kBuffer, 9, Vector(3)); }, Join({{{16, 9}}, V(32, 3)})},
      {"kind 5", 5,
       [] { game::PostEffectKind5(kBuffer, Vector(0), Vector(1), 12, 0.0f, 1.0f, 0.25f, -3.0f, 40, 90); },
       Join({V(16, 0), V(32, 1), {{48, 12}, {64, F(0.0f)}, {68, F(1.0f)}, {72, F(0.25f)}, {76, F(-3.0f)}, {80, 40},
                                  {84, 90}}})},
      {"kind 6", 6, [] { game::PostEffectKind6(kBuffer, Vector(2), Vector(3), 4.0f, 0.5f, 2.0f); },
       Join({V(16, 2), V(32, 3), {{48, F(4.0f)}, {52, F(0.5f)}, {56, F(2.0f)}}})},
      {"kind 7", 7, [] { game::PostEffectKind7(kBuffer, Vector(0), Vector(1), Vector(2), 0.1f, 0.7f, 1.25f); },
       Join({V(16, 0), V(32, 1), V(48, 2), {{64, F(0.1f)}, {68, F(0.7f)}, {72, F(1.25f)}}})},
      {"kind 13", 13,
       [] { game::PostEffectKind13(kBuffer, Vector(1), Vector(0), 0.5f, 2.0f, -1.0f, 60, 0.75f, 0.125f); },
       Join({V(16, 1), V(32, 0),
             {{48, F(0.5f)}, {52, F(2.0f)}, {56, F(-1.0f)}, {60, 60}, {64, F(0.75f)}, {68, F(0.125f)}}})},
      {"kind 15", 15, [] { game::PostEffectKind15(kBuffer, Vector(3), 2.5f, 4); },
       Join({V(16, 3), {{32, F(2.5f)}, {36, 4}}})},
  };
  for (const PostCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Brings the write position back to the start of the half, so each case writes at the same
    // address and Used is the size of one record.
    game::ResetEffectCounts(kBuffer);
    const uint32_t record = B()->writeBase;
    // The fill covers 128 bytes while the largest record has 96, so a write past the record's end
    // is caught too.
    Fill(record, 128);
    c.post();
    const uint32_t size = game::GetEffectRequestSize(c.kind);
    ASSERT_EQ(Used(), size);
    // Marks the bytes that the case accounts for. For kind 15, with 48 bytes, these are 0 to 3 and
    // 16 to 39; 4 to 15 and 40 to 127 must keep the fill.
    std::vector<bool> named(size, false);
    EXPECT_EQ(ReadBE<int32_t>(record), c.kind);
    for (uint32_t i = 0; i < 4; ++i) named[i] = true;
    for (const auto& [offset, word] : c.words) {
      EXPECT_EQ(ReadBE<uint32_t>(record + offset), word) << "offset " << offset;
      for (uint32_t i = 0; i < 4; ++i) named[offset + i] = true;
    }
    for (uint32_t i = 0; i < 128; ++i) {
      if (i >= size || !named[i]) {
        EXPECT_EQ(ReadBE<uint8_t>(record + i), kUntouched) << "byte " << i;
      }
    }
  }
}

TEST_F(EffectRequestTest, PostsDoNothingWhilePausedOrWithoutABuffer) {
  auto game_object = PausableGame();
  for (int flag = 0; flag < 2; ++flag) {
    SCOPED_TRACE(flag);
    // Just one flag is set in each pass, which shows that either of them is enough to stop a post.
    game_object->pauseFlagA = flag == 0;
    game_object->pauseFlagB = flag == 1;
    game::PostEffectKind4(kBuffer, 1, Vector(0));
    game::PostEffectKind15(kBuffer, Vector(0), 1, 1);
    EXPECT_EQ(Used(), 0u);
  }
  // The second pass already cleared pauseFlagA, so clearing this one ends the pause.
  game_object->pauseFlagB = 0;
  game::PostEffectKind4(0, 1, Vector(0));
  game::PostEffectKind4(kBuffer, 1, Vector(0));
  // 48 bytes is one kind 4 record: the post to buffer 0 left no trace, and neither it nor the
  // paused posts count as dropped.
  EXPECT_EQ(Used(), 48u);
  EXPECT_EQ(game::TakeDroppedEffectRequests(), 0u);
}

TEST_F(EffectRequestTest, DirectEntriesReachGroupAsModuleObjectUnlessPaused) {
  // A set without emitters answers a start with an empty handle.
  Claim(kOwner, sizeof(game::EffectSystem));
  Claim(kGroupA, sizeof(game::EffectGroupA));
  // The direct entry is given only the buffer and finds its module from there: the buffer's owner,
  // the owner's groupA, then that block's module1Set.
  rex::GuestRef<game::EffectSystem>(kOwner)->groupA = kGroupA;
  rex::GuestRef<game::EffectGroupA>(kGroupA)->module1Set = 0x40050600;
  const uint32_t slot = 0x40050700;
  // A nonzero marker tells a call that never came from one that answered with the empty handle 0.
  WriteBE<uint32_t>(slot, 0x1234);
  auto game_object = PausableGame();
  game_object->pauseFlagA = 1;
  game::DirectModule1EntryA(kBuffer, slot, Vector(0), Vector(1), 0, 0, 0, 0, 1, 0);
  EXPECT_EQ(ReadBE<uint32_t>(slot), 0x1234u) << "paused: the module routine is not called";
  game_object->pauseFlagA = 0;
  game::DirectModule1EntryA(kBuffer, slot, Vector(0), Vector(1), 0, 0, 0, 0, 1, 0);
  EXPECT_EQ(ReadBE<uint32_t>(slot), 0u);
}

// --- Dispatch -----------------------------------------------------------------

class EffectDispatchTest : public EffectRequestTest {
 protected:
  void SetUp() override {
    EffectRequestTest::SetUp();
    auto b = Record<game::EffectGroupB>(kGroupB);
    // These values are markers, not addresses of real sets. Each differs from the others, so the
    // first register a fake handler receives shows which module was chosen.
    b->module11Set = 0x11000000;
    b->module7Set = 0x07000000;
    b->module10Set = 0x10000000;
    b->module12Set = 0x12000000;
    b->module4Set = 0x04000000;
  }
  // Records the kind's calls: the registers the handler received.
  void RecordCalls(int32_t kind) {
    // Integer and pointer arguments arrive from r3 on and floats from f1 on, so r[0] is r3 and
    // f[0] is f1. A register that the call does not set holds whatever was there before.
    SetHandler(kind, [this, kind](rex::PPCContext& ctx, uint8_t*) {
      calls_.push_back({kind, {ctx.r3.u32, ctx.r4.u32, ctx.r5.u32, ctx.r6.u32, ctx.r7.u32, ctx.r8.u32},
                        {float(ctx.f1.f64), float(ctx.f2.f64), float(ctx.f3.f64), float(ctx.f4.f64)}});
    });
  }
  // Writes a raw record of a kind at the write position.
  uint32_t Raw(int32_t kind, uint32_t size) {
    // Goes round the post functions, so neither the pause nor the space left is checked. Only the
    // kind is written, and the rest of the record keeps its old bytes.
    const uint32_t at = B()->writePosition;
    WriteBE<int32_t>(at, kind);
    B()->writePosition = at + size;
    return at;
  }
  void Walk() {
    // Swapping first turns the half just written into the one the walk reads.
    game::SwapEffectRequestHalves(kBuffer);
    game::DispatchEffectBuffer(kGroupB, kBuffer);
  }

  struct Call {
    int32_t kind;
    std::array<uint32_t, 6> r;
    std::array<float, 4> f;
  };
  std::vector<Call> calls_;
};

TEST_F(EffectDispatchTest, AKind8RecordIsSteppedOverAndTheKind3RecordAfterItDispatched) {
  // Kind 8 gets a fake as well, so the single call counted below proves that the walk did not use
  // it.
  for (int32_t kind : {3, 8}) RecordCalls(kind);
  const uint32_t first = Raw(8, 80);
  game::PostEffectKind3(kBuffer, 6, Vector(0), Vector(1), 1.5f, 2.5f, 3.5f, Vector(2));
  Walk();
  ASSERT_EQ(calls_.size(), 1u) << "kind 8 has no handler";
  const Call& c = calls_[0];
  EXPECT_EQ(c.kind, 3);
  const uint32_t record = first + 80;
  // Vectors are passed as addresses inside the record and the integer by value. The call passes
  // five such arguments, so the sixth register is compared with itself.
  EXPECT_EQ(c.r, (std::array<uint32_t, 6>{0x11000000, 6, record + 32, record + 48, record + 80, c.r[5]}));
  EXPECT_EQ(c.f[0], 1.5f);
  EXPECT_EQ(c.f[1], 2.5f);
  EXPECT_EQ(c.f[2], 3.5f);
  EXPECT_EQ(B()->readEnd, B()->readBase);
  // The skipped kind 8 record is counted as well as the kind 3 record.
  EXPECT_EQ(game::TakeDispatchedEffectRequests(), 2u);
}

TEST_F(EffectDispatchTest, EachKindReachesItsModuleWithItsFields) {
  for (int32_t kind : {4, 5, 6, 7, 13, 15}) RecordCalls(kind);
  game::PostEffectKind4(kBuffer, 3, Vector(0));
  game::PostEffectKind5(kBuffer, Vector(0), Vector(1), 12, 0.5f, 1.0f, 0.25f, -3.0f, 40, 90);
  game::PostEffectKind6(kBuffer, Vector(2), Vector(3), 4.0f, 0.5f, 2.0f);
  game::PostEffectKind7(kBuffer, Vector(0), Vector(1), Vector(2), 0.1f, 0.7f, 1.25f);
  game::PostEffectKind13(kBuffer, Vector(1), Vector(0), 0.5f, 2.0f, -1.0f, 60, 0.75f, 0.125f);
  game::PostEffectKind15(kBuffer, Vector(3), 2.5f, 4);
  // Taken before the walk, because the swap moves writeBase to the other half.
  const uint32_t base = B()->writeBase;
  Walk();
  ASSERT_EQ(calls_.size(), 6u);
  // r follows the records by their sizes, which puts them at 0, 48, 144, 208, 288 and 368 from the
  // base.
  uint32_t r = base;
  EXPECT_EQ(calls_[0].r[0], 0x11000000u);
  EXPECT_EQ(calls_[0].r[1], 3u);
  EXPECT_EQ(calls_[0].r[2], r + 32);
  r += 48;
  EXPECT_EQ(calls_[1].r, (std::array<uint32_t, 6>{0x07000000, r + 16, r + 32, 12, 40, 90}));
  EXPECT_EQ(calls_[1].f, (std::array<float, 4>{0.5f, 1.0f, 0.25f, -3.0f})) << "the plane by value";
  r += 96;
  EXPECT_EQ(calls_[2].r[0], 0x07000000u);
  EXPECT_EQ(calls_[2].r[1], r + 16);
  EXPECT_EQ(calls_[2].f[2], 2.0f);
  r += 64;
  EXPECT_EQ(calls_[3].r[0], 0x10000000u);
  EXPECT_EQ(calls_[3].r[3], r + 48);
  EXPECT_EQ(calls_[3].f[2], 1.25f);
  r += 80;
  EXPECT_EQ(calls_[4].r[0], 0x12000000u);
  EXPECT_EQ(calls_[4].r[3], 60u);
  // The fake keeps four floats, so the fifth float argument, 0.125, is not part of this
  // comparison.
  EXPECT_EQ(calls_[4].f, (std::array<float, 4>{0.5f, 2.0f, -1.0f, 0.75f}));
  r += 80;
  // Only the first three registers belong to this call: the set, the vector's address and the
  // integer 4.
  EXPECT_EQ(calls_[5].r, (std::array<uint32_t, 6>{0x04000000, r + 16, 4, calls_[5].r[3], calls_[5].r[4],
                                                  calls_[5].r[5]}));
  EXPECT_EQ(calls_[5].f[0], 2.5f);
}

TEST_F(EffectDispatchTest, AKind2RecordResetsGroupBThroughItsHandler) {
  RecordCalls(2);
  Raw(2, 16);
  Walk();
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].r[0], kGroupB) << "kind 2 gets the whole block";
}

TEST_F(EffectDispatchTest, ABadKindEndsTheWalk) {
  RecordCalls(4);
  // Kinds 0 and 1 have a size of 16 and could be stepped over, yet they end the walk just as 16
  // and 18 do, whose size is 0.
  for (int32_t bad : {0, 1, 16, 18}) {
    SCOPED_TRACE(bad);
    game::ResetEffectCounts(kBuffer);
    // Calls pile up across the passes, so the list is cleared before each one.
    calls_.clear();
    game::PostEffectKind4(kBuffer, 1, Vector(0));
    Raw(bad, 16);
    game::PostEffectKind4(kBuffer, 2, Vector(0));
    vk8test::LogCapture log;
    Walk();
    EXPECT_EQ(calls_.size(), 1u) << "the record after the bad one is not read";
    // The walk empties the read range even when it stops early, so the record behind the bad one
    // is lost and does not come back at a later swap.
    EXPECT_EQ(B()->readEnd, B()->readBase);
  }
}

TEST_F(EffectDispatchTest, AnEmptyReadRangeDispatchesNothing) {
  RecordCalls(4);
  // Nothing was posted, so the swap hands over a range whose start and end are equal.
  Walk();
  EXPECT_TRUE(calls_.empty());
  EXPECT_EQ(B()->readEnd, B()->readBase);
}

}  // namespace
