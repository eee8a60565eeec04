// The race results the peers report (entry count, places' slots, user ids
// and result values, the local place), the players' records and the peer
// table from the input, through the result screen's ratings, both
// statistics writes and the awards: every call returns, the rating tables'
// order stays a ranking of the included entries by stake, the write state
// ends written or failed, and award marks stay 0 or 1.
// Input: entry count, local place and result mode (signed bytes); 14 places
// of slot (signed byte), whose id (byte: 0 the local player, 1 to 14 remote
// record i - 1, else an unknown id) and a 16-bit signed result value; the
// local player's rating (32-bit), rated races, word K, byte G and word R;
// 14 remote records of presence, rating, rated races, word K and byte G;
// 15 peer records of activity, whose id (as above) and a 32-bit key; the
// online wins and the distance (32-bit). Then the screen's entry: the last
// race kind, the event cursor and two event entries (signed bytes), three
// split values, the race and split record values (32-bit); then a texture
// list position (byte) and the rest as a result movie record (the texture
// count and entries as they come; the names' offsets are kept inside the
// record's block, its movie offset 0): entry keeps the mode in -1 to 10 and
// the state in 1 to 4, the acquire stays in the screen's 200 textures.
#include <cstring>

#include "fuzz_support.h"
#include "game/achievements/achievement_table.h"
#include "game/game_flow/game_state.h"
#include "game/online_manager/online_manager.h"
#include "game/online_screens/online_player_list.h"
#include "game/online_screens/online_result_screen.h"
#include "game/online_screens/result_screen.h"
#include "game/race_modes/race_globals.h"
#include "game/save_data/progress_block.h"
#include "game/session_transport/session_stats.h"
#include "game/session_transport/session_transport.h"

namespace {

constexpr uint32_t kScreen = 0x40000000;
constexpr uint32_t kManager = 0x40010000;
constexpr uint32_t kPlayers = 0x40020000;
constexpr uint32_t kNetStates = 0x40030000;
constexpr uint32_t kTransport = 0x40040000;
constexpr uint32_t kRecord = 0x40050000;
constexpr uint32_t kRecordBlock = 0x2000;

uint64_t IdOf(uint8_t who) { return who == 0 ? 0x0009000000000001ull : who <= 14 ? 0x900ull + (who - 1) : 0x7777ull; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vk8fuzz::Guest();
  game::WriteOnlineResultImageData();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace game;
  vk8fuzz::InputReader in(data, size);
  vk8fuzz::ZeroGuest(kScreen, kOnlineResultScreenSize);
  vk8fuzz::ZeroGuest(kManager, kOnlineManagerSize);
  vk8fuzz::ZeroGuest(kPlayers, kRemotePlayerRecords * sizeof(PlayerRecord));
  vk8fuzz::ZeroGuest(kNetStates, kRemotePlayerRecords * sizeof(PlayerNetState));
  vk8fuzz::ZeroGuest(kTransport, kSessionTransportSize);
  vk8fuzz::ZeroGuest(kRaceModeGlobalsAddress, sizeof(RaceModeGlobals));
  vk8fuzz::ZeroGuest(kProgressBlock, sizeof(ProgressBlock));
  vk8fuzz::ZeroGuest(AwardEntryTable, sizeof(AchievementTable));

  OnlineManager& m = OnlineManagerAt(kManager);
  m.base.players = kPlayers;
  m.netStates = kNetStates;
  m.base.transport = kTransport;
  SessionTransportAt(kTransport).sessionHandle = -1;  // no session: every write fails at once
  GameStateRecord().onlineManager = kManager;
  OnlineResultScreen& r = ResultScreenAt(kScreen);
  r.onlineManager = kManager;
  r.statsWrite = SharedStatsWriteState();

  RaceModeGlobals& g = Results();
  g.resultCount = int8_t(in.U8());
  g.localPlace = int8_t(in.U8());
  r.resultMode = int8_t(in.U8());
  for (int32_t k = 0; k < kMaxOnlineResults; ++k) {
    g.values.online.slots[k] = int8_t(in.U8());
    g.identities[k] = IdOf(in.U8());
    g.resultTimes[k] = int16_t(in.U16());
  }
  PlayerRecord& local = m.base.localPlayer;
  local.xuid = IdOf(0);
  NetWord1(m.localNetState) = int32_t(in.U32());
  NetWord2(m.localNetState) = in.U8();
  local.profileByte = in.U8();
  local.flagB = in.U8();
  local.role = int8_t(in.U8());
  for (int32_t i = 0; i < kRemotePlayerRecords; ++i) {
    PlayerRecord& p = PlayerRecordAt(RemotePlayerRecord(kManager, i));
    PlayerNetState& n = PlayerNetStateAt(RemoteNetState(kManager, i));
    p.xuid = in.U8() != 0 ? IdOf(uint8_t(i + 1)) : 0;
    NetWord1(n) = int32_t(in.U32());
    NetWord2(n) = in.U8();
    p.profileByte = in.U8();
    p.flagB = in.U8();
  }
  PeerTable& peers = SessionTransportAt(kTransport).peerNetwork.table;
  for (int32_t n = 0; n < kPeerSlots; ++n) {
    peers.records[n].active = in.U8() & 1;
    peers.records[n].descriptor.userId = IdOf(in.U8());
    peers.records[n].descriptor.key = int32_t(in.U32());
  }
  OnlineWins(Progress()) = int32_t(in.U32());
  AccumulatedValue(Progress()) = int32_t(in.U32());

  PrepareOnlineRatings(kScreen);
  // The order is a ranking: entries in range, stakes not rising along it.
  for (int32_t i = 0; i < kRatingTableRoom; ++i) {
    VK8_FUZZ_CHECK(r.stakeOrder[i] >= 0 && r.stakeOrder[i] < kRatingTableRoom);
  }
  int32_t included = 0;
  while (included < kRatingEntries && r.ratingSlots[included] != kNoRatingSlot) ++included;
  for (int32_t i = 1; i < included; ++i) VK8_FUZZ_CHECK(r.stakes[r.stakeOrder[i - 1]] >= r.stakes[r.stakeOrder[i]]);
  VK8_FUZZ_CHECK(WriteOnlineRatingStats(kScreen, g.localPlace) != 0);
  SubmitResultStats(kScreen);
  const uint32_t state = GuestRef<StatsWriteState>(r.statsWrite)->state;
  VK8_FUZZ_CHECK(state == kStatsStateWritten || state == kStatsStateFailed);
  ApplyResultAwards(kScreen);
  for (const AchievementEntry& e : GuestRef<AchievementTable>(AwardEntryTable)->entries) VK8_FUZZ_CHECK(e.marked <= 1);

  ProgressBlock& p = Progress();
  p.raceType = int8_t(in.U8());
  p.eventCursor = int8_t(in.U8());
  for (int32_t j = 0; j < 2; ++j) p.selectedEvents[j] = int8_t(in.U8());
  for (int32_t i = 0; i < 3; ++i) g.timeWords[i] = int32_t(in.U32());
  g.recordTotal = int32_t(in.U32());
  g.recordBestLap = int32_t(in.U32());
  EnterOnlineResultScreen(kScreen);
  VK8_FUZZ_CHECK(r.resultMode >= -1 && r.resultMode <= 10);
  VK8_FUZZ_CHECK(r.screenState >= 1 && r.screenState <= 4);
  const uint32_t position = in.U8() % kResultScreenTextures;
  vk8fuzz::ZeroGuest(kRecord, kRecordBlock);
  const std::string_view rest = in.Bytes(kRecordBlock - 1);
  std::memcpy(GuestToHost(kRecord), rest.data(), rest.size());
  game::Store<uint32_t>(kRecord, 0);
  const int32_t count = Load<int32_t>(kRecord + kResultTextureCountWord);
  const int32_t readable = int32_t((kRecordBlock - kResultTextureEntries) / kResultTextureEntryBytes);
  for (int32_t i = 0; i < count && i < readable; ++i) {
    const uint32_t entry = kRecord + kResultTextureEntries + kResultTextureEntryBytes * uint32_t(i);
    game::Store<uint32_t>(entry, Load<uint32_t>(entry) % kRecordBlock);
  }
  const uint32_t list = kScreen + uint32_t(offsetof(OnlineResultScreen, textures));
  const uint32_t handle = kScreen + uint32_t(offsetof(OnlineResultScreen, movies));
  const int32_t taken = AcquireMovieTextures(kScreen, kRecord, handle, list + 4 * position);
  VK8_FUZZ_CHECK(taken >= 0 && taken <= int32_t(kResultScreenTextures - position));
  ReleaseOnlineResultScreen(kScreen);
  GameStateRecord().onlineManager = 0;
  return 0;
}
