/*
 * Builds, resets and tears down the online manager together with what it owns: the session
 * transport, the remote player records, the net states, the event queue and the search results.
 * The manager is a derived object over a base one, so construction runs base first and destruction
 * derived first, and each stage installs its own class table. A failed allocation is logged and
 * leaves a 0 address, which later code tests before use. The resets rely on addresses the
 * constructors have already stored, so their order matters. The class tables have to be written
 * and their routines registered before a call through a slot can work.
 */
#include "game/online_manager/online_manager_object.h"

#include <spdlog/spdlog.h>
#include <algorithm>
#include <array>
#include <cstring>

#include "console/crt.h"
#include "console/heap.h"
#include "game/online/live_session.h"
#include "game/online/online_data.h"
#include "game/online/online_services.h"
#include "game/online_manager/achievement_requests.h"
#include "game/online_manager/online_manager.h"
#include "game/online_manager/online_sessions.h"
#include "manager_records.h"
#include "game/session_transport/session_transport.h"
#include "game/support/class_table.h"
#include "game/support/guest.h"
#include "game/support/log.h"

namespace game {

namespace {

// The class tables lie after the achievement write blocks.
constexpr uint32_t kClassTableAddress = kOnlineManagerDataBase + 0x1000;
// The base table follows the derived one directly, at 4 bytes a slot, so adding slots moves it.
constexpr uint32_t kBaseClassTableAddress = kClassTableAddress + 4 * kOnlineManagerClassSlots;
static_assert(AchievementWriteBlockAddress(kAchievementWriteBlockCount) <= kClassTableAddress);

// The arrays: the players' has its count and 4 unused bytes in front of the
// first record, the net states' its count alone.
constexpr uint32_t kPlayerArrayHeader = 8;
constexpr uint32_t kNetStateArrayHeader = 4;
constexpr uint32_t kPlayerArrayBytes = kPlayerArrayHeader + kRemotePlayerRecords * kPlayerRecordSize;
// Both totals are fixed by the assertion below: 8 + 1344 bytes for the players and 4 + 672 for the
// net states. A change to the record count or to a record's size stops the build until the numbers
// are looked at again.
constexpr uint32_t kNetStateArrayBytes = kNetStateArrayHeader + kRemotePlayerRecords * kPlayerNetStateSize;
static_assert(kPlayerArrayBytes == 1352 && kNetStateArrayBytes == 676);
// The entry sizes are 64 bits wide so that a product with a 32-bit count cannot wrap before
// Allocate has checked it.
constexpr uint64_t kEventSize = sizeof(OnlineEvent);
constexpr uint64_t kSearchEntrySize = sizeof(SearchEntry);

// Fills both tables from one list, so a slot has the same index in each. Where the derived manager
// has a routine of its own, the flag picks between it and the base one; registering and the search
// slots are shared.
template <bool Derived> constexpr std::array<ClassSlot, kOnlineManagerClassSlots> Slots() {
  std::array<ClassSlot, kOnlineManagerClassSlots> slots{};
  slots[kOnlineManagerPeerEventSlot] =
      Derived ? MakeClassSlot<&HandlePeerEvent>() : MakeClassSlot<&HandlePeerEventBase>();
  slots[kOnlineManagerDeleteSlot] =
      Derived ? MakeClassSlot<&DeleteOnlineManager>() : MakeClassSlot<&DeleteOnlineManagerBase>();
  slots[kOnlineManagerRegisterSlot] = MakeClassSlot<&RegisterWithTransport>();
  slots[kOnlineManagerUpdateSlot] = Derived ? MakeClassSlot<&UpdateOnlineManager>() : MakeClassSlot<&UpdateOnlineState>();
  slots[kOnlineManagerResetSlot] =
      Derived ? MakeClassSlot<&ResetForNewSession>() : MakeClassSlot<&ResetForNewSessionBase>();
  slots[kOnlineManagerPollHostSlot] =
      Derived ? MakeClassSlot<&PollHostSession>() : MakeClassSlot<&PollHostSessionBase>();
  slots[kOnlineManagerAllocSearchSlot] = MakeClassSlot<&AllocSearchResults>();
  slots[kOnlineManagerFreeSearchSlot] = MakeClassSlot<&FreeSearchResults>();
  slots[kOnlineManagerSearchPollSlot] = MakeClassSlot<&FormatSessionDetails>();
  slots[kOnlineManagerPollJoinSlot] =
      Derived ? MakeClassSlot<&PollJoinSession>() : MakeClassSlot<&PollJoinSessionBase>();
  // The base has no routine for starting a race, so this slot keeps its value-initialised content
  // in the base table.
  if (Derived) slots[kOnlineManagerStartRaceSlot] = MakeClassSlot<&StartSessionRace>();
  slots[kOnlineManagerPublishSlot] =
      Derived ? MakeClassSlot<&PublishLocalStatus>() : MakeClassSlot<&PublishLocalStatusBase>();
  return slots;
}
constexpr auto kSlots = Slots<true>();
constexpr auto kBaseSlots = Slots<false>();

// These two belong to no class table; they are listed as slots so that the same registration
// covers them.
constexpr ClassSlot kInitialiserRoutines[] = {MakeClassSlot<&OnlineCounterRecordsInitialiser>(),
                                              MakeClassSlot<&OnlineCounterRecordsExit>()};

// A block of `bytes` or 0 (logged): a size of 64 bits or more asks for
// nothing. Freed with operator delete (console::free).
uint32_t Allocate(uint64_t bytes, const char* what) {
  // Without the test the size would be cut to 32 bits: a request for 0x100000010 bytes would get a
  // block of only 16.
  const uint32_t block = bytes > 0xFFFFFFFFull ? 0 : console::malloc(uint32_t(bytes));
  if (block == 0) {
    if (auto* log = CoreLogger()) {
      log->error("[online] no room for {} ({} bytes): the online manager goes without it", what, bytes);
    }
  }
  return block;
}

// An array's records have an empty destructor: with flag bit 1 the whole
// allocation in front of which the count lies goes, else one record.
uint32_t DestroyRecordArray(uint32_t first, uint32_t flags, uint32_t header) {
  // Bit 0 decides whether anything is freed at all. For a player array whose first record is at
  // 0x1008, flags 3 frees 0x1000 and flags 1 frees 0x1008, while flags 0 or 2 free nothing. The
  // returned address is only a number once the block is gone.
  if ((flags & 2) == 0) {
    if ((flags & 1) != 0) console::OperatorDelete(first);
    return first;
  }
  if ((flags & 1) != 0) console::OperatorDeleteArray(first - header);
  return first - header;
}

}  // namespace

void ClearRaceArea(PlayerRecord& r) {
  r.slot = kStampNothing;
  std::memset(r.raceData, 0, sizeof(r.raceData));
}

// Returns a remote slot to unused. A xuid of 0 is what makes AllPlayersInStates skip the slot. The
// name is left as it is.
void ResetRemotePlayer(PlayerRecord& r) {
  r.xuid = 0;
  r.peerId = 0;
  r.profileByte = 0;
  r.flagB = 0;
  r.flagA = 0;
  r.state = kPlayerStateEmpty;
  r.role = kPlayerRoleDriver;
  r.roleIndex = 0;
  ClearRaceArea(r);
}

// Sets the same values as ConstructPlayerNetState. The order echo starts at -1, not at 0 like the
// other whole numbers.
void ResetNetState(PlayerNetState& n) {
  n.phase = 0;
  n.resultValue = 0;
  n.raceWordA = 0;
  n.raceWordB = 0;
  n.raceWordC = 0;
  n.raceByte = 0;
  n.orderEcho = -1;
  n.raceWordD = 0;
  n.raceWordE = 0;
  const float zero = SendBudget().ZeroWeight;
  n.raceFloatA = zero;
  n.raceFloatB = zero;
  n.sendCredit = zero;
}

// Touches only the session's plain values. Total slots start at 1 where the others start at 0. The
// result count goes to 0 while the search block itself stays allocated, and raceStarted is not
// among the fields reset here.
void ResetSessionWords(OnlineManagerBase& b) {
  b.state = 0;
  b.subState = 0;
  b.statusSubState = 0;
  b.subStateStep = 0;
  b.joinedByInfo = 0;
  b.waitFrames = 0;
  b.sessionFlags = 0;
  b.totalSlots = 1;
  b.privateSlots = 0;
  b.sessionProperty2F = 0;
  b.gameType = 0;
  b.gameMode = 0;
  b.context11 = 0;
  b.context16 = 0;
  b.publishTime = 0;
  b.timeStamp = 0;
  b.searchResultCount = 0;
  b.sessionPlayerCount = 0;
}

void ResetLocalPlayer(OnlineManagerBase& b) {
  PlayerRecord& local = b.localPlayer;
  local.xuid = 0;
  local.peerId = 0;
  // The local player's region is looked up afresh at each reset, where a remote record simply gets
  // 0.
  local.profileByte = uint32_t(RegionCodeToIndex(OnlineCodeWord()));
  local.flagB = 0;
  local.flagA = 0;
  local.state = 2;
  local.role = kPlayerRoleDriver;
  local.roleIndex = 0;
  // Record 0 of the peer table describes this console, so state and region are repeated there. The
  // region index goes into the top byte: 5 becomes 0x05000000, and MirrorPeers shifts a peer's
  // value back down by 24. This needs the transport stored first.
  if (b.transport != 0) {
    PeerDescriptor& peer = SessionTransportAt(b.transport).peerNetwork.table.records[0].descriptor;
    peer.state = 2;
    peer.regionResult = (uint32_t(local.profileByte) & 0xFF) << 24;
  }
  ClearRaceArea(local);
}

void ClearOnlineEvents(uint32_t manager) {
  const uint32_t queue = manager + offsetof(OnlineManagerBase, events);
  // Allocates the queue if there is none yet, so this has to come before the entries are read
  // below.
  ResetOnlineEvents(queue, kOnlineEventCapacity);
  const OnlineEventQueue& q = *GuestRef<OnlineEventQueue>(queue);
  // After a failed allocation the entries are 0 and so is the capacity, and there is nothing to
  // clear.
  if (q.entries != 0 && q.capacity > 0) {
    std::memset(GuestToHost(q.entries), 0, std::size_t(uint32_t(int32_t(q.capacity)) * kEventSize));
  }
}

void ClearRemoteDistances(OnlineManager& m) {
  // Both loops start at 1, so row 0 and column 0, those of the local participant, keep their
  // values.
  for (int32_t a = 1; a < kOnlineParticipants; ++a) {
    for (int32_t b = 1; b < kOnlineParticipants; ++b) m.distances.entries[a][b] = 0.0f;
  }
}

// Packs two race words into one. For game type 0, B is capped at 10 and takes the top 4 bits while
// A keeps its low 28: B = 12 and A = 0x123 give 0xA0000123. For other types C takes the upper half
// and B the lower: C = 2 and B = 5 give 0x00020005, and B has to fit in 16 bits to stay out of C's
// half.
uint32_t PackRaceWord24(int32_t gameType, const PlayerNetState& n) {
  if (gameType == 0) {
    const uint32_t top = std::min<uint32_t>(n.raceWordB, 10);
    return top << 28 | (uint32_t(n.raceWordA) & 0x0FFFFFFF);
  }
  return uint32_t(n.raceWordC) << 16 | uint32_t(n.raceWordB);
}

// Reverses PackRaceWord24 and needs the same game type the word was packed with. The word that is
// not carried, C for type 0 and A otherwise, keeps its old value.
void UnpackRaceWord24(int32_t gameType, uint32_t word, PlayerNetState& n) {
  if (gameType == 0) {
    n.raceWordA = word & 0x0FFFFFFF;
    n.raceWordB = word >> 28;
  } else {
    n.raceWordC = word >> 16;
    n.raceWordB = word & 0xFFFF;
  }
}

void CopyPeerName(char (&to)[16], const char* from) {
  // Reads at most 15 characters, so the source may fill all of its bytes without a terminator. The
  // rest of the target is zeroed, which ends the name and leaves no part of an earlier one.
  std::size_t k = 0;
  for (; k + 1 < sizeof(to) && from[k] != 0; ++k) to[k] = from[k];
  std::memset(to + k, 0, sizeof(to) - k);
}

// Sets only part of the record: the peer id, region and race area are not touched here. The
// manager's constructor therefore runs the full resets afterwards, which also turn the state 2 set
// here into empty for remote slots.
void ConstructPlayerRecord(uint32_t record) {
  PlayerRecord& r = PlayerRecordAt(record);
  r.xuid = 0;
  // The default name, copied with its terminator within the 16 bytes.
  std::memset(r.name, 0, sizeof(r.name));
  for (uint32_t i = 0; i + 1 < sizeof(r.name); ++i) {
    const char c = char(Load<uint8_t>(kDefaultPlayerName + i));
    if (c == 0) break;
    r.name[i] = c;
  }
  r.flagB = 0;
  r.flagA = 0;
  r.role = 0;
  r.roleIndex = 0;
  r.state = 2;
}

void ConstructPlayerNetState(uint32_t record) {
  PlayerNetState& n = PlayerNetStateAt(record);
  const float zero = SendBudget().ZeroWeight;
  n.sendCredit = zero;
  n.raceFloatA = zero;
  n.raceFloatB = zero;
  n.phase = 0;
  n.resultValue = 0;
  n.raceWordA = 0;
  n.raceWordB = 0;
  n.raceWordC = 0;
  n.raceByte = 0;
  n.raceWordD = 0;
  n.raceWordE = 0;
  n.orderEcho = -1;
}

uint32_t ConstructOnlineManagerBase(uint32_t memory) {
  OnlineManagerBase& m = OnlineManagerAt(memory).base;
  m.classTable = kBaseClassTableAddress;
  // ResetOnlineEvents allocates only when this is 0, and fresh memory may hold anything, so it is
  // cleared before the queue is first used.
  m.events.entries = 0;
  ConstructPlayerRecord(memory + offsetof(OnlineManagerBase, localPlayer));
  const uint32_t transport = Allocate(kSessionTransportSize, "the session transport");
  m.transport = transport != 0 ? ConstructSessionTransport(transport) : 0;
  m.flowByte = 0;
  const uint32_t array = Allocate(kPlayerArrayBytes, "the remote player records");
  if (array != 0) {
    // The record count goes in front of the first record, and DestroyRecordArray steps back over
    // this header to free the whole block.
    Store<uint32_t>(array, kRemotePlayerRecords);
    for (int32_t i = 0; i < kRemotePlayerRecords; ++i) {
      ConstructPlayerRecord(array + kPlayerArrayHeader + uint32_t(i) * kPlayerRecordSize);
    }
  }
  m.players = array != 0 ? array + kPlayerArrayHeader : 0;
  m.searchResults = 0;
  m.raceStarted = 0;
  ResetSessionWords(m);
  // Follows the construction of the transport because it also writes to the transport's peer
  // table.
  ResetLocalPlayer(m);
  if (array != 0) {
    // RemotePlayerRecord reads the players address from the manager, so the array has to be stored
    // there before this loop runs.
    for (int32_t i = 0; i < kRemotePlayerRecords; ++i) ResetRemotePlayer(PlayerRecordAt(RemotePlayerRecord(memory, i)));
  }
  ClearOnlineEvents(memory);
  return memory;
}

uint32_t ConstructOnlineManager(uint32_t memory) {
  ConstructOnlineManagerBase(memory);
  OnlineManager& m = OnlineManagerAt(memory);
  // The base constructor has left its own table here. From this point calls through the slots
  // reach the derived routines.
  m.base.classTable = kClassTableAddress;
  ConstructPlayerNetState(memory + offsetof(OnlineManager, localNetState));
  const uint32_t array = Allocate(kNetStateArrayBytes, "the remote net states");
  if (array != 0) {
    Store<uint32_t>(array, kRemotePlayerRecords);
    for (int32_t i = 0; i < kRemotePlayerRecords; ++i) {
      ConstructPlayerNetState(array + kNetStateArrayHeader + uint32_t(i) * kPlayerNetStateSize);
    }
  }
  m.netStates = array != 0 ? array + kNetStateArrayHeader : 0;
  // Clears by position: whatever is declared from sessionProperty12 up to localNetState becomes 0,
  // so moving a member across either end changes what is cleared. The race order values below need
  // their own marker and are therefore set afterwards.
  std::memset(GuestToHost(memory + offsetof(OnlineManager, sessionProperty12)), 0,
              offsetof(OnlineManager, localNetState) - offsetof(OnlineManager, sessionProperty12));
  m.hostSubState = 0;
  m.ownOrder = kNoRaceOrder;
  std::memset(m.raceOrder, kNoRaceOrder, sizeof(m.raceOrder));
  m.orderEnd = kNoRaceOrder;
  ClearRemoteDistances(m);
  ResetNetState(m.localNetState);
  if (array != 0) {
    for (int32_t i = 0; i < kRemotePlayerRecords; ++i) ResetNetState(PlayerNetStateAt(RemoteNetState(memory, i)));
  }
  // Registration comes last because from here on the transport can hand peer events to the
  // manager.
  RegisterWithTransport(memory);
  if (auto* log = CoreLogger()) {
    log->info("[online] online manager built (state 0), its session transport {}",
              m.base.transport != 0 ? "closed" : "missing");
  }
  return memory;
}

void DestroyOnlineManager(uint32_t manager) {
  OnlineManager& m = OnlineManagerAt(manager);
  // The derived part goes first with its own table in place; the base destructor then switches to
  // the base table.
  m.base.classTable = kClassTableAddress;
  if (const uint32_t states = m.netStates; states != 0) {
    // Flags 3 mean an array that is to be freed, which releases the block from its count onwards.
    DestroyPlayerNetStateArray(states, 3);
    m.netStates = 0;
  }
  DestroyOnlineManagerBase(manager);
}

void DestroyOnlineManagerBase(uint32_t manager) {
  OnlineManagerBase& m = OnlineManagerAt(manager).base;
  m.classTable = kBaseClassTableAddress;
  FreeSearchResults(manager);
  if (const uint32_t players = m.players; players != 0) {
    DestroyPlayerRecordArray(players, 3);
    m.players = 0;
  }
  if (const uint32_t transport = m.transport; transport != 0) {
    // The transport is removed through slot 0 of its own class table. The flag 1 is the value with
    // which the delete routines here also free the object's memory.
    CallGuest<uint32_t>(VirtualRoutine(transport, 0), transport, 1u);
    m.transport = 0;
  }
  if (const uint32_t entries = m.events.entries; entries != 0) {
    console::OperatorDeleteArray(entries);
    m.events.entries = 0;
  }
}

uint32_t DeleteOnlineManager(uint32_t manager, uint32_t flags) {
  DestroyOnlineManager(manager);
  // Bit 0 frees the object itself; without it the members are released and the memory stays with
  // the caller. The address comes back either way.
  if ((flags & 1) != 0) console::OperatorDelete(manager);
  return manager;
}

uint32_t DeleteOnlineManagerBase(uint32_t manager, uint32_t flags) {
  DestroyOnlineManagerBase(manager);
  if ((flags & 1) != 0) console::OperatorDelete(manager);
  return manager;
}

uint32_t DestroyPlayerRecordArray(uint32_t first, uint32_t flags) {
  return DestroyRecordArray(first, flags, kPlayerArrayHeader);
}

uint32_t DestroyPlayerNetStateArray(uint32_t first, uint32_t flags) {
  return DestroyRecordArray(first, flags, kNetStateArrayHeader);
}

// The size n counts only when there is no block yet; an existing queue keeps its capacity, and
// just the two indices go back to 0. If the allocation fails the capacity is 0 and PushOnlineEvent
// drops events.
void ResetOnlineEvents(uint32_t queue, uint32_t n) {
  OnlineEventQueue& q = *GuestRef<OnlineEventQueue>(queue);
  if (q.entries == 0) {
    const uint64_t bytes = uint64_t(n) * kEventSize;
    const uint32_t entries = Allocate(bytes, "the online event queue");
    q.entries = entries;
    q.capacity = entries != 0 ? int32_t(n) : 0;
  }
  q.writeIndex = 0;
  q.readIndex = 0;
}

void PushOnlineEvent(uint32_t queue, uint32_t event) {
  OnlineEventQueue& q = *GuestRef<OnlineEventQueue>(queue);
  const int32_t capacity = q.capacity;
  if (q.entries == 0 || capacity <= 0) return;
  int32_t write = q.writeIndex;
  // An index outside the ring starts again at 0, so the copy stays within the entries.
  if (write < 0 || write >= capacity) write = 0;
  std::memcpy(GuestToHost(q.entries + uint32_t(write) * uint32_t(kEventSize)), GuestToHost(event), kEventSize);
  write += 1;
  if (write >= capacity) write = 0;
  q.writeIndex = write;
  // Equal indices mean an empty queue, so a write that catches up with the reader pushes it on and
  // the oldest event is lost. With capacity 4, read 0 and write 3, the event goes into slot 3,
  // write becomes 0 and read becomes 1. The queue thus holds at most capacity - 1 events.
  if (write == q.readIndex) {
    int32_t read = q.readIndex + 1;
    if (read >= capacity) read = 0;
    q.readIndex = read;
  }
}

// Returns 1 when a block already exists, which is kept whatever n asks for. A 0 only says that an
// allocation was tried, so look at searchResults to learn whether it worked.
uint32_t AllocSearchResults(uint32_t manager, uint32_t n) {
  OnlineManagerBase& m = OnlineManagerAt(manager).base;
  if (m.searchResults != 0) return 1;
  // Room for at least the most results a search copies in.
  m.searchResults = Allocate(std::max<uint64_t>(n, kSearchEntryCapacity) * kSearchEntrySize, "the search results");
  return 0;
}

// Returns 1 when there was nothing to free. Clearing the address lets the next AllocSearchResults
// obtain a new block.
uint32_t FreeSearchResults(uint32_t manager) {
  OnlineManagerBase& m = OnlineManagerAt(manager).base;
  if (m.searchResults == 0) return 1;
  console::OperatorDeleteArray(m.searchResults);
  m.searchResults = 0;
  return 0;
}

void RegisterWithTransport(uint32_t manager) {
  // The constructor registers the manager and every sign-in sequence asks
  // again (its class slot 2): a manager already listening is not added a
  // second time, which would hand it every peer event twice.
  if (const uint32_t transport = OnlineManagerGet24(manager); transport != 0) {
    if (!IsPeerListener(PeerTableOf(transport), manager)) RegisterPeerListener(PeerTableOf(transport), manager);
  }
}

// Clears from the overlapped member to the end of the block and leaves the bytes in front of it
// alone.
void InitOnlineCounters(uint32_t record) {
  std::memset(GuestToHost(record + offsetof(AchievementWriteBlock, overlapped)), 0,
              sizeof(AchievementWriteBlock) - offsetof(AchievementWriteBlock, overlapped));
}

// Clears the write blocks at start and arranges for the exit routine, which clears them again in
// reverse order. The exit routine is passed as a registered address, so it has to be in
// kInitialiserRoutines.
void OnlineCounterRecordsInitialiser() {
  for (int k = 0; k < kAchievementWriteBlockCount; ++k) InitOnlineCounters(AchievementWriteBlockAddress(k));
  console::atexit(rex::HostRoutineAddress<&OnlineCounterRecordsExit>());
}

void OnlineCounterRecordsExit() {
  for (int k = kAchievementWriteBlockCount - 1; k >= 0; --k) InitOnlineCounters(AchievementWriteBlockAddress(k));
}

uint32_t OnlineManagerClassTable() { return kClassTableAddress; }
uint32_t OnlineManagerBaseClassTable() { return kBaseClassTableAddress; }

void WriteOnlineManagerClassTable() {
  WriteClassTable(kClassTableAddress, kSlots);
  WriteClassTable(kBaseClassTableAddress, kBaseSlots);
}

// Registers the routines behind the slots, while WriteOnlineManagerClassTable puts the slots into
// guest memory. Both work from the same arrays, so a new slot needs adding in Slots only.
void RegisterOnlineManagerRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kSlots);
  RegisterClassTable(builder, kBaseSlots);
  RegisterClassTable(builder, kInitialiserRoutines);
}

}  // namespace game
