// The race controller's common set-up, the end-of-race handlers and the
// constructors and destructors of the race's parts.

#include <algorithm>
#include <cstring>
#include <vector>

#include "console/heap.h"
#include "game/audio_control/voice_channel.h"
#include "game/audio_control/voice_system.h"
#include "game/cameras/camera_set.h"
#include "game/cameras/player_view.h"
#include "game/cameras/race_cameras.h"
#include "game/course/area_map.h"
#include "game/game_flow/game_flow.h"
#include "game/online_manager/online_manager.h"
#include "game/particle_effects/car_effect_emitters.h"
#include "game/particle_effects/effect_system.h"
#include "game/race/race_controller.h"
#include "game/race/race_manager.h"
#include "game/race/race_scene.h"
#include "game/race_modes/race_globals.h"
#include "game/race_modes/race_mode.h"
#include "game/race_modes/race_state.h"
#include "race_test.h"

namespace {

using namespace game;

// All four bytes are equal, so the marker reads the same through the big-endian and the plain
// accessors.
constexpr uint32_t kMarker = 0xA5A5A5A5u;
constexpr uint32_t kRaceModeGlobalsWords = kRaceModeGlobalsSize / 4;

// Gives each test a race set-up, a race state, a mode table, model slots and an area map at fixed
// offsets in the work area, and claims the global words that the code under test reads or writes.
// Controllers come from the heap and must go through Delete, which checks that nothing is left
// over.
class RaceParts : public racetest::RaceTest {
 protected:
  static constexpr uint32_t kSetup = kWork;
  static constexpr uint32_t kState = kWork + 0x2000;
  static constexpr uint32_t kModeTable = kWork + 0x2800;
  static constexpr uint32_t kSlots = kWork + 0x3000;
  static constexpr uint32_t kMap = kWork + 0x4000;

  void SetUp() override {
    RaceTest::SetUp();
    Area(0, 0x2000);
    Area(0x2000, 0x800);
    Area(0x2800, 0x100);
    Area(0x3000, 0x1000);
    Area(0x4000, sizeof(CourseAreaMap));
    Claim(kGameStateOnlineManagerAddress, 4);
    Claim(RaceStatePointer(), 4);
    Claim(kRaceModeGlobalsAddress, kRaceModeGlobalsSize);
    // Taken before any controller exists, so the controller's own block also has to be gone when
    // Delete compares.
    blocks_ = LiveBlocks();
  }

  static RaceController& C(uint32_t controller) { return ControllerAt(controller); }
  static RaceSetup& S() { return *GuestRef<RaceSetup>(kSetup); }

  // A controller of the kind's class with the common set-up run on the
  // fixture's race set-up.
  static uint32_t SetUpCommon(uint32_t kind) {
    const uint32_t controller = CreateRaceController(kind);
    // The controller is created first and set up in a second step, which lets other tests make
    // heap allocations fail between the two.
    SetupRaceControllerCommon(controller, kSetup);
    return controller;
  }

  // Every race-mode global holds the marker.
  static void MarkGlobals() {
    for (uint32_t w = 0; w < kRaceModeGlobalsWords; ++w) Store<uint32_t>(kRaceModeGlobalsAddress + 4 * w, kMarker);
  }
  static int GlobalsLeft() {
    int left = 0;
    // Adds one for each word still holding the marker: zero means everything was cleared,
    // kRaceModeGlobalsWords means nothing was touched.
    for (uint32_t w = 0; w < kRaceModeGlobalsWords; ++w) left += Load<uint32_t>(kRaceModeGlobalsAddress + 4 * w) == kMarker;
    return left;
  }

  // A race-mode object whose end step is counted and whose +768 is `slot`.
  uint32_t FakeRaceMode(int32_t slot) {
    // Allocated on the heap because the end of the race deletes the mode through its class table.
    // The block therefore counts as a leak if that deletion does not happen.
    const uint32_t mode = console::malloc(924);
    std::memset(base() + mode, 0, 924);
    Store<uint32_t>(mode, kModeTable);
    GuestRef<RaceMode>(mode)->result = slot;
    WriteBE<uint32_t>(kModeTable + 4 * kRaceModeDeleteSlot, fakes_.AddAnywhere([](PPCContext& ctx, uint8_t*) {
      if (ctx.r4.u32 & 1) console::free(ctx.r3.u32);
    }));
    // The count goes to the fixture, since the mode object is already freed when the test looks at
    // it.
    WriteBE<uint32_t>(kModeTable + 4 * kRaceModeEndSlot, fakes_.AddAnywhere([this](PPCContext&, uint8_t*) { ++mode_ends_; }));
    return mode;
  }

  // Deletes the controller and the HUD object that the destructor leaves to
  // the end of the race; afterwards no block of the test is left.
  void Delete(uint32_t controller) {
    // Read before the destructor runs, because the controller's memory is freed with it. It is
    // zero when the race was finished first or the allocation failed, and then there is nothing
    // left to free.
    const uint32_t hud = C(controller).commentary;
    // Flag 1 makes the delete routine free the controller's block after destroying its parts.
    CallGuest<uint32_t>(VirtualRoutine(controller, kRaceControllerDeleteSlot), controller, 1u);
    if (hud != 0) console::free(hud);
    EXPECT_EQ(LiveBlocks(), blocks_);
  }

  std::size_t blocks_ = 0;
  int mode_ends_ = 0;
};

// In these cases the globals are cleared when presentation is 0 or the kind is 4, and the menu is
// taken when presentation and menuSwitch are both 1. So {2, 0, 1} clears and takes no menu, while
// {2, 1, 1} does the opposite.
TEST_F(RaceParts, TheCommonSetUpClearsTheGlobalsByPresentationAndKindAndTakesTheMenu) {
  struct Case {
    uint32_t kind;
    int32_t presentation, menu_switch;
    bool cleared, menu;
  } const cases[] = {
      {2, 0, 1, true, false},  {2, 1, 1, false, true}, {4, 1, 0, true, false},
      {4, 0, 0, true, false},  {0, 1, 0, false, false}, {3, 1, 1, false, true},
  };
  for (const Case& k : cases) {
    std::memset(base() + kSetup, 0, sizeof(RaceSetup));
    S().seed = 77;
    S().presentation = k.presentation;
    S().menuSwitch = k.menu_switch;
    S().menu = 0x4444;
    // Kept equal to the kind the controller is created with, so the set-up data and the
    // controller's class agree.
    S().event.raceKind = k.kind;
    S().course.courseKey = 9;
    // Marked again in each case, since a case that clears the globals would make the next one look
    // cleared too.
    MarkGlobals();
    const uint32_t controller = SetUpCommon(k.kind);
    const RaceController& c = C(controller);
    EXPECT_EQ(GlobalsLeft(), k.cleared ? 0 : int(kRaceModeGlobalsWords)) << k.kind << " " << k.presentation;
    EXPECT_EQ(c.menu, k.menu ? 0x4444u : 0u) << k.kind << " " << k.presentation;
    EXPECT_EQ(c.seed, 77);
    EXPECT_EQ(c.presentation, k.presentation);
    EXPECT_EQ(c.menuSwitch, k.menu_switch);
    EXPECT_EQ(c.course.courseKey, 9);
    EXPECT_EQ(c.streamToggle, 1);
    EXPECT_EQ(c.cameraFlag, 0);
    Delete(controller);
  }
}

TEST_F(RaceParts, TheCommonSetUpPreparesTheRaceStateWhenThereIsOne) {
  // Covers 64 words, more than the set-up clears, so a clear that ran too far would show at offset
  // 92.
  for (uint32_t w = 0; w < 0x100; w += 4) Store<uint32_t>(kState + w, kMarker);
  WriteBE<uint32_t>(RaceStatePointer(), kState);
  const uint32_t controller = SetUpCommon(0);
  // Two ranges are cleared around the word at 60: offsets 0 to 56 before it and 64 to 88 after it.
  for (uint32_t w = 0; w <= 56; w += 4) EXPECT_EQ(ReadBE<uint32_t>(kState + w), 0u) << w;
  EXPECT_EQ(ReadBE<uint32_t>(kState + 60), kMarker) << "the race kind stays";
  for (uint32_t w = 64; w <= 88; w += 4) EXPECT_EQ(ReadBE<uint32_t>(kState + w), 0u) << w;
  EXPECT_EQ(ReadBE<uint32_t>(kState + 92), kMarker);
  Delete(controller);

  // Without a race state nothing is prepared and the set-up goes on.
  WriteBE<uint32_t>(RaceStatePointer(), 0);
  const uint32_t second = SetUpCommon(0);
  EXPECT_NE(C(second).scene, 0u);
  Delete(second);
}

TEST_F(RaceParts, TheCommonSetUpMakesEveryPartOfTheRace) {
  const uint32_t controller = SetUpCommon(1);
  const RaceController& c = C(controller);
  ASSERT_NE(c.manager, 0u);
  ASSERT_NE(c.views, 0u);
  // The element count lies in front of the first view, and the controller's pointer leads past it
  // to the views themselves.
  EXPECT_EQ(ReadBE<uint32_t>(c.views - kRaceViewArrayHeader), kRaceViewCount);
  for (uint32_t v = 0; v < kRaceViewCount; ++v) {
    EXPECT_EQ(ReadBE<uint32_t>(c.views + v * kRaceViewSize), kRaceViewClassTable) << v;
  }
  ASSERT_NE(c.cameraSets, 0u);
  EXPECT_EQ(ReadBE<uint32_t>(c.cameraSets - kCameraSetArrayHeader), kCameraSetCount);
  ASSERT_NE(c.commentary, 0u);
  EXPECT_EQ(ReadBE<int32_t>(c.commentary + 360), -1) << "the commentary is reset: no cue pending";
  ASSERT_NE(c.scene, 0u);
  auto emitters = rex::GuestRef<game::CarEffectEmitterSet>(c.scene + kRaceSceneEffectEmitters);
  EXPECT_EQ(emitters->emitters, 0u);
  EXPECT_EQ(emitters->count, 0);
  EXPECT_EQ(emitters->viewedCount, 0);
  EXPECT_EQ(SceneAt(c.scene).secondLine.loopCount, 0);
  EXPECT_EQ(SceneAt(c.scene).setUp, 0);
  EXPECT_EQ(c.phaseReset, 0);
  EXPECT_EQ(c.soundState, 0);
  Delete(controller);
}

TEST_F(RaceParts, AFailedAllocationLeavesItsPartAtZeroAndTheRestIsMade) {
  // The set-up allocates, in order: manager, views, camera sets, HUD, scene.
  for (uint32_t failures = 0; failures <= 5; ++failures) {
    const uint32_t controller = CreateRaceController(0);
    // Set after the controller's creation, whose own allocation would otherwise use up the first
    // failure.
    rex::memory::GeneralHeap().FailNextAllocationsForTesting(failures);
    SetupRaceControllerCommon(controller, kSetup);
    // Ends the failures, so that finishing and deleting the race run on a heap that works
    // normally.
    rex::memory::GeneralHeap().FailNextAllocationsForTesting(0);
    const RaceController& c = C(controller);
    // The order has to match the order of allocation, because the next check compares the index
    // with the number of failures. With two failures the manager and the views are zero and the
    // other three parts exist.
    const uint32_t parts[] = {c.manager, c.views, c.cameraSets, c.commentary, c.scene};
    for (uint32_t p = 0; p < 5; ++p) EXPECT_EQ(parts[p] == 0, p < failures) << failures << " part " << p;
    // The race ends and is deleted: each part that exists is freed once.
    EXPECT_EQ(FinishRaceB(controller), 1);
    EXPECT_EQ(c.manager, 0u);
    EXPECT_EQ(c.views, 0u);
    EXPECT_EQ(c.cameraSets, 0u);
    EXPECT_EQ(c.commentary, 0u);
    // After the finish only the scene, if it was made, and the controller are left to free.
    Delete(controller);
  }
}

// Class A copies the mode's result, 66, into the controlling slot, while B and C keep the 5 set
// below. Class C alone clears the online state word, so it ends at 0 where A and B leave 9.
TEST_F(RaceParts, TheEndOfTheRaceStopsTheModeReleasesThePartsAndKeepsTheScene) {
  struct Case {
    char race_class;
    uint32_t kind;
    int32_t controlling_after;
    uint32_t position_state_after;
  } const cases[] = {{'A', 3, 66, 9}, {'B', 0, 5, 9}, {'C', 4, 5, 0}};
  const uint32_t online = Area(0x5000, 0x800);
  const uint32_t position = OnlineManagerMember1244(online);
  WriteBE<uint32_t>(kGameStateOnlineManagerAddress, online);
  for (const Case& k : cases) {
    mode_ends_ = 0;
    // Written anew in each pass, so a cleared word can only come from the finish being tested.
    WriteBE<uint32_t>(position + 4, 9);
    const uint32_t controller = SetUpCommon(k.kind);
    RaceController& c = C(controller);
    c.raceMode = FakeRaceMode(66);
    c.controllingSlot = 5;
    // Marks the scene as set up, so the later check for 0 proves that the finish ended it.
    SceneAt(c.scene).setUp = 1;
    // Remembers the address to show that the controller still points to the same scene afterwards,
    // not to a new one.
    const uint32_t scene = c.scene;
    const int32_t status = k.race_class == 'A'   ? FinishRaceA(controller)
                           : k.race_class == 'B' ? FinishRaceB(controller)
                                                 : FinishRaceC(controller);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(mode_ends_, 1) << k.race_class;
    EXPECT_EQ(c.controllingSlot, k.controlling_after) << k.race_class;
    EXPECT_EQ(ReadBE<uint32_t>(position + 4), k.position_state_after) << k.race_class;
    EXPECT_EQ(SceneAt(scene).setUp, 0) << k.race_class;
    for (uint32_t part : {uint32_t(c.manager), uint32_t(c.views), uint32_t(c.raceMode), uint32_t(c.commentary),
                          uint32_t(c.cameraSets)}) {
      EXPECT_EQ(part, 0u) << k.race_class;
    }
    EXPECT_EQ(c.scene, scene) << "the scene stays for the destructor";
    Delete(controller);
  }
  // Without an online manager class C's end goes on.
  WriteBE<uint32_t>(kGameStateOnlineManagerAddress, 0);
  const uint32_t controller = SetUpCommon(4);
  EXPECT_EQ(FinishRaceC(controller), 1);
  Delete(controller);
}

// The end of the race stops the race voice at once (a phrase being spoken
// is cut off; its queue stays for the next race's reset).
TEST_F(RaceParts, TheEndOfTheRaceStopsTheRaceVoice) {
  const uint32_t director = Area(0x5800, sizeof(VoiceDirector));
  const uint32_t channel = Area(0x5900, sizeof(VoiceChannel));
  Claim(kVoiceSystemAddress, sizeof(VoiceSystem));
  auto system = GuestRef<VoiceSystem>(kVoiceSystemAddress);
  // The voice system is a global object, so its contents are saved here and written back at the
  // end of the test.
  const VoiceSystem saved = *system;
  system->director = director;
  // The finish finds the channel by going from the system to its director and on to the channel,
  // so both links must be in place.
  GuestRef<VoiceDirector>(director)->channel = channel;
  for (char race_class : {'A', 'B', 'C'}) {
    auto c = GuestRef<VoiceChannel>(channel);
    // State and count are set in each pass because the finish of the previous class has already
    // reset them.
    c->state = kVoiceChannelWaitStart;
    c->count = 2;
    // The kinds 3, 0 and 4 go with the finish functions A, B and C, the same pairing as in the
    // test of the released parts.
    const uint32_t controller = SetUpCommon(race_class == 'A' ? 3 : race_class == 'B' ? 0 : 4);
    const int32_t status = race_class == 'A'   ? FinishRaceA(controller)
                           : race_class == 'B' ? FinishRaceB(controller)
                                               : FinishRaceC(controller);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(c->state, kVoiceChannelTakeOver) << race_class << ": the channel is reset";
    EXPECT_EQ(c->count, 0) << race_class;
    Delete(controller);
  }
  *system = saved;
}

// The cases cover counts below, at and above the size of the arrays, a negative count, and an
// array pointer of zero, for which no text may be written.
TEST_F(RaceParts, EndingTheSceneClearsTheModelTextsWithinTheirArrays) {
  struct Case {
    int32_t players, opponents;
    bool player_array, opponent_array;
  } const cases[] = {{2, 3, true, true}, {4, 16, true, true}, {9, 40, true, true}, {3, 5, false, true},
                     {3, 5, true, false}, {0, -2, true, true}};
  constexpr uint32_t kPlayerSlots = kSlots;
  constexpr uint32_t kOpponentSlots = kSlots + 0x100;  // right after the four player slots' guard
  // Keeps the player slots from reaching the opponent slots, so the two checks look at separate
  // memory.
  static_assert(kPlayerModelSlots * sizeof(RaceModelSlot) < 0x100);
  for (const Case& k : cases) {
    // Filled anew for each case, so every byte that is not 0x41 afterwards was written by this
    // case's EndRaceScene.
    std::memset(base() + kSlots, 0x41, 0x400);
    const uint32_t scene = console::malloc(kRaceSceneSize);
    std::memset(base() + scene, 0, kRaceSceneSize);
    ConstructRaceScene(scene);
    RaceScene& s = SceneAt(scene);
    s.setUp = 1;
    s.playerModelSlots = k.player_array ? kPlayerSlots : 0;
    s.opponentModelSlots = k.opponent_array ? kOpponentSlots : 0;
    s.playerSlotCount = k.players;
    s.opponentCount = k.opponents;
    EndRaceScene(scene);
    EXPECT_EQ(s.setUp, 0);
    auto cleared = [&](uint32_t slots, uint32_t capacity, int32_t count, bool array) {
      // The count is raised to at least zero and then limited to the capacity: -2 gives 0, and 9
      // players with four slots give 4. A missing array expects no cleared text at all.
      const int32_t expected = array ? std::min<int32_t>(std::max(count, 0), int32_t(capacity)) : 0;
      // Looks two slots past the capacity, where a loop that trusted a count such as 9 or 40 would
      // have written.
      for (uint32_t i = 0; i < capacity + 2; ++i) {
        const uint32_t slot = slots + i * uint32_t(sizeof(RaceModelSlot));
        const bool text_cleared = int32_t(i) < expected;
        for (uint32_t b = 0; b < sizeof(RaceModelSlot); ++b) {
          // The text takes the 16 bytes from 8 to 23 of a slot. The bytes before and after it must
          // keep the fill even in a slot whose text is cleared.
          const bool in_text = b >= 8 && b < 24;
          EXPECT_EQ(ReadBE<uint8_t>(slot + b), text_cleared && in_text ? 0 : 0x41)
              << "slot " << i << " byte " << b << " count " << count;
        }
      }
    };
    cleared(kPlayerSlots, kPlayerModelSlots, k.players, k.player_array);
    cleared(kOpponentSlots, kOpponentModelSlots, k.opponents, k.opponent_array);
    EXPECT_EQ(DeleteRaceScene(scene, 1), scene);
  }
  EXPECT_EQ(LiveBlocks(), blocks_);
}

TEST_F(RaceParts, ViewsAndCameraSetsAreDestroyedLastToFirstAndFreedOnce) {
  // The views: the array form frees the block from its header; the single
  // form runs the view's and then the view target's destructor and frees
  // only with bit 1.
  const uint32_t controller = CreateRaceController(0);
  CreateRaceViews(controller);
  const uint32_t views = C(controller).views;
  // Overwrites the first word of each view, so a class table found there later was written by a
  // destructor and not left from construction.
  for (uint32_t v = 0; v < kRaceViewCount; ++v) Store<uint32_t>(views + v * kRaceViewSize, kMarker);
  // Flags 3 combine the array form, value 2, with the freeing of the block, value 1.
  EXPECT_EQ(DeleteRaceViews(views, 3), views);
  EXPECT_EQ(LiveBlocks(), blocks_ + 1) << "only the controller is left";
  const uint32_t single = console::malloc(kRaceViewSize);
  Store<uint32_t>(single, kMarker);
  // Flags 0 destroy without freeing, so the class table can be read from a live block. The second
  // call, with flag 1, then frees it.
  DeleteRaceViews(single, 0);
  EXPECT_EQ(ReadBE<uint32_t>(single), kViewTargetBaseClassTable) << "the view target's base destructor runs last";
  DeleteRaceViews(single, 1);

  // A camera set's destructor gives its embedded members and itself the
  // base camera class.
  CreateRaceCameraSets(controller);
  const uint32_t sets = C(controller).cameraSets;
  ASSERT_NE(sets, 0u);
  // Only the first set is overwritten. The fill shows which words its destructor writes and which,
  // like the one at 20508, it leaves.
  std::memset(base() + sets, 0x5A, kCameraSetSize);
  DestructRaceCameraSet(sets);
  // Offset 0 is the set itself and the others are its embedded members.
  for (uint32_t at : {0u, 1288u, 1320u, 1352u, 1412u, 1668u, 1932u, 2616u, 3164u}) {
    EXPECT_EQ(ReadBE<uint32_t>(sets + at), kCameraBaseClassTable) << at;
  }
  EXPECT_EQ(ReadBE<uint32_t>(sets + 20508), 0x5A5A5A5Au) << "the view block stays";
  EXPECT_EQ(DeleteRaceCameraSets(sets, 3), sets);
  // Walks all the sets to show that the array form destroyed each of them, not just the first one
  // handled above.
  for (uint32_t i = 0; i < kCameraSetCount; ++i) {
    EXPECT_EQ(ReadBE<uint32_t>(sets + i * kCameraSetSize), kCameraBaseClassTable) << i;
  }
  // Both blocks were freed by hand, so the pointers must be zeroed or the controller's destructor
  // would free them a second time.
  C(controller).views = 0;
  C(controller).cameraSets = 0;
  Delete(controller);
}

TEST_F(RaceParts, ConstructingACameraSetClearsItsViewBlockWords) {
  const uint32_t set = console::malloc(kCameraSetSize);
  std::memset(base() + set, 0x5A, kCameraSetSize);
  EXPECT_EQ(ConstructRaceCameraSet(set), set);
  // The fill put 0x5A into these words, so a zero can only come from the constructor.
  for (uint32_t at : {20508u, 20512u, 20516u, 20528u, 20532u, 20536u, 20540u, 20544u, 20724u, 20768u}) {
    EXPECT_EQ(ReadBE<uint32_t>(set + at), 0u) << at;
  }
  // The set was allocated alone, without an array header, so it needs the single form: flag 1
  // without the array bit.
  DeleteRaceCameraSets(set, 1);
  EXPECT_EQ(LiveBlocks(), blocks_);
}

TEST_F(RaceParts, TheCourseAreaMapStartsWithEmptySlots) {
  CourseAreaMap& m = *GuestRef<CourseAreaMap>(kMap);
  // Stale values stand in for an earlier course, so the test fails if the initialisation leaves
  // the count or a slot as it was.
  m.polylineCount = 7;
  for (auto& slot : m.slots) slot = 3;
  InitCourseAreaMap(kMap, 0);
  EXPECT_EQ(m.polylineCount, 0);
  for (int32_t i = 0; i < kAreaSlotCount; ++i) EXPECT_EQ(m.slots[i], -1) << i;
  EXPECT_EQ(m.base.treeA.base, 0u) << "no data: no tree";
}

}  // namespace
