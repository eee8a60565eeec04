// The flow activities: the three runners' state tables, the request
// helpers, the class routines over recording screens, the invitation, the
// static construction and the start-up and shut-down steps' region choice.
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "../packages/package_test.h"
#include "console/heap.h"
#include "flow_test.h"
#include "console/xconfig.h"
#include "game/controllers/controller_globals.h"
#include "game/controllers/controller_record.h"
#include "game/data_tables/data_tables.h"
#include "game/front_end/screen_object.h"
#include "game/front_end/status_screen.h"
#include "game/game_flow/flow_activities.h"
#include "game/game_flow/game_flow.h"
#include "game/game_flow/game_state.h"
#include "game/main_loop/game_run.h"
#include "game/main_loop/main_loop_data.h"
#include "game/packages/package_objects.h"
#include "game/save_data/add_on_content_list.h"
#include "game/save_data/progress_block.h"
#include "game/system_services/system_services.h"

namespace {

using game::ActivityObject;
using game::GameStateObject;
using game::kGameStateObjectAddress;
using rex::GuestRef;

// The activity, its two class tables and the game object sit at fixed guest addresses that SetUp
// claims. The single 0x200-byte claim at kClass has to cover kScreenClass too, which starts 0x100
// bytes after it, so moving either table means checking that claim.
constexpr uint32_t kFlowActivitiesActivity = 0x40A00000;
constexpr uint32_t kClass = 0x40A01000;
constexpr uint32_t kScreenClass = 0x40A01100;
constexpr uint32_t kFlowActivitiesGame = 0x40A02000;

// An activity's state, request and done words.
struct Words {
  // The defaulted comparison lets a test check the three words in one EXPECT_EQ, so a step that
  // changes a word it should have left alone fails as well.
  int32_t state, request, done;
  bool operator==(const Words&) const = default;
};

// Gives each test one activity whose class table holds recorders instead of real routines. A test
// sets the three words, calls a runner directly, then compares the words and the list of slots
// called. Tests of the real class routines use the game's own objects, claimed in SetUp, and put
// the recording screen class into their screens.
class FlowActivityTest : public pkgtest::PackageTest {
 protected:
  void SetUp() override {
    PackageTest::SetUp();
    Claim(game::kFlowNames, game::kFlowNamesEnd - game::kFlowNames);
    // One claim spans everything from the front-end activity to the end of the message screen. The
    // loading and message activities get no claim of their own, so this relies on both lying
    // between those two addresses.
    Claim(game::FrontEndActivityObject(), game::MessageScreenObject() + 0x200 - game::FrontEndActivityObject());
    Claim(game::ScreenSetObject(), game::kScreenSetObjectSize);
    // Room for four packages in a row: the front end's text, the region, the loading text and the
    // message text.
    Claim(game::FrontEndTextPackage(), 4 * sizeof(game::PackageObject));
    Claim(kGameStateObjectAddress, sizeof(GameStateObject));
    flowtest::InstallFlowClasses();
    game::WriteFlowNames();
    Claim(kFlowActivitiesActivity, 0x400);
    Claim(kClass, 0x200);
    Record<game::GameObject>(kFlowActivitiesGame);
    // The front-end runner finds its countdown, settleFrames, in the game object, so the global
    // pointer must lead to the claimed record before that runner is called.
    WriteBE<uint32_t>(game::kGameObjectPointer, kFlowActivitiesGame);
    // A recording class: slot n appends "slot n"; the update answers
    // update_result_.
    for (uint32_t slot = 0; slot < 5; ++slot) {
      // The slot number is captured by value because the routine runs long after the loop has
      // ended. The update result is read through this at call time, so a test can change it
      // between two steps.
      WriteBE<uint32_t>(kClass + 4 * slot, fakes_.AddAnywhere([this, slot](rex::PPCContext& ctx, uint8_t*) {
        calls_.push_back("slot " + std::to_string(slot));
        ctx.r3.u64 = slot == game::kActivityUpdateSlot ? update_result_ : 0;
      }));
    }
    // A recording screen class: slot n appends "screen n (r4, r5)".
    for (uint32_t slot = 0; slot < game::kScreenSlotCount; ++slot) {
      WriteBE<uint32_t>(kScreenClass + 4 * slot, fakes_.AddAnywhere([this, slot](rex::PPCContext& ctx, uint8_t*) {
        // The text holds the slot, then r3, r4 and r5: the screen's address and the two arguments.
        // A call of slot 4 on a screen at address 100 with zero arguments would read "screen 4 100
        // 0 0".
        calls_.push_back("screen " + std::to_string(slot) + " " + std::to_string(ctx.r3.u32) + " " +
                         std::to_string(ctx.r4.u32) + " " + std::to_string(ctx.r5.u32));
        ctx.r3.u64 = 0;
      }));
    }
    WriteBE<uint32_t>(kFlowActivitiesActivity, kClass);
  }
  void TearDown() override {
    // The region is set outside guest memory, so it would outlast the test that changed it;
    // putting the console's value back keeps the tests independent of their order.
    console::SetGameRegionForTesting(console::kConsoleGameRegion);
    PackageTest::TearDown();
  }
  ActivityObject& A() { return *GuestRef<ActivityObject>(kFlowActivitiesActivity); }
  // Writes the three words and leaves the rest of the object alone, above all the class pointer in
  // its first word, through which the runners reach the recorders.
  void SetWords(int32_t state, int32_t request, int32_t done) {
    A().state = state;
    A().request = request;
    A().done = done;
  }
  void SetWordsAt(uint32_t activity, int32_t state, int32_t request, int32_t done) {
    GuestRef<ActivityObject>(activity)->state = state;
    GuestRef<ActivityObject>(activity)->request = request;
    GuestRef<ActivityObject>(activity)->done = done;
  }
  Words Now() { return {A().state, A().request, A().done}; }
  // Hands over the calls recorded so far and leaves the list empty, so each check sees just the
  // calls made since the previous one.
  std::vector<std::string> TakeCalls() { return std::exchange(calls_, {}); }
  GameStateObject& State() { return *GuestRef<GameStateObject>(kGameStateObjectAddress); }

  std::vector<std::string> calls_;
  // What the recorded update slot answers: zero means carry on, any other value means the activity
  // is done.
  uint32_t update_result_ = 0;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Words;
// without it a failed comparison would print raw bytes.
void PrintTo(const Words& w, std::ostream* out) {
  *out << "{state " << w.state << ", request " << w.request << ", done " << w.done << "}";
}

// One runner step from given words: the words after it and the slots called.
struct StepCase {
  // The text printed when the case fails. The cases run in one loop, so it is what tells them
  // apart.
  const char* what;
  Words before;
  uint32_t update_result;
  bool busy;  // a screen task is pending
  Words after;
  std::vector<std::string> calls;
};

TEST_F(FlowActivityTest, TheScreenSetRunnerStepsThroughItsStates) {
  // The normal path is 0, 1, 2, 3, 4, 5. A start request is needed twice: in state 0, where it is
  // consumed (request 1 becomes 0), and in state 3, where it stays 1. An update answering 7 stores
  // 7 in done, while a stop request with an update answering 0 stores 1. State 5 then holds until
  // someone clears done, which leads back to state 4 and not to the finish.
  const StepCase cases[] = {
      {"idle without a request", {0, 0, 0}, 0, false, {0, 0, 0}, {}},
      {"idle with a stop request", {0, 2, 0}, 0, false, {0, 2, 0}, {}},
      {"a start request", {0, 1, 0}, 0, false, {1, 0, 0}, {}},
      {"init", {1, 0, 0}, 0, false, {2, 0, 0}, {"slot 1"}},
      {"waits while a screen task is pending", {2, 0, 0}, 0, true, {2, 0, 0}, {}},
      {"ready once the tasks are done", {2, 0, 0}, 0, false, {3, 2, 0}, {}},
      {"waits for a start request", {3, 2, 0}, 0, false, {3, 2, 0}, {}},
      {"start", {3, 1, 0}, 0, false, {4, 1, 0}, {"slot 2"}},
      {"update not done", {4, 0, 0}, 0, false, {4, 0, 0}, {"slot 3"}},
      {"update done", {4, 0, 0}, 7, false, {5, 0, 7}, {"slot 3"}},
      {"a stop request ends the update", {4, 2, 0}, 0, false, {5, 0, 1}, {"slot 3"}},
      {"a done word the flow keeps", {5, 0, 1}, 0, false, {5, 0, 1}, {}},
      {"a done word the flow cleared", {5, 0, 0}, 0, false, {4, 0, 0}, {}},
      {"finish", {6, 0, 0}, 0, false, {0, 0, 0}, {"slot 4"}},
      {"another state", {7, 1, 0}, 0, false, {7, 1, 0}, {}},
  };
  for (const StepCase& c : cases) {
    SetWords(c.before.state, c.before.request, c.before.done);
    update_result_ = c.update_result;
    // Any pending task holds the runner in state 2. The word is written for every case, so a busy
    // case cannot hold up the one after it.
    State().currentScreenTask = c.busy ? 0x82000000 : 0;
    game::RunScreenSetActivity(kFlowActivitiesActivity);
    EXPECT_EQ(Now(), c.after) << c.what;
    EXPECT_EQ(TakeCalls(), c.calls) << c.what;
  }
}

TEST_F(FlowActivityTest, TheFrontEndRunnerStepsThroughItsStates) {
  // Unlike the screen-set runner, this one goes from state 2 straight to 4 and calls the start
  // slot without a second request. An update answering 3 ends the update but leaves done at 0;
  // done becomes 1 at the finish in state 6. A start request does not clear an old done word, as
  // the case with 5 shows. The busy flag is not used here.
  const StepCase cases[] = {
      {"idle without a request", {0, 2, 0}, 0, false, {0, 2, 0}, {}},
      {"a start request", {0, 1, 5}, 0, false, {1, 0, 5}, {}},
      {"init", {1, 0, 0}, 0, false, {2, 0, 0}, {"slot 1"}},
      {"start", {2, 0, 0}, 0, false, {4, 0, 0}, {"slot 2"}},
      {"state 3 holds", {3, 1, 0}, 0, false, {3, 1, 0}, {}},
      {"update not done", {4, 0, 0}, 0, false, {4, 0, 0}, {"slot 3"}},
      {"update done", {4, 0, 0}, 3, false, {5, 0, 0}, {"slot 3"}},
      {"a stop request ends the update", {4, 2, 0}, 0, false, {5, 0, 0}, {"slot 3"}},
      {"finish", {6, 0, 0}, 0, false, {0, 0, 1}, {"slot 4"}},
      {"another state", {8, 0, 0}, 0, false, {8, 0, 0}, {}},
  };
  for (const StepCase& c : cases) {
    SetWords(c.before.state, c.before.request, c.before.done);
    update_result_ = c.update_result;
    game::RunFrontEndActivity(kFlowActivitiesActivity);
    EXPECT_EQ(Now(), c.after) << c.what;
    EXPECT_EQ(TakeCalls(), c.calls) << c.what;
  }
}

// The finish comes two frames after the update's end, and done reads 1
// only after it.
TEST_F(FlowActivityTest, TheFrontEndFinishWaitsForTheCountdown) {
  // The variable does not get in the way of the namespace of the same name, since a name before ::
  // is looked up only among namespaces, types and templates.
  auto game = GuestRef<game::GameObject>(kFlowActivitiesGame);
  SetWords(4, 0, 0);
  update_result_ = 1;
  game::RunFrontEndActivity(kFlowActivitiesActivity);
  EXPECT_EQ(uint32_t(game->settleFrames), 2u);
  EXPECT_EQ(Now(), (Words{5, 0, 0}));
  // The test lowers the count itself after each run. With 2 the runner stays in state 5 and the
  // count becomes 1; with 1 it stays again and the count becomes 0; the run after the loop finds 0
  // and moves to state 6.
  for (uint32_t frame = 2; frame > 0; --frame) {
    game::RunFrontEndActivity(kFlowActivitiesActivity);
    EXPECT_EQ(A().state, 5) << "countdown " << frame;
    game->settleFrames = frame - 1;  // the frame loop's count
  }
  game::RunFrontEndActivity(kFlowActivitiesActivity);
  EXPECT_EQ(Now(), (Words{6, 0, 0}));
  // Reaching state 6 calls nothing yet: the finish slot belongs to the following run, which also
  // sets done.
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{"slot 3"});
  game::RunFrontEndActivity(kFlowActivitiesActivity);
  EXPECT_EQ(Now(), (Words{0, 0, 1}));
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{"slot 4"});
}

TEST_F(FlowActivityTest, TheMessageRunnerInitialisesOnceAndIdlesInState4) {
  // Here the start request survives state 0 and is still 1 during the init, which jumps to state 4
  // and sets the request to 2, the idle value. In state 4 a request of 1 means a run: the update
  // slot is called in each step until it answers non-zero, and that answer goes to done while the
  // request returns to 2.
  const StepCase cases[] = {
      {"idle", {0, 0, 0}, 0, false, {0, 0, 0}, {}},
      {"a start request stays", {0, 1, 0}, 0, false, {1, 1, 0}, {}},
      {"init", {1, 1, 0}, 0, false, {4, 2, 0}, {"slot 1"}},
      {"idle in state 4", {4, 2, 0}, 0, false, {4, 2, 0}, {}},
      {"a run not done", {4, 1, 0}, 0, false, {4, 1, 0}, {"slot 3"}},
      {"a run done", {4, 1, 0}, 9, false, {4, 2, 9}, {"slot 3"}},
      {"states 2 and 3 hold", {2, 1, 0}, 0, false, {2, 1, 0}, {}},
      {"state 5 holds", {5, 1, 0}, 0, false, {5, 1, 0}, {}},
  };
  for (const StepCase& c : cases) {
    SetWords(c.before.state, c.before.request, c.before.done);
    update_result_ = c.update_result;
    game::RunMessageActivity(kFlowActivitiesActivity);
    EXPECT_EQ(Now(), c.after) << c.what;
    EXPECT_EQ(TakeCalls(), c.calls) << c.what;
  }
  // A whole life: the first start request initialises it; each later one
  // starts a run that updates until done; the re-arm returns it to idle.
  SetWords(0, 0, 0);
  // Sets the request to 1 and clears done, which makes it the start request for the first
  // initialisation as well as for later runs.
  game::ResetCounterPair(kFlowActivitiesActivity);
  // Four steps: state 0 to 1, the init into state 4, then two idle steps that call nothing. The
  // first request is used up by the init, so no update has run yet.
  for (int frame = 0; frame < 4; ++frame) game::RunMessageActivity(kFlowActivitiesActivity);
  EXPECT_EQ(Now(), (Words{4, 2, 0}));
  game::ResetCounterPair(kFlowActivitiesActivity);
  // Three updates answer 0 and keep the run going; the fourth, after the result is set to 1, ends
  // it.
  for (int frame = 0; frame < 3; ++frame) game::RunMessageActivity(kFlowActivitiesActivity);
  update_result_ = 1;
  game::RunMessageActivity(kFlowActivitiesActivity);
  EXPECT_EQ(Now(), (Words{4, 2, 1}));
  // An idle step with done still 1 calls nothing. The re-arm then clears done and leaves the state
  // and the request alone.
  game::RunMessageActivity(kFlowActivitiesActivity);
  game::RearmMessageActivity(kFlowActivitiesActivity);
  EXPECT_EQ(Now(), (Words{4, 2, 0}));
  game::ResetCounterPair(kFlowActivitiesActivity);
  game::RunMessageActivity(kFlowActivitiesActivity);
  // One init in the whole life, then five updates: four in the first run and one in the second,
  // which ends at once because the update result is still 1.
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"slot 1", "slot 3", "slot 3", "slot 3", "slot 3", "slot 3"}));
}

TEST_F(FlowActivityTest, TheRequestHelpersSetTheirWords) {
  // The words start out different from what the helpers should leave. The old done value 5 shows
  // that the start request clears it, and state 3 shows that neither request helper touches the
  // state.
  SetWords(3, 0, 5);
  WriteBE<int32_t>(kFlowActivitiesActivity + game::kScreenSetSelectorOffset, 4);
  game::ResetCounterPair(kFlowActivitiesActivity);
  EXPECT_EQ(Now(), (Words{3, 1, 0}));
  game::RequestActivityFinish(kFlowActivitiesActivity);
  EXPECT_EQ(Now(), (Words{3, 2, 0}));
  game::ClearFlowRecord(kFlowActivitiesActivity);
  EXPECT_EQ(Now(), (Words{0, 0, 0}));
  // Clearing the record resets the selector to -1, not to 0 like the three words.
  EXPECT_EQ(ReadBE<int32_t>(kFlowActivitiesActivity + game::kScreenSetSelectorOffset), -1);
  EXPECT_EQ(ReadBE<uint32_t>(kFlowActivitiesActivity), kClass) << "the class stays";
}

// The class routines on recording screens: texts from the text packages,
// updates through the screen's movie update, finishes through slot 4.
TEST_F(FlowActivityTest, TheClassRoutinesReachTheirScreens) {
  const uint32_t front_end = game::FrontEndActivityObject();
  const uint32_t loading = game::LoadingActivityObject();
  const uint32_t set = game::ScreenSetObject();
  for (uint32_t screen : {front_end + 20, loading + 24, set + game::kScreenSetMenuScreen}) {
    game::InitScreenObject(screen);
    // Written after the initialisation, so the recording class stands whatever InitScreenObject
    // stores in that word.
    WriteBE<uint32_t>(screen, kScreenClass);
  }
  // No text package is loaded: the members read 0.
  game::SetFrontEndTexts(front_end);
  game::SetLoadingTexts(loading);
  game::FinishFrontEndActivity(front_end);
  game::FinishLoadingActivity(loading);
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{
                             "screen 3 " + std::to_string(front_end + 20) + " 0 0",
                             "screen 3 " + std::to_string(loading + 24) + " 0 0",
                             "screen 4 " + std::to_string(front_end + 20) + " 0 0",
                             "screen 4 " + std::to_string(loading + 24) + " 0 0",
                         }));
  // Updates: the finish byte completes once; the loading screen completes
  // once the loading-done byte is set.
  EXPECT_EQ(game::UpdateFrontEndActivity(front_end), 0u);
  // Offset 20 is the screen inside the front-end activity and 188 the finish byte inside the
  // screen. The update that sees the byte set clears it, so one finish is reported in one update
  // and not again in the next.
  WriteBE<uint8_t>(front_end + 20 + 188, 1);
  EXPECT_EQ(game::UpdateFrontEndActivity(front_end), 1u);
  EXPECT_EQ(game::UpdateFrontEndActivity(front_end), 0u) << "the finish byte is cleared";
  // The loading screen's own class (as constructed), with no movie loaded:
  // its panel flag, the loading-done byte, raises the result in every update
  // while it is set.
  WriteBE<uint32_t>(loading + 24, game::StatusScreenClassTable());
  // UpdateScreenSet is called on the loading activity here, not on the screen set.
  EXPECT_EQ(game::UpdateScreenSet(loading), 0u);
  GuestRef<game::LoadingActivity>(loading)->screen.panelFlag = 1;
  EXPECT_EQ(game::UpdateScreenSet(loading), 1u);
  EXPECT_EQ(game::UpdateScreenSet(loading), 1u) << "the loading-done byte stays";
  GuestRef<game::LoadingActivity>(loading)->screen.panelFlag = 0;
  EXPECT_EQ(game::UpdateScreenSet(loading), 0u) << "the result was reported and cleared";
  // The message update waits while the menu screen shows the interface.
  game::InitScreenObject(game::MessageScreenObject());
  // The message screen's finish byte is already set, yet the first update answers 0 because byte
  // 180 of the menu screen is 1. The waiting update must leave the finish byte alone, since the
  // next one still reports it once the menu screen's byte is cleared.
  WriteBE<uint8_t>(game::MessageScreenObject() + 188, 1);
  WriteBE<uint8_t>(set + game::kScreenSetMenuScreen + 180, 1);
  EXPECT_EQ(game::UpdateMessageActivity(game::MessageActivityObject()), 0u);
  WriteBE<uint8_t>(set + game::kScreenSetMenuScreen + 180, 0);
  EXPECT_EQ(game::UpdateMessageActivity(game::MessageActivityObject()), 1u);
  // The flag pair.
  game::SetScreenSetFlagPair(set, 5);
  EXPECT_EQ(ReadBE<uint8_t>(set + game::kScreenSetMenuScreen + 184), 1u);
  EXPECT_EQ(ReadBE<uint8_t>(set + game::kScreenSetMenuScreen + 186), 1u);
  game::SetScreenSetFlagPair(set, 0);
  EXPECT_EQ(ReadBE<uint8_t>(set + game::kScreenSetMenuScreen + 184), 0u);
  // The screen-set finish: the menu screen's slot 4, then the pending
  // release routine (once).
  const uint32_t release = fakes_.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
    calls_.push_back("release");
    GuestRef<GameStateObject>(ctx.r3.u32)->releaseRoutine = 0;
  });
  // Drops the screen calls that the updates above recorded, so the final list holds the two
  // finishes alone.
  TakeCalls();
  State().releaseRoutine = release;
  game::FinishScreenSet(set);
  game::FinishScreenSet(set);
  const std::string finish = "screen 4 " + std::to_string(set + game::kScreenSetMenuScreen) + " 0 0";
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{finish, "release", finish}));
}

// An accepted invitation: the invited user takes the first controller; the
// second form resets the records of a new user and always starts chain 0.
struct InvitationCase {
  const char* what;
  uint32_t pending;
  int32_t first_pad;  // the first record's claimed controller
  int32_t invited;
  bool second_form;
  bool user_changed;  // the sign-in companion word is cleared
  // Covers three things at once: the storage device, a word of the progress block and the add-on
  // list's user. All of them are reset together or not at all.
  bool records_reset;
};

TEST_F(FlowActivityTest, AnAcceptedInvitationMovesTheInvitedUserToTheFirstController) {
  // The user counts as changed when an invitation is pending and the invited number differs from
  // the first record's pad. With pad 1 and user 3 it changes; with 2 and 2 it does not. The
  // records are reset in the last case alone, where the second form meets a changed user.
  const InvitationCase cases[] = {
      {"no invitation", 0, 1, 2, false, false, false},
      {"no invitation, second form", 0, 1, 2, true, false, false},
      {"the same user", 1, 2, 2, false, false, false},
      {"the same user, second form", 1, 2, 2, true, false, false},
      {"another user", 1, 1, 3, false, true, false},
      {"another user, second form", 1, 1, 3, true, true, true},
  };
  Claim(game::kControllerRecords, 4 * game::kControllerRecordSize);
  Claim(game::kPadClaimTable, 4);
  Claim(game::kSystemServicesDataBase, game::kSystemServicesDataEnd - game::kSystemServicesDataBase);
  Claim(game::kSaveDataBlock, game::kOwnDataBlockSize);
  for (const InvitationCase& c : cases) {
    // An accepted invitation takes the pads away from slots 1 to 3, so all four records are
    // rebuilt for every case, each claiming the pad of its own number.
    for (int slot = 0; slot < 4; ++slot) {
      game::InitControllerRecord(game::ControllerRecordAddress(slot), slot, 10, 4);
      game::AssignControllerPad(game::ChannelOf(game::ControllerRecordAddress(slot)), uint32_t(slot));
    }
    // Replaces the first record's pad without touching the others, so with pad 1 both slot 0 and
    // slot 1 claim it until an invitation is accepted.
    game::AssignControllerPad(game::ChannelOf(game::ControllerRecordAddress(0)), uint32_t(c.first_pad));
    auto system = GuestRef<game::SystemServices>(game::kSystemServices);
    system->invitePending = c.pending;
    system->inviteUser = c.invited;
    // Marker values that differ from what a reset would leave, so the checks below can tell a word
    // that was reset from one left alone.
    system->signInWatch = 1;
    system->storageDevice = 9;
    WriteBE<uint32_t>(game::kProgressBlock + 188, 0xAB);
    State().chainSelector = 5;
    State().screenKey = 0;
    GuestRef<game::AddOnContentList>(game::kAddOnContentList)->userIndex = -7;

    if (c.second_form) {
      game::AcceptGameInvitationAndLoad(game::ScreenSetObject());
    } else {
      game::AcceptGameInvitation(game::FrontEndActivityObject());
    }
    const bool acted = c.pending == 1;
    EXPECT_EQ(uint32_t(system->signInWatch), c.user_changed ? 0u : 1u) << c.what;
    for (int slot = 1; slot < 4; ++slot) {
      // The other slots lose their pads whenever an invitation is accepted, even when the invited
      // user already holds the first controller.
      EXPECT_EQ(game::PadClaimEntry(slot), acted ? game::kNoPad : slot) << c.what << " slot " << slot;
    }
    EXPECT_EQ(game::PadClaimEntry(0), acted ? c.invited : c.first_pad) << c.what;
    EXPECT_EQ(uint32_t(system->storageDevice), c.records_reset ? 0u : 9u) << c.what;
    EXPECT_EQ(ReadBE<uint32_t>(game::kProgressBlock + 188), c.records_reset ? 0u : 0xABu) << c.what;
    EXPECT_EQ(int32_t(GuestRef<game::AddOnContentList>(game::kAddOnContentList)->userIndex), c.records_reset ? c.invited : -7)
        << c.what;
    // The second form selects chain 0 and sets the screen key even with no invitation pending; the
    // first form leaves both as they were.
    EXPECT_EQ(State().chainSelector, c.second_form ? 0 : 5) << c.what;
    EXPECT_EQ(uint32_t(State().screenKey), c.second_form ? game::FlowNameAddress(game::kInvitationKeyName) : 0u)
        << c.what;
    if (c.second_form) {
      EXPECT_EQ(State().waitMode, 1u) << c.what;
    }
  }
}

TEST_F(FlowActivityTest, ConstructionBuildsTheScreensAndDestructionRestoresTheBaseClasses) {
  const uint32_t front_end = game::FrontEndActivityObject();
  const uint32_t loading = game::LoadingActivityObject();
  // Filled with a non-zero pattern first, so a field in this range that reads 0 afterwards was
  // cleared by construction and was not zero by chance.
  std::memset(rex::GuestToHost(front_end), 0x5A, 0x400);
  game::ConstructFrontEndActivity();
  game::ConstructLoadingActivity();
  game::ConstructMessageActivity();
  EXPECT_EQ(ReadBE<uint32_t>(front_end + 20), game::StatusScreenClassTable()) << "the title's class";
  EXPECT_EQ(ReadBE<uint32_t>(front_end + 20 + 12), 0u) << "the movie handles are cleared";
  EXPECT_EQ(ReadBE<uint8_t>(front_end + 20 + 188), 0u);
  EXPECT_EQ(ReadBE<uint8_t>(front_end + 212 + 28), 1u) << "the UI movie handle";
  EXPECT_EQ(ReadBE<uint32_t>(front_end + 212 + 24), 0u);
  EXPECT_EQ(ReadBE<uint32_t>(front_end + 256), game::StatusScreenListenerClass()) << "the listener's class";
  EXPECT_EQ(ReadBE<uint32_t>(front_end + 260), 0u) << "the listener has no handle";
  EXPECT_EQ(ReadBE<uint32_t>(front_end + 264), 0u) << "and no owner";
  EXPECT_EQ(ReadBE<int32_t>(front_end + 20 + 264), -1) << "no status text";
  EXPECT_EQ(ReadBE<uint32_t>(loading + 24), game::StatusScreenClassTable()) << "the loading screen's class";
  // The loading activity's screen starts at 24 instead of 20, so its parts lie 4 bytes further on:
  // the listener is at 260 here and at 256 in the front end, both 236 bytes into the screen.
  EXPECT_EQ(ReadBE<uint32_t>(loading + 260), game::StatusScreenListenerClass());
  EXPECT_EQ(ReadBE<int32_t>(loading + 24 + 264), -1);
  EXPECT_EQ(GuestRef<ActivityObject>(loading)->state, 0);
  EXPECT_EQ(GuestRef<ActivityObject>(loading)->done, 0);
  for (uint32_t package : {game::FrontEndTextPackage(), game::RegionPackage(), game::LoadingTextPackage(),
                           game::MessageTextPackage()}) {
    // Slot -1 marks a package object with no package open; slot 0 is a real one.
    EXPECT_EQ(GuestRef<game::PackageObject>(package)->slot, -1);
  }
  const uint32_t front_end_class = ReadBE<uint32_t>(front_end);
  // The constructed class must differ from the base class, or the check after the destruction
  // would prove nothing.
  EXPECT_NE(front_end_class, game::ActivityBaseClassTable());
  // The screen's and the listener's class words are overwritten, so the base tables found
  // afterwards can only have been stored by the destructors.
  WriteBE<uint32_t>(front_end + 20, kScreenClass);
  WriteBE<uint32_t>(front_end + 256, 0);
  game::DestroyScreenObjectA(front_end);
  game::DestroyScreenObjectB(loading);
  EXPECT_EQ(ReadBE<uint32_t>(front_end), game::ActivityBaseClassTable());
  EXPECT_EQ(ReadBE<uint32_t>(loading), game::ActivityBaseClassTable());
  EXPECT_EQ(ReadBE<uint32_t>(front_end + 20), game::ScreenBaseClassTable());
  EXPECT_EQ(ReadBE<uint32_t>(front_end + 256), game::ElementBaseClassTable());
}

// The activities' deleting destructors, called through slot 0 of their
// class tables: the front-end and loading activities are taken down as
// their destructors do (screen and element back to their bases, the
// activity to the activity base class), the base class's only stores its
// table; each returns the object and frees its block only when bit 0 of
// the flags asks.
TEST_F(FlowActivityTest, TheDeletingDestructorsTakeTheActivitiesDownAndFreeThemWhenAsked) {
  game::ConstructFrontEndActivity();
  game::ConstructLoadingActivity();
  struct Case {
    const char* what;
    uint32_t image;  // the constructed object copied into the block
    uint32_t size;
    // Byte offsets inside the object of the screen's class word and the listener's class word.
    uint32_t screen, element_class;  // 0: none
  };
  const Case cases[] = {
      {"front end", game::FrontEndActivityObject(), sizeof(game::FrontEndActivity), 20, 256},
      {"loading", game::LoadingActivityObject(), sizeof(game::LoadingActivity), 24, 260},
      {"activity base", 0, sizeof(ActivityObject), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const uint32_t flags : {0u, 1u}) {
      const uint32_t block = console::OperatorNew(c.size);
      ASSERT_NE(block, 0u);
      if (c.image != 0) {
        // Each round works on a byte copy in a heap block, so the constructed object stays whole
        // as the source for the next flags value and the block can be freed for real.
        std::memcpy(rex::GuestToHost(block), rex::GuestToHost(c.image), c.size);
        WriteBE<uint32_t>(block + c.screen, kScreenClass);
        WriteBE<uint32_t>(block + c.element_class, 0);
      } else {
        WriteBE<uint32_t>(block, game::ActivityBaseClassTable());
      }
      // The lines below read the block and then free it, so they may run only while it is still
      // allocated; a false answer skips them.
      if (!flowtest::DeleteThroughSlotZero(block, c.size, flags)) continue;
      EXPECT_EQ(ReadBE<uint32_t>(block), game::ActivityBaseClassTable());
      if (c.image != 0) {
        EXPECT_EQ(ReadBE<uint32_t>(block + c.screen), game::ScreenBaseClassTable());
        EXPECT_EQ(ReadBE<uint32_t>(block + c.element_class), game::ElementBaseClassTable());
      }
      console::OperatorDelete(block);
    }
  }
}

// The region package: the first path for region 0xFF, the second for every
// other code; the shut-down releases both front-end packages.
TEST_F(FlowActivityTest, TheGameRegionChoosesTheRegionPackage) {
  pkgtest::TestArchives archives;
  // The order matters: the packages' positions in this archive, 0, 1 and 2, are the slot numbers
  // expected below.
  archives[0] = {{"frontend_en", {{"font", "f"}}},
                 {"region_main", {{"region_title", "main"}}},
                 {"region_other", {{"region_title", "other"}}}};
  WriteDirectory(archives);
  game::OpenArchiveFiles();
  game::Directory()->archiveMode = 0;
  Claim(game::kDataTablesImageData, game::kImageDataBlockSize);
  game::WriteLanguageData();
  struct RegionCase {
    uint32_t region;
    int32_t slot;  // of the region package opened
  };
  // 0xFE and 0x100 are the neighbours of 0xFF, so a comparison by range instead of equality would
  // fail on one of them.
  for (const RegionCase& c : {RegionCase{0xFF, 1}, RegionCase{0xFE, 2}, RegionCase{0x100, 2}, RegionCase{0, 2}}) {
    console::SetGameRegionForTesting(c.region);
    const uint32_t front_end = game::FrontEndActivityObject();
    // Leftover words from an earlier run, so the zeros checked below must come from
    // InitRegionSettings.
    SetWordsAt(front_end, 3, 1, 1);
    game::InitRegionSettings(front_end);
    EXPECT_EQ(GuestRef<ActivityObject>(front_end)->state, 0) << c.region;
    EXPECT_EQ(GuestRef<ActivityObject>(front_end)->request, 0) << c.region;
    EXPECT_EQ(GuestRef<game::PackageObject>(game::FrontEndTextPackage())->slot, 0) << c.region;
    EXPECT_EQ(GuestRef<game::PackageObject>(game::RegionPackage())->slot, c.slot) << c.region;
    // Also returns both packages to slot -1, so the slots read in the next case come from its own
    // opening.
    game::ReleaseFrontEndTextPackages(front_end);
    EXPECT_EQ(GuestRef<game::PackageObject>(game::FrontEndTextPackage())->slot, -1) << c.region;
    EXPECT_EQ(GuestRef<game::PackageObject>(game::RegionPackage())->slot, -1) << c.region;
  }
}

}  // namespace
