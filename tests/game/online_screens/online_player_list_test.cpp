/*
 * Drives BuildOnlinePlayerList over a lobby held in emulated guest memory and compares the list it
 * leaves with the records it was built from. Each test sets the session, player, peer and context
 * values through the fixture's accessors, calls Run, and reads the result back at one fixed
 * address. That list is not cleared between runs, so several tests fill it with a byte pattern or
 * run twice to tell written fields from kept ones. Friend and voice marks also depend on state
 * outside the list: the friends block, the mute list and the peer records.
 */
#include "game/online_screens/online_player_list.h"

#include <cstring>

#include "console/heap.h"
#include "console/online_stats.h"
#include "game/online/voice_chat.h"
#include "game/online_manager/online_lists.h"
#include "game/online_screens/screen_data_records.h"
#include "game/session_transport/peer_network.h"
#include "lobby_fixture.h"

namespace {

using namespace game;

class PlayerListBuild : public lobbytest::LobbyTest {
 protected:
  static constexpr uint32_t kList = 0x40500000;
  // The list and the friends block are claimed before anything writes to them. The transport must
  // exist because Mute and VoicePeer reach their records through it. The tables give key 36 the
  // value 5 and key 40 the value 8, with descriptors 3 and 9 at indices 0 and 1.
  void SetUp() override {
    LobbyTest::SetUp();
    Claim(kList, sizeof(OnlinePlayerList));
    Claim(PlayerListFriends(), sizeof(OnlineListBlock));
    Build();
    ASSERT_NE(B().transport, 0u);
    Tables({{.key = 36, .value = 5}, {.key = 40, .value = 8}}, {{.descriptor = 3}, {.descriptor = 9}});
  }
  OnlinePlayerList& L() { return PlayerListAt(kList); }
  void Run(int32_t refresh = 0) { BuildOnlinePlayerList(kList, manager_, kTables, refresh); }
  // Links the id in at the tail of a circular, doubly linked list, just before its sentinel.
  void Mute(uint64_t id) {
    VoiceChatState& v = VoiceChatStateAt(VoiceListOfNetwork(PeerNetworkOf(B().transport)));
    const uint32_t sentinel = v.muteSentinel;
    ASSERT_NE(sentinel, 0u);
    const uint32_t node = console::OperatorNew(sizeof(MuteListNode));
    auto& n = *rex::GuestRef<MuteListNode>(node);
    auto& s = *rex::GuestRef<MuteListNode>(sentinel);
    n.xuid = id;
    n.next = sentinel;
    n.previous = uint32_t(s.previous);
    // This must come before the sentinel's previous link changes. In the other order the new node
    // would be taken for the old tail and get itself as next, so a walk would never return to the
    // sentinel.
    rex::GuestRef<MuteListNode>(uint32_t(s.previous))->next = node;
    s.previous = node;
  }
  // A peer record of the id in slot n, with or without the voice bit.
  void VoicePeer(int32_t n, uint64_t id, bool voice) {
    Peer(n).active = 1;
    Peer(n).descriptor.userId = id;
    Peer(n).descriptor.orderByte = voice ? 0x80 : 0x00;
  }
};

TEST_F(PlayerListBuild, OccupiedRemoteRecordsFillTheEntriesAfterTheLocalPlayerWithoutGaps) {
  Local().xuid = 0x100;
  Local().state = 5;
  Local().role = 1;
  Local().profileByte = 4;
  Local().flagB = 1;
  M().localNetState.resultValue = 1500;
  M().localNetState.raceWordA = 12;
  M().localNetState.raceWordB = 3;
  B().sessionPlayerCount = 4;
  B().sessionProperty2F = 8;
  B().privateSlots = 2;
  // The gaps between these slots are the point: slots 0, 5 and 9 must land in entries 1, 2 and 3.
  const int32_t slots[] = {0, 5, 9};
  for (int32_t k = 0; k < 3; ++k) {
    const int32_t i = slots[k];
    Join(i, 5 + k, "p");
    Remote(i).peerId = uint32_t(20 + i);
    Remote(i).role = k == 1 ? 2 : 1;
    Remote(i).flagA = k == 2 ? 1 : 0;  // takes one open slot
    Net(i).resultValue = 1000 + i;
    Net(i).raceFloatA = float(i);
    Net(i).raceFloatB = -float(i);
  }
  // The fill shows which fields the build writes: reserved[0] must turn to 0, while wordF[0] and
  // entry 4 must still hold the pattern.
  std::memset(base() + kList, 0x5A, sizeof(OnlinePlayerList));
  Run();
  EXPECT_EQ(L().playerCount, 4);
  EXPECT_EQ(L().settingA, 2);
  // Property value 8 less the one player with flagA set, in slot 9, gives 7.
  EXPECT_EQ(L().openCount, 7);
  EXPECT_EQ(L().markedCount, 3);  // the local player and remote slots 0 and 9
  // The entry holds the address of the name inside the player's record, not a copy of the text, so
  // it depends on that record staying in place.
  EXPECT_EQ(L().nameRef[0], manager_ + uint32_t(offsetof(OnlineManagerBase, localPlayer) + offsetof(PlayerRecord, name)));
  EXPECT_EQ(L().playerId[0], 0x100u);
  EXPECT_EQ(L().playerState[0], 5u);
  EXPECT_EQ(L().netWord1[0], 1500u);
  EXPECT_EQ(L().netWord2[0], 12u);
  EXPECT_EQ(L().netWord3[0], 3u);
  EXPECT_EQ(L().wordH[0], 4u);
  EXPECT_EQ(L().byteG[0], 1u);
  EXPECT_EQ(L().marked[0], 1u);
  EXPECT_EQ(L().reserved[0], 0u);
  // The local entry has no peer key, friend mark or position of its own.
  EXPECT_EQ(L().wordF[0], 0x5A5A5A5Au);
  for (int32_t k = 0; k < 3; ++k) {
    const int32_t i = slots[k], e = k + 1;
    EXPECT_EQ(L().playerId[e], 0x900u + uint64_t(i)) << e;
    EXPECT_EQ(L().nameRef[e], RemotePlayerRecord(manager_, i) + uint32_t(offsetof(PlayerRecord, name))) << e;
    EXPECT_EQ(L().playerState[e], uint32_t(5 + k)) << e;
    EXPECT_EQ(L().wordF[e], uint32_t(20 + i)) << e;
    EXPECT_EQ(L().netWord1[e], uint32_t(1000 + i)) << e;
    EXPECT_EQ(L().netX[e], float(i)) << e;
    EXPECT_EQ(L().netY[e], -float(i)) << e;
    EXPECT_EQ(L().marked[e], k == 1 ? 0u : 1u) << e;
    EXPECT_EQ(L().friendFlag[e], 0u) << e;
  }
  // The entries after the last one keep what they held.
  EXPECT_EQ(L().playerId[4], 0x5A5A5A5A5A5A5A5Aull);
}

TEST_F(PlayerListBuild, SettingsBecomeScreenValuesAndUnmatchedOnesStayOrGiveMinusOne) {
  // The first six values are inputs and the last six the expected results. Context 13 is listed
  // before context 12, in step with settingC and settingD.
  struct Case {
    int32_t descriptor, key, context10, c13, c12, c14;
    int32_t descriptorIndex, mapped, contextScalar, settingC, settingD, settingE;
  };
  // An unknown descriptor stays as it is (77), but an unknown key gives -1. Contexts 10 and 13
  // come out one higher, 5 as 6 and 2 as 3, while 12 and 14 are unchanged. An input of -1 must
  // give -1, not the 0 that adding one would produce.
  const Case cases[] = {
      {9, 40, 0, 0, 0, 0, 1, 8, 1, 1, 0, 0},
      {3, 36, 5, 2, 2, 3, 0, 5, 6, 3, 2, 3},
      {77, 41, 6, 3, 3, 4, 77, -1, -1, -1, -1, -1},  // nothing matches, all out of range
      {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
  };
  for (const Case& c : cases) {
    M().context9 = c.descriptor;
    M().context2 = c.key;
    M().context10 = c.context10;
    M().context13 = c.c13;
    M().context12 = c.c12;
    M().context14 = c.c14;
    Run();
    EXPECT_EQ(L().descriptorIndex, c.descriptorIndex) << c.descriptor;
    EXPECT_EQ(L().keySetting, c.key);
    EXPECT_EQ(L().mappedValue, c.mapped) << c.key;
    EXPECT_EQ(L().contextScalar, c.contextScalar) << c.context10;
    EXPECT_EQ(L().settingC, c.settingC) << c.c13;
    EXPECT_EQ(L().settingD, c.settingD) << c.c12;
    EXPECT_EQ(L().settingE, c.settingE) << c.c14;
  }
}

// One slot less two flagged players would be -1, and the local player's flag counts as well as the
// remote one's.
TEST_F(PlayerListBuild, MoreFlaggedPlayersThanOpenSlotsGiveAnOpenCountOfZero) {
  B().sessionProperty2F = 1;
  Local().flagA = 1;
  Join(2, 5);
  Remote(2).flagA = 1;
  Run();
  EXPECT_EQ(L().openCount, 0);
}

TEST_F(PlayerListBuild, FriendsAreMarkedFromTheRefreshedListAndAFailedRefreshEmptiesIt) {
  // Join gives slot n the id 0x900 + n, so these friends are slots 3 and 7, which become entries 1
  // and 3.
  console::SetFriends(0, {{0x903, "f3", 0}, {0x907, "f7", 0}});
  SetSignin(0, console::kSignedInOnline);
  Join(3, 5);
  Join(4, 5);
  Join(7, 5);
  Run(1);
  EXPECT_EQ(L().friendFlag[1], 1u);
  EXPECT_EQ(L().friendFlag[2], 0u);
  EXPECT_EQ(L().friendFlag[3], 1u);
  // Without a refresh the list is kept.
  Run(0);
  EXPECT_EQ(L().friendFlag[3], 1u);
  // A refresh that fails (no one signed in) leaves no friend.
  SignOut();
  Run(1);
  EXPECT_EQ(ReadBE<uint32_t>(PlayerListFriends() + 19600), 0u);
  EXPECT_EQ(L().friendFlag[1], 0u);
  EXPECT_EQ(L().friendFlag[3], 0u);
}

TEST_F(PlayerListBuild, TheVoicePassHoldsTalkingForTenPassesAndMarksExcludedAndVoicelessPlayers) {
  Local().xuid = 0x100;
  Join(0, 5);  // 0x900: has voice, never talks
  Join(1, 5);  // 0x901: muted
  Join(2, 5);  // 0x902: no voice bit
  // Peer slots are one above the remote slots here, so voice data has to be matched by user id
  // rather than by index.
  VoicePeer(1, 0x900, true);
  VoicePeer(2, 0x901, true);
  VoicePeer(3, 0x902, false);
  Mute(0x901);
  B().sessionPlayerCount = 0;
  // The 128 bytes span both 16-word arrays, which relies on voiceAge directly following
  // voiceStatus.
  std::memset(base() + kList + offsetof(OnlinePlayerList, voiceStatus), 0x77, 128);
  Run();
  // A player count of 0: no entry is touched.
  EXPECT_EQ(L().voiceStatus[0], 0x77777777u);
  EXPECT_EQ(L().voiceAge[1], 0x77777777u);
  ClearOnlinePlayerList(kList);
  // Ages start from 0 so that the first pass below gives age 1.
  std::memset(base() + kList + offsetof(OnlinePlayerList, voiceAge), 0, 64);
  B().sessionPlayerCount = 4;
  // Twelve passes go just beyond the hold. Nobody talks, yet entry 1 reads as talking through pass
  // 11. The muted entry gets no hold and its age stays 0.
  for (int pass = 1; pass <= 12; ++pass) {
    Run();
    EXPECT_EQ(L().voiceStatus[2], kVoiceExcluded) << pass;
    EXPECT_EQ(L().voiceAge[2], 0u) << pass;
    EXPECT_EQ(L().voiceStatus[3], kVoiceNone) << pass;
    EXPECT_EQ(L().voiceStatus[0], kVoiceNone) << pass;  // the local peer has no voice bit
    // Ages 1 .. 11 keep status 0; the pass after age 11 turns it to 1, age 1.
    if (pass <= 11) {
      EXPECT_EQ(L().voiceStatus[1], kVoiceTalking) << pass;
      EXPECT_EQ(L().voiceAge[1], uint32_t(pass)) << pass;
    } else {
      EXPECT_EQ(L().voiceStatus[1], kVoiceSilent) << pass;
      EXPECT_EQ(L().voiceAge[1], 1u) << pass;
    }
  }
  // A count above the list's 16 entries stays inside the list.
  B().sessionPlayerCount = 40;
  Run();
  EXPECT_EQ(L().voiceStatus[15], kVoiceNone);
  // The word just past the struct must still be 0, which would expose a write running off its end.
  EXPECT_EQ(ReadBE<uint32_t>(kList + sizeof(OnlinePlayerList)), 0u);
}

}  // namespace
