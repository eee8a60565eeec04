// The status screen's tip and its listener's panel flag: a tip only on a
// loaded movie (one of six, the panel at its tip label), the flag as the
// movie reads it in each kind, and its export into the movie's variable.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "game/front_end/screen_object.h"
#include "game/front_end/screen_records.h"
#include "game/front_end/status_screen.h"
#include "game/controllers/controller_record.h"
#include "game/draw2d/font_system.h"
#include "game/game_flow/game_state.h"
#include "game/online/stats_view.h"
#include "game/online_manager/online_manager.h"
#include "game/session_transport/peer_network.h"
#include "game/session_transport/peer_table.h"
#include "game/save_data/progress_block.h"
#include "game/save_data/save_driver.h"
#include "game/save_data/storage_task.h"
#include "game/system_services/system_services.h"
#include "game/achievements/achievement_table.h"
#include "game/front_end/settings_defaults.h"
#include "game/front_end/unlock_evaluation.h"
#include "game/save_data/storage_task.h"
#include <map>
#include "game/ui_movie_player/movie_control.h"
#include "game/ui_runtime/movie_handles.h"
#include "guest_test.h"

namespace {

using game::StatusScreen;

// The screen's fixed guest address. The listener and the movie handle are parts of the same
// claimed block, so a routine given one of them can be checked against the exact address.
constexpr uint32_t kStatusScreenScreen = 0x4E600000;
constexpr uint32_t kStatusScreenListener = kStatusScreenScreen + offsetof(StatusScreen, listener);
constexpr uint32_t kHandle = kStatusScreenScreen + offsetof(StatusScreen, handle);
constexpr uint32_t kName = 0x4E610000;

// Runs the screen with its movie routines replaced by recorders. Each recorder checks the handle
// or notes it, and adds a line to calls_, so a test compares the text of the calls and their
// order. The arguments arrive in registers from r3 upwards, and an answer goes back in r3.
class StatusScreenTest : public vk8test::GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    Claim(kStatusScreenScreen, sizeof(StatusScreen));
    Claim(game::kStatusPanelNames, game::kStatusPanelNamesEnd - game::kStatusPanelNames);
    game::WriteStatusScreenImageData();
    // No load runs in this fixture, so the links from the listener to its screen and handle are
    // made by hand. The flag routines reach the screen through the owner.
    S().listener.owner = kStatusScreenScreen;
    S().listener.handle = kHandle;
    // A marker that is no tip text, so a test can tell whether the text was written.
    S().statusText = 77;
    // The names arrive as guest addresses, so each is copied into a host string of at most 32
    // characters while the call runs.
    auto text = [](uint32_t at) { return std::string(rex::GuestStringView(at, 32)); };
    fakes_.Add(rex::HostRoutineAddress<&game::GotoNamedObjectLabel>(), [this, text](rex::PPCContext& c, uint8_t*) {
      EXPECT_EQ(c.r3.u32, kHandle);
      EXPECT_EQ(c.r6.u32, 0u);
      calls_.push_back(fmt::format("Goto({}, {})", text(c.r4.u32), text(c.r5.u32)));
    });
    fakes_.Add(rex::HostRoutineAddress<&game::PlayNamedObject>(), [this, text](rex::PPCContext& c, uint8_t*) {
      EXPECT_EQ(c.r3.u32, kHandle);
      calls_.push_back(fmt::format("Play({})", text(c.r4.u32)));
    });
    // Gives the test's own number in place of the frame's, so the tip can be foretold.
    fakes_.Add(rex::HostRoutineAddress<&game::GetFrameRandom>(),
               [this](rex::PPCContext& c, uint8_t*) { c.r3.u64 = random_; });
    fakes_.Add(game::kMovieSetIntVariableAddress, [this, text](rex::PPCContext& c, uint8_t*) {
      calls_.push_back(fmt::format("Set({:#x}, {}, {})", c.r3.u32, text(c.r4.u32), c.r5.s32));
    });
  }
  static StatusScreen& S() { return *rex::GuestRef<StatusScreen>(kStatusScreenScreen); }
  // Collects the calls in the order they were made. It is not emptied by the recorders, so a test
  // clears it between steps.
  std::vector<std::string> calls_;
  uint32_t random_ = 0;
};

TEST_F(StatusScreenTest, ATipIsShownOnlyOnALoadedMovie) {
  // Starts from another kind to show that the kind becomes 3 even without a movie, while the text
  // and the panel stay as they were.
  S().statusKind = 1;
  game::ShowRandomTip(kStatusScreenScreen);
  EXPECT_EQ(S().statusKind, 3);
  EXPECT_EQ(S().statusText, 77) << "no movie: only the kind";
  EXPECT_TRUE(calls_.empty());

  // A player address other than 0 counts as a loaded movie. Nothing is claimed there, since the
  // recorders never follow it.
  S().handle.player = 0x4E620000;
  // The remainder by 6 picks the tip: 0 and 6 give 23003001, 5 gives the last, 23003006, and 13
  // and 0x7FFFFFFF both leave 1 and give 23003002.
  for (uint32_t v : {0u, 5u, 6u, 13u, 0x7FFFFFFFu}) {
    calls_.clear();
    random_ = v;
    game::ShowRandomTip(kStatusScreenScreen);
    EXPECT_EQ(S().statusText, 23003001 + int32_t(v % 6)) << v;
    EXPECT_EQ(calls_, (std::vector<std::string>{"Goto(panel, tip)", "Play(panel)"}));
  }
}

TEST_F(StatusScreenTest, TheFlagIsReadByKindAndExported) {
  struct Case {
    int32_t kind, step;
    uint8_t flag;
    uint32_t read;
  };
  // In kind 1 the flag reads as set only at step 0, so step 4 hides it until the sequence has
  // ended. Kinds 3 and 0 pass it on whatever the step.
  for (const Case c : {Case{1, 0, 1, 1}, {1, 4, 1, 0}, {1, 0, 0, 0}, {3, 5, 1, 1}, {3, 0, 0, 0}, {0, 2, 1, 1}}) {
    S().statusKind = c.kind;
    S().sequenceStep = c.step;
    S().panelFlag = c.flag;
    EXPECT_EQ(game::StatusScreenGetFlag(kStatusScreenListener), c.read) << c.kind << " " << c.step << " " << int(c.flag);
  }
  WriteString(kName, "ready");
  S().panelFlag = 1;
  game::StatusScreenExportFlag(kStatusScreenListener, kName);
  S().panelFlag = 0;
  game::StatusScreenExportFlag(kStatusScreenListener, kName);
  // The export passes on the stored flag each time, 0 as well as 1, so the movie's variable is
  // also cleared.
  EXPECT_EQ(calls_, (std::vector<std::string>{fmt::format("Set({:#x}, ready, 1)", kHandle),
                                              fmt::format("Set({:#x}, ready, 0)", kHandle)}));
  // A listener without its screen reads and writes nothing.
  S().listener.owner = 0;
  // The flag is set, so an answer of 0 can come only from the missing owner.
  S().panelFlag = 1;
  EXPECT_EQ(game::StatusScreenGetFlag(kStatusScreenListener), 0u);
  calls_.clear();
  game::StatusScreenExportFlag(kStatusScreenListener, kName);
  EXPECT_TRUE(calls_.empty());
}

// The sign-in sequence frame by frame, every routine it reaches outside the
// screen recorded: each answers what the case sets in answers_ (0 else).
class StatusSequenceTest : public StatusScreenTest {
 protected:
  static constexpr uint32_t kManager = 0x4E640000;
  void SetUp() override {
    StatusScreenTest::SetUp();
    Claim(kManager, sizeof(game::OnlineManager));
    // The sequence finds its manager through this game state word, so it is stored before a
    // sequence begins.
    WriteBE<uint32_t>(game::kGameStateOnlineManagerAddress, kManager);
    Claim(game::kSystemServices, sizeof(game::SystemServices));
    Claim(game::ControllerRecordAddress(0), game::kControllerRecordSize);
    Claim(game::GetFontSystem(), sizeof(game::FontSystem));
    // The frame counter of the timed waits lives outside the screen, so it needs its own memory
    // and outlasts a change of step.
    Claim(game::StatusWaitFramesAddress(), 4);
    // Without a player the panel calls would not be made, and the expected Goto and Play lines
    // would be missing.
    S().handle.player = 0x4E620000;
    Rec<&game::GetPlayerSigninState>("Signin");
    Rec<&game::OnlineManagerOpA>("OpA");
    Rec<&game::OnlineManagerPollOp>("PollOp");
    Rec<&game::CreateStatsView>("CreateView");
    Rec<&game::DestroyStatsView>("DestroyView");
    // Has its own recorder because all five arguments matter: the view, the user's id, one row,
    // and the two places in the screen where the row is to be written. It answers 1.
    fakes_.Add(rex::HostRoutineAddress<&game::RequestStatsRow>(), [this](rex::PPCContext& c, uint8_t*) {
      EXPECT_EQ(c.r3.u32, game::kGlobalStatsView);
      EXPECT_EQ(c.r4.u64, 0x900000ABCull) << "the active user's online id";
      // The id is compared in all 64 bits. It does not fit in 32, so a shortened one would show.
      EXPECT_EQ(c.r5.u32, 1u);
      EXPECT_EQ(c.r6.u32, kStatusScreenScreen + offsetof(StatusScreen, statsRow));
      EXPECT_EQ(c.r7.u32, kStatusScreenScreen + offsetof(StatusScreen, statsExtra));
      calls_.push_back("RequestRow");
      c.r3.u64 = 1;
    });
    fakes_.Add(rex::HostRoutineAddress<&game::GetActiveUserXuid>(),
               [](rex::PPCContext& c, uint8_t*) { c.r3.u64 = 0x900000ABCull; });
    Rec<&game::UpdateStatsView>("UpdateView");
    Rec<&game::GetStatsViewState>("ViewState");
    Rec<&game::ResetProfileSettingsRequest>("ResetProfile");
    Rec<&game::ReadActiveUserProfileSettings>("ReadActive");
    Rec<&game::ReadProfileSettingsForUser>("ReadForUser");
    Rec<&game::EnumerateAchievements>("Enumerate");
    Rec<&game::OpenDeviceSelectorUi>("OpenSelector");
    Rec<&game::PollProfileSettingsRequest>("PollProfile");
    Rec<&game::ReleaseProfileSettings>("ReleaseProfile");
    Rec<&game::PollDeviceSelectorRequest>("PollSelector");
    Rec<&game::ResetGameSettings>("ResetSettings");
    // The second argument is noted for this routine, so the expected text also shows which device
    // was passed.
    Rec<&game::CheckStorageDevice>("CheckDevice", true);
    Rec<&game::UpdateSaveDataFlags>("Flags", true);
    Rec<&game::PrepareSaveDataBuffers>("Start");
    Rec<&game::ProcessSaveData>("Process");
    Rec<&game::ReleaseReaderObject>("ReleaseReader");
    Rec<&game::ApplyOptionSettings>("ApplyOptions");
    Rec<&game::OnlineManagerGet52>("Option");
    Rec<&game::GetSessionTransport>("Transport");
    Rec<&game::GetLocalPlayerRecord>("LocalPlayer");
    Rec<&game::GetMemberNetState>("NetState");
    Rec<&game::SetPlayerRecordFlagA>("FlagA", true);
    Rec<&game::SetPlayerRecordFlagB>("FlagB", true);
    Rec<&game::SetThirdWord>("Third", true);
    Rec<&game::SetNetStateWordB>("WordB", true);
    Rec<&game::SetNetStateWordC>("WordC", true);
    Rec<&game::IsHostSilent>("CheckPeers");
    Rec<&game::GetMessageBlockCount>("Messages");
    Rec<&game::EndOnlineSession>("EndSession");
    Rec<&game::GetOnlineStateClass>("StateClass");
    // The join: the information's address (as an offset from the system UI
    // record) and the flag.
    fakes_.Add(rex::HostRoutineAddress<&game::SetLocalPlayerState>(), [this](rex::PPCContext& c, uint8_t*) {
      calls_.push_back(fmt::format("LocalState(+{}, {})", c.r4.u32 - game::kSystemServices, c.r5.u32));
    });
    Rec<&game::EvaluateUnlocks>("Evaluate");
  }
  // A recorded call: its name (with its second argument when `arg`), the
  // case's answer in r3.
  template <auto Fn> void Rec(std::string name, bool arg = false) {
    // The answer is looked up when the call happens, so a test can change it between two frames. A
    // name without an answer is added to the map as 0.
    fakes_.Add(rex::HostRoutineAddress<Fn>(), [this, name, arg](rex::PPCContext& c, uint8_t*) {
      calls_.push_back(arg ? fmt::format("{}({})", name, c.r4.s32) : name);
      // The answer is widened with its sign, so a negative one fills the whole register as a guest
      // routine's would.
      c.r3.u64 = uint64_t(int64_t(answers_[name]));
    });
  }
  // Runs one frame and returns just that frame's calls. An empty result means the frame reached
  // none of the recorded routines.
  std::vector<std::string> Update() {
    calls_.clear();
    EXPECT_EQ(game::UpdateStatusScreen(kStatusScreenScreen), 0u);
    return calls_;
  }
  // Puts the screen straight into a step with the manager and the view that the start would have
  // stored. It leaves the frame counter, the answers and the statistics row alone, so these carry
  // over from earlier steps of a test.
  void AtStep(int32_t step) {
    S().statusKind = game::kStatusKindSignIn;
    S().sequenceStep = step;
    S().onlineManager = kManager;
    S().statsView = game::kGlobalStatsView;
  }
  std::map<std::string, int32_t> answers_;
};

using Calls = std::vector<std::string>;

TEST_F(StatusSequenceTest, TheSequenceStartsOnlyForAUserSignedInOnline) {
  // 0 and 1 both end after the sign-in question. The kind stays 0, so later updates run no
  // sequence.
  for (int32_t state : {0, 1}) {
    answers_["Signin"] = state;
    calls_.clear();
    game::BeginStatusSequence(kStatusScreenScreen, 1);
    EXPECT_EQ(calls_, Calls{"Signin"}) << state;
    EXPECT_EQ(S().statusKind, 0);
  }
  answers_["Signin"] = 2;
  // Profile not read: the read is started, or the selector opens at once.
  calls_.clear();
  game::BeginStatusSequence(kStatusScreenScreen, 1);
  // With ReadActive answering 0 the read for the user is started as well, and step 1 waits for it.
  EXPECT_EQ(calls_, (Calls{"Signin", "OpA", "CreateView", "ResetProfile", "ReadActive", "ReadForUser", "Enumerate"}));
  EXPECT_EQ(S().statusKind, 1);
  EXPECT_EQ(S().sequenceStep, 1);
  EXPECT_EQ(S().sequenceArgument, 1);
  EXPECT_EQ(S().onlineManager, kManager);
  EXPECT_EQ(S().statsView, game::kGlobalStatsView);
  // An answer of 1 skips that wait: the device selector opens in the same call and the sequence
  // begins at step 2.
  answers_["ReadActive"] = 1;
  calls_.clear();
  game::BeginStatusSequence(kStatusScreenScreen, 1);
  EXPECT_EQ(calls_, (Calls{"Signin", "OpA", "CreateView", "ResetProfile", "ReadActive", "OpenSelector", "Enumerate"}));
  EXPECT_EQ(S().sequenceStep, 2);
  // Profile already read: straight to the statistics row.
  rex::GuestRef<game::SystemServices>(game::kSystemServices)->profileValue1 = 1;
  calls_.clear();
  game::BeginStatusSequence(kStatusScreenScreen, 1);
  EXPECT_EQ(calls_, (Calls{"Signin", "OpA", "CreateView", "RequestRow"}));
  EXPECT_EQ(S().sequenceStep, 9);
}

TEST_F(StatusSequenceTest, ProfileDeviceAndSaveLoadSteps) {
  // An arbitrary device number that must come back in the device check and the flag update.
  rex::GuestRef<game::SystemServices>(game::kSystemServices)->storageDevice = 7;
  AtStep(1);
  // An answer of 0 is a wait: the poll is the frame's only call and is made again in the next.
  EXPECT_EQ(Update(), Calls{"PollProfile"});
  answers_["PollProfile"] = 1;
  EXPECT_EQ(Update(), (Calls{"PollProfile", "ReleaseProfile", "OpenSelector"}));
  EXPECT_EQ(S().sequenceStep, 2);
  EXPECT_EQ(Update(), Calls{"PollSelector"});
  answers_["PollSelector"] = 1;
  // An unusable device skips the save load.
  EXPECT_EQ(Update(), (Calls{"PollSelector", "ResetSettings", "CheckDevice(7)", "RequestRow"}));
  EXPECT_EQ(S().sequenceStep, 9);
  // Goes back to the selector step to take the other branch, now with a device that passes the
  // check.
  AtStep(2);
  answers_["CheckDevice"] = 1;
  EXPECT_EQ(Update(), (Calls{"PollSelector", "ResetSettings", "CheckDevice(7)", "Flags(7)", "Start"}));
  EXPECT_EQ(S().sequenceStep, 3);
  // Step 3 waits on 9 and keeps the frame counter at 0; 10 starts the load.
  rex::Store<int32_t>(game::StatusWaitFramesAddress(), 5);
  answers_["Process"] = 9;
  EXPECT_EQ(Update(), Calls{"Process"});
  EXPECT_EQ(rex::Load<int32_t>(game::StatusWaitFramesAddress()), 0);
  answers_["Process"] = 10;
  // The reader is released before the buffers are prepared again: the first pass looked at the
  // save data, and this second one loads it.
  EXPECT_EQ(Update(), (Calls{"Process", "ReleaseReader", "Start", "Goto(panel, message)", "Play(panel)"}));
  EXPECT_EQ(S().sequenceStep, 4);
  EXPECT_EQ(S().statusText, 9004031);
  EXPECT_EQ(Update(), Calls{"Process"}) << "10 is a wait in step 4";
  // 16 ends the load well. The options are applied before the row is requested, so the loaded
  // settings take effect at once.
  answers_["Process"] = 16;
  EXPECT_EQ(Update(), (Calls{"Process", "ReleaseReader", "ApplyOptions", "RequestRow", "Goto(panel, done)", "Play(panel)"}));
  EXPECT_EQ(S().sequenceStep, 9);
  // 17 fails in the same way in both steps: the reader is released and step 5 shows the failure.
  // No options are applied.
  for (int32_t step : {3, 4}) {
    AtStep(step);
    answers_["Process"] = 17;
    EXPECT_EQ(Update(), (Calls{"Process", "ReleaseReader"})) << step;
    EXPECT_EQ(S().sequenceStep, 5) << step;
  }
}

TEST_F(StatusSequenceTest, AFailedLoadShowsItsTextFor120FramesThenAsksForTheRow) {
  AtStep(5);
  // Covers the first 119 frames. The text is cleared before each one, so it must be written on
  // every frame and not just on the first.
  for (int frame = 1; frame < 120; ++frame) {
    S().statusText = 0;
    ASSERT_EQ(Update(), Calls{}) << frame;
    ASSERT_EQ(S().statusText, 9004019) << frame;
    ASSERT_EQ(S().sequenceStep, 5) << frame;
  }
  // The 120th frame ends the wait. A failed load does not end the sequence, as the row is still
  // requested.
  EXPECT_EQ(Update(), Calls{"RequestRow"});
  EXPECT_EQ(S().sequenceStep, 9);
  // The counter is back at 0, so the next timed wait has its full length.
  EXPECT_EQ(rex::Load<int32_t>(game::StatusWaitFramesAddress()), 0);
}

TEST_F(StatusSequenceTest, AFailedRowFinishesAfter120FramesWithoutOnline) {
  AtStep(9);
  // 2 is still pending, so the step only updates the view and asks again.
  answers_["ViewState"] = 2;
  EXPECT_EQ(Update(), (Calls{"UpdateView", "ViewState"}));
  // 4 is a failure: the panel moves to its message and step 7 holds it there.
  answers_["ViewState"] = 4;
  EXPECT_EQ(Update(), (Calls{"UpdateView", "ViewState", "Goto(panel, message)", "Play(panel)"}));
  EXPECT_EQ(S().sequenceStep, 7);
  int frames = 0;
  // The limit of 200 ends the loop if the step never changes; the count after it then fails the
  // test.
  while (S().sequenceStep == 7 && frames < 200) {
    Update();
    ++frames;
    EXPECT_EQ(S().statusText, 6045003);
  }
  EXPECT_EQ(frames, 120);
  // Step 0 is the end of the sequence for success and failure alike. Only onlineReady tells them
  // apart, and here it stays 0.
  EXPECT_EQ(S().sequenceStep, 0);
  EXPECT_EQ(S().onlineReady, 0);
  EXPECT_EQ(Update(), Calls{}) << "finished: no step runs";
}

TEST_F(StatusSequenceTest, TheRowDoneRunsTheDoneActionsThenJoins) {
  AtStep(9);
  answers_["ViewState"] = 3;
  // An address other than 0 stands for the local player's record. The routines that receive it are
  // recorded, so nothing is read there.
  answers_["LocalPlayer"] = int32_t(kManager + 0x98);
  // The join's information: the accepted invitation's session, 20 bytes
  // into the invitation at +384 of the record (its private-slot word 0).
  EXPECT_EQ(Update(), (Calls{"UpdateView", "ViewState", "Evaluate", "LocalPlayer", "FlagB(0)", "LocalState(+404, 0)"}));
  // With the private-slot word set: flag A, and the join's flag 1.
  AtStep(9);
  // The option adds flag A after flag B and turns the join's last argument from 0 to 1. The
  // session's address stays the same, 384 + 20 = 404.
  rex::GuestRef<game::SystemServices>(game::kSystemServices)->inviteInfo.localPlayerOption = 1;
  EXPECT_EQ(Update(),
            (Calls{"UpdateView", "ViewState", "Evaluate", "LocalPlayer", "FlagB(0)", "FlagA(1)", "LocalState(+404, 1)"}));
  rex::GuestRef<game::SystemServices>(game::kSystemServices)->inviteInfo.localPlayerOption = 0;
  EXPECT_EQ(S().sequenceStep, 6);
  // The join: pending, failed (2 to 9), ready with a faulty network, ready
  // with no messages yet, ready.
  answers_["Transport"] = 0x4E650000;
  struct Case {
    int32_t poll, peers, messages, step;
    Calls calls;
  };
  // 0 and 10 wait, while 2 and 9 are the two ends of the failed range. With poll 1 a peer fault
  // fails the join even though messages are there, and no messages means another frame in step 6.
  // The last case succeeds without a row, so the words default to 1000, 0 and 0.
  const Case cases[] = {
      {0, 0, 0, 6, {"PollOp"}},
      {10, 0, 0, 6, {"PollOp"}},
      {2, 0, 0, 8, {"PollOp", "Goto(panel, message)", "Play(panel)", "EndSession"}},
      {9, 0, 0, 8, {"PollOp", "Goto(panel, message)", "Play(panel)", "EndSession"}},
      {1, 1, 1, 8, {"PollOp", "Transport", "CheckPeers", "Goto(panel, message)", "Play(panel)", "EndSession"}},
      {1, 0, 0, 6, {"PollOp", "Transport", "CheckPeers", "Messages"}},
      {1, 0, 1, 0, {"PollOp", "Transport", "CheckPeers", "Messages", "NetState", "Option", "Third(1000)", "WordB(0)",
                    "WordC(0)"}},
  };
  for (const Case& c : cases) {
    // Each case needs the step set again, because the one before may have moved on to 8 or 0.
    AtStep(6);
    answers_["PollOp"] = c.poll;
    answers_["CheckPeers"] = c.peers;
    answers_["Messages"] = c.messages;
    EXPECT_EQ(Update(), c.calls) << c.poll << " " << c.peers << " " << c.messages;
    EXPECT_EQ(S().sequenceStep, c.step) << c.poll;
    // Only the join that ends at step 0 raises the flag; waiting and failing leave it at 0.
    EXPECT_EQ(S().onlineReady, c.step == 0 ? 1 : 0) << c.poll;
    if (c.step == 8) {
      EXPECT_EQ(S().statusText, 6045003);
    }
    S().onlineReady = 0;
  }
  // A row present gives its values: the first, the third, the second.
  AtStep(6);
  // The peers and messages answers are still those of the last case, 0 and 1, so this join
  // succeeds too.
  answers_["PollOp"] = 1;
  S().statsRow.presence = 1;
  S().statsRow.values[0] = 11;
  S().statsRow.values[1] = 22;
  S().statsRow.values[2] = 33;
  // Three different values show the order: the first goes to the third word, the third to word B
  // and the second to word C.
  EXPECT_EQ(Update(), (Calls{"PollOp", "Transport", "CheckPeers", "Messages", "NetState", "Option", "Third(11)",
                             "WordB(33)", "WordC(22)"}));
  // The option set: the progress block's words 30 and 31.
  AtStep(6);
  // The row is still present, so this also shows that the option goes before it: the third word is
  // not set, and 5 and 6 replace 33 and 22.
  answers_["Option"] = 1;
  Claim(game::kProgressBlock, sizeof(game::ProgressBlock));
  game::Progress().pendingProgressCounter = 5;
  game::Progress().progressionWords31[0] = 6;
  EXPECT_EQ(Update(), (Calls{"PollOp", "Transport", "CheckPeers", "Messages", "NetState", "Option", "WordB(5)", "WordC(6)"}));
  // Step 8 waits for the online state class to leave 1.
  AtStep(8);
  // The failed join's session must have ended before the timed message of step 7 begins.
  answers_["StateClass"] = 1;
  EXPECT_EQ(Update(), Calls{"StateClass"});
  EXPECT_EQ(S().sequenceStep, 8);
  answers_["StateClass"] = 2;
  Update();
  EXPECT_EQ(S().sequenceStep, 7);
}

TEST_F(StatusSequenceTest, HeldControlsSpeedTheRevealAndTheSecondWins) {
  auto& pad = rex::GuestRef<game::ControllerRecord>(game::ControllerRecordAddress(0))->channel;
  auto step = [] { return float(rex::GuestRef<game::FontSystem>(game::GetFontSystem())->horizontalStep); };
  struct Case {
    uint16_t a, b;
    uint32_t constant;
  };
  // The limit is 64: at 64 both controls still count as released, and at 65 the control is held.
  // In the last case A is pressed harder, yet B decides, so the choice does not depend on which
  // value is larger.
  for (const Case c : {Case{0, 0, game::kStatusRevealNormal}, {64, 64, game::kStatusRevealNormal},
                       {65, 0, game::kStatusRevealFastA}, {0, 65, game::kStatusRevealFastB},
                       {200, 65, game::kStatusRevealFastB}}) {
    pad.analog[game::kStatusFastAnalogA] = c.a;
    pad.analog[game::kStatusFastAnalogB] = c.b;
    Update();
    EXPECT_EQ(step(), rex::Load<float>(c.constant)) << c.a << " " << c.b;
  }
  // If these constants were equal, the cases above could not show which one was chosen.
  EXPECT_NE(rex::Load<float>(game::kStatusRevealFastA), rex::Load<float>(game::kStatusRevealFastB));
  EXPECT_NE(rex::Load<float>(game::kStatusRevealNormal), rex::Load<float>(game::kStatusRevealFastA));
  // Every kind gets the step; a tip kind runs no sequence step.
  S().statusKind = game::kStatusKindTip;
  // Step 5 would write its text and count frames if it ran, so an unchanged step shows that the
  // kind is looked at first.
  S().sequenceStep = 5;
  EXPECT_EQ(Update(), Calls{});
  EXPECT_EQ(S().sequenceStep, 5);
}

TEST_F(StatusSequenceTest, LoadAndUnloadSetTheScreenUp) {
  // The class tables come first, then the screen object and its handle, so that the load meets a
  // screen that has been initialised.
  game::WriteScreenObjectClassTables();
  game::InitScreenObject(kStatusScreenScreen);
  game::InitUiMovieHandle(kHandle);
  // Distinct reveal steps, so each call's choice shows.
  PutFloats(game::kStatusRevealNormal, {1.5f, 3.0f, 6.0f, 0.25f});
  auto step = [] { return float(rex::GuestRef<game::FontSystem>(game::GetFontSystem())->horizontalStep); };
  // Old values that the load must replace, apart from the tip kind, which it must keep.
  S().panelFlag = 1;
  S().onlineReady = 1;
  S().statsView = 0;
  S().statusKind = game::kStatusKindTip;
  S().statusText = 77;
  calls_.clear();
  game::LoadStatusScreen(kStatusScreenScreen, 0, 0);
  EXPECT_EQ(S().panelFlag, 0);
  EXPECT_EQ(S().onlineReady, 0);
  EXPECT_EQ(S().statsView, game::kGlobalStatsView);
  EXPECT_EQ(S().listener.owner, kStatusScreenScreen);
  EXPECT_EQ(S().base.movieSlots[game::kScreenEmbeddedMovieSlot], kHandle);
  EXPECT_EQ(S().statusKind, game::kStatusKindTip) << "the tip kind stays";
  EXPECT_EQ(step(), 1.5f);
  // The screen is put in the middle of a sequence, so the unload has a kind and a step to clear.
  S().sequenceStep = 4;
  S().statusKind = game::kStatusKindSignIn;
  calls_.clear();
  game::UnloadStatusScreen(kStatusScreenScreen);
  // The statistics view is the one thing given back through a recorded routine, and this happens
  // once.
  EXPECT_EQ(calls_, Calls{"DestroyView"});
  EXPECT_EQ(S().statusKind, 0);
  EXPECT_EQ(S().sequenceStep, 0);
  EXPECT_EQ(step(), 0.25f);
  for (uint32_t t : S().textures) EXPECT_EQ(t, 0u);
}

// The sequence's start and its join poll are the manager's class slots 2
// and 12 (called with the manager, the poll's answer passed on); without a
// manager nothing is called and the poll answers failed.
TEST_F(StatusScreenTest, TheManagersStartAndPollAreItsThirdAndThirteenthClassSlots) {
  // The manager and its class table share one claimed block: the object's first word is at its
  // start and the table 0x100 bytes in, clear of each other.
  constexpr uint32_t kManager = 0x4E670000, kClass = kManager + 0x100;
  Claim(kManager, 0x200);
  std::vector<std::string> heard;
  WriteBE<uint32_t>(kManager, kClass);
  // All 17 slots get a recorder of their own, so a call through a wrong slot is named by its
  // number instead of failing without a trace.
  for (uint32_t slot = 0; slot < 17; ++slot) {
    const uint32_t routine = fakes_.AddAnywhere([&heard, slot](rex::PPCContext& c, uint8_t*) {
      heard.push_back(fmt::format("slot {} of {:#x}", slot, c.r3.u32));
      c.r3.u64 = 4;  // a join that got no answer
    });
    WriteBE<uint32_t>(kClass + 4 * slot, routine);
  }
  game::OnlineManagerOpA(kManager);
  // The answer 4 must come through unchanged, since the sequence tells the kinds of failure and
  // waiting apart by this number.
  EXPECT_EQ(game::OnlineManagerPollOp(kManager), 4);
  // Slots count from 0, so the start is read 8 bytes into the table and the poll 48 bytes in.
  EXPECT_EQ(heard, (std::vector<std::string>{"slot 2 of 0x4e670000", "slot 12 of 0x4e670000"}));
  heard.clear();
  game::OnlineManagerOpA(0);
  // 2 lies in the range 2 to 9 that step 6 takes as failed, so a sequence without a manager ends
  // with the message and does not wait forever.
  EXPECT_EQ(game::OnlineManagerPollOp(0), 2);
  EXPECT_TRUE(heard.empty());
}

}  // namespace
