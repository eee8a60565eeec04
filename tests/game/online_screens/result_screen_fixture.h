// Fixture of the online result screen's tests: a real online manager with
// its transport and peer table, the screen record at a fixed address with
// the result image data, the results block, the test store's rows read
// back, and the dialog child's looks recorded by name.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "console/online_service.h"
#include "game/achievements/achievement_table.h"
#include "game/front_end/save_dialog.h"
#include "game/game_flow/game_state.h"
#include "game/online_screens/online_lobby.h"
#include "game/online_screens/online_player_list.h"
#include "game/online_screens/online_result_screen.h"
#include "game/race_modes/race_globals.h"
#include "game/session_transport/session_stats.h"
#include "game/ui_movie_player/movie_control.h"
#include "lobby_fixture.h"

namespace resultscreentest {

using namespace game;

constexpr uint64_t kLocalId = 0x0009000000000001;

class Ratings : public lobbytest::LobbyTest {
 protected:
  static constexpr uint32_t kScreen = 0x40680000;
  static constexpr uint32_t kSessionArgs = 0x40690000;

  void SetUp() override {
    LobbyTest::SetUp();
    // The screens' routines (the sign-in query among them) before the fakes.
    vk8test::InstallRoutines(&RegisterSaveDialogRoutines);
    vk8test::InstallRoutines(&RegisterOnlineScreensRoutines);
    Claim(kScreen, kOnlineResultScreenSize);
    Claim(kSessionArgs, 0x100);
    std::memset(GuestToHost(kScreen), 0, kOnlineResultScreenSize);
    WriteOnlineResultImageData();
    ClearRaceModeGlobals();
    for (int32_t w = 1; w <= kRaceAwardWords; ++w) game::Store<int32_t>(RaceAwardWord(w), 0);
    Build();
    GameStateRecord().onlineManager = manager_;
    R().onlineManager = manager_;
    R().statsWrite = SharedStatsWriteState();
    Local().xuid = kLocalId;
    // The dialog child's looks, recorded by name.
    fakes_.Add(rex::HostRoutineAddress<&GotoNamedObjectLabel>(), [this](rex::PPCContext& c, uint8_t*) {
      looks_.push_back(Text(c.r4.u32) + ":" + Text(c.r5.u32));
    });
    fakes_.Add(rex::HostRoutineAddress<&PlayNamedObject>(), [this](rex::PPCContext& c, uint8_t*) {
      looks_.push_back("play " + Text(c.r4.u32));
    });
    Peer(0).active = 1;
    Peer(0).descriptor.userId = kLocalId;
    Peer(0).descriptor.key = 40;
  }
  void TearDown() override {
    GameStateRecord().onlineManager = 0;
    LobbyTest::TearDown();
  }
  static OnlineResultScreen& R() { return ResultScreenAt(kScreen); }
  static std::string Text(uint32_t a) { return reinterpret_cast<const char*>(GuestToHost(a)); }
  std::vector<std::string> Looks() {
    auto l = looks_;
    looks_.clear();
    return l;
  }
  std::vector<std::string> looks_;
  // Remote player i with a peer record in peer slot i + 1 (key 41 + i) unless told otherwise.
  void AddRemote(int32_t i, int32_t rating, bool peer = true) {
    Join(i, kPlayerStateFinished);
    NetWord1(Net(i)) = rating;
    if (!peer) return;
    Peer(i + 1).active = 1;
    Peer(i + 1).descriptor.userId = 0x900 + uint64_t(i);
    Peer(i + 1).descriptor.key = 41 + i;
  }
  void LocalRating(int32_t rating, uint32_t races) {
    NetWord1(M().localNetState) = rating;
    NetWord2(M().localNetState) = races;
  }
  // The results: place k's slot (-1 local) and result value.
  static void Places(const std::vector<int32_t>& slots, const std::vector<int32_t>& times = {}) {
    RaceModeGlobals& g = Results();
    g.resultCount = int32_t(slots.size());
    for (std::size_t k = 0; k < slots.size(); ++k) {
      g.values.online.slots[k] = slots[k];
      g.identities[k] = slots[k] < 0 ? kLocalId : 0x900 + uint64_t(slots[k]);
      g.resultTimes[k] = k < times.size() ? times[k] : 3000 * int32_t(k + 1);
    }
  }
  void OpenSession() {
    const uint32_t handle = kSessionArgs + 0x80;
    ASSERT_EQ(console::XSessionCreate(console::kSessionHostFlag | console::kSessionUsesStats, 0, 4, 0, kSessionArgs,
                                      kSessionArgs + 0x10, 0, handle),
              0u);
    T().sessionHandle = game::Load<int32_t>(handle);
  }
  // The user's rows of views 155 and the skill view: the rating and the
  // 32-bit columns after it.
  struct Written {
    bool found = false;
    int64_t rating = 0;
    std::vector<int32_t> columns, skill;
  };
  static Written WrittenRow(uint64_t id) {
    Written w;
    const auto rows = console::StoredLeaderboardRowOf(kTitleStatsViewId, id);
    if (!rows.has_value() || rows->empty()) return w;
    w.found = true;
    w.rating = rows->front().rating;
    auto word = [](const console::StatsColumnValue& v) {
      return int32_t(uint32_t(v.bytes[0]) << 24 | uint32_t(v.bytes[1]) << 16 | uint32_t(v.bytes[2]) << 8 | v.bytes[3]);
    };
    for (const auto& c : rows->front().columns) w.columns.push_back(word(c));
    if (const auto skill = console::StoredLeaderboardRowOf(kSkillViewId, id); skill.has_value() && !skill->empty()) {
      for (const auto& c : skill->front().columns) w.skill.push_back(word(c));
    }
    return w;
  }
  static bool Marked(int32_t award) { return GuestRef<AchievementTable>(AwardEntryTable)->entries[award].marked != 0; }
  static std::vector<int32_t> MarkedAwards() {
    std::vector<int32_t> out;
    for (int32_t k = 0; k < kAchievementCount; ++k) {
      if (Marked(k)) out.push_back(k);
    }
    return out;
  }
};

}  // namespace resultscreentest
