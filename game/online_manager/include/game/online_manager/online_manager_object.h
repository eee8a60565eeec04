// The online manager object (1,296 bytes) that the game-state object owns:
// construction in two layers (OnlineManagerBase, then OnlineManager), the
// player record and net state arrays, the event queue, the search result
// list and the class tables.
//
// Class table slots (word index; byte offset = 4 x slot); the base table
// holds the base parts of the operations the derived class extends:
//   0  HandlePeerEvent (the session transport reports peer events here)
//   1  the deleting destructor
//   2  RegisterWithTransport
//   3  UpdateOnlineManager (UpdateOnlineState in the base table)
//   4  ResetForNewSession
//   5  PollHostSession
//   8  AllocSearchResults
//   9  FreeSearchResults
//   10 FormatSessionDetails (the search a search start polls at once)
//   12 PollJoinSession
//   13 StartSessionRace (derived table only)
//   16 PublishLocalStatus
// The operations themselves: game/online_manager/online_sessions.h.
#pragma once

#include <cstdint>

#include "game/online_manager/online_manager.h"
#include "rex/ppc/function_table.h"

namespace game {

inline constexpr uint32_t kOnlineManagerPeerEventSlot = 0;
inline constexpr uint32_t kOnlineManagerDeleteSlot = 1;
inline constexpr uint32_t kOnlineManagerRegisterSlot = 2;
inline constexpr uint32_t kOnlineManagerUpdateSlot = 3;
inline constexpr uint32_t kOnlineManagerResetSlot = 4;
inline constexpr uint32_t kOnlineManagerPollHostSlot = 5;
inline constexpr uint32_t kOnlineManagerAllocSearchSlot = 8;
inline constexpr uint32_t kOnlineManagerFreeSearchSlot = 9;
inline constexpr uint32_t kOnlineManagerSearchPollSlot = 10;
inline constexpr uint32_t kOnlineManagerPollJoinSlot = 12;
inline constexpr uint32_t kOnlineManagerStartRaceSlot = 13;
inline constexpr uint32_t kOnlineManagerPublishSlot = 16;
inline constexpr uint32_t kOnlineManagerClassSlots = 17;
inline constexpr int32_t kOnlineEventCapacity = 16;
// The most search results the manager's list takes (the lobby asks for 50).
inline constexpr uint32_t kSearchEntryCapacity = 50;

// Builds the manager in the 1,296 bytes at `memory`; returns `memory`. A
// transport or array that cannot be allocated is logged and left 0; such a
// manager stays offline.
uint32_t ConstructOnlineManager(uint32_t memory);
uint32_t ConstructOnlineManagerBase(uint32_t memory);
void ConstructPlayerRecord(uint32_t record);
void ConstructPlayerNetState(uint32_t record);
void DestroyOnlineManager(uint32_t manager);
void DestroyOnlineManagerBase(uint32_t manager);
// Destroy; with flag bit 0 free the memory. Return the manager.
uint32_t DeleteOnlineManager(uint32_t manager, uint32_t flags);
uint32_t DeleteOnlineManagerBase(uint32_t manager, uint32_t flags);
// The arrays: with flag bit 1 the whole array in front of which the count
// lies, else one record; with bit 0 the memory is released. Return the
// address.
uint32_t DestroyPlayerRecordArray(uint32_t first, uint32_t flags);
uint32_t DestroyPlayerNetStateArray(uint32_t first, uint32_t flags);

// The event queue at `queue`: storage for n events when it has none (a
// count whose size passes 32 bits allocates nothing, logged); emptied.
void ResetOnlineEvents(uint32_t queue, uint32_t n);
// Copies the 20-byte event at `event` in; a full queue drops its oldest. A
// queue without storage drops the event.
void PushOnlineEvent(uint32_t queue, uint32_t event);
// 0 when it allocated n entries, at least kSearchEntryCapacity (0 stays in
// the list when that failed), 1 when a list was there.
uint32_t AllocSearchResults(uint32_t manager, uint32_t n);
// 0 when it freed the list, 1 when there was none.
uint32_t FreeSearchResults(uint32_t manager);
// Adds the manager to the listeners of its transport's peer table, unless
// it is among them already.
void RegisterWithTransport(uint32_t manager);
// Words 2 to 10 of a 44-byte online counter record (an achievement write
// block) = 0.
void InitOnlineCounters(uint32_t record);
// The static initialiser of the 36 online counter records (OnlineCounterRecords),
// and their exit.
void OnlineCounterRecordsInitialiser();
void OnlineCounterRecordsExit();

uint32_t OnlineManagerClassTable();
uint32_t OnlineManagerBaseClassTable();
void WriteOnlineManagerClassTable();
void RegisterOnlineManagerRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
