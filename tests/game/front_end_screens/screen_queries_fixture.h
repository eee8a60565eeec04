// Fixture of the screen queries' tests: the screen fixture with record
// tables whose fields the queries read (items with their three keys and
// the words +24, +140 and +184, stages with their keys, events, rewards,
// entries), the save driver, the pad claim table and an online manager of
// our own, and a fresh screen for each case.
#pragma once

#include <cstring>
#include <functional>

#include "front_end_screen_fixture.h"
#include "game/controllers/controller_globals.h"
#include "game/front_end_screens/screen_queries.h"
#include "game/online_manager/online_manager.h"
#include "game/save_data/save_driver.h"

// After the queries: the screen records' types stay visible beside the
// queries' row readers.
#include "game/front_end/screen_records.h"

namespace fetest {

struct QueryItem {
  std::string name;
  int32_t category, group, variant, unlockKind, field24, field140, field184, textKey = 0, field28 = 0, field84 = 0,
      field92 = 0;
};

inline vk8test::TableBlockBuilder QueryItemBlock(uint8_t key, const std::vector<QueryItem>& items) {
  vk8test::TableBlockBuilder b(uint8_t(game::kItemTableKind), key, 188);
  b.Column("name", game::kColumnText, 0).Column("f24", game::kColumnInt32, 24).Column("f28", game::kColumnInt32, 28);
  b.Column("category", game::kColumnInt32, 32).Column("group", game::kColumnInt8, 44);
  b.Column("variant", game::kColumnInt8, 45).Column("unlock", game::kColumnInt32, 48);
  b.Column("text", game::kColumnInt32, 72).Column("f84", game::kColumnInt32, 84).Column("f92", game::kColumnInt32, 92);
  b.Column("f140", game::kColumnInt32, 140).Column("f184", game::kColumnInt32, 184);
  for (const QueryItem& i : items) {
    b.Record({Text(i.name), i.field24, i.field28, i.category, i.group, i.variant, i.unlockKind, i.textKey, i.field84,
              i.field92, i.field140, i.field184});
  }
  return b;
}

class ScreenQueryTest : public FrontEndScreenTest {
 public:
  using FrontEndScreenTest::kScreen;
  static constexpr uint32_t kManager = 0x40340000;
  static constexpr uint32_t kTransport = 0x40342000;
  static constexpr uint32_t kPages = 0x40344000;      // downloaded 64-byte entries
  static constexpr uint32_t kPages48 = 0x40348000;    // downloaded 48-byte entries
  static constexpr uint32_t kRecords = 0x4034C000;    // 960-byte player records

  void SetUp() override {
    FrontEndScreenTest::SetUp();
    Claim(game::SaveDriverObject(), sizeof(game::SaveDriver));
    Claim(game::kPadClaimTable, 4);
    Claim(kManager, game::kOnlineManagerSize);
    Claim(kTransport, 0x1000);
    Claim(kPages, 0x4000);
    Claim(kPages48, 0x4000);
    Claim(kRecords, game::kScreenPlayerRecords * game::kScreenPlayerRecordSize);
    // Items: category, group, variant, unlock kind, +24, +140, +184.
    Register(QueryItemBlock(1, {{"car0", 1, 2, 3, 1, 11, 2, 71, 9001, 40, 300, 500},
                                {"car1", 1, 4, 1, 1, 12, 1, 72, 9002, 41, 301, 501},
                                {"car2", 1, 2, 5, 3, 13, 0, 73, 9003, 42, 302, 502},
                                {"car3", 2, 7, 2, 1, 14, 0, 74, 9004, 43, 303, 503}}));
    // Stages: name, key, entry, +8, +20; events: major, minor, stage, +12,
    // +20; rewards: name, numbers, type, source, list, +24, +28, +32;
    // entries: number, group, ordinal, +16, +20.
    Register(StageBlock(2, {{"s0", 500, 1, 500, 0.0f, 8100}, {"s1", 600, 2, 600, 0.0f, 8101},
                            {"s2", 700, 0, 700, 0.0f, 8102}}));
    Register(EventBlock(3, {{7, 1, "s1", {}, -1, 2, 3}, {3, 2, "s2", {}, -1, 9, 4}}));
    Register(RewardBlock(4, {{"r0", 5, 6, 14, 0, 1}, {"r1", 8, 9, 14, 0, 0, 7101, 7201, 7301}, {"r2", 4, 1, 14, 0, 1},
                             {"car2", 2, 7, 14, 0, 1}}));
    Register(EntryBlock(5, {{0, 1, 1, 0, 9100, 9200}, {1, 2, 3, 0, 9101, 9201}, {2, 4, 5, 0, 9102, 9202}}));
    Load();
    tables_ = S();
    Record<&game::QueryActiveUserSignin>([this](rex::PPCContext& c) {
      c.r3.u64 = uint64_t(int64_t(active_signin_));
      return std::string("QueryActiveUserSignin");
    });
    Record<&game::CheckActiveUserPrivilege>([this](rex::PPCContext& c) {
      c.r3.u64 = privilege_;
      return std::string("CheckActiveUserPrivilege");
    });
    Record<&game::OpenGamerCardUi>([](rex::PPCContext& c) {
      return fmt::format("OpenGamerCardUi({:#x})", c.r4.u64);
    });
    Record<&game::OpenPlayerReviewUi>([](rex::PPCContext& c) {
      return fmt::format("OpenPlayerReviewUi({:#x})", c.r4.u64);
    });
    Record<&game::OpenGameInviteUi>([](rex::PPCContext&) { return std::string("OpenGameInviteUi"); });
  }

  // A screen of zeros with the loaded tables, the progress block, the save
  // driver, the manager and the pads cleared.
  void Fresh() {
    std::memset(rex::GuestToHost(kScreen), 0, game::kFrontEndRecordTables);
    S() = tables_;
    for (uint32_t array : {tables_.availability, tables_.firstSelection, tables_.secondSelection}) {
      std::memset(rex::GuestToHost(array), 0, 4 * uint32_t(int32_t(tables_.itemCount)));
    }
    std::memset(rex::GuestToHost(tables_.achievement), 0, 4 * uint32_t(int32_t(tables_.rewardCount)));
    Screen().colourLayer = -1;
    std::memset(rex::GuestToHost(game::kProgressBlock), 0, sizeof(game::ProgressBlock));
    std::memset(rex::GuestToHost(game::SaveDriverObject()), 0, sizeof(game::SaveDriver));
    std::memset(rex::GuestToHost(kManager), 0, game::kOnlineManagerSize);
    std::memset(rex::GuestToHost(kTransport), 0, 0x1000);
    std::memset(rex::GuestToHost(kPages), 0, 0x4000);
    std::memset(rex::GuestToHost(kPages48), 0, 0x4000);
    std::memset(rex::GuestToHost(kRecords), 0, game::kScreenPlayerRecords * game::kScreenPlayerRecordSize);
    std::memset(rex::GuestToHost(game::MovieMenuScreenObject()), 0, game::kMovieMenuScreenSize);
    std::memset(rex::GuestToHost(game::kPadClaimTable), 0, 4);
    for (uint32_t r = 0; r < 4; ++r) {
      std::memset(rex::GuestToHost(game::ControllerRecordAddress(int(r))), 0, game::kControllerRecordSize);
    }
    active_signin_ = -1;
    privilege_ = 0;
    signin_state_ = 0;
    LinkHost(0);
  }
  static void Word(uint32_t offset, int32_t value) { rex::Store<int32_t>(kScreen + offset, value); }
  static int32_t Word(uint32_t offset) { return rex::Load<int32_t>(kScreen + offset); }
  // Entry k of the own 64-byte list, of the downloaded 64-byte entries.
  static uint32_t Own64(int32_t k) { return kScreen + game::kOwnList64 + 64 * uint32_t(k); }
  static uint32_t Paged64(int32_t e) { return kPages + 64 * uint32_t(e); }
  static uint32_t Own48(int32_t k) { return kScreen + game::kOwnList48 + 48 * uint32_t(k); }
  static uint32_t Paged48(int32_t e) { return kPages48 + 48 * uint32_t(e); }
  static uint32_t PlayerRecord(int32_t k) { return kRecords + game::kScreenPlayerRecordSize * uint32_t(k); }
  // The downloaded lists: list mode 2, the pages' addresses and the count.
  static void Downloaded(int32_t count) {
    Word(12248, 2);
    Word(game::kPagedList64Word, int32_t(kPages));
    Word(game::kPagedList48Word, int32_t(kPages48));
    Word(12232, count);
  }
  void Manager() { Screen().onlineManager = kManager; }
  void SigninState(uint32_t state) { signin_state_ = state; }
  static game::OnlineManager& M() { return *rex::GuestRef<game::OnlineManager>(kManager); }

  game::RecordTableSet tables_{};
  int32_t active_signin_ = -1;
  uint32_t privilege_ = 0;
};

}  // namespace fetest
