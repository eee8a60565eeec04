/*
 * Takes race controllers through their whole life in emulated guest memory: creation by race kind,
 * set-up from a setup record, updates through a table of phase handlers, and release. A controller
 * is a guest address, and its methods are called through its class table: slot 0 deletes, slot 1
 * sets up and slot 2 runs one frame. Tests that create a controller on the heap compare the live
 * block count with the one noted in SetUp, so a leaked part shows as a difference. To fix what a
 * called routine returns, a test writes a fake handler into a guest table before it runs the
 * update.
 */
#include "game/race/race_controller.h"

#include <cstring>
#include <vector>

#include "console/heap.h"
#include "game/game_flow/game_flow.h"
#include "game/online_manager/online_manager.h"
#include "game/race/race_manager.h"
#include "game/race/race_start.h"
#include "game/race_modes/race_mode.h"
#include "game/race_modes/race_state.h"
#include "race_test.h"

namespace {

using namespace game;

constexpr uint32_t kNone = 0;

class RaceControllers : public racetest::RaceTest {
 protected:
  // The guest layout within the 0x4000 bytes that SetUp reserves. Tests that place a controller or
  // views at 0x1000 do not use kSetup, so a large setup record cannot collide with them. The mode
  // table has 0x100 bytes, room for 64 slots, before kState begins.
  static constexpr uint32_t kSetup = kWork;
  static constexpr uint32_t kModeTable = kWork + 0x2000;
  static constexpr uint32_t kState = kWork + 0x2100;
  static constexpr uint32_t kOnline = kWork + 0x3000;

  void SetUp() override {
    RaceTest::SetUp();
    Area(0, 0x4000);
    Claim(kGameStateOnlineManagerAddress, 4);
    Claim(RaceStatePointer(), 4);
    // Taken after the base SetUp, so whatever that has allocated belongs to the baseline.
    blocks_ = LiveBlocks();
  }

  static RaceController& C(uint32_t controller) { return ControllerAt(controller); }
  static RaceSetup& S() { return *GuestRef<RaceSetup>(kSetup); }
  static uint32_t Slot(uint32_t controller, uint32_t slot) { return VirtualRoutine(controller, slot); }
  static int32_t UpdateOf(uint32_t controller) { return CallGuest<int32_t>(Slot(controller, 2), controller); }

  // A race-mode object of our own whose step reports `report` on its
  // `frames`-th call; its calls are counted.
  uint32_t FakeRaceMode(int32_t report, int frames) {
    // Comes from the guest heap because the controller's release must free it, and so it counts as
    // one live block until then.
    const uint32_t mode = console::malloc(1676);
    std::memset(base() + mode, 0, 1676);
    // There is one shared table, so a second fake replaces the handlers of the first; use one fake
    // race mode at a time.
    Store<uint32_t>(mode, kModeTable);
    WriteBE<uint32_t>(kModeTable + 4 * kRaceModeDeleteSlot, fakes_.AddAnywhere([this](PPCContext& ctx, uint8_t*) {
      ++mode_deletes_;
      // Bit 0 of the second argument asks for the memory to be freed, the same convention as slot
      // 0 of the controllers.
      if (ctx.r4.u32 & 1) console::free(ctx.r3.u32);
    }));
    WriteBE<uint32_t>(kModeTable + 4 * kRaceModeStepSlot,
                      fakes_.AddAnywhere([this, report, frames](PPCContext& ctx, uint8_t*) {
                        // The count goes up before the comparison: with report 5 and frames 3 the
                        // calls return 0, 0, 5 and then 0 again. With frames 0 no report comes,
                        // since the first count is 1. The counter belongs to the fixture, so a
                        // test with several cases must clear it between them.
                        ctx.r3.u64 = ++mode_steps_ == frames ? uint32_t(report) : 0u;
                      }));
    WriteBE<uint32_t>(kModeTable + 4 * kRaceModeEndSlot, fakes_.AddAnywhere([this](PPCContext&, uint8_t*) { ++mode_ends_; }));
    // The racing frames call these two steps as well, so they need a callable routine even where a
    // test has no interest in them.
    for (uint32_t slot : {kRaceModeEarlyStepSlot, kRaceModeLateStepSlot}) {
      WriteBE<uint32_t>(kModeTable + 4 * slot, fakes_.AddAnywhere([](PPCContext& ctx, uint8_t*) { ctx.r3.u64 = 0; }));
    }
    return mode;
  }

  std::size_t blocks_ = 0;
  int mode_deletes_ = 0, mode_steps_ = 0, mode_ends_ = 0;
};

TEST_F(RaceControllers, TheRaceKindChoosesTheClassOrNothing) {
  struct Case {
    uint32_t kind, table;
  } const cases[] = {
      {0, kRaceControllerClassTableB}, {1, kRaceControllerClassTableB},  {10, kRaceControllerClassTableB},
      {2, kRaceControllerClassTableD}, {3, kRaceControllerClassTableA},  {4, kRaceControllerClassTableC},
      {5, kNone}, {6, kNone}, {7, kNone}, {8, kNone}, {9, kNone}, {11, kNone}, {12, kNone}, {0xFFFFFFFF, kNone},
  };
  for (const Case& k : cases) {
    const uint32_t controller = CreateRaceController(k.kind);
    EXPECT_EQ(controller != 0, k.table != kNone) << k.kind;
    EXPECT_EQ(LiveBlocks(), blocks_ + (k.table != kNone ? 1 : 0)) << "nothing allocated without a class, kind " << k.kind;
    if (controller == 0) continue;
    EXPECT_EQ(C(controller).classTable, k.table) << k.kind;
    EXPECT_EQ(CallGuest<uint32_t>(Slot(controller, 0), controller, 1u), controller);
    EXPECT_EQ(LiveBlocks(), blocks_) << "slot 0 with flag 1 frees it, kind " << k.kind;
  }

  // Kind 0 has a class, as shown above, so a result of 0 here can only come from the failed
  // allocation.
  rex::memory::GeneralHeap().FailNextAllocationsForTesting(1);
  EXPECT_EQ(CreateRaceController(0), 0u);
  EXPECT_EQ(LiveBlocks(), blocks_);
}

TEST_F(RaceControllers, ConstructionClearsItsWordsAndDeletionRestoresTheBaseClass) {
  // The object lies in the work area and not on the heap, so it must be deleted with flag 0.
  const uint32_t controller = Area(0x1000, sizeof(RaceController));
  // The fill pattern tells words the constructor clears from words it leaves alone.
  std::memset(base() + controller, 0xAB, sizeof(RaceController));
  ConstructRaceControllerA(controller);
  const RaceController& c = C(controller);
  EXPECT_EQ(c.classTable, kRaceControllerClassTableA);
  for (uint32_t at : {756u, 780u, 784u, 788u, 792u, 804u, 812u, 820u, 848u, 852u}) {
    EXPECT_EQ(ReadBE<uint32_t>(controller + at), 0u) << at;
  }
  // These words keep the pattern: construction does not set them, so nothing may read them before
  // a later step has written them.
  for (uint32_t at : {760u, 764u, 800u, 808u, 816u}) EXPECT_EQ(ReadBE<uint32_t>(controller + at), 0xABABABABu) << at;
  // Without flag 1 nothing is freed; the object ends with the base class.
  EXPECT_EQ(CallGuest<uint32_t>(Slot(controller, 0), controller, 0u), controller);
  EXPECT_EQ(c.classTable, kRaceControllerClassTable);
}

TEST_F(RaceControllers, UpdatesRunTheHandlerOfThePhaseWordInTheirClassTable) {
  struct Case {
    uint32_t kind, table;
    int32_t entries;
  } const cases[] = {{3, kRacePhaseTableA, kPhaseTableEntriesA}, {0, kRacePhaseTableB, kPhaseTableEntriesB},
                     {4, kRacePhaseTableC, kPhaseTableEntriesC}, {2, kRacePhaseTableD, kPhaseTableEntriesD}};
  std::vector<uint32_t> ran;
  for (const Case& k : cases) {
    game::WriteRaceClassTables();
    for (uint32_t p = 0; p < 3; ++p) {
      // Each fake returns ten times its phase, so the update's status tells which handler ran: 20
      // for phase 2, 0 for phase 0.
      WriteBE<uint32_t>(k.table + 4 * p, fakes_.AddAnywhere([&ran, p](PPCContext& ctx, uint8_t*) {
        // A call without the controller in the first argument is recorded as 99, so comparing the
        // list also checks what was passed.
        ran.push_back(ctx.r3.u32 == 0 ? 99 : p);
        ctx.r3.u64 = 10 * p;
      }));
    }
    const uint32_t controller = CreateRaceController(k.kind);
    RaceController& c = C(controller);
    c.phase = 2;
    c.phaseReset = 0;
    ran.clear();
    EXPECT_EQ(UpdateOf(controller), 20) << k.kind;
    EXPECT_EQ(IsPhaseResetRequested(controller), 0);
    // A reset request runs phase 0 whatever the phase word holds.
    c.phaseReset = 3;
    EXPECT_EQ(IsPhaseResetRequested(controller), 1);
    EXPECT_EQ(UpdateOf(controller), 0) << k.kind;
    EXPECT_EQ(c.phase, 0);
    // The phase word is set back while the request still stands; phase 0 runs again, which shows
    // that an update does not use up the request.
    c.phase = 2;
    EXPECT_EQ(UpdateOf(controller), 0) << "the request holds";
    EXPECT_EQ(ran, (std::vector<uint32_t>{2, 0, 0})) << k.kind;

    // A phase outside the table, or without a handler, ends the race.
    c.phaseReset = 0;
    vk8test::LogCapture log;
    // The table's entry count is the first index past its end, and -1 lies below its start; both
    // must be caught before the table is read.
    for (int32_t phase : {k.entries, -1, 5}) {
      c.phase = phase;
      EXPECT_EQ(UpdateOf(controller), 1) << phase;
    }
    EXPECT_TRUE(log.Contains("phase 5 of the race controller has no handler"));
    CallGuest<uint32_t>(Slot(controller, 0), controller, 1u);
  }
  EXPECT_EQ(LiveBlocks(), blocks_);
}

TEST_F(RaceControllers, TheOutcomeIsTheRaceModesReportOrOne) {
  const uint32_t controller = Area(0x1000, sizeof(RaceController));
  // Only a report of 0 is replaced, by 1; other values, negative ones included, pass through
  // unchanged.
  for (const auto& [report, outcome] : std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {5, 5}, {-2, -2}}) {
    C(controller).raceReport = report;
    EXPECT_EQ(GetRaceOutcome(controller), outcome);
  }
}

TEST_F(RaceControllers, TheOnlineClassKeepsThePositionRecord) {
  const uint32_t position = kOnline + kOnlinePositionRecordOffset;
  const uint32_t local = kOnline + kOnlineLocalPlayerOffset;
  WriteBE<float>(kOnlinePositionScale, 0.5f);
  // With a session and state 0, role 1 gives state 1 and the other roles tried give 7. A state
  // already set stays as it is, yet role 2 still has its position written. Without a session
  // neither changes.
  struct Case {
    uint32_t session, state_before, role, state_after;
    bool placed;
  } const cases[] = {
      {1, 0, 1, 1, false}, {1, 0, 2, 7, true}, {1, 0, 0, 7, false},
      {0, 0, 1, 0, false},  // not yet in the race
      {1, 3, 2, 3, true},   // set already
  };
  const uint32_t controller = CreateRaceController(4);
  RaceController& c = C(controller);
  const uint32_t views = Area(0x1000, kRaceViewSize);
  c.views = views;
  // With the scale of 0.5, 8 and -6 become the 4 and -3 expected in the record.
  WriteBE<float>(views + 112, 8.0f);
  WriteBE<float>(views + 120, -6.0f);
  // A status of 4 from the handler must come out of the update unchanged by the record keeping
  // around it.
  WriteBE<uint32_t>(kRacePhaseTableC + 4 * 2, fakes_.AddAnywhere([](PPCContext& ctx, uint8_t*) { ctx.r3.u64 = 4; }));
  for (const Case& k : cases) {
    WriteBE<uint32_t>(kGameStateOnlineManagerAddress, kOnline);
    WriteBE<uint32_t>(kOnline + kOnlineSessionWordOffset, k.session);
    WriteBE<uint32_t>(position + 4, k.state_before);
    WriteBE<uint32_t>(local + kPlayerRecordRoleOffset, k.role);
    // Known values put back before each case, so a position that was not written can be told from
    // one that was.
    PutFloats(position + 40, {1.0f, 2.0f});
    c.phase = 2;
    EXPECT_EQ(UpdateOf(controller), 4) << "the handler's status";
    EXPECT_EQ(ReadBE<uint32_t>(position + 4), k.state_after) << k.role;
    EXPECT_EQ(GetFloats<2>(position + 40), k.placed ? (std::array<float, 2>{4.0f, -3.0f}) : (std::array<float, 2>{1.0f, 2.0f}))
        << k.role;
  }
  // No online manager: the frame runs all the same.
  WriteBE<uint32_t>(kGameStateOnlineManagerAddress, 0);
  EXPECT_EQ(UpdateOf(controller), 4);
  // The views lie in the work area, so the pointer is cleared before deletion; otherwise the
  // destructor would try to free memory that is no heap block.
  c.views = 0;
  CallGuest<uint32_t>(Slot(controller, 0), controller, 1u);
  EXPECT_EQ(LiveBlocks(), blocks_);
}

TEST_F(RaceControllers, SetUpCopiesTheRecordsAndChoosesTheStartPhase) {
  // The setup asks for three views, but only kind 3 without a presentation keeps them; the rest
  // get one. The menu is taken over only when both the presentation and the menu switch are set.
  // For kind 3 with a presentation, a controlling slot of 1 starts phase 3, while -1 starts phase
  // 0, the end of the race.
  struct Case {
    uint32_t kind;
    int32_t presentation, controlling, menu_switch;
    int32_t phase, views, slot, main_view;
    bool menu;
  } const cases[] = {
      {0, 0, 0, 1, 1, 1, 0, 0, false},   {0, 1, 0, 1, 2, 1, 0, 0, true},    {2, 0, 0, 0, 1, 1, 0, 0, false},
      {2, 1, 0, 0, 2, 1, 0, 0, false},   {4, 0, 0, 0, 2, 1, 0, 0, false},   {4, 1, 0, 0, 2, 1, 0, 0, false},
      {3, 0, 1, 0, 1, 3, -1, 0, false},  {3, 1, 1, 1, 3, 1, 1, 1, true},    {3, 1, -1, 0, 0, 1, -1, -1, false},
  };
  for (const Case& k : cases) {
    std::memset(base() + kSetup, 0, sizeof(RaceSetup));
    RaceSetup& s = S();
    s.seed = 1234;
    s.presentation = k.presentation;
    s.controllingSlot = k.controlling;
    s.menuSwitch = k.menu_switch;
    s.menu = 0x4444;
    s.viewCount = 3;
    s.event.raceKind = k.kind;
    s.event.eventKey = 17;
    s.course.courseKey = 23;
    s.course.pairTable2[3].b = 2.5f;
    const uint32_t controller = CreateRaceController(k.kind);
    CallGuest(Slot(controller, 1), controller, kSetup);
    const RaceController& c = C(controller);
    EXPECT_EQ(c.phase, k.phase) << k.kind << " " << k.presentation;
    EXPECT_EQ(c.viewCount, k.views) << k.kind;
    // The slot and main view columns are compared for kind 3 alone; the zeros in the other rows
    // are fillers.
    if (k.kind == 3) {
      EXPECT_EQ(c.controllingSlot, k.slot);
      if (k.presentation != 0) {
        EXPECT_EQ(c.mainView, k.main_view);
      }
    }
    EXPECT_EQ(c.menu, k.menu ? 0x4444u : 0u) << k.kind << " " << k.presentation;
    EXPECT_EQ(c.overlay, 0u);
    // One step of the seed for the cars, one for the race mode's description.
    EXPECT_EQ(uint32_t(c.seed), NextRaceRandom(NextRaceRandom(1234)));
    EXPECT_NE(c.raceMode, 0u);
    EXPECT_EQ(c.presentation, k.presentation);
    EXPECT_EQ(c.event.raceKind, k.kind);
    EXPECT_EQ(c.event.eventKey, 17);
    EXPECT_EQ(c.course.courseKey, 23);
    // A value deep inside the course record shows that more than its leading fields were copied.
    EXPECT_EQ(float(c.course.pairTable2[3].b), 2.5f);
    EXPECT_EQ(c.streamToggle, 1);
    EXPECT_EQ(c.phaseReset, 0);
    EXPECT_NE(c.manager, 0u);
    EXPECT_NE(c.views, 0u);
    EXPECT_EQ(Load<uint32_t>(c.views), kRaceViewClassTable);
    // The word 16 bytes before the first view holds the number of views in the array.
    EXPECT_EQ(ReadBE<uint32_t>(c.views - 16), 4u);
    EXPECT_NE(c.commentary, 0u);
    EXPECT_NE(c.scene, 0u);
    // The end of the race releases the parts; the destructor the rest.
    C(controller).phase = 0;
    EXPECT_EQ(UpdateOf(controller), 1);
    CallGuest<uint32_t>(Slot(controller, 0), controller, 1u);
    EXPECT_EQ(LiveBlocks(), blocks_);
  }
}

TEST_F(RaceControllers, ARaceRunsItsPhasesAndEveryPartIsFreedOnce) {
  // Phases are noted after each update, statuses as returned. For kind 1 the first frame leaves
  // the intro for phase 2, the next three are racing frames, and the third moves to phase 0 while
  // still returning 0; the fifth runs phase 0 and returns 1. Kind 4 skips the intro, so phase 0
  // runs twice, which checks that a repeated end frees nothing again.
  struct Case {
    uint32_t kind;
    std::vector<int32_t> statuses, phases;
    int32_t controlling_slot;  // class A keeps the race mode's +768
  } const cases[] = {
      // Intro, three racing frames (the third reports 5), then the end.
      {1, {0, 0, 0, 0, 1}, {2, 2, 2, 0, 0}, 0},
      {2, {0, 0, 0, 0, 1}, {2, 2, 2, 0, 0}, 0},
      {3, {0, 0, 0, 0, 1}, {2, 2, 2, 0, 0}, 66},
      // The online race starts racing at once.
      {4, {0, 0, 0, 1, 1}, {2, 2, 0, 0, 0}, 0},
  };
  vk8test::LogCapture log;
  for (const Case& k : cases) {
    mode_deletes_ = mode_steps_ = mode_ends_ = 0;
    std::memset(base() + kSetup, 0, sizeof(RaceSetup));
    // One player and one opponent entry (their cars have no CarSpec here).
    WriteBE<uint32_t>(kSetup + 28, 1);
    WriteBE<uint32_t>(kSetup + 28 + kOpponentEntriesOffset, 1);
    const uint32_t controller = CreateRaceController(k.kind);
    CallGuest(Slot(controller, 1), controller, kSetup);
    RaceController& c = C(controller);
    ASSERT_NE(c.cameraSets, 0u);
    ASSERT_NE(c.raceMode, 0u);
    // A race mode of the test's own in place of the set-up's.
    CallGuest<uint32_t>(VirtualRoutine(c.raceMode, kRaceModeDeleteSlot), uint32_t(c.raceMode), 1u);
    c.raceMode = FakeRaceMode(5, 3);
    // Starts at 0 so that the 66 expected for class A can only have come from the race mode's
    // result.
    c.controllingSlot = 0;
    // Four different values, 33, 44, 55 and 66, so that a result copied to the wrong field shows.
    // They have to be copied before the race mode is deleted.
    GuestRef<RaceMode>(c.raceMode)->endFrame = 33;
    GuestRef<RaceMode>(c.raceMode)->result = 66;
    WriteBE<uint32_t>(RaceStatePointer(), kState);
    WriteBE<int32_t>(kState + kRaceStateResultAOffset, 44);
    WriteBE<int32_t>(kState + kRaceStateResultBOffset, 55);
    const uint32_t scene = c.scene;

    std::vector<int32_t> statuses, phases;
    for (int frame = 0; frame < 5; ++frame) {
      statuses.push_back(UpdateOf(controller));
      phases.push_back(c.phase);
    }
    EXPECT_EQ(statuses, k.statuses) << k.kind;
    EXPECT_EQ(phases, k.phases) << k.kind;
    EXPECT_EQ(c.raceReport, 5);
    EXPECT_EQ(GetRaceOutcome(controller), 5);
    EXPECT_EQ(mode_ends_, 1) << "the race mode's end step once, kind " << k.kind;
    EXPECT_EQ(mode_deletes_, 1);
    EXPECT_EQ(c.modeResult, 33);
    EXPECT_EQ(c.stateResultA, 44);
    EXPECT_EQ(c.stateResultB, 55);
    EXPECT_EQ(c.controllingSlot, k.controlling_slot) << k.kind;
    // The end of the race clears each pointer it has released; the destructor relies on that to
    // leave those parts alone.
    for (uint32_t part : {uint32_t(c.manager), uint32_t(c.views), uint32_t(c.raceMode), uint32_t(c.commentary),
                          uint32_t(c.cameraSets)}) {
      EXPECT_EQ(part, 0u);
    }
    EXPECT_EQ(c.scene, scene) << "the scene stays for the destructor";
    EXPECT_EQ(LiveBlocks(), blocks_ + 2) << "the controller and its scene";

    CallGuest<uint32_t>(Slot(controller, 0), controller, 1u);
    EXPECT_EQ(LiveBlocks(), blocks_);
    // Still one: the destructor found the race mode pointer cleared and did not delete it a second
    // time.
    EXPECT_EQ(mode_deletes_, 1);
  }
  // This message would mean that an address which is not a live block was handed to the heap's
  // free.
  EXPECT_FALSE(log.Contains("not an allocated block"));
}

TEST_F(RaceControllers, DeletingAHalfSetUpControllerFreesOnlyWhatExists) {
  vk8test::LogCapture log;
  struct Case {
    bool manager, views, counted_views, mode, scene;
  } const cases[] = {
      {true, false, false, false, false}, {false, true, true, false, true}, {true, true, false, true, false},
      {false, false, false, false, false},
  };
  for (const Case& k : cases) {
    mode_deletes_ = 0;
    // Slot 1 is not called, so the parts a case does not add keep the zero pointers left by
    // construction.
    const uint32_t controller = CreateRaceController(2);
    RaceController& c = C(controller);
    if (k.manager) c.manager = console::malloc(sizeof(RaceManager));
    if (k.views) {
      // The views pointer refers to the first view, behind the header, so releasing the array has
      // to step back to the start of the block.
      const uint32_t block = console::malloc(kRaceViewArrayHeader + kRaceViewCount * kRaceViewSize);
      // A count of 0 leaves no view to destroy, but the block itself must still be freed.
      WriteBE<uint32_t>(block, k.counted_views ? kRaceViewCount : 0);
      WriteBE<uint32_t>(block + kRaceViewArrayHeader, kRaceViewClassTable);
      c.views = block + kRaceViewArrayHeader;
    }
    if (k.mode) c.raceMode = FakeRaceMode(0, 0);
    if (k.scene) c.scene = console::malloc(kRaceSceneSize);
    CallGuest<uint32_t>(Slot(controller, 0), controller, 1u);
    EXPECT_EQ(LiveBlocks(), blocks_);
    EXPECT_EQ(mode_deletes_, k.mode ? 1 : 0);
  }
  EXPECT_FALSE(log.Contains("not an allocated block"));
}

}  // namespace
