/*
 * Fills one list record with an online session's players: the local player at entry 0, the remote
 * ones packed behind it, then session settings and a voice status per player. Names are kept as
 * addresses into the manager's player records, not as copies. The voice pass looks players up by
 * the ids stored just before it, so it has to come last. The friends block is shared by all calls
 * and queried again only when the caller asks for a refresh.
 */
#include "game/online_screens/online_player_list.h"

#include <cstddef>

#include "game/online/voice_chat.h"
#include "game/online_manager/online_lists.h"
#include "game/online_screens/screen_data_records.h"
#include "game/session_transport/peer_network.h"
#include "game/session_transport/session_transport.h"
#include "rex/memory/guest_heap.h"

namespace game {

uint32_t PlayerListFriends() {
  static const uint32_t block = rex::memory::AllocateGuestData(sizeof(OnlineListBlock));
  return block;
}

namespace {

bool IsFriend(uint64_t id) {
  const OnlineListBlock& f = *GuestRef<OnlineListBlock>(PlayerListFriends());
  // The stored count is capped at the array size, so a larger count cannot lead the loop past the
  // last entry.
  const uint32_t n = f.count < kOnlineListCapacity ? uint32_t(f.count) : kOnlineListCapacity;
  for (uint32_t k = 0; k < n; ++k) {
    if (f.entries[k].xuid == id) return true;
  }
  return false;
}

void FillEntry(OnlinePlayerList& l, int32_t i, uint32_t record, PlayerNetState& n) {
  const PlayerRecord& r = PlayerRecordAt(record);
  l.nameRef[i] = record + uint32_t(offsetof(PlayerRecord, name));
  l.playerState[i] = uint32_t(int32_t(r.state));
  l.netWord1[i] = uint32_t(int32_t(NetWord1(n)));
  l.netWord2[i] = NetWord2(n);
  l.netWord3[i] = NetWord3(n);
  l.reserved[i] = 0;
  l.wordH[i] = PlayerWordH(r);
  l.playerId[i] = r.xuid;
  l.byteG[i] = PlayerByteG(r);
  // openCount must already hold the session's figure here. Each player with a nonzero byte takes
  // one off, so the result can drop below zero until the builder clamps it.
  if (PlayerByteP(r) != 0) l.openCount = l.openCount - 1;
  l.marked[i] = 0;
  if (PlayerWordR(r) == 1) {
    l.markedCount = l.markedCount + 1;
    l.marked[i] = 1;
  }
}

}  // namespace

void BuildOnlinePlayerList(uint32_t list, uint32_t manager, uint32_t tables, int32_t refresh) {
  if (manager == 0) return;
  OnlinePlayerList& l = PlayerListAt(list);
  OnlineManager& m = OnlineManagerAt(manager);
  const uint32_t transport = m.base.transport;
  if (refresh != 0) {
    const uint32_t friends = PlayerListFriends();
    if (QueryOnlineList(friends, friends + uint32_t(offsetof(OnlineListBlock, count))) != 0) {
      // A nonzero result empties the list, so IsFriend finds nobody rather than matching entries
      // left from an earlier query.
      GuestRef<OnlineListBlock>(friends)->count = 0;
    }
  }
  l.markedCount = 0;
  l.playerCount = m.base.sessionPlayerCount;
  l.openCount = m.base.sessionProperty2F;
  l.settingA = m.base.privateSlots;
  FillEntry(l, 0, manager + uint32_t(offsetof(OnlineManagerBase, localPlayer)), m.localNetState);
  // Advances only when a remote player is stored, which leaves no gaps: if only remote records 0
  // and 2 are in use, they land in entries 1 and 2.
  int32_t next = 1;
  for (int32_t k = 0; k < kRemotePlayerRecords; ++k) {
    const uint32_t record = RemotePlayerRecord(manager, k);
    const uint32_t net = RemoteNetState(manager, k);
    if (record == 0 || net == 0 || PlayerRecordAt(record).xuid == 0) continue;
    const PlayerRecord& r = PlayerRecordAt(record);
    PlayerNetState& n = PlayerNetStateAt(net);
    FillEntry(l, next, record, n);
    l.wordF[next] = PlayerWordF(r);
    l.friendFlag[next] = IsFriend(r.xuid) ? 1 : 0;
    l.netX[next] = n.raceFloatA;
    l.netY[next] = n.raceFloatB;
    ++next;
  }
  if (l.openCount < 0) l.openCount = 0;
  l.descriptorIndex = m.context9;
  // The raw context value set above stays in place when no record matches.
  if (const int32_t i = FindDescriptorRecord(tables, m.context9); i >= 0) l.descriptorIndex = i;
  l.mappedValue = -1;
  l.keySetting = m.context2;
  if (const int32_t i = FindKeyRecord(tables, m.context2); i >= 0) l.mappedValue = OptionValue(tables, i);
  l.contextScalar = MapSessionContextB(m.context10);
  l.settingC = MapRangeShift1(m.context13);
  l.settingD = MapRange0To2(m.context12);
  l.settingE = MapRange0To3(m.context14);
  // The voice pass runs over the session's player count, within the list.
  if (transport == 0) return;
  const uint32_t network = PeerNetworkOf(transport);
  for (int32_t i = 0; i < l.playerCount && i < kLobbyListPlayers; ++i) {
    const uint64_t id = l.playerId[i];
    if (IsTalkerMuted(VoiceListOfNetwork(network), id) != 0) {  // the voice list's OnlineListHelper
      l.voiceStatus[i] = kVoiceExcluded;
      l.voiceAge[i] = 0;
    } else if (HasPeerVoice(network, id) == 0) {
      l.voiceStatus[i] = kVoiceNone;
      l.voiceAge[i] = 0;
    } else if (IsPeerVoiceActive(network, id) != 0) {
      l.voiceStatus[i] = kVoiceTalking;
      l.voiceAge[i] = 1;
    } else if (l.voiceAge[i] <= kVoiceHoldPasses) {
      // The status is deliberately not written here, so a player who falls quiet keeps showing as
      // talking until the age passes kVoiceHoldPasses. This relies on voiceAge surviving from one
      // build to the next.
      l.voiceAge[i] = l.voiceAge[i] + 1;
    } else {
      l.voiceStatus[i] = kVoiceSilent;
      l.voiceAge[i] = 1;
    }
  }
}

}  // namespace game
