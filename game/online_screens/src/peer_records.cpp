/*
 * Rebuilds player lists for the online screens, either into a list the caller passes or into one
 * shared list allocated on first use. Both reads look up the current manager and the menu screen's
 * record tables on every call, and both ask for a fresh friends query.
 */
#include "game/online_screens/peer_records.h"

#include "game/game_flow/flow_activities.h"
#include "game/game_flow/flow_screens.h"
#include "game/game_flow/game_state.h"
#include "game/online_screens/online_player_list.h"
#include "game/online_screens/screen_data_records.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

int g_screen_peer_reads = 0;

void RefreshList(uint32_t list) {
  const uint32_t manager = GuestRef<GameStateObject>(kGameStateObjectAddress)->onlineManager;
  const uint32_t tables = ScreenSetObject() + kScreenSetMenuScreen + kLargeListRecordTables;
  BuildOnlinePlayerList(list, manager, tables, 1);
}

}  // namespace

uint32_t PeerRecordObject() {
  static const uint32_t list = rex::memory::AllocateGuestData(kOnlinePlayerListSize);
  return list;
}

void OnlineScreenRecordInitialiser() { ClearOnlinePlayerList(PeerRecordObject()); }

void ReadPeerRecordsA(uint32_t object, int32_t flag) {
  (void)flag;
  RefreshList(object);
}

void ReadPeerRecordsB(uint32_t screen) {
  (void)screen;
  // Counts reads of the shared list only; ReadPeerRecordsA leaves it alone.
  ++g_screen_peer_reads;
  RefreshList(PeerRecordObject());
}

int ReadPeerRecordsBCalls() { return g_screen_peer_reads; }

}  // namespace game
