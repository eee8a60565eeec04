// The load chains and their release routines over a directory of every
// package the sets name (opened, not read), and the screen and race scene
// records built from package objects whose member words the test writes.
#include <cstdint>
#include <cstring>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "console/heap.h"
#include "flow_test.h"
#include "game/course/path_object.h"
#include "game/front_end_screens/front_end_screen.h"
#include "game/front_end_screens/screen_handlers.h"
#include "game/game_flow/flow_activities.h"
#include "game/game_flow/flow_screens.h"
#include "game/game_flow/load_chains.h"
#include "game/game_flow/race_binding.h"
#include "game/game_flow/race_scene.h"
#include "game/main_loop/game_run.h"
#include "game/main_loop/main_loop_data.h"
#include "game/online_screens/screen_records.h"
#include "game/render_queue/packet_writers.h"
#include "game/render_queue/render_queue_data.h"
#include "load_test.h"
#include "rex/memory/guest_heap.h"

namespace {

using loadtest::GameStateObject;
using loadtest::kGameStateObjectAddress;
using rex::GuestRef;
constexpr uint32_t kLoadChainsS = kGameStateObjectAddress;
constexpr uint32_t kLoadChainsGame = 0x40D00000;
constexpr uint32_t kRenderer = 0x40D01000;
constexpr uint32_t kView = 0x40D02000;
constexpr uint32_t kViewState = 0x40D03000;

class LoadChainTest : public loadtest::LoadTest {
 protected:
  void SetUp() override {
    LoadTest::SetUp();
    vk8test::InstallRoutines(&game::RegisterGameFlowRoutines);
    vk8test::InstallRoutines(&game::RegisterScreenObjectRoutines);
    game::WriteScreenObjectClassTables();
    game::WriteFlowActivityClassTables();
    Claim(game::ScreenSetObject(), game::kScreenSetObjectSize);
    Claim(game::kCourseLineAddress, 352);
    Record<game::GameObject>(kLoadChainsGame);
    WriteBE<uint32_t>(game::kGameObjectPointer, kLoadChainsGame);
    Claim(game::kRenderQueueDataBlock, 16);
    // The invitation's screen table: two screens.
    State().screenKey = Text("invitation");
    WriteScreenTable({{"scr_one", "invitation", "g", ""}, {"scr_two", "", "g", ""}, {"scr_three", "course", "c", "ABCN"}});
    State().raceSetup.event.courseName = Text("kcourse");
    SetEntry(State().raceSetup.players[0], "car_a");
    WriteBE<int32_t>(game::kProgressBlock + 204, 1);  // course variant 0
  }
  // Runs the chain from its head until it ends, at most `limit` tasks;
  // counts down the game object's countdown between tasks as the frame
  // loop does.
  int RunChain(int32_t selector, int limit = 40) {
    State().chainSelector = selector;
    State().currentScreenTask = game::LoadChainHead(selector);
    int tasks = 0;
    while (State().currentScreenTask != 0 && tasks < limit) {
      rex::CallGuest(uint32_t(State().currentScreenTask), kLoadChainsS);
      auto game = GuestRef<game::GameObject>(kLoadChainsGame);
      if (game->settleFrames != 0) game->settleFrames = game->settleFrames - 1;
      ++tasks;
    }
    return tasks;
  }
  void Release() { rex::CallGuest(uint32_t(State().releaseRoutine), kLoadChainsS); }
  // A render side that reports its view ready.
  void RenderSideReady() {
    GuestRef<game::GameObject>(kLoadChainsGame)->renderer = kRenderer;
    WriteBE<uint32_t>(kRenderer, kView);
    WriteBE<uint32_t>(kView + 16, kViewState);
    WriteBE<uint32_t>(kViewState + 552, 2);
  }
  void ExpectAllFree() {
    for (int32_t i = 0; i < game::kGamePackageObjects; ++i) ASSERT_EQ(State().packageObjects[i].slot, -1) << i;
    for (int32_t i = 0; i < game::kGameSingleMemberObjects; ++i) ASSERT_EQ(State().singleMemberObjects[i].member, -1) << i;
    for (int32_t a = 1; a < game::kGameLoadArenas; ++a) EXPECT_EQ(State().loadArenas[a].block, 0u) << a;
  }
  struct SetRange {
    int32_t arena, first, end;
    bool operator==(const SetRange&) const = default;
  };
  SetRange Range(int32_t k) {
    const auto& set = State().loadSets[k];
    return {set.arena, set.firstPackage, set.packageEnd};
  }
};

// Chain 0 loads sets 0, 1, 15, 16, 11 and 18 (2, 3 and 4 come and go), binds
// the effects and leaves the front-end release, which frees everything and
// arena 1's physical memory.
TEST_F(LoadChainTest, ChainZeroThenTheFrontEndReleaseLeavesEverythingFree) {
  EXPECT_EQ(RunChain(0), 10);
  EXPECT_EQ(State().releaseRoutine, rex::HostRoutineAddress<&game::ReleaseFrontEndLoads>());
  EXPECT_EQ(Range(0), (SetRange{1, 0, 1}));
  EXPECT_EQ(Range(1), (SetRange{2, 1, 4}));
  EXPECT_EQ(Range(2).end, 0) << "released by the chain";
  EXPECT_EQ(Range(15), (SetRange{3, 4, 5}));
  EXPECT_EQ(Range(16).arena, 4);
  EXPECT_EQ(Range(16).end - Range(16).first, 5) << "four screen packages and N22";
  EXPECT_EQ(Range(11).first, Range(16).end);
  EXPECT_EQ(Range(18).first, Range(11).end);
  EXPECT_EQ(State().scratchBlock, 0u);
  const uint32_t physical = State().loadArenas[1].block;
  ASSERT_NE(physical, 0u);
  EXPECT_GT(rex::memory::PhysicalHeap().BlockSize(physical), 0u);
  Release();
  ExpectAllFree();
  EXPECT_EQ(rex::memory::PhysicalHeap().BlockSize(physical), 0u) << "freed as physical memory";
  EXPECT_EQ(State().releaseRoutine, 0u);
}

// Chain 9 over chain 0's resident sets: waits for the countdown twice and
// for the render side; chain 10 after its release loads sets 2, 3 and 4
// again and leaves sets 0 and 1 as they were.
TEST_F(LoadChainTest, ARaceOverTheFrontEndThenTheFrontEndAgain) {
  RunChain(0);
  const SetRange set0 = Range(0), set1 = Range(1);
  State().chainSelector = 9;
  State().currentScreenTask = game::LoadChainHead(9);
  int calls = 0;
  while (State().currentScreenTask != rex::HostRoutineAddress<&game::FrontEndRaceTaskB5>() && calls < 20) {
    rex::CallGuest(uint32_t(State().currentScreenTask), kLoadChainsS);
    auto game = GuestRef<game::GameObject>(kLoadChainsGame);
    if (game->settleFrames != 0) game->settleFrames = game->settleFrames - 1;
    ++calls;
  }
  EXPECT_EQ(calls, 5) << "B2 waits one frame of B1's countdown";
  EXPECT_NE(ReadBE<uint32_t>(kLoadChainsS + game::kGameStateRaceRecord), 0u) << "B4 set the race scene up";
  for (int frame = 0; frame < 3; ++frame) {
    rex::CallGuest(uint32_t(State().currentScreenTask), kLoadChainsS);
    EXPECT_EQ(State().currentScreenTask, rex::HostRoutineAddress<&game::FrontEndRaceTaskB5>()) << "no render side";
  }
  RenderSideReady();
  State().chainSelector = 9;
  State().currentScreenTask = rex::HostRoutineAddress<&game::FrontEndRaceTaskB5>();
  for (int task = 0; task < 8 && State().currentScreenTask != 0; ++task) rex::CallGuest(uint32_t(State().currentScreenTask), kLoadChainsS);
  EXPECT_EQ(State().currentScreenTask, 0u);
  EXPECT_EQ(State().releaseRoutine, rex::HostRoutineAddress<&game::ReleaseFrontEndRaceLoads>());
  EXPECT_EQ(Range(0), set0);
  EXPECT_EQ(Range(1), set1);
  EXPECT_EQ(Range(12).arena, 8);
  const uint32_t physical = State().loadArenas[5].block;
  Release();
  EXPECT_EQ(rex::memory::PhysicalHeap().BlockSize(physical), 0u) << "set 6's arena freed as physical memory";
  for (int32_t a = 3; a <= 8; ++a) EXPECT_EQ(State().loadArenas[a].block, 0u) << a;
  EXPECT_NE(State().loadArenas[1].block, 0u) << "the front end's resident sets stay";
  EXPECT_EQ(RunChain(10), 9);
  EXPECT_EQ(Range(0), set0);
  EXPECT_EQ(Range(1), set1);
  EXPECT_EQ(Range(15).arena, 3);
  EXPECT_EQ(State().releaseRoutine, rex::HostRoutineAddress<&game::ReleaseFrontEndLoads>());
}

TEST_F(LoadChainTest, ChainEightAdvancesTheCourseOrderAndReloadsOnlySet18) {
  RunChain(0);
  State().useCourseOrder = 1;
  for (int32_t i = 0; i < 5; ++i) State().courseOrder[i] = i + 1;
  State().courseOrderPosition = 4;
  std::map<int32_t, SetRange> before;
  for (int32_t k = 0; k < game::kGameLoadSets; ++k) before[k] = Range(k);
  const uint32_t release = State().releaseRoutine;
  EXPECT_EQ(RunChain(8), 1);
  EXPECT_EQ(State().courseOrderPosition, 0) << "4 wraps to 0";
  for (int32_t k = 0; k < game::kGameLoadSets; ++k) {
    if (k != 18) {
      EXPECT_EQ(Range(k), before[k]) << k;
    }
  }
  EXPECT_EQ(Range(18).first, Range(11).end);
  EXPECT_EQ(Range(18).end, Range(18).first + 1);
  EXPECT_EQ(State().releaseRoutine, release);
}

// The screen-record chain's course: a 4-character text ending in 'N' gives
// T1, another 4-character text T2, any other length T3; no record keeps the
// name.
TEST_F(LoadChainTest, TheScreenRecordCourseSetUpChoosesOneOfThreeTexts) {
  game::ConstructDataRegistry(game::kDataRegistry);
  WriteScreenTable({{"a", "k1", "g", "ABCN"}, {"b", "k2", "g", "ABCD"}, {"c", "k3", "g", "ABCDE"}, {"d", "k4", "g", ""}});
  const uint32_t name_word = game::kGameStateRaceSetupAddress + offsetof(game::RaceSetup, event.courseName);
  const uint32_t buffer = kLoadChainsS + offsetof(GameStateObject, courseName);
  struct CourseCase {
    const char* key;
    const char* text;
  };
  for (const CourseCase& c : {CourseCase{"k1", "CRS_N"}, CourseCase{"k2", "CRS_S"}, CourseCase{"k3", "CRS_LONG"},
                              CourseCase{"k4", "CRS_LONG"}}) {
    WriteBE<uint32_t>(name_word, 0);
    State().screenKey = Text(c.key);
    game::SetUpScreenRecordCourse(kLoadChainsS);
    EXPECT_EQ(ReadBE<uint32_t>(name_word), buffer) << c.key;
    EXPECT_EQ(rex::ReadGuestString(buffer), c.text) << c.key;
  }
  State().screenKey = Text("nothing");
  WriteBE<uint32_t>(name_word, 0x1234);
  game::SetUpScreenRecordCourse(kLoadChainsS);
  EXPECT_EQ(ReadBE<uint32_t>(name_word), 0x1234u) << "the course keeps its name";
}

// The front end's screen close of chains 5 and 9: both drop the screen's
// live scene nodes (their ids become -1, a spent id stays spent); only the
// race over the front end (chain 9) also clears the movie texture table.
TEST_F(LoadChainTest, TheScreenCloseDropsTheSceneNodesAndTheRaceCloseTheMovieTextures) {
  const uint32_t screen = game::ScreenSetObject() + game::kScreenSetMenuScreen;
  auto& s = *GuestRef<game::FrontEndScreen>(screen);
  const uint32_t ids = console::OperatorNewForInput(12);
  struct Case {
    int32_t chain;
    uint32_t nextTask;
    bool texturesGo;
  };
  for (const Case c : {Case{5, rex::HostRoutineAddress<&game::ScreenRecordTaskA2>(), false},
                       Case{9, rex::HostRoutineAddress<&game::FrontEndRaceTaskB2>(), true}}) {
    WriteBE<uint32_t>(ids, 5);
    WriteBE<uint32_t>(ids + 4, 0xFFFFFFFF);
    WriteBE<uint32_t>(ids + 8, 7);
    s.sceneNodeIds = ids;
    s.recordTables.stageCount = 3;
    s.textureTable[0] = 0x11;
    s.textureTable[game::kFrontEndTextureWords - 1] = 0x22;
    State().chainSelector = c.chain;
    State().currentScreenTask = game::LoadChainHead(c.chain);
    rex::CallGuest(uint32_t(State().currentScreenTask), kLoadChainsS);
    ASSERT_EQ(State().currentScreenTask, c.nextTask) << c.chain;
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(ReadBE<uint32_t>(ids + 4 * i), 0xFFFFFFFFu) << c.chain << " id " << i;
    EXPECT_EQ(s.textureTable[0], c.texturesGo ? 0u : 0x11u) << c.chain;
    EXPECT_EQ(s.textureTable[game::kFrontEndTextureWords - 1], c.texturesGo ? 0u : 0x22u) << c.chain;
    GuestRef<game::GameObject>(kLoadChainsGame)->settleFrames = 0;
  }
  s.sceneNodeIds = 0;
  console::OperatorDeleteArray(ids);
}

// The race from nothing: fourteen tasks (R4 waits for the render side), the
// race release frees everything, arena 3 as physical memory.
TEST_F(LoadChainTest, TheRaceChainAndItsRelease) {
  State().chainSelector = 1;
  State().currentScreenTask = game::LoadChainHead(1);
  for (int task = 0; task < 6; ++task) rex::CallGuest(uint32_t(State().currentScreenTask), kLoadChainsS);
  EXPECT_EQ(State().currentScreenTask, rex::HostRoutineAddress<&game::RaceTaskR4>()) << "waits for the render side";
  RenderSideReady();
  int tasks = 0;
  while (State().currentScreenTask != 0 && tasks < 20) {
    rex::CallGuest(uint32_t(State().currentScreenTask), kLoadChainsS);
    ++tasks;
  }
  EXPECT_EQ(tasks, 11);
  EXPECT_EQ(State().releaseRoutine, rex::HostRoutineAddress<&game::ReleaseRaceChainLoads>());
  EXPECT_EQ(Range(14).end, 0) << "released by the chain";
  EXPECT_EQ(Range(13).arena, 7);
  const uint32_t physical = State().loadArenas[3].block;
  Release();
  ExpectAllFree();
  EXPECT_EQ(rex::memory::PhysicalHeap().BlockSize(physical), 0u);
}

// The screen records: each slot holds the member of its own name from the
// package its record names; record 1 resets the menu screen's selection
// index, records 2 and 3 leave it; the online record goes to the online
// screen's panel.
TEST_F(LoadChainTest, EachScreenRecordSlotTakesItsOwnMember) {
  const char* packages[] = {"fe_titles_en_x", "fe_menu_en_x", "fe_menu_art", "fe_garage", "fe_buttons", "race_texts_en_x"};
  std::map<std::string, uint32_t> objects;
  for (int32_t i = 0; i < 6; ++i) {
    const uint32_t object = game::GamePackageObjectAddress(kLoadChainsS, i);
    game::OpenPackage(object, Text(packages[i]), 0, 0);
    for (uint32_t m = 0; m < 40; ++m) State().packageObjects[i].members[m] = 0x50000000u + 0x1000u * uint32_t(i) + m;
    objects[packages[i]] = object;
  }
  std::vector<std::vector<uint32_t>> records;
  std::vector<uint32_t> screens;
  for (auto routine : {rex::HostRoutineAddress<&game::RunScreenHandlerC>(),
                       rex::HostRoutineAddress<&game::AcquireScreenMovieTextures>()}) {
    fakes_.Add(routine, [&](rex::PPCContext& ctx, uint8_t*) {
      screens.push_back(ctx.r3.u32);
      std::vector<uint32_t> words;
      for (uint32_t offset = 0; offset < 180; offset += 4) words.push_back(ReadBE<uint32_t>(ctx.r4.u32 + offset));
      records.push_back(words);
    });
  }
  const uint32_t menu = game::ScreenSetObject() + game::kScreenSetMenuScreen;
  auto expect_slots = [&](const std::vector<uint32_t>& words, std::span<const game::RecordSlot> slots, int record,
                          const char* language, const char* other, const char* second) {
    std::vector<bool> filled(45, false);
    for (const game::RecordSlot& slot : slots) {
      const char* package = slot.package == game::kFromLanguage ? language : slot.package == game::kFromOther ? other : second;
      const std::string name = "r" + std::to_string(record) + "_" + std::to_string(slot.offset);
      const uint32_t expected = game::GetPackageMember(objects[package], Text(name));
      EXPECT_NE(expected, 0u) << name;
      EXPECT_EQ(words[slot.offset / 4], expected) << name;
      filled[slot.offset / 4] = true;
    }
    return filled;
  };
  WriteBE<uint32_t>(menu + game::kLargeListSelectionIndex, 7);
  game::BuildScreenRecord2(kLoadChainsS);
  EXPECT_EQ(ReadBE<uint32_t>(menu + game::kLargeListSelectionIndex), 7u);
  game::BuildScreenRecord3(kLoadChainsS);
  game::BuildScreenRecord1(kLoadChainsS);
  EXPECT_EQ(ReadBE<uint32_t>(menu + game::kLargeListSelectionIndex), 0u) << "record 1 resets it";
  game::BuildOnlineScreenRecord(kLoadChainsS);
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(screens, (std::vector<uint32_t>{menu, menu, menu, game::ScreenSetObject() + game::kScreenSetResultScreen}));
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(records[r][0], game::kScreenRecordHead) << r;
    EXPECT_EQ(records[r][1], 1u) << "prepared by the list-state clear";
  }
  auto unfilled_zero = [](const std::vector<uint32_t>& words, const std::vector<bool>& filled, uint32_t from, uint32_t to) {
    for (uint32_t w = from; w < to; ++w) {
      if (!filled[w]) {
        EXPECT_EQ(words[w], 0u) << "word +" << 4 * w;
      }
    }
  };
  unfilled_zero(records[0], expect_slots(records[0], game::kScreenRecord2Slots, 2, "fe_menu_en_x", "fe_menu_art", "-"), 2, 45);
  unfilled_zero(records[1], expect_slots(records[1], game::kScreenRecord3Slots, 3, "-", "fe_garage", "fe_buttons"), 2, 45);
  unfilled_zero(records[2], expect_slots(records[2], game::kScreenRecord1Slots, 1, "fe_titles_en_x", "-", "-"), 2, 45);
  const auto online = expect_slots(records[3], game::kOnlineRecordSlots, 4, "race_texts_en_x", "fe_buttons", "-");
  EXPECT_EQ(records[3][1], 1u);
  EXPECT_EQ(records[3][2], 0u);
  unfilled_zero(records[3], online, 2, 10);
}

// The race scene: a resource context and a race record (its cleared words),
// the course line from K1 and K2, and the scene record handed to the view.
TEST_F(LoadChainTest, TheRaceSceneSetUpBuildsItsRecords) {
  const uint32_t course = game::GamePackageObjectAddress(kLoadChainsS, 0);
  game::OpenPackage(course, Text("kcourse"), 0, 0);
  for (uint32_t m = 0; m < 12; ++m) State().packageObjects[0].members[m] = 0x51000000u + 0x100u * m;
  // The course's "_x" package (K3, K4), and the render side, whose view
  // set-up records the scene record it is handed.
  const uint32_t course_x = game::GamePackageObjectAddress(kLoadChainsS, 1);
  game::OpenPackage(course_x, Text("kcourse_x"), 0, 0);
  for (uint32_t m = 0; m < 12; ++m) State().packageObjects[1].members[m] = 0x52000000u + 0x100u * m;
  RenderSideReady();
  WriteBE<uint32_t>(kLoadChainsS + game::kGameStateViewWord, 0x1234);
  std::vector<uint32_t> scene;
  fakes_.Add(rex::HostRoutineAddress<&game::ViewSetupPair>(), [&](rex::PPCContext& ctx, uint8_t*) {
    EXPECT_EQ(ctx.r3.u32, kRenderer);
    for (uint32_t at = 0; at < game::kRaceSceneRecordBytes; at += 4) scene.push_back(ReadBE<uint32_t>(ctx.r4.u32 + at));
  });
  game::SetUpRaceScene(kLoadChainsS);
  const uint32_t context = ReadBE<uint32_t>(kLoadChainsS + game::kGameStateResourceContext);
  const uint32_t race = ReadBE<uint32_t>(kLoadChainsS + game::kGameStateRaceRecord);
  EXPECT_NE(context, 0u);
  ASSERT_NE(race, 0u);
  EXPECT_GE(rex::memory::GeneralHeap().BlockSize(race), game::kRaceRecordBytes);
  for (uint32_t offset : {0u, 4u, 8u, 12u, 16u, 40u, 44u, 52u}) EXPECT_EQ(ReadBE<uint32_t>(race + offset), 0u) << offset;
  const uint32_t points = game::GetPackageMember(course, Text("k2"));
  EXPECT_EQ(ReadBE<uint32_t>(game::kCourseLineAddress + 0), points);
  EXPECT_EQ(ReadBE<uint32_t>(game::kCourseLineAddress + 4), game::GetPackageMember(course, Text("k1")));
  EXPECT_EQ(ReadBE<int32_t>(game::kCourseLineAddress + 8), 48 / 24 - 1);
  // The scene record: the scene node (the resource context), 0, K3 and K4
  // of the "_x" package, K5 to K9 of the course package, the view word, K10.
  auto k = [&](uint32_t object, int n) { return game::GetPackageMember(object, Text("k" + std::to_string(n))); };
  const std::vector<uint32_t> expected = {context,    0,          k(course_x, 3), k(course_x, 4), k(course, 5), k(course, 6),
                                          k(course, 7), k(course, 8), k(course, 9),   0x1234,         k(course, 10)};
  EXPECT_EQ(scene, expected);
  for (std::size_t i = 2; i < expected.size(); ++i) EXPECT_NE(expected[i], 0u) << "word +" << 4 * i << " names a member";

  // The scene's look-ups: a member that is not loaded reads 0 and is logged
  // once by its package and member names (names no other test or earlier
  // repeat uses: the once-only list lasts the process).
  static int repeat = 0;
  const std::string missing = "scene_lookup_pkg" + std::to_string(repeat++);
  vk8test::LogCapture log;
  EXPECT_EQ(game::LoadedRaceMember(kLoadChainsS, Text(missing), Text("k7")), 0u);
  EXPECT_EQ(game::LoadedRaceMember(kLoadChainsS, Text(missing), Text("k7")), 0u);
  EXPECT_EQ(game::LoadedRaceMember(kLoadChainsS, State().raceSetup.event.courseName, Text("k5")), game::GetPackageMember(course, Text("k5")));
  int logged = 0;
  for (const std::string& line : log.Lines()) logged += line.find("race data member " + missing + "/k7 is not loaded") != std::string::npos;
  EXPECT_EQ(logged, 1);
  EXPECT_FALSE(log.Contains("/k5"));
}
// The binding: the race record from the course package's members (the
// line's sizes from the members' sizes; the second line by the course
// record's +44), the players' cars from their two packages.
TEST_F(LoadChainTest, TheRaceBindingFillsTheRaceRecordAndThePlayersCars) {
  auto open = [this](int32_t i, const char* name) {
    const uint32_t object = game::GamePackageObjectAddress(kLoadChainsS, i);
    game::OpenPackage(object, Text(name), 0, 0);
    for (uint32_t m = 0; m < 30; ++m) State().packageObjects[i].members[m] = 0x51000000u + 0x10000u * uint32_t(i) + 0x100u * m;
    return object;
  };
  const uint32_t course = open(0, "kcourse");
  const uint32_t car = open(1, "car_a");
  const uint32_t parts = open(2, "car_a2");
  const uint32_t record = 0x40E00000;
  Claim(record, game::kRaceRecordBytes);
  auto member = [this](uint32_t object, const char* name) { return game::GetPackageMember(object, Text(name)); };
  game::RaceSetup& s = State().raceSetup;
  s.courseData = record;
  struct Case {
    int32_t secondLine;
    bool filled, cleared;
  } const cases[] = {{0, false, true}, {1, true, false}, {2, false, true}, {5, false, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.secondLine);
    for (uint32_t at = 0; at < game::kRaceRecordBytes; at += 4) WriteBE<uint32_t>(record + at, 0xEEEEEEEEu);
    s.course.word2C = uint32_t(k.secondLine);
    game::FillRaceSceneRecord(kLoadChainsS);
    const uint32_t words[] = {20, 24, 28, 32, 36, 48, 56, 60, 64, 68, 72};
    for (std::size_t n = 0; n < std::size(words); ++n) {
      const uint32_t expected = n < 6 || k.filled ? member(course, game::kRaceRecordMemberTexts[n])
                                : k.cleared   ? 0u
                                              : 0xEEEEEEEEu;
      EXPECT_EQ(ReadBE<uint32_t>(record + words[n]), expected) << words[n];
    }
    EXPECT_NE(ReadBE<uint32_t>(record + 20), 0u);
    EXPECT_EQ(ReadBE<uint32_t>(record + 20), member(course, "k2")) << "the line's points are K2";
    EXPECT_EQ(ReadBE<uint32_t>(record + 28), member(course, "k1")) << "its profile table K1";
    EXPECT_EQ(ReadBE<uint32_t>(record + 84), 48u) << "the points' size";
    EXPECT_EQ(ReadBE<uint32_t>(record + 88), 72u) << "the spans' size";
    for (uint32_t at : {0u, 4u, 8u, 12u, 16u, 40u, 44u, 76u, 92u, 96u, 100u}) EXPECT_EQ(ReadBE<uint32_t>(record + at), 0u) << at;
  }

  // Race kind 0: one player; kind 3: two (the second from the same cars).
  for (uint32_t kind : {0u, 3u}) {
    SCOPED_TRACE(kind);
    s.event.raceKind = kind;
    for (int32_t p = 0; p < 2; ++p) {
      SetEntry(s.players[p], "car_a");
      s.players[p].words[game::kEntrySecondPackageName / 4] = Text("car_a2");
      s.playerModelSlots[p].modelData = 7;
      WriteBE<uint32_t>(kLoadChainsS + offsetof(GameStateObject, raceSetup.playerModelSlots) + 24 * uint32_t(p) + 4, 7);
      s.carSpecs[p] = 7;
      s.carCourses[p] = 7;
    }
    game::ResolveRaceCars(kLoadChainsS);
    for (int32_t p = 0; p < 2; ++p) {
      const bool bound = p == 0 || kind == 3;
      EXPECT_EQ(s.playerModelSlots[p].modelData, bound ? member(car, "model") : 7u) << p;
      EXPECT_EQ(ReadBE<uint32_t>(kLoadChainsS + offsetof(GameStateObject, raceSetup.playerModelSlots) + 24 * uint32_t(p) + 4),
                bound ? 0u : 7u);
      EXPECT_EQ(s.carSpecs[p], bound ? member(parts, "spec") : 7u) << p;
      EXPECT_EQ(s.carCourses[p], bound ? member(parts, "shape") : 7u) << p;
    }
    EXPECT_NE(s.carSpecs[0], 0u);
  }
  // A car entry without a second package binds no CarSpec.
  s.event.raceKind = 0;
  s.players[0].words[game::kEntrySecondPackageName / 4] = 0;
  game::ResolveRaceCars(kLoadChainsS);
  EXPECT_EQ(s.carSpecs[0], 0u);
  EXPECT_EQ(s.carCourses[0], 0u);
  EXPECT_EQ(s.playerModelSlots[0].modelData, member(car, "model"));
}

}  // namespace
