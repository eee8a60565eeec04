// The race controller's class set-ups and the race scene's set-up.

#include <cstring>
#include <vector>

#include "console/heap.h"
#include "console/random.h"
#include "game/cameras/camera_set.h"
#include "game/course/area_map.h"
#include "game/course/course_data.h"
#include "game/course/path_object.h"
#include "game/game_flow/game_flow.h"
#include "game/main_loop/main_loop_data.h"
#include "game/race/race_controller.h"
#include "game/race/race_data.h"
#include "game/race/race_frames.h"
#include "game/race/race_manager.h"
#include "game/race/race_scene.h"
#include "game/race/race_start.h"
#include "game/race_modes/race_mode_classes.h"
#include "game/race_modes/race_modes_data.h"
#include "game/race_modes/race_state.h"
#include "race_test.h"

namespace {

using namespace game;

// Stands in the overlay's word at byte 364 so that a set-up which leaves the word alone can be
// told from one which writes the menu there.
constexpr uint32_t kRaceClassSetupsMarker = 0x5A5A5A5Au;

// Each test fills a race set-up in guest memory, runs one class's set-up routine through the
// controller's own virtual table, and reads back the controller, its manager and the race
// description. The overlay is a fake element whose table holds a recording routine.
class RaceClassSetups : public racetest::RaceTest {
 protected:
  static constexpr uint32_t kSetup = kWork;
  static constexpr uint32_t kOverlay = kWork + 0x2000;
  static constexpr uint32_t kOverlayTable = kWork + 0x2400;

  void SetUp() override {
    RaceTest::SetUp();
    Area(0, 0x2000);
    Area(0x2000, 0x1000);
    // The set-up also reaches globals at fixed addresses outside the work area, so those ranges
    // are claimed before anything reads or writes them.
    Claim(kGameStateOnlineManagerAddress, 4);
    Claim(RaceStatePointer(), 4);
    Claim(kRaceModeGlobalsAddress, kRaceModeGlobalsSize);
    Claim(RaceOptions(), 32);
    Claim(kCourseAreaMapAddress, sizeof(CourseAreaMap));
    Claim(kCourseLineAddress, sizeof(PathObject));
    std::memset(base() + RaceOptions(), 0, 32);
    Store<uint32_t>(kOverlay, kOverlayTable);
    // The overlay's first word points to its table, and byte 8 is the table's third entry. The
    // routine put there records r3, the element it is called on, so a test can see which overlay
    // was started.
    WriteBE<uint32_t>(kOverlayTable + 8, fakes_.AddAnywhere([this](PPCContext& ctx, uint8_t*) {
      overlay_starts_.push_back(ctx.r3.u32);
    }));
    S().overlay = kOverlay;
    // Taken last, so that the count EndRace compares with already includes whatever the
    // preparation above left live.
    blocks_ = LiveBlocks();
  }

  // These return references straight into guest memory, so a write through S() is what the next
  // set-up reads. The description sits at one fixed address and shows the latest set-up only.
  static RaceSetup& S() { return *GuestRef<RaceSetup>(kSetup); }
  static RaceController& C(uint32_t controller) { return ControllerAt(controller); }
  static RaceDescription& D() { return *GuestRef<RaceDescription>(kRaceDescriptionAddress); }

  // A controller of the race kind's class set up from the fixture's race set-up.
  uint32_t SetUpRace(uint32_t kind) {
    // The kind goes into the event as well as to the creator: the creator picks the class by it,
    // and the description's copy of the event is later checked against it.
    S().event.raceKind = kind;
    const uint32_t controller = CreateRaceController(kind);
    CallGuest(VirtualRoutine(controller, kRaceControllerSetupSlot), controller, kSetup);
    return controller;
  }
  // The race's end and deletion: each block once.
  void EndRace(uint32_t controller) {
    // Set-up can leave other phases (class A leaves 1 or 3 in some cases), so the phase is forced
    // to 0, the start phase, before the one update. The controller must not be used after the
    // delete call, and the live block count must then be back at the baseline.
    C(controller).phase = 0;
    CallGuest<int32_t>(VirtualRoutine(controller, kRaceControllerUpdateSlot), controller);
    CallGuest<uint32_t>(VirtualRoutine(controller, kRaceControllerDeleteSlot), controller, 1u);
    EXPECT_EQ(LiveBlocks(), blocks_);
  }

  std::size_t blocks_ = 0;
  std::vector<uint32_t> overlay_starts_;
};

// Each step is x * 1664525 + 1013904223 modulo 2^32. From 0 the first step gives 1013904223, which
// the manager takes; stepping that gives 1196435762, which both the description and the controller
// hold.
TEST_F(RaceClassSetups, TheSeedStepsOnceForTheCarsAndOnceForTheDescription) {
  S().seed = 0;
  const uint32_t controller = SetUpRace(0);
  EXPECT_EQ(ManagerAt(C(controller).manager).randomStart, 1013904223u);
  EXPECT_EQ(D().seed, 1196435762);
  EXPECT_EQ(C(controller).seed, 1196435762);
  EndRace(controller);
}

TEST_F(RaceClassSetups, ClassBClearsTheOpponentEntryTheEventNames) {
  struct Case {
    int32_t selector;
    // Selector 15 names no entry and clears nothing, while 14 still clears its own. With -1 here
    // no index matches, so the loop below expects every entry to stay non-zero.
    int32_t cleared;  // -1: none
  } const cases[] = {{5, 5}, {15, -1}, {14, 14}, {0, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.selector);
    // Refilled for each case, because the case before may have cleared an entry. Starting at 0x100
    // keeps entry 0 non-zero too, so a zero can only mean cleared.
    for (int32_t i = 0; i < kRaceSetupOpponents; ++i) S().opponents[i].words[0] = 0x100 + uint32_t(i);
    S().players[1].words[0] = 7;
    S().event.gridSelector = k.selector;
    const uint32_t controller = SetUpRace(1);
    EXPECT_EQ(S().players[1].words[0], 0u) << "the second player's entry";
    for (int32_t i = 0; i < kRaceSetupOpponents; ++i) {
      // Compares two truth values, so it fails both when the named entry survives and when any
      // other entry is cleared.
      EXPECT_EQ(S().opponents[i].words[0] == 0, i == k.cleared) << i;
    }
    EndRace(controller);
  }
}

TEST_F(RaceClassSetups, ClassAChoosesItsMainViewInTheSpecialPresentation) {
  // In the special presentation the controlling slot becomes the main view, the view count drops
  // to 1, and the phase is 3, or 0 when the slot is -1. In the ordinary one the requested slot is
  // ignored: slot 1 in the last row still yields -1, with phase 1 and all 3 views.
  struct Case {
    int32_t presentation, slot;
    int32_t phase, controlling, main_view, views;
    int32_t view0_layer, view1_layer, options8;
  } const cases[] = {
      // The view kinds: the main view's 1 (the render view's first camera
      // slot, the one a one-view race draws), the other's 2.
      {1, -1, 0, -1, -1, 1, 1, 2, 77},
      {1, 1, 3, 1, 1, 1, 2, 1, 1},
      {1, 0, 3, 0, 0, 1, 1, 2, 0},
      {0, 1, 1, -1, 0, 3, 1, 2, 77},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.presentation * 10 + k.slot);
    S().presentation = k.presentation;
    S().controllingSlot = k.slot;
    S().viewCount = 3;
    // 77 is no valid view, so finding it afterwards shows the word was left alone. That happens
    // when no main view is chosen. It is stored again for each case since the second and third
    // overwrite it.
    Store<int32_t>(RaceOptions() + kRaceOptionsMainViewOffset, 77);
    const uint32_t controller = SetUpRace(3);
    const RaceController& c = C(controller);
    EXPECT_EQ(c.phase, k.phase);
    EXPECT_EQ(c.controllingSlot, k.controlling);
    // The main view is compared only in the special presentation; the 0 in the last row is just a
    // filler.
    if (k.presentation != 0) {
      EXPECT_EQ(c.mainView, k.main_view);
    }
    EXPECT_EQ(c.viewCount, k.views);
    EXPECT_EQ(ReadBE<int32_t>(c.views + kRaceViewLayerOffset), k.view0_layer);
    EXPECT_EQ(ReadBE<int32_t>(c.views + kRaceViewSize + kRaceViewLayerOffset), k.view1_layer);
    EXPECT_EQ(ReadBE<int32_t>(RaceOptions() + kRaceOptionsMainViewOffset), k.options8);
    EXPECT_EQ(D().controllingSlot, k.controlling);
    EndRace(controller);
  }
}

// Only player 0 is given values here, so whatever player 1 holds after the set-up was copied by
// it.
TEST_F(RaceClassSetups, ClassDGivesAMissingSecondPlayerTheFirstPlayersValues) {
  RaceSetup& s = S();
  s.playerValues[0] = 11;
  s.carSpecs[0] = 0x1234;
  s.carCourses[0] = 0x5678;
  s.playerModelSlots[0].modelData = 0x9ABC;
  // The text is 15 characters, so 16 bytes take its terminator along.
  std::memcpy(s.playerModelSlots[0].text, "first-car-model", 16);
  // The bytes count up from 1, so a block copied from the wrong offset or cut short does not
  // compare equal.
  for (uint32_t b = 0; b < kStyleBlockSize; ++b) s.playerStyles[0][b] = uint8_t(b + 1);
  const uint32_t controller = SetUpRace(2);
  EXPECT_EQ(s.playerValues[1], 11u);
  EXPECT_EQ(s.carSpecs[1], 0x1234u);
  EXPECT_EQ(s.carCourses[1], 0x5678u);
  EXPECT_EQ(s.playerModelSlots[1].modelData, 0x9ABCu);
  EXPECT_STREQ(s.playerModelSlots[1].text, "first-car-model");
  EXPECT_EQ(std::memcmp(s.playerStyles[1], s.playerStyles[0], kStyleBlockSize), 0);
  // The model slots are copied for the race start too.
  EXPECT_EQ(s.carModels[1].modelData, 0x9ABCu);
  EndRace(controller);
}

TEST_F(RaceClassSetups, EachClassFillsItsDescriptionFields) {
  // Every word the description may take holds its own offset.
  for (uint32_t at : {4u, 20u, 5576u, 5592u, 5596u, 5600u, 5604u, 5608u, 5612u, 5616u, 5620u, 5660u, 5664u, 6176u}) {
    WriteBE<uint32_t>(kSetup + at, at);
  }
  S().startFlagExtra = 4816;
  // 2 rather than 1, because the description is expected to hold 1: the style is reduced to a
  // flag, and a plain copy would show up as 2.
  S().playerStartStyles[2] = 2;
  S().menuSwitch = 6172;
  S().course.head[4] = 4904;
  // One flag is true per row and names the class, so the checks below can say which classes take a
  // field and which leave it 0.
  struct Case {
    uint32_t kind;
    bool a, b, c, d;
  } const cases[] = {{3, true, false, false, false}, {0, false, true, false, false}, {4, false, false, true, false},
                     {2, false, false, false, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.kind);
    const uint32_t controller = SetUpRace(k.kind);
    const RaceDescription& r = D();
    // The view kinds: class A's two players' views 1 and 2; the other
    // classes' view and its second view both 1 (the first camera slot).
    const uint32_t views = C(controller).views;
    EXPECT_EQ(ReadBE<int32_t>(views + kRaceViewLayerOffset), 1);
    EXPECT_EQ(ReadBE<int32_t>(views + kRaceViewSize + kRaceViewLayerOffset), k.a ? 2 : 1);
    EXPECT_EQ(r.laps, 4);
    EXPECT_EQ(r.presetLength, 20);
    EXPECT_EQ(r.manager, C(controller).manager);
    EXPECT_EQ(r.hudSlots[0], 5592u);
    // Slots 1 and 3 are filled for class A alone, slot 4 for all but class C.
    EXPECT_EQ(r.hudSlots[1], k.a ? 5596u : 0u);
    EXPECT_EQ(r.hudSlots[3], k.a ? 5604u : 0u);
    EXPECT_EQ(r.hudSlots[4], k.c ? 0u : 5608u);
    EXPECT_EQ(r.opponentTime, k.d ? 5576 : 0);
    EXPECT_EQ(r.word800, 5664u);
    EXPECT_EQ(r.bestTimeA, 5612u);
    EXPECT_EQ(r.bestTimeB, 5616u);
    EXPECT_EQ(r.viewConfiguration, 5660u);
    EXPECT_EQ(r.startFlagExtra, k.b ? 4816u : 0u);
    EXPECT_EQ(r.startStyles[2], k.b || k.d ? 1 : 0);
    EXPECT_EQ(r.startStyles[1], 0);
    EXPECT_EQ(r.musicTrack, 6176);
    EXPECT_EQ(r.menuSwitch, k.c ? 0 : 6172);
    EXPECT_EQ(r.regionFlag, 5620u);
    EXPECT_EQ(r.courseWord, 4904u);
    EXPECT_EQ(r.event.raceKind, k.kind);
    EXPECT_EQ(C(controller).raceMode != 0, true);
    // The overlay element is started; all but class C hand it the menu.
    EXPECT_EQ(overlay_starts_.back(), kOverlay);
    // Class C is the third case, so the marker stored at the end of the case before is still there
    // if its set-up leaves the word untouched.
    EXPECT_EQ(ReadBE<uint32_t>(kOverlay + 364), k.c ? kRaceClassSetupsMarker : uint32_t(C(controller).menu));
    // Replaces the menu address just checked, so the next case cannot pass on a value left by this
    // one.
    WriteBE<uint32_t>(kOverlay + 364, kRaceClassSetupsMarker);
    EndRace(controller);
  }
}

TEST_F(RaceClassSetups, EachClassHandsItsViewsPlayerAndWordsToItsCameraSets) {
  // The two set-up words every set takes: the after-intro camera and the
  // menu switch (the spectator input lock).
  S().cameraView = 1;
  S().menuSwitch = 1;
  // Per class and camera set: main and second view, player, argument 10
  // (the controller) and argument 14 (the player slot).
  struct SetRow {
    int32_t set, main, second, player, controller, slot;
  };
  struct Case {
    uint32_t kind;
    std::vector<SetRow> sets;
  } const cases[] = {
      {0, {{0, 0, 1, 0, 0, 0}}},                          // B
      {4, {{0, 0, 1, 0, 0, 0}}},                          // C
      {2, {{0, 0, 1, 0, 0, 0}}},                          // D
      {3, {{0, 0, 2, 0, 0, 0}, {1, 1, 3, 1, 1, 1}}},      // A, ordinary
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.kind);
    const uint32_t controller = SetUpRace(k.kind);
    const RaceController& c = C(controller);
    // Asserted, not just expected, because the addresses below are computed from these two.
    ASSERT_NE(c.cameraSets, 0u);
    ASSERT_NE(c.views, 0u);
    const RaceManager& m = *GuestRef<RaceManager>(c.manager);
    for (const SetRow& row : k.sets) {
      SCOPED_TRACE(row.set);
      // The camera sets lie one after another, so set 1 starts kCameraSetSize bytes after set 0.
      const ViewBlock& b = GuestRef<CameraSet>(c.cameraSets + uint32_t(row.set) * kCameraSetSize)->block;
      EXPECT_EQ(b.primaryView, c.views + uint32_t(row.main) * kRaceViewSize);
      EXPECT_EQ(b.secondaryView, c.views + uint32_t(row.second) * kRaceViewSize);
      EXPECT_EQ(b.ownCar, GetPlayerCar(c.manager, row.player));
      EXPECT_EQ(b.cars, uint32_t(m.startOrderTable));
      EXPECT_EQ(b.carCount, m.playerCount + m.opponentCount);
      EXPECT_EQ(b.viewMode, 0) << "not a special presentation";
      EXPECT_EQ(b.afterIntroCamera, 1);
      EXPECT_EQ(b.callbackColumn, 0);
      EXPECT_EQ(b.controllerIndex, row.controller);
      EXPECT_EQ(b.inputLock, 1);
      EXPECT_EQ(b.playerSlot, row.slot);
    }
    EndRace(controller);
  }
}

TEST_F(RaceClassSetups, TheOptionWordIsDrawnUnlessAPresentationHasNoMenu) {
  // For class B the draw is left out only when the presentation is special and the menu switch is
  // 0; changing either one brings it back. Class C draws even with both, and class A, like B, does
  // not.
  struct Case {
    uint32_t kind;
    int32_t presentation, menu_switch;
    bool drawn;
  } const cases[] = {{0, 1, 0, false}, {0, 1, 1, true}, {0, 0, 0, true}, {4, 1, 0, true}, {3, 1, 0, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.kind * 100 + uint32_t(k.presentation * 10 + k.menu_switch));
    S().presentation = k.presentation;
    S().menuSwitch = k.menu_switch;
    S().controllingSlot = -1;
    // 99 lies outside the drawn range of 0 to 9, so an untouched word cannot be mistaken for a
    // draw.
    Store<int32_t>(RaceOptions() + 16, 99);
    // Unlike the option at byte 16, this word is expected to be cleared in every case, drawn or
    // not.
    Store<int32_t>(RaceOptions() + 4, 5);
    // A fixed seed makes each case draw the same way on every run.
    console::srand(7);
    const uint32_t controller = SetUpRace(k.kind);
    const int32_t option = ReadBE<int32_t>(RaceOptions() + 16);
    if (k.drawn) {
      EXPECT_GE(option, 0);
      EXPECT_LE(option, 9);
    } else {
      EXPECT_EQ(option, 99);
    }
    EXPECT_EQ(ReadBE<int32_t>(RaceOptions() + 4), 0);
    EndRace(controller);
  }
}

TEST_F(RaceClassSetups, PickRaceOptionDrawsOrTakesItsValue) {
  // A value of 0 or more, here 7, is stored as it is, while -1 asks for a draw. The 50 draws
  // sample the range and do not check how the values are spread.
  PickRaceOption(RaceOptions(), 7);
  EXPECT_EQ(ReadBE<int32_t>(RaceOptions() + 16), 7);
  for (int i = 0; i < 50; ++i) {
    PickRaceOption(RaceOptions(), -1);
    const int32_t option = ReadBE<int32_t>(RaceOptions() + 16);
    EXPECT_GE(option, 0);
    EXPECT_LE(option, 9);
  }
}

TEST_F(RaceClassSetups, WithoutAnOverlayElementNothingIsStarted) {
  // EndRace at the end also takes the update and the delete through a controller whose overlay is
  // 0.
  S().overlay = 0;
  const uint32_t controller = SetUpRace(0);
  EXPECT_TRUE(overlay_starts_.empty());
  EXPECT_EQ(C(controller).overlay, 0u);
  EndRace(controller);
}

TEST_F(RaceClassSetups, ARaceModeThatCannotBeAllocatedEndsTheRaceAtItsFirstUpdate) {
  // The failure is requested by block size, so each kind is paired with the size of its own race
  // mode; the other allocations of the set-up are meant to succeed.
  struct Case {
    uint32_t kind, mode_size;
  } const cases[] = {{3, kRaceModeSizeA}, {0, kRaceModeSizeB}, {4, kRaceModeSizeC}, {2, kRaceModeSizeD}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.kind);
    vk8test::LogCapture log;
    rex::memory::GeneralHeap().FailNextAllocationOfSizeForTesting(k.mode_size);
    const uint32_t controller = SetUpRace(k.kind);
    // Set back to 0 straight after the set-up, so that the request covers nothing beyond it.
    rex::memory::GeneralHeap().FailNextAllocationOfSizeForTesting(0);
    EXPECT_EQ(C(controller).raceMode, 0u);
    EXPECT_EQ(C(controller).phase, 0) << "the start phase";
    EXPECT_TRUE(log.Contains("the race mode could not be allocated; the race ends"));
    // The rest of the set-up went on: the overlay element is started.
    EXPECT_EQ(overlay_starts_.back(), kOverlay);
    // EndRace is not used here: it would force the phase to 0 and drop the update's result, and
    // this test needs both as the failed set-up left them.
    EXPECT_NE(CallGuest<int32_t>(VirtualRoutine(controller, kRaceControllerUpdateSlot), controller), 0)
        << "the first update ends the race";
    CallGuest<uint32_t>(VirtualRoutine(controller, kRaceControllerDeleteSlot), controller, 1u);
    EXPECT_EQ(LiveBlocks(), blocks_) << "every block the set-up allocated is freed";
  }
}

// ---- The race scene's set-up --------------------------------------------------

class RaceSceneSetup : public racetest::RaceTest {
 protected:
  static constexpr uint32_t kScene = kWork;
  static constexpr uint32_t kManager = kWork + 0x800;
  // A slot is 24 bytes, so the opponents start at 4 * 24 = 96. All 20 slots take 480 bytes and end
  // well before kEntries.
  static constexpr uint32_t kSlots = kWork + 0xC00;    // 4 player slots, then 16 opponent slots
  static constexpr uint32_t kEntries = kWork + 0x1000;  // the race set-up's entry block
  static constexpr uint32_t kCourse = kWork + 0x3000;

  void SetUp() override {
    RaceTest::SetUp();
    Area(0, 0x3100);
    Claim(kCourseAreaMapAddress, sizeof(CourseAreaMap));
    Claim(kCourseLineAddress, sizeof(PathObject));
    // The scene must be constructed before any test runs SetupRaceScene on it.
    ConstructRaceScene(kScene);
  }
  static RaceScene& Scene() { return SceneAt(kScene); }
  static RaceManager& M() { return ManagerAt(kManager); }
  static uint32_t OpponentSlot(int32_t i) { return kSlots + 96 + uint32_t(i) * 24; }
  // 0x77 and 0x4444 are recognisable values that the first test looks for in the view
  // configuration and the scene's node.
  static void Run(int32_t kind, uint32_t course = kCourse, int32_t views = 1) {
    SetupRaceScene(kScene, kManager, 0x77, kind, course, 0x4444, kSlots, kSlots + 96, kEntries, views);
  }
};

TEST_F(RaceSceneSetup, TheSceneTakesItsFixedValuesAndCounts) {
  // Kinds 2 and 3 have two player slots here, and the car count is slots plus opponents: 2 + 0 = 2
  // for kind 2 even with one player, and 1 + 3 = 4 for kind 0. The second-slot word is 1 only
  // where that slot has no player of its own.
  struct Case {
    int32_t kind, players, opponents;
    int32_t slots;
    uint32_t second, cars;
  } const cases[] = {{2, 1, 0, 2, 1, 2}, {2, 2, 0, 2, 0, 2}, {0, 1, 3, 1, 0, 4}, {3, 2, 0, 2, 0, 2}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.kind * 10 + k.players);
    M().playerCount = k.players;
    M().opponentCount = k.opponents;
    // Non-zero beforehand, so the 0 expected below must come from the set-up.
    Scene().frameCounter = 9;
    // Three views are asked for in every case, but only kind 3 is expected to keep them; the
    // others come out with 1.
    Run(k.kind, kCourse, 3);
    const RaceScene& s = Scene();
    EXPECT_EQ(s.playerSlotCount, k.slots);
    EXPECT_EQ(s.secondPlayerSlot, k.second);
    EXPECT_EQ(s.opponentCount, k.opponents);
    EXPECT_EQ(s.raceKind, k.kind);
    EXPECT_EQ(s.node, 0x4444u);
    EXPECT_EQ(s.frameCounter, 0u);
    EXPECT_EQ(s.setUp, 1);
    EXPECT_EQ(s.words1032[0], 10u);
    EXPECT_EQ(s.words1032[2], 30u);
    const SceneViewConfiguration& v = *GuestRef<SceneViewConfiguration>(kRaceSceneViewConfiguration);
    EXPECT_EQ(v.carCount, k.cars);
    EXPECT_EQ(v.viewCount, k.kind == 3 ? 3 : 1);
    EXPECT_EQ(v.configuration, 0x77u);
    EXPECT_EQ(float(s.vectorA[1]), ReadBE<float>(kCarlessDistanceFactor));
    EXPECT_EQ(float(s.vectorB[0]), ReadBE<float>(kRaceSceneC2));
    EXPECT_EQ(float(s.vectorA[3]), ReadBE<float>(kRaceSceneW));
  }
}

TEST_F(RaceSceneSetup, TheCourseIsSetUpOnlyWhenTheRenderSideHasNotDoneIt) {
  CourseAreaMap& map = *GuestRef<CourseAreaMap>(kCourseAreaMapAddress);
  for (uint32_t ready : {0u, 1u}) {
    SCOPED_TRACE(ready);
    // Both values are stored in each pass, because the pass with ready 0 resets them to 0 and -1.
    // With ready 1 they must come through unchanged.
    map.polylineCount = 5;
    map.slots[7] = 3;
    WriteBE<uint32_t>(kCourse + 100, ready);
    Run(0);
    EXPECT_EQ(map.polylineCount, ready != 0 ? 5 : 0);
    EXPECT_EQ(map.slots[7], ready != 0 ? 3 : -1);
    EXPECT_EQ(Scene().setUp, 1) << "the scene is set up all the same";
  }
}

TEST_F(RaceSceneSetup, TheCarRecordTakesItsModelEntryAndBlock) {
  // The second player slot of a one-player race of kind 2: player 0's entry
  // word, slot kind 2, its own scene word and car block.
  M().playerCount = 1;
  WriteBE<int32_t>(kEntries + 76, 40);
  // The second entry, 140 bytes on, holds a decoy: taking it would give 99 times the scale instead
  // of 40 times.
  WriteBE<int32_t>(kEntries + 76 + 140, 99);
  // Unlike the entry value, the scene word and the 48-byte car block are read at index 1, the
  // slot's own: one word past 3248 and one block past 3828.
  WriteBE<uint32_t>(kEntries + 3248 + 4, 0xBEEF);
  for (uint32_t b = 0; b < 48; ++b) WriteBE<uint8_t>(kEntries + 3828 + 48 + b, uint8_t(b));
  // A text of 20 characters: the record keeps 15 and the terminator.
  std::memcpy(base() + kSlots + 24 + 8, "ABCDEFGHIJKLMNOPQRST", 16);
  Run(2);
  // There is one record at a fixed address, refilled for each car, so after the run it shows the
  // last car set up, here the second slot.
  const CarSceneRecord& r = *GuestRef<CarSceneRecord>(kRaceCarSceneRecord);
  EXPECT_EQ(r.slotKind, 2);
  EXPECT_EQ(r.sceneWord, 0xBEEFu);
  EXPECT_EQ(float(r.entryValue), 40.0f * ReadBE<float>(kRaceEntryScale));
  EXPECT_EQ(std::string(r.text), "ABCDEFGHIJKLMNO");
  // The last of the block's 48 bytes, which shows that the copy reaches its end.
  EXPECT_EQ(r.carBlock[47], 47);
  EXPECT_EQ(r.hasRearMount, 0u) << "no model: the zero reference";
}

TEST_F(RaceSceneSetup, AnOpponentWithoutModelDataIsSkippedAndTheLastRecordIsTheLastCar) {
  M().playerCount = 1;
  M().opponentCount = 3;
  WriteBE<uint32_t>(OpponentSlot(0), 0);  // no model data
  WriteBE<uint32_t>(OpponentSlot(1), 0);
  // A slot's first word is its model data. Only opponent 2 has any, so its record is the one left
  // at the end.
  WriteBE<uint32_t>(OpponentSlot(2), 0x123);
  WriteBE<int32_t>(kEntries + 700 + 2 * 140, 3);
  // Opponent 2's scene word is the third from 3264, at 2 * 4 = 8 bytes. Skipped opponents still
  // count in the index, so it is not read from the first place.
  WriteBE<uint32_t>(kEntries + 3264 + 8, 0xCAFE);
  // The course is 0 here, and the scene is still expected to be marked as set up.
  Run(0, 0);
  const CarSceneRecord& r = *GuestRef<CarSceneRecord>(kRaceCarSceneRecord);
  EXPECT_EQ(r.slotKind, 1);
  EXPECT_EQ(r.modelData, 0x123u);
  EXPECT_EQ(r.sceneWord, 0xCAFEu) << "opponent 2's own entry-area words";
  EXPECT_EQ(Scene().setUp, 1);
}

}  // namespace
