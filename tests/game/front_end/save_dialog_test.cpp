// The save-dialog record's routines: a record bound to its screen and left
// idle, operations started by the sign-in rule (each into its first state
// with its screen hold, the device selector asked for with no minimum size),
// refusals that leave the record's flow words alone, the message list
// submitted for operation 22 and read by its position.
#include <gtest/gtest.h>

#include <cstring>

#include "console/user_services.h"
#include "game/achievements/achievement_table.h"
#include "game/online_manager/achievement_requests.h"
#include "game/front_end/save_dialog.h"
#include "game/front_end/screen_object.h"
#include "system_services_test.h"

namespace {

using game::SaveDialogRecord;

constexpr uint32_t kRecord = 0x4E500000;
constexpr uint32_t kOwner = 0x4E510000;
constexpr uint32_t kMovie = 0x4E520000;
constexpr uint32_t kDialogOpen = 0x4E530000;

class SaveDialog : public vk8test::SystemServicesTest {
 protected:
  void SetUp() override {
    SystemServicesTest::SetUp();
    Claim(kRecord, sizeof(SaveDialogRecord));
    Claim(kOwner, sizeof(game::ScreenObject));
    Claim(kDialogOpen, 4);
    Claim(game::kAchievementWriteBlocks, game::kAchievementWriteBlockCount * sizeof(game::AchievementWriteBlock));
    SetActive(0);  // player 1 holds controller 0, signed in locally
    game::InitSaveDialogRecord(kRecord, kMovie, kOwner);
  }
  static SaveDialogRecord& R() { return *rex::GuestRef<SaveDialogRecord>(kRecord); }
  static game::ScreenObject& Owner() { return *rex::GuestRef<game::ScreenObject>(kOwner); }
  // A record in the middle of an earlier flow: outcome 3, operation 6, slot 2.
  static void EarlierFlow() {
    R().outcome = 3;
    R().operation = 6;
    R().slot = 2;
    R().previousOutcome = 4;
    R().tipMessage = 23003002;
    R().saveInUse = 1;
    R().finished = 1;
  }
};

TEST_F(SaveDialog, InitBindsTheRecordAndLeavesItIdleTouchingNothingElse) {
  std::memset(&R(), 0xAB, sizeof(SaveDialogRecord));
  game::InitSaveDialogRecord(kRecord, kMovie, kOwner);
  EXPECT_EQ(R().ownerScreen, kOwner);
  EXPECT_EQ(R().dialogMovie, kMovie);
  for (int32_t word : {int32_t(R().state), int32_t(R().operation), int32_t(R().outcome), int32_t(R().saveInUse)}) {
    EXPECT_EQ(word, 0);
  }
  EXPECT_EQ(R().finished, 1);
  EXPECT_EQ(R().deviceLost, 0);
  EXPECT_EQ(R().recordTables, 0u);
  for (int32_t kept : {int32_t(R().followUp), int32_t(R().slot), int32_t(R().waitCounter), int32_t(R().listLeft),
                       int32_t(R().tipMessage), int32_t(R().previousOutcome)}) {
    EXPECT_EQ(uint32_t(kept), 0xABABABABu);
  }
}

TEST_F(SaveDialog, EachOperationStartsInItsFirstStateWithItsScreenHold) {
  struct Case {
    int32_t operation;
    int32_t state;  // -5: the state is not touched
    uint8_t extras, input;
  };
  const Case cases[] = {
      {2, 2, 1, 0},   {3, 2, 1, 0},   {4, 2, 1, 0},   {6, 2, 1, 0},   {9, 2, 1, 0},   {10, 2, 1, 0},
      {11, 2, 1, 0},  {12, 2, 1, 0},  {13, 2, 1, 0},  {14, 2, 1, 0},  {15, 2, 1, 0},  {16, 2, 1, 0},
      {19, 2, 1, 0},  {21, 2, 1, 0},  {5, -5, 0, 0},  {20, -5, 0, 0}, {7, 1, 0, 1},   {18, 24, 0, 1},
      {1, -5, 0, 0},  {23, -5, 0, 0}, {-3, -5, 0, 0},
  };
  for (const Case& c : cases) {
    EarlierFlow();
    R().state = -5;
    Owner().extrasHeldA = Owner().inputHeldA = 0;
    EXPECT_EQ(game::CheckMenuItemAction(kRecord, c.operation, 7), 1u) << c.operation;
    EXPECT_EQ(R().state, c.state) << c.operation;
    EXPECT_EQ(Owner().extrasHeldA, c.extras) << c.operation;
    EXPECT_EQ(Owner().inputHeldA, c.input) << c.operation;
    // The start of every accepted operation, whatever it does next.
    EXPECT_EQ(R().operation, c.operation);
    EXPECT_EQ(R().slot, 7);
    EXPECT_EQ(R().previousOutcome, 3) << "the earlier outcome moves over";
    EXPECT_EQ(R().outcome, 0);
    EXPECT_EQ(R().saveInUse, 0);
    EXPECT_EQ(R().finished, 0);
    EXPECT_EQ(R().tipMessage, -1);
  }
  EXPECT_EQ(console::OpenScreen().kind, console::ScreenKind::kNone) << "none of these asks for a device";
}

TEST_F(SaveDialog, OperationsEightAndSeventeenAskForADeviceWithNoMinimumSize) {
  struct Case {
    int32_t operation;
    bool controller;  // without one the selector does not open (the busy word lets the operation through)
    int32_t state;
    uint8_t extras, input;
  };
  const Case cases[] = {{8, true, 9, 0, 1}, {17, true, 9, 1, 0}, {8, false, 10, 0, 1}, {17, false, 10, 1, 0}};
  for (const Case& c : cases) {
    console::ResetUserServices();
    console::SetScreenAnswer(console::ScreenAnswer::kPending);
    SetActive(c.controller ? 0 : -1);
    S().systemUiShowing = c.controller ? 0 : 1;
    Owner().extrasHeldA = Owner().inputHeldA = 0;
    EXPECT_EQ(game::CheckMenuItemAction(kRecord, c.operation, 0), 1u);
    EXPECT_EQ(R().state, c.state) << c.operation << " " << c.controller;
    EXPECT_EQ(Owner().extrasHeldA, c.extras);
    EXPECT_EQ(Owner().inputHeldA, c.input);
    const console::ScreenRequest asked = console::OpenScreen();
    EXPECT_EQ(asked.kind, c.controller ? console::ScreenKind::kDeviceSelector : console::ScreenKind::kNone);
    if (c.controller) {
      EXPECT_EQ(asked.bytes_requested, 0u);
    }
  }
}

TEST_F(SaveDialog, WithNobodySignedInOnlyTheSigninOperationOrABusySystemScreenGetsThrough) {
  SetSignin(0, console::kNotSignedIn);
  for (int32_t operation : {2, 3, 8, 17, 22}) {
    EarlierFlow();
    R().finished = 0;
    R().state = 4;
    EXPECT_EQ(game::CheckMenuItemAction(kRecord, operation, 5), 0u) << operation;
    EXPECT_EQ(R().outcome, 1);
    EXPECT_EQ(R().finished, 1);
    EXPECT_EQ(R().tipMessage, -1);
    // What the earlier flow left stays.
    EXPECT_EQ(R().operation, 6);
    EXPECT_EQ(R().slot, 2);
    EXPECT_EQ(R().previousOutcome, 4);
    EXPECT_EQ(R().saveInUse, 1);
    EXPECT_EQ(R().state, 4);
  }
  EXPECT_EQ(console::OpenScreen().kind, console::ScreenKind::kNone);

  EarlierFlow();
  EXPECT_EQ(game::CheckMenuItemAction(kRecord, 18, 0), 1u);
  EXPECT_EQ(R().state, 24);
  EXPECT_EQ(R().previousOutcome, 3);

  EarlierFlow();
  S().systemUiShowing = 1;
  EXPECT_EQ(game::CheckMenuItemAction(kRecord, 2, 0), 1u) << "a pending system screen lets the operation start";
  EXPECT_EQ(R().state, 2);
  EXPECT_EQ(R().finished, 0);
}

TEST_F(SaveDialog, TheMessageListIsSubmittedAndReadByItsPosition) {
  auto& table = *rex::GuestRef<game::AchievementTable>(game::kAchievementTable);
  // No marked entry: nothing submitted, the flow closed at once.
  R().state = 0;
  EXPECT_EQ(game::CheckMenuItemAction(kRecord, 22, 0), 0u);
  EXPECT_EQ(R().listLeft, 0);
  EXPECT_EQ(R().finished, 1);
  EXPECT_EQ(R().state, 0);
  EXPECT_EQ(Owner().inputHeldA, 0);

  // Three marked entries: their words become the list.
  for (int k : {4, 9, 20}) {
    for (int w = 0; w < 4; ++w) table.entries[k].words[w] = uint32_t(1000 * k + w);
    table.entries[k].marked = 1;
  }
  table.entries[20].words[3] = uint32_t(-7);
  EXPECT_EQ(game::CheckMenuItemAction(kRecord, 22, 0), 1u);
  EXPECT_EQ(R().listLeft, 3);
  EXPECT_EQ(R().state, 2);
  EXPECT_EQ(R().finished, 0);
  EXPECT_EQ(Owner().inputHeldA, 1);
  EXPECT_EQ(Owner().extrasHeldA, 0);

  struct Read {
    int32_t listLeft, a, b;
  };
  const Read reads[] = {{0, 4002, 4003}, {1, 9002, 9003}, {2, 20002, -7},
                        {3, 0, 0} /* past the submitted ones: cleared */, {-1, 0, 0}, {36, 0, 0}, {1 << 30, 0, 0}};
  for (const Read& r : reads) {
    R().listLeft = r.listLeft;
    EXPECT_EQ(game::GetDialogListValueA(kRecord), r.a) << r.listLeft;
    EXPECT_EQ(game::GetDialogListValueB(kRecord), r.b) << r.listLeft;
  }
}

// Online means sign-in state 2 of the active user (the user of player 1's
// controller), not of another user and not a local sign-in.
TEST_F(SaveDialog, OnlyTheActiveUserSignedInOnlineIsOnLive) {
  struct Case {
    int8_t active;
    uint32_t user0, user2;
    uint32_t on_live;
  };
  vk8test::InstallRoutines(&game::RegisterSaveDialogRoutines);
  const Case cases[] = {
      {0, console::kSignedInOnline, console::kNotSignedIn, 1},
      {0, console::kSignedInLocally, console::kSignedInOnline, 0},
      {0, console::kNotSignedIn, console::kSignedInOnline, 0},
      {2, console::kSignedInOnline, console::kSignedInLocally, 0},
      {2, console::kNotSignedIn, console::kSignedInOnline, 1},
  };
  for (const Case& c : cases) {
    SetActive(c.active);
    SetSignin(0, c.user0);
    SetSignin(2, c.user2);
    EXPECT_EQ(game::IsActiveUserOnLive(), c.on_live) << int(c.active) << " " << c.user0 << " " << c.user2;
  }
}

}  // namespace
