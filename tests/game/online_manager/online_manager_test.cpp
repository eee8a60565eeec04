/*
 * Checks an online manager object in guest memory from construction to deletion, with the event
 * queue and search list it owns and the achievement write blocks beside it. Tests that keep the
 * manager in manager_ leave its deletion to the fixture's TearDown, while a test that deletes it
 * itself uses a local or sets manager_ back to 0. Return codes, raw guest words and the heap's
 * live block count are compared, so layout, ownership and failed allocations are covered as well
 * as values.
 */
#include <cstring>

#include "game/online/online_services.h"
#include "game/online_manager/achievement_requests.h"
#include "game/support/stack_frame.h"
#include "online_manager_fixture.h"
#include "rex/memory/guest_heap.h"

namespace {

using namespace game;
using rex::memory::GeneralHeap;

// Unlike the state tests' fixture it does not call Build in SetUp, so a test can prepare the
// memory, count heap blocks or arm an allocation failure before the constructor runs.
class OnlineManagerObject : public vk8test::OnlineManagerTest {};

TEST_F(OnlineManagerObject, ConstructionSetsTheDefaultsAndRegistersWithTheTransport) {
  // The memory held something before: the constructor leaves row 0 and
  // column 0 of the distances as they were.
  const uint32_t memory = console::OperatorNew(kOnlineManagerSize);
  std::memset(GuestToHost(memory), 0xAB, kOnlineManagerSize);
  // Build would allocate its own block, so the constructor is called directly on the filled one;
  // storing the result in manager_ makes TearDown delete it.
  manager_ = ConstructOnlineManager(memory);
  EXPECT_EQ(ReadBE<uint32_t>(manager_), OnlineManagerClassTable());
  EXPECT_EQ(B().state, 0);
  EXPECT_EQ(B().subState, 0);
  EXPECT_EQ(B().totalSlots, 1);
  EXPECT_EQ(B().searchResults, 0u);
  EXPECT_EQ(Local().state, 2);
  EXPECT_EQ(Local().role, kPlayerRoleDriver);
  EXPECT_EQ(Local().slot, -1);
  EXPECT_EQ(Local().profileByte, uint32_t(RegionCodeToIndex(0)));
  EXPECT_STREQ(Local().name, "Player");
  for (int32_t i = 0; i < kRemotePlayerRecords; ++i) {
    EXPECT_EQ(Remote(i).state, 0) << i;
    EXPECT_EQ(Remote(i).role, kPlayerRoleDriver);
    EXPECT_EQ(Remote(i).slot, -1);
    EXPECT_EQ(Remote(i).xuid, 0u);
    EXPECT_STREQ(Remote(i).name, "Player");
    EXPECT_EQ(Net(i).orderEcho, -1);
    EXPECT_EQ(Net(i).sendCredit, 0.0f);
  }
  EXPECT_EQ(M().localNetState.orderEcho, -1);
  EXPECT_EQ(M().hostSubState, 0);
  for (uint8_t b : M().raceOrder) EXPECT_EQ(b, kNoRaceOrder);
  EXPECT_EQ(M().ownOrder, kNoRaceOrder);
  EXPECT_EQ(M().orderEnd, kNoRaceOrder);
  for (int32_t a = 0; a < kOnlineParticipants; ++a) {
    for (int32_t b = 0; b < kOnlineParticipants; ++b) {
      // A row takes 60 bytes and a cell 4: a = 2, b = 3 lies 2 * 60 + 3 * 4 = 132 bytes into the
      // table.
      const uint32_t cell = manager_ + kPeerDistanceTableOffset + 60 * uint32_t(a) + 4 * uint32_t(b);
      EXPECT_EQ(ReadBE<uint32_t>(cell), a == 0 || b == 0 ? 0xABABABABu : 0u) << a << " " << b;
    }
  }
  EXPECT_EQ(B().events.capacity, kOnlineEventCapacity);
  // Equal indexes mean an empty queue.
  EXPECT_EQ(B().events.readIndex, B().events.writeIndex);
  ASSERT_NE(B().events.entries, 0u);
  // The transport: closed, its local peer in state 2 with the region index
  // in the top byte of word +20, the manager its last listener (after the
  // peer network's and the transport's own).
  ASSERT_NE(B().transport, 0u);
  EXPECT_EQ(T().sessionHandle, -1);
  EXPECT_EQ(Peer(0).descriptor.state, 2);
  EXPECT_EQ(Peer(0).descriptor.regionResult, uint32_t(RegionCodeToIndex(0)) << 24);
  EXPECT_EQ(Peers().listeners.count, 3);
  EXPECT_EQ(GuestRef<PeerListenerNode>(Peers().listeners.last)->value, manager_);
  // A sign-in sequence asks again through the class slot: still one entry,
  // so each peer event reaches the manager once.
  CallGuest<void>(VirtualRoutine(manager_, kOnlineManagerRegisterSlot), manager_);
  EXPECT_EQ(Peers().listeners.count, 3);
  EXPECT_TRUE(IsPeerListener(PeerTableOf(B().transport), manager_));
  EXPECT_FALSE(IsPeerListener(PeerTableOf(B().transport), manager_ + 4));
}

TEST_F(OnlineManagerObject, DeletingTheManagerReleasesEverythingItAllocated) {
  const std::size_t blocks = GeneralHeap().LiveBlocks();
  // Held in a local, not in manager_, because the test deletes it and TearDown would delete it a
  // second time.
  const uint32_t manager = ConstructOnlineManager(console::OperatorNew(kOnlineManagerSize));
  AllocSearchResults(manager, 50);
  // Proves that the manager owns several blocks, so the equal count at the end cannot pass on an
  // object that allocated nothing.
  EXPECT_GT(GeneralHeap().LiveBlocks(), blocks + 5);
  EXPECT_EQ(CallGuest<uint32_t>(VirtualRoutine(manager, kOnlineManagerDeleteSlot), manager, 1u), manager);
  EXPECT_EQ(GeneralHeap().LiveBlocks(), blocks);
}

TEST_F(OnlineManagerObject, AFailedAllocationIsLoggedAndLeavesTheManagerOffline) {
  struct Case {
    uint32_t size;
    const char* what;
  } const cases[] = {{kSessionTransportSize, "the session transport"}, {1352, "the remote player records"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vk8test::LogCapture log;
    // Armed before Build because the allocation that has to fail happens inside the constructor.
    GeneralHeap().FailNextAllocationOfSizeForTesting(c.size);
    Build();
    EXPECT_TRUE(log.Contains(std::string("[online] no room for ") + c.what));
    B().state = 1;
    EXPECT_EQ(UpdateOnlineState(manager_), 0);
    EXPECT_EQ(B().state, 0) << "offline";
    EXPECT_EQ(EndOnlineSession(manager_), 2) << "nothing to close";
    EXPECT_EQ(AllPlayersInStates(manager_, 0, 0, 0, 0), 1u);
    // Each case deletes its own manager, since the next Build overwrites manager_; the 0 keeps
    // TearDown from deleting the last one again.
    DeleteOnlineManager(manager_, 1);
    manager_ = 0;
  }
}

TEST_F(OnlineManagerObject, TheEventQueueDropsItsOldestWhenFull) {
  Build();
  const uint32_t queue = manager_ + offsetof(OnlineManagerBase, events);
  GuestStackFrame frame;
  const uint32_t event = frame.Allocate(sizeof(OnlineEvent));
  for (int32_t code = 1; code <= kOnlineEventCapacity; ++code) {
    // One guest event is rewritten for every push. Entry 1 still holds code 2 after the loop, so a
    // push copies the event.
    GuestRef<OnlineEvent>(event)->code = code;
    PushOnlineEvent(queue, event);
  }
  // Sixteen pushes leave fifteen: the last made the write index meet the read index.
  EXPECT_EQ(B().events.writeIndex, 0);
  // Codes 1 to 16 fill entries 0 to 15. The last push wraps the write index to 0, where the read
  // index stands, so the read index moves on to 1 and code 1 is lost.
  EXPECT_EQ(B().events.readIndex, 1);
  EXPECT_EQ(GuestRef<OnlineEvent>(B().events.entries + 20)->code, 2) << "the oldest readable";
  const uint32_t entries = B().events.entries;
  // On a queue that has storage, a reset with count 0 only rewinds the indexes; the entries and
  // the capacity stay.
  ResetOnlineEvents(queue, 0);
  EXPECT_EQ(B().events.entries, entries);
  EXPECT_EQ(B().events.capacity, kOnlineEventCapacity);
  EXPECT_EQ(B().events.readIndex, 0);
  EXPECT_EQ(B().events.writeIndex, 0);

  // A queue without storage, asked for more events than 32 bits of bytes
  // hold, allocates nothing and drops what is pushed.
  Claim(0x40000000, sizeof(OnlineEventQueue));
  vk8test::LogCapture log;
  // At 20 bytes an event, 0x0CCCCCCD events need 2^32 + 4 bytes, which cut to 32 bits would look
  // like a request for 4.
  ResetOnlineEvents(0x40000000, 0x0CCCCCCD);
  EXPECT_EQ(GuestRef<OnlineEventQueue>(0x40000000)->entries, 0u);
  EXPECT_EQ(GuestRef<OnlineEventQueue>(0x40000000)->capacity, 0);
  EXPECT_TRUE(log.Contains("[online] no room for the online event queue"));
  PushOnlineEvent(0x40000000, event);
  EXPECT_EQ(GuestRef<OnlineEventQueue>(0x40000000)->writeIndex, 0);
}

TEST_F(OnlineManagerObject, SearchResultsAreAllocatedOnceAndFreedOnce) {
  Build();
  EXPECT_EQ(AllocSearchResults(manager_, 50), 0u);
  const uint32_t list = B().searchResults;
  ASSERT_NE(list, 0u);
  EXPECT_GE(GeneralHeap().BlockSize(list), 50 * sizeof(SearchEntry));
  // The second request, made through the class slot, answers 1 and keeps the list of 50, although
  // it asks for 10.
  EXPECT_EQ(CallGuest<uint32_t>(VirtualRoutine(manager_, kOnlineManagerAllocSearchSlot), manager_, 10u), 1u);
  EXPECT_EQ(B().searchResults, list);
  EXPECT_EQ(FreeSearchResults(manager_), 0u);
  EXPECT_EQ(B().searchResults, 0u);
  EXPECT_EQ(FreeSearchResults(manager_), 1u);
  // A count whose bytes pass 32 bits allocates nothing.
  EXPECT_EQ(AllocSearchResults(manager_, 0x20000000), 0u);
  // The call answers 0 here too, so only searchResults tells whether a list exists.
  EXPECT_EQ(B().searchResults, 0u);
}

TEST_F(OnlineManagerObject, TheCounterRecordsAreClearedBeforeMainAndAtExit) {
  Claim(AchievementWriteBlockAddress(0), kAchievementWriteBlockCount * sizeof(AchievementWriteBlock));
  const auto fill = [] {
    std::memset(GuestToHost(AchievementWriteBlockAddress(0)), 0x77,
                kAchievementWriteBlockCount * sizeof(AchievementWriteBlock));
  };
  const auto cleared = [](int k) {
    // The fill value must survive in the first two fields and be gone from the others, so both a
    // missed clear and one that reaches too far fail.
    const AchievementWriteBlock& b = *GuestRef<AchievementWriteBlock>(AchievementWriteBlockAddress(k));
    return b.userIndex == int32_t(0x77777777) && b.achievementNumber == 0x77777777u && b.overlapped.status == 0u &&
           b.extendedError == 0u && b.state == 0u;
  };
  fill();
  InitOnlineCounters(AchievementWriteBlockAddress(3));
  EXPECT_TRUE(cleared(3)) << "words 2 to 10, the first two kept";
  EXPECT_FALSE(cleared(2));
  // Filled again so that record 3, already cleared above, also has to be cleared by the exit
  // routine.
  fill();
  OnlineCounterRecordsExit();
  for (int k = 0; k < kAchievementWriteBlockCount; ++k) EXPECT_TRUE(cleared(k)) << k;
}

}  // namespace
