/*
 * Exercises the pool-backed containers of the UI runtime: circular lists, vectors of symbol
 * records, display records and references, and the copies and fills that run through bounded
 * iterators. The fixture makes the pool, lays out four reference-counted objects and records
 * destructor calls, so ownership can be checked through counts. Containers and iterators live at
 * fixed guest addresses, and the tests often write their words directly before a call. Misuse logs
 * a trap and execution goes on, while a request the pool cannot meet raises a LogicError. Some
 * routines are entered by guest address, others by direct call.
 */
#include <cstdint>
#include <vector>

#include "game/ui_runtime/movie_host.h"
#include "game/ui_runtime/pool_containers.h"
#include "game/ui_runtime/record_vectors.h"
#include "game/ui_runtime/shared_ref.h"
#include "game/ui_script/bounded_iterator.h"
#include "ui_pool_fixture.h"

namespace {

constexpr uint32_t kPoolListList = 0x40001000;
constexpr uint32_t kOtherList = 0x40001010;
constexpr uint32_t kPoolListIt = 0x40001020;
constexpr uint32_t kPoolListIt2 = 0x40001028;
constexpr uint32_t kPoolListResult = 0x40001030;
constexpr uint32_t kRefs = 0x40001100;  // references A, B, C, D
constexpr uint32_t kPoolListVector = 0x40001200;
constexpr uint32_t kRecord = 0x40001300;
constexpr uint32_t kBounded = 0x40001400;
constexpr uint32_t kStorage = 0x40002000;
constexpr uint32_t kPoolListObjectTable = 0x40003000;
constexpr uint32_t kObjects = 0x40003100;

// Sets up a pool and four references, A to D, to four 16-byte objects, each starting at a count of
// 1. A container that copies a reference raises its count to 2, and the count is 1 again once the
// container lets go. Since the fixture keeps its own reference, a container giving up its copy
// does not destroy the object.
class PoolLists : public vk8test::UiPoolTest {
 protected:
  void SetUp() override {
    UiPoolTest::SetUp();
    MakePool(0x10000);
    // These 0x100 bytes also take in the second list, both iterators and the result area.
    Claim(kPoolListList, 0x100);
    Claim(kRefs, 0x40);
    Claim(kPoolListVector, 0x20);
    Claim(kRecord, 0x40);
    Claim(kBounded, 0x20);
    Claim(kStorage, 0x400);
    // Slot 0 of the class table gets a fake that notes the address passed in r3, so a test can see
    // which objects were destroyed and in what order.
    WriteSlots(kPoolListObjectTable, {{0, fakes_.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
                                 destroyed_.push_back(ctx.r3.u32);
                               })}});
    for (uint32_t i = 0; i < 4; ++i) {
      WriteBE<uint32_t>(kObjects + 16 * i, kPoolListObjectTable);
      game::InitSharedRef(kRefs + 8 * i, kObjects + 16 * i);
    }
  }
  // A list keeps the address of its head node at +4 and its count at +8. The head holds no
  // element: its first word leads to the first node and its second to the last, and both lead back
  // to the head when the list is empty.
  uint32_t Head(uint32_t list = kPoolListList) { return rex::Load<uint32_t>(list + 4); }
  uint32_t Count(uint32_t list = kPoolListList) { return rex::Load<uint32_t>(list + 8); }
  // A reference is two words, the object and a block whose first word is the count.
  uint32_t RefCount(uint32_t i) { return rex::Load<uint32_t>(rex::Load<uint32_t>(kRefs + 8 * i + 4)); }
  // A push at the back, as the operand stack makes one.
  void PushBack(uint32_t list, uint32_t ref) {
    const uint32_t head = Head(list);
    // The new node gets the head as its next link and the old last node as its previous link,
    // which closes the circle from its own side.
    const uint32_t node = game::NewPoolPair(list, head, rex::Load<uint32_t>(head + 4), ref);
    game::ListIncreaseSize(list, 1);
    rex::Store<uint32_t>(head + 4, node);
    // The old last node is reached through the new node, because the head's link to it was
    // overwritten one line earlier. In an empty list that previous node is the head itself, so the
    // head's next link becomes the new node.
    rex::Store<uint32_t>(rex::Load<uint32_t>(node + 4), node);
  }
  std::vector<uint32_t> Objects(uint32_t list = kPoolListList) {
    std::vector<uint32_t> out;
    // The walk ends on returning to the head, so an empty list yields nothing. The word at +8 is
    // the object in a reference list and the value itself in a word list.
    for (uint32_t n = rex::Load<uint32_t>(Head(list)); n != Head(list); n = rex::Load<uint32_t>(n)) {
      out.push_back(rex::Load<uint32_t>(n + 8));
    }
    return out;
  }
  // An iterator is {container, position}. For a list the position is a node, with the head as the
  // end; for a vector it is an element's address.
  void SetIt(uint32_t it, uint32_t container, uint32_t position) {
    rex::Store<uint32_t>(it, container);
    rex::Store<uint32_t>(it + 4, position);
  }
  std::vector<uint32_t> destroyed_;
};

TEST_F(PoolLists, PopRemovesTheLastNode) {
  game::InitRefList(kPoolListList);
  PushBack(kPoolListList, kRefs);      // A
  PushBack(kPoolListList, kRefs + 8);  // B
  EXPECT_EQ(RefCount(1), 2u);
  rex::CallGuest(game::kListPopBackAddress, kPoolListList);
  EXPECT_EQ(Objects(), (std::vector<uint32_t>{kObjects}));
  EXPECT_EQ(Count(), 1u);
  EXPECT_EQ(RefCount(1), 1u) << "B's node released its reference";
  game::ListPopBack(kPoolListList);
  // Capturing starts when the list is already empty, so the trap belongs to the third pop.
  vk8test::LogCapture log;
  game::ListPopBack(kPoolListList);
  EXPECT_TRUE(log.Contains("tw/td trap hit (type 22)")) << "popping an empty list";
  EXPECT_EQ(Count(), 0u);
  EXPECT_EQ(rex::Load<uint32_t>(Head()), Head());
}

TEST_F(PoolLists, EraseRangeClearsTheWholeListOrErasesNodeByNode) {
  game::InitRefList(kPoolListList);
  for (uint32_t i = 0; i < 4; ++i) PushBack(kPoolListList, kRefs + 8 * i);
  // Part: from the second to the fourth node, which is the result.
  const uint32_t second = rex::Load<uint32_t>(rex::Load<uint32_t>(Head()));
  // The end is exclusive: B and C go, and D stays.
  const uint32_t fourth = rex::Load<uint32_t>(rex::Load<uint32_t>(second));
  SetIt(kPoolListIt, kPoolListList, second);
  SetIt(kPoolListIt2, kPoolListList, fourth);
  rex::CallGuest<uint32_t>(game::kListEraseRangeAddress, kPoolListResult, kPoolListList, kPoolListIt, kPoolListIt2);
  EXPECT_EQ(rex::Load<uint32_t>(kPoolListResult + 4), fourth);
  EXPECT_EQ(Objects(), (std::vector<uint32_t>{kObjects, kObjects + 48}));
  EXPECT_EQ(Count(), 2u);
  EXPECT_EQ(RefCount(1), 1u);
  EXPECT_EQ(RefCount(2), 1u);
  // The whole list: the clear path.
  SetIt(kPoolListIt, kPoolListList, rex::Load<uint32_t>(Head()));
  // The head is the end position, so this range covers both remaining nodes, and A and D drop back
  // to a count of 1.
  SetIt(kPoolListIt2, kPoolListList, Head());
  game::ListEraseRange(kPoolListResult, kPoolListList, kPoolListIt, kPoolListIt2);
  EXPECT_EQ(Count(), 0u);
  EXPECT_TRUE(Objects().empty());
  EXPECT_EQ(RefCount(0), 1u);
  EXPECT_EQ(RefCount(3), 1u);
}

TEST_F(PoolLists, EraseRefusesEndAndIteratorsOfAnotherList) {
  game::InitRefList(kPoolListList);
  game::InitRefList(kOtherList);
  PushBack(kPoolListList, kRefs);
  vk8test::LogCapture log;
  // Three positions are refused: the head, which holds no element, then a good node under another
  // list's address, then the same node under no list. In the last two the node is right, so the
  // container word decides.
  SetIt(kPoolListIt, kPoolListList, Head());
  game::ListErase(kPoolListResult, kPoolListList, kPoolListIt);
  SetIt(kPoolListIt, kOtherList, rex::Load<uint32_t>(Head()));
  game::ListErase(kPoolListResult, kPoolListList, kPoolListIt);
  SetIt(kPoolListIt, 0, rex::Load<uint32_t>(Head()));
  game::ListErase(kPoolListResult, kPoolListList, kPoolListIt);
  EXPECT_EQ(Count(), 1u);
  EXPECT_EQ(Objects(), (std::vector<uint32_t>{kObjects}));
  EXPECT_TRUE(log.Contains("tw/td trap hit (type 22)"));
  // A range that misses its end stops at the head.
  SetIt(kPoolListIt, kPoolListList, rex::Load<uint32_t>(Head()));
  // No node of the list has this address, so a forward walk cannot meet it. Starting at the second
  // node, the erase removes B, reaches the head and stops, which leaves A.
  SetIt(kPoolListIt2, kPoolListList, 0x40009990);
  PushBack(kPoolListList, kRefs + 8);
  SetIt(kPoolListIt, kPoolListList, rex::Load<uint32_t>(rex::Load<uint32_t>(Head())));  // the second node
  game::ListEraseRange(kPoolListResult, kPoolListList, kPoolListIt, kPoolListIt2);
  EXPECT_EQ(Count(), 1u);
}

TEST_F(PoolLists, WordListsInsertBeforeAPositionAndClear) {
  game::InitPoolList(kPoolListList);
  // Read after the head node was allocated, so the equal figure after the clear shows that both
  // element nodes went back to the pool while the head stayed.
  const uint64_t free = game::PoolFreeBytes();
  WriteBE<uint32_t>(kRecord, 7);
  SetIt(kPoolListIt, kPoolListList, Head());
  game::ListInsertWord(kPoolListList, kPoolListIt, kRecord);  // at the end
  WriteBE<uint32_t>(kRecord, 3);
  SetIt(kPoolListIt, kPoolListList, rex::Load<uint32_t>(Head()));
  rex::CallGuest(game::kListInsertWordAddress, kPoolListList, kPoolListIt, kRecord);  // before the 7
  EXPECT_EQ(Objects(), (std::vector<uint32_t>{3, 7}));
  EXPECT_EQ(Count(), 2u);
  game::RecordListClear(kPoolListList);
  EXPECT_EQ(Count(), 0u);
  EXPECT_EQ(game::PoolFreeBytes(), free);
  // An exhausted pool: the length error, the list as it was.
  game::ShutdownPool();
  // 32 bytes are enough for the list's head but leave no room for an element node. The insert
  // therefore fails before the count or the links change.
  MakePool(32);
  game::InitPoolList(kPoolListList);
  SetIt(kPoolListIt, kPoolListList, Head());
  EXPECT_THROW(game::ListInsertWord(kPoolListList, kPoolListIt, kRecord), console::LogicError);
  EXPECT_EQ(Count(), 0u);
  EXPECT_EQ(rex::Load<uint32_t>(Head()), Head());
}

TEST_F(PoolLists, SymbolVectorsGrowByHalfOrToTheNeededSize) {
  auto v = rex::GuestRef<game::PoolVector>(kPoolListVector);
  // A record is 14 words, or 56 bytes. The last word is 0x100 + 13 = 0x10D, so finding it in the
  // third slot shows that the copy reached the record's end.
  for (uint32_t w = 0; w < 14; ++w) WriteBE<uint32_t>(kRecord + 4 * w, 0x100 + w);
  // Three into an empty vector: exactly three records of storage.
  SetIt(kPoolListIt, kPoolListVector, 0);
  // Growing an empty vector by half adds nothing, so the needed size of 3 decides.
  rex::CallGuest(game::kSymbolRecordVectorInsertNAddress, kPoolListVector, kPoolListIt, uint32_t{3}, kRecord);
  EXPECT_EQ(v->end - v->first, 3u * 56);
  EXPECT_EQ(v->last - v->first, 3u * 56);
  EXPECT_EQ(rex::Load<uint32_t>(v->first + 2 * 56 + 13 * 4), 0x10Du);
  // One more at capacity 4 and size 4: capacity 6.
  game::SymbolRecordVectorReserve(kPoolListVector, 4);
  WriteBE<uint32_t>(kRecord, 0xAAA);
  // Fills the fourth reserved slot, so the capacity stays at 4.
  game::SymbolRecordVectorAppend(kPoolListVector, kRecord);
  EXPECT_EQ(v->end - v->first, 4u * 56);
  WriteBE<uint32_t>(kRecord, 0xBBB);
  // The front is read from the vector again, since growth can move the storage. This insert needs
  // 5 slots, but growth by half gives 4 + 2 = 6.
  SetIt(kPoolListIt, kPoolListVector, v->first);  // at the front
  game::SymbolRecordVectorInsertAt(kPoolListVector, kPoolListIt, 1, kRecord);
  EXPECT_EQ(v->end - v->first, 6u * 56);
  EXPECT_EQ(v->last - v->first, 5u * 56);
  std::vector<uint32_t> firsts;
  for (uint32_t r = v->first; r < v->last; r += 56) firsts.push_back(rex::Load<uint32_t>(r));
  EXPECT_EQ(firsts, (std::vector<uint32_t>{0xBBB, 0x100, 0x100, 0x100, 0xAAA}));
  // In place: two before the last element (fewer follow than are inserted),
  // then one in the middle (more follow).
  WriteBE<uint32_t>(kRecord, 0xC);
  SetIt(kPoolListIt, kPoolListVector, v->last - 56);
  // With size 5 and capacity 6 this happens in place: 0xAAA moves up one slot and 0xC takes the
  // slot it left.
  game::SymbolRecordVectorInsertN(kPoolListVector, kPoolListIt, 1, kRecord);
  WriteBE<uint32_t>(kRecord, 0xD);
  SetIt(kPoolListIt, kPoolListVector, v->first + 56);
  // Capacity 6, size 6 now: the next insert reallocates (6 + 3 = 9).
  game::SymbolRecordVectorInsertN(kPoolListVector, kPoolListIt, 1, kRecord);
  // Seven records in nine slots leave two free, which the next insert uses up without
  // reallocating.
  EXPECT_EQ(v->end - v->first, 9u * 56);
  firsts.clear();
  for (uint32_t r = v->first; r < v->last; r += 56) firsts.push_back(rex::Load<uint32_t>(r));
  EXPECT_EQ(firsts, (std::vector<uint32_t>{0xBBB, 0xD, 0x100, 0x100, 0x100, 0xC, 0xAAA}));
  WriteBE<uint32_t>(kRecord, 0xE);
  SetIt(kPoolListIt, kPoolListVector, v->last - 56);
  // 0xAAA moves from slot 6 to slot 8. Of the two new records, one goes over the old slot 6 and
  // the other into slot 7, which lay beyond the old end.
  game::SymbolRecordVectorInsertN(kPoolListVector, kPoolListIt, 2, kRecord);  // 1 follows, 2 inserted
  firsts.clear();
  for (uint32_t r = v->first; r < v->last; r += 56) firsts.push_back(rex::Load<uint32_t>(r));
  EXPECT_EQ(firsts, (std::vector<uint32_t>{0xBBB, 0xD, 0x100, 0x100, 0x100, 0xC, 0xE, 0xE, 0xAAA}));
  // Erase [1, 3): the gap closes.
  SetIt(kPoolListIt, kPoolListVector, v->first + 56);
  SetIt(kPoolListIt2, kPoolListVector, v->first + 3 * 56);
  // Slots 1 and 2, holding 0xD and the first 0x100, are removed. Nine records become seven, and
  // slot 1 then holds the next 0x100.
  game::SymbolRecordVectorEraseRange(kPoolListResult, kPoolListVector, kPoolListIt, kPoolListIt2);
  EXPECT_EQ(v->last - v->first, 7u * 56);
  EXPECT_EQ(rex::Load<uint32_t>(v->first + 56), 0x100u);
  game::SymbolRecordVectorClear(kPoolListVector);
  EXPECT_EQ(v->last, v->first);
}

TEST_F(PoolLists, AVectorLengthErrorLeavesTheVectorAsItWas) {
  game::ShutdownPool();
  // A pool this small makes both failures reachable. Two records take 112 bytes, whereas 300 more
  // would need 16800 and are refused by the length check.
  MakePool(300);
  auto v = rex::GuestRef<game::PoolVector>(kPoolListVector);
  SetIt(kPoolListIt, kPoolListVector, 0);
  game::SymbolRecordVectorInsertN(kPoolListVector, kPoolListIt, 2, kRecord);
  const game::PoolVector before = *v;
  SetIt(kPoolListIt, kPoolListVector, v->last);
  try {
    game::SymbolRecordVectorInsertN(kPoolListVector, kPoolListIt, 300, kRecord);
    ADD_FAILURE();
  } catch (const console::LogicError& error) {
    EXPECT_EQ(error.message_text(), game::kVectorTooLongText);
  }
  // Five records are needed, more than the three that growth by half would give. Their 280 bytes
  // are below the pool's 300, but the old 112 are still in use while the new block is sought.
  EXPECT_THROW(game::SymbolRecordVectorInsertN(kPoolListVector, kPoolListIt, 3, kRecord), console::LogicError)
      << "the check passes, the block cannot be had";
  // Comparing the vector's words at once covers the storage address, the size and the capacity.
  EXPECT_EQ(std::memcmp(&before, &*v, sizeof before), 0);
}

TEST_F(PoolLists, ReferenceVectorsAndBoundedCopies) {
  auto v = rex::GuestRef<game::PoolVector>(kPoolListVector);
  game::RefVectorDestroy(kPoolListVector);  // without storage: only the words
  EXPECT_EQ(v->first, 0u);
  // Three copies into raw storage through a bounded iterator of bound 3.
  auto b = rex::GuestRef<game::BoundedIterator>(kBounded);
  b->base = kStorage;
  b->index = 0;
  b->bound = 3;
  // Copies A into slots 0 and 1: the index goes from 0 to 2 and A's count from 1 to 3.
  rex::CallGuest<uint32_t>(game::kRefFillNAddress, kPoolListResult, kBounded, uint32_t{2}, kRefs);
  EXPECT_EQ(rex::Load<uint32_t>(kPoolListResult + 8), 2u);
  EXPECT_EQ(RefCount(0), 3u);
  vk8test::LogCapture log;
  // The result iterator is also the input. The full count is checked first, 2 + 2 against a bound
  // of 3, so even the one slot that would fit stays unwritten.
  game::RefFillN(kPoolListResult, kPoolListResult, 2, kRefs);  // 2 + 2 passes the bound: nothing written
  EXPECT_TRUE(log.Contains("tw/td trap hit (type 22)"));
  EXPECT_EQ(RefCount(0), 3u);
  b->index = 2;
  // This copy checks as it goes: B lands in slot 2, the index reaches the bound, and C is stopped
  // there.
  game::RefCopyToBounded(kPoolListResult, kRefs + 8, kRefs + 24, kBounded);  // B fits, C does not
  EXPECT_EQ(rex::Load<uint32_t>(kPoolListResult + 8), 3u);
  EXPECT_EQ(RefCount(1), 2u);
  EXPECT_EQ(RefCount(2), 1u);
  // Assigning over existing elements: A, A, B become D, D, B.
  const uint32_t storage = game::PoolAlloc(24);
  // The vector's destroy gives its storage back to the pool, so the elements move to a pool block.
  // Copying raw bytes leaves the counts alone: ownership passes to the new block, and the old
  // slots must not be released as well.
  for (uint32_t i = 0; i < 24; ++i) rex::Store<uint8_t>(storage + i, rex::Load<uint8_t>(kStorage + i));
  v->first = storage;
  v->last = storage + 24;
  v->end = storage + 24;
  SetIt(kPoolListIt, kPoolListVector, storage);
  // The source range is D alone. Assigning takes a count on D and gives up the A it replaces;
  // after the second such call A is at 1 and D at 3.
  game::RefCopyAssign(kPoolListResult, kRefs + 24, kRefs + 32, kPoolListIt);
  SetIt(kPoolListIt, kPoolListVector, storage + 8);
  game::RefCopyAssign(kPoolListResult, kRefs + 24, kRefs + 32, kPoolListIt);
  EXPECT_EQ(RefCount(0), 1u);
  EXPECT_EQ(RefCount(3), 3u);
  SetIt(kPoolListIt, kPoolListVector, storage + 24);
  // This position equals the vector's last, where there is no element to assign over.
  game::RefCopyAssign(kPoolListResult, kRefs, kRefs + 8, kPoolListIt);  // past the last element: refused
  EXPECT_EQ(RefCount(0), 1u);
  // Releases D twice and B once, which brings both back to the fixture's single count.
  game::RefVectorDestroy(kPoolListVector);
  EXPECT_EQ(RefCount(3), 1u);
  EXPECT_EQ(RefCount(1), 1u);
  EXPECT_EQ(v->first, 0u);
  EXPECT_EQ(v->end, 0u);
}

TEST_F(PoolLists, WordCopiesAndTheWordAtAnIndex) {
  for (uint32_t i = 0; i < 4; ++i) WriteBE<uint32_t>(kRecord + 4 * i, 10 + i);
  auto b = rex::GuestRef<game::BoundedIterator>(kBounded);
  b->base = kStorage;
  b->index = 1;
  b->bound = 5;
  // Four words from index 1 end exactly at the bound of 5, which is allowed.
  game::WordCopyToBounded(kPoolListResult, kRecord, kRecord + 16, kBounded);
  EXPECT_EQ(rex::Load<uint32_t>(kPoolListResult + 8), 5u);
  EXPECT_EQ(rex::Load<uint32_t>(kStorage + 4), 10u);
  EXPECT_EQ(rex::Load<uint32_t>(kStorage + 16), 13u);
  b->index = 3;
  // 3 + 4 = 7 passes the bound. Slot 3 keeps the 12 of the first copy; it would hold 10 if the
  // words that fit had been copied.
  game::WordCopyToBounded(kPoolListResult, kRecord, kRecord + 16, kBounded);
  EXPECT_EQ(rex::Load<uint32_t>(kStorage + 12), 12u) << "past the bound: nothing moved";
  // The vector at object +32.
  constexpr uint32_t kObject = 0x40004000;
  Claim(kObject, 64);
  EXPECT_EQ(game::GetWordAtOrZero(kObject, 0), 0u) << "no storage";
  WriteBE<uint32_t>(kObject + 32, kRecord);
  WriteBE<uint32_t>(kObject + 36, kRecord + 16);
  EXPECT_EQ(rex::CallGuest<uint32_t>(game::kGetWordAtOrZeroAddress, kObject, uint32_t{3}), 13u);
  EXPECT_EQ(game::GetWordAtOrZero(kObject, 4), 0u) << "at the size";
  // Multiplied by 4 in 32 bits, this index wraps to -4 and would point just before the storage, so
  // the index itself has to be checked against the size.
  EXPECT_EQ(game::GetWordAtOrZero(kObject, 0xFFFFFFFF), 0u);
  // The bounded advance.
  b->index = 4;
  // Stepping from 4 to 5 lands on the bound, which is a valid end position.
  EXPECT_TRUE(game::AdvanceBoundedChecked(kPoolListResult, kBounded, 1));
  vk8test::LogCapture log;
  rex::CallGuest<uint32_t>(game::kAdvanceBoundedIteratorAddress, kPoolListResult, kBounded, uint32_t{2});
  // The trap does not stop the advance: the result carries 6 although the bound is 5. The first
  // call left the input at 4, since 4 + 2 gives this result.
  EXPECT_EQ(rex::Load<uint32_t>(kPoolListResult + 8), 6u);
  EXPECT_TRUE(log.Contains("trap hit"));
}

// Ranges through checked iterators {container, base, index, bound}.
TEST_F(PoolLists, CheckedRangesMoveFillAndCopyReferences) {
  constexpr uint32_t kFirst = kBounded;
  constexpr uint32_t kLast = kBounded + 16;
  // The fixture's claim holds the first two 16-byte iterators; the destination lies beyond it.
  Claim(kBounded + 0x20, 0x20);
  constexpr uint32_t kDest = kBounded + 0x20;
  auto set = [](uint32_t it, uint32_t container, uint32_t base, uint32_t index, uint32_t bound) {
    auto b = rex::GuestRef<game::BoundedIterator>(it);
    b->word = container;
    b->base = base;
    b->index = index;
    b->bound = bound;
  };
  for (uint32_t i = 0; i < 8; ++i) WriteBE<uint32_t>(kStorage + 4 * i, 10 + i);
  // Words 0 to 3 moved onto words 2 to 5: an overlapping move.
  set(kFirst, kPoolListVector, kStorage, 0, 8);
  set(kLast, kPoolListVector, kStorage, 4, 8);
  set(kDest, kPoolListVector, kStorage, 2, 8);
  rex::CallGuest<uint32_t>(game::kWordRangeMoveAddress, kPoolListResult, kFirst, kLast, kDest);
  EXPECT_EQ(rex::Load<uint32_t>(kPoolListResult + 8), 6u);
  // A word-by-word forward copy would overwrite words 2 and 3 before reading them and leave 10, 11
  // in words 4 and 5 in place of 12, 13.
  const uint32_t moved[] = {10, 11, 10, 11, 12, 13, 16, 17};
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(rex::Load<uint32_t>(kStorage + 4 * i), moved[i]) << i;
  // Misuse traps and writes nothing: iterators of two containers, the last
  // before the first, a destination bound too small.
  vk8test::LogCapture log;
  // Each case breaks one rule and keeps the others. In the last, three words from index 4 end at
  // 7, past a bound of 5; in the first, the same range would fit its bound of 8.
  struct Misuse {
    uint32_t last_container, last_index, dest_bound;
    uint32_t routine;
  };
  for (const Misuse m : {Misuse{kPoolListList, 4, 8, game::kCheckedRangeCopyAddress},
                         Misuse{kPoolListVector, 0, 8, game::kCheckedVectorRangeCopyAddress},
                         Misuse{kPoolListVector, 4, 5, game::kWordRangeMoveAddress}}) {
    set(kFirst, kPoolListVector, kStorage, 1, 8);
    set(kLast, m.last_container, kStorage, m.last_index, 8);
    set(kDest, kPoolListVector, kStorage, 4, m.dest_bound);
    rex::CallGuest<uint32_t>(m.routine, kPoolListResult, kFirst, kLast, kDest);
    EXPECT_EQ(rex::Load<uint32_t>(kPoolListResult + 8), 4u) << "the destination unmoved";
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(rex::Load<uint32_t>(kStorage + 4 * i), moved[i]) << i;
  }
  EXPECT_TRUE(log.Contains("trap hit (type 22)"));
  // Fill: three words of 7 from index 5; four would pass the bound.
  WriteBE<uint32_t>(kRecord, 7);
  set(kDest, kPoolListVector, kStorage, 5, 8);
  rex::CallGuest<uint32_t>(game::kWordFillNAddress, kPoolListResult, kDest, uint32_t{4}, kRecord);
  EXPECT_EQ(rex::Load<uint32_t>(kStorage + 20), 13u) << "past the bound: nothing written";
  // 5 + 3 = 8 meets the bound exactly. Word 4, just before the range, keeps its 12.
  game::WordFillN(kPoolListResult, kDest, 3, kRecord);
  EXPECT_EQ(rex::Load<uint32_t>(kPoolListResult + 8), 8u);
  for (uint32_t i = 5; i < 8; ++i) EXPECT_EQ(rex::Load<uint32_t>(kStorage + 4 * i), 7u);
  EXPECT_EQ(rex::Load<uint32_t>(kStorage + 16), 12u);

  // References: A, B, C copied into three raw slots, then C, D assigned
  // backward into the two slots before index 2.
  constexpr uint32_t kSlots = kStorage + 0x100;
  set(kFirst, kPoolListList, kRefs, 0, 4);
  set(kLast, kPoolListList, kRefs, 3, 4);
  set(kDest, kPoolListVector, kSlots, 0, 3);
  // The slots hold no references yet, so copies are constructed there with nothing to release, and
  // A, B and C each gain one count.
  rex::CallGuest<uint32_t>(game::kRefRangeCopyUninitializedAddress, kPoolListResult, kFirst, kLast, kDest);
  EXPECT_EQ(rex::Load<uint32_t>(kPoolListResult + 8), 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(rex::Load<uint32_t>(kSlots + 8 * i), kObjects + 16 * i);
    EXPECT_EQ(RefCount(i), 2u);
  }
  set(kFirst, kPoolListList, kRefs, 2, 4);
  set(kLast, kPoolListList, kRefs, 4, 4);
  set(kDest, kPoolListVector, kSlots, 2, 3);
  // The destination marks the end of the target and copying runs downward: D to slot 1, then C to
  // slot 0. C ends at 3, counting the fixture, slot 0 and slot 2.
  rex::CallGuest<uint32_t>(game::kRefRangeCopyBackwardAddress, kPoolListResult, kFirst, kLast, kDest);
  EXPECT_EQ(rex::Load<uint32_t>(kPoolListResult + 8), 0u) << "the first slot written";
  EXPECT_EQ(rex::Load<uint32_t>(kSlots), kObjects + 32);
  EXPECT_EQ(rex::Load<uint32_t>(kSlots + 8), kObjects + 48);
  EXPECT_EQ(RefCount(0), 1u) << "A's slot given up";
  EXPECT_EQ(RefCount(1), 1u);
  EXPECT_EQ(RefCount(2), 3u);
  EXPECT_EQ(RefCount(3), 2u);
  // Fewer slots before the end than the range: trapped, nothing assigned.
  set(kDest, kPoolListVector, kSlots, 1, 3);
  // The range still holds C and D, but only slot 0 lies before index 1.
  game::RefRangeCopyBackward(kPoolListResult, kFirst, kLast, kDest);
  EXPECT_EQ(rex::Load<uint32_t>(kPoolListResult + 8), 1u);
  EXPECT_EQ(rex::Load<uint32_t>(kSlots), kObjects + 32);
  EXPECT_EQ(RefCount(3), 2u);
}

// The display records of the movie host: an erase in the middle, indexed
// access, the fills and raw-storage copies.
class DisplayRecords : public PoolLists {
 protected:
  // Builds n records in the host's vector at +12 and returns the address of the first. A record is
  // 11 words, or 44 bytes, with its class word first. Word w of record i holds 100 * i + w, so 410
  // is word 10 of record 4.
  uint32_t Records(uint32_t n) {
    auto v = rex::GuestRef<game::PoolVector>(kHost + 12);
    // Room for n records up front means no append has to move those already made.
    game::DisplayRecordVectorReserve(kHost + 12, n);
    for (uint32_t i = 0; i < n; ++i) {
      WriteBE<uint32_t>(kRecord, kPoolListObjectTable);
      for (uint32_t w = 1; w < 11; ++w) WriteBE<uint32_t>(kRecord + 4 * w, 100 * i + w);
      game::DisplayRecordVectorAppend(kHost + 12, kRecord);
    }
    // The records were made by copy construction: give them the counting class.
    for (uint32_t r = v->first; r < v->last; r += 44) rex::Store<uint32_t>(r, kPoolListObjectTable);
    return v->first;
  }
  static constexpr uint32_t kHost = 0x40005000;
};

TEST_F(DisplayRecords, TheHostStartsWithEmptyVectorsAndList) {
  Claim(kHost, game::kMovieHostSize);
  // Marks the first 84 bytes, so a word that still reads 0xEEEEEEEE afterwards was left alone by
  // the constructor, and a zero was written by it.
  for (uint32_t w = 0; w < 84; w += 4) WriteBE<uint32_t>(kHost + w, 0xEEEEEEEE);
  rex::CallGuest<uint32_t>(game::kConstructDisplayRecordSetAddress, kHost);
  auto host = rex::GuestRef<game::MovieHost>(kHost);
  EXPECT_EQ(host->classTable, game::kMovieHostClass);
  EXPECT_EQ(host->displayRecords.first, 0u);
  EXPECT_EQ(host->symbolRecords.end, 0u);
  EXPECT_EQ(host->owner, 0xEEEEEEEEu) << "not touched";
  EXPECT_EQ(host->displayRecords.allocator, 0xEEEEEEEEu);
  const uint32_t head = host->watchers.head;
  EXPECT_EQ(rex::Load<uint32_t>(head), head);
  EXPECT_EQ(host->watchers.count, 0u);
  EXPECT_EQ(rex::Load<uint32_t>(kHost + 56), 0xEEEEEEEEu);
  EXPECT_EQ(game::GetDisplayRecordAt(kHost, 0), 0u) << "no storage";
}

TEST_F(DisplayRecords, ErasingTheMiddleTwoOfFive) {
  Claim(kHost, game::kMovieHostSize);
  const uint32_t first = Records(5);
  auto v = rex::GuestRef<game::PoolVector>(kHost + 12);
  EXPECT_EQ(rex::Load<uint32_t>(first + 4 * 44 + 4), 401u);
  SetIt(kPoolListIt, kHost + 12, first + 44);
  SetIt(kPoolListIt2, kHost + 12, first + 3 * 44);
  // This value is no class table, so the erase must neither replace the word nor destroy the slot
  // through it.
  rex::Store<uint32_t>(first + 44, 0x12345678);  // a class word of a moved-to slot
  // Records 3 and 4 are assigned down onto slots 1 and 2, then the vacated slots 3 and 4 are
  // destroyed. Slot 1 therefore shows 301 in word 1, and slot 2 shows 410 in word 10.
  rex::CallGuest<uint32_t>(game::kDisplayRecordVectorEraseRangeAddress, kPoolListResult, kHost + 12, kPoolListIt, kPoolListIt2);
  EXPECT_EQ(rex::Load<uint32_t>(kPoolListResult + 4), first + 44);
  EXPECT_EQ(v->last - v->first, 3u * 44);
  EXPECT_EQ(destroyed_, (std::vector<uint32_t>{first + 3 * 44, first + 4 * 44})) << "the last two slots";
  EXPECT_EQ(rex::Load<uint32_t>(first + 44 + 4), 301u);
  EXPECT_EQ(rex::Load<uint32_t>(first + 2 * 44 + 40), 410u);
  EXPECT_EQ(rex::Load<uint32_t>(first + 44), 0x12345678u) << "class words are not copied";
  struct Case {
    int32_t index;
    uint32_t record;
  };
  // The index is signed, so -1 is refused too. Index 3 equals the new size and gives 0 although
  // the storage still reaches that far.
  for (const Case c : {Case{-1, 0}, Case{0, first}, Case{2, first + 88}, Case{3, 0}}) {
    EXPECT_EQ(rex::CallGuest<uint32_t>(game::kGetDisplayRecordAtAddress, kHost, c.index), c.record) << c.index;
  }
  destroyed_.clear();
  // The clear destroys records through their class words, so slot 1 needs a real table again
  // first.
  rex::Store<uint32_t>(first + 44, kPoolListObjectTable);
  game::DisplayRecordVectorClear(kHost + 12);
  EXPECT_EQ(destroyed_.size(), 3u);
  EXPECT_EQ(v->last, v->first);
  EXPECT_NE(v->first, 0u) << "the storage stays";
}

TEST_F(DisplayRecords, FillsAndRawStorageCopies) {
  auto b = rex::GuestRef<game::BoundedIterator>(kBounded);
  b->base = kStorage;
  b->index = 1;
  b->bound = 4;
  for (uint32_t w = 0; w < 11; ++w) WriteBE<uint32_t>(kRecord + 4 * w, 0x50 + w);
  game::DisplayRecordUninitFillN(kPoolListResult, 0, kBounded, 0, kRecord);
  EXPECT_EQ(rex::Load<uint32_t>(kPoolListResult + 8), 1u) << "n = 0: nothing";
  EXPECT_EQ(rex::Load<uint32_t>(kStorage + 44), 0u);
  // Slots 1 and 2 are constructed and the index goes from 1 to 3. Construction sets the class word
  // itself and ignores the source's 0x50, while word 10 is copied as 0x50 + 10 = 0x5A.
  game::DisplayRecordUninitFillN(kPoolListResult, 0, kBounded, 2, kRecord);
  EXPECT_EQ(rex::Load<uint32_t>(kPoolListResult + 8), 3u);
  EXPECT_EQ(rex::Load<uint32_t>(kStorage + 44), game::kDisplayRecordClass);
  EXPECT_EQ(rex::Load<uint32_t>(kStorage + 2 * 44 + 40), 0x5Au);
  game::DisplayRecordFill(kStorage, kStorage, kRecord);  // an empty range
  EXPECT_EQ(rex::Load<uint32_t>(kStorage), 0u);
  WriteBE<uint32_t>(kRecord + 4, 0x99);
  // The end is exclusive, so slot 1 alone is assigned.
  game::DisplayRecordFill(kStorage + 44, kStorage + 88, kRecord);
  EXPECT_EQ(rex::Load<uint32_t>(kStorage + 48), 0x99u);
  EXPECT_EQ(rex::Load<uint32_t>(kStorage + 44), game::kDisplayRecordClass) << "the class word is kept";
  // The symbol vector's bounded iterator: no storage, bound 0.
  auto v = rex::GuestRef<game::PoolVector>(kPoolListVector);
  game::SymbolRecordCheckedIter(kPoolListResult, kPoolListVector, 0);
  EXPECT_EQ(rex::Load<uint32_t>(kPoolListResult + 12), 0u);
  (void)v;
  // A backward copy: records 0, 1 to slots 1, 2.
  for (uint32_t i = 0; i < 2; ++i) rex::Store<uint32_t>(kStorage + 56 * i, 0x70 + i);
  b->base = kStorage;
  b->index = 3;
  b->bound = 4;
  // Slot 1 is both a source and a target. Working from the end moves record 1 to slot 2 before
  // record 0 overwrites it; the other direction would leave 0x70 in both slots.
  game::SymbolRecordCopyBackward(kPoolListResult, kStorage, kStorage + 112, kBounded);
  EXPECT_EQ(rex::Load<uint32_t>(kPoolListResult + 8), 1u);
  EXPECT_EQ(rex::Load<uint32_t>(kStorage + 56), 0x70u);
  EXPECT_EQ(rex::Load<uint32_t>(kStorage + 112), 0x71u);
}

}  // namespace
