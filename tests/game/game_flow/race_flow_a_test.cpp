// Race flow A: the preparation's draws, the running race's hold and system
// checks, the finish with its race records, the countdown waits, the
// race-ended flag, and mode 1's script from the preparation to the return
// to the front end.
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "flow_test.h"
#include "game/controllers/controller_record.h"
#include "game/front_end/screen_object.h"
#include "game/controllers/pad_reading.h"
#include "game/game_flow/flow_screens.h"
#include "game/game_flow/flow_stand_ins.h"
#include "game/game_flow/load_chains.h"
#include "game/game_flow/screen_tasks.h"
#include "game/game_flow/race_capture.h"
#include "game/game_flow/race_flow_a.h"
#include "game/hud/coded_streams.h"
#include "console/user_services.h"
#include "game/game_flow/race_scene.h"
#include "game/hud/race_hud_base.h"
#include "game/screen_elements/screen_layout.h"
#include "game/main_loop/game_run.h"
#include "game/main_loop/main_loop_data.h"
#include "game/packages/package_globals.h"
#include "game/race/entry_list.h"
#include "game/race/race_records.h"
#include "game/save_data/progress_record.h"
#include "game/data_tables/data_registry.h"
#include "game/data_tables/data_tables.h"
#include "game/online_manager/online_manager.h"
#include "game/race/race_controller.h"
#include "game/race/race_data.h"
#include "game/race_modes/race_globals.h"
#include "game/race_modes/race_mode.h"
#include "game/save_data/progress_block.h"
#include "game/support/data_area.h"
#include "game/system_services/system_services.h"

namespace {

using game::GameStateObject;
using game::kGameStateObjectAddress;
using rex::GuestRef;
using rex::Load;
using rex::Store;

constexpr uint32_t kController = 0x40000000;
constexpr uint32_t kControllerTable = 0x40001000;
constexpr uint32_t kRaceMode = 0x40002000;
constexpr uint32_t kRaceFlowAGame = 0x40D00000;


class RaceFlowATest : public flowtest::FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    Claim(kGameStateObjectAddress, sizeof(GameStateObject));
    Claim(game::kProgressBlock, game::kProgressBlockSize);
    Claim(game::kProgressTable, sizeof(game::ProgressTable));
    Claim(game::kSystemServicesDataBlock, game::kOwnDataBlockSize);
    Claim(game::kControllerDataBlock, game::kOwnDataBlockSize);
    Claim(game::kRaceModesDataBlock, game::kOwnDataBlockSize);
    Claim(game::kRaceDataBlock, game::kOwnDataBlockSize);
    Claim(game::kRaceFlowImageData, game::kRaceFlowImageDataSize);
    Claim(kController, 0x3000);
    Claim(kRaceFlowAGame, sizeof(game::GameObject));
    WriteBE<uint32_t>(game::kGameObjectPointer, kRaceFlowAGame);
    game::WriteRaceFlowTables();
    game::WriteRaceFlowImageData();
    game::ConstructRaceFlowA();
    mode_ = game::RaceFlowAObject();
    // A controller of our own whose race mode allows holds and buttons.
    WriteBE<uint32_t>(kController, kControllerTable);
    WriteBE<uint32_t>(kController + offsetof(game::RaceController, raceMode), kRaceMode);
    WriteBE<uint32_t>(kControllerTable + 8, fakes_.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
      calls_.push_back("step");
      ctx.r3.u64 = update_result_;
    }));
    Store<uint32_t>(mode_ + game::kRaceFlowControllerOffset, kController);
  }
  std::vector<int32_t> Events() {
    std::vector<int32_t> events;
    auto& m = *GuestRef<game::FlowModeObject>(mode_);
    for (uint32_t i = m.readIndex; i != m.writeIndex; i = (i + 1) & 15) events.push_back(m.ring[i]);
    return events;
  }
  void ClearEvents() {
    auto& m = *GuestRef<game::FlowModeObject>(mode_);
    m.readIndex = m.writeIndex;
  }
  void SetHoldAllowed(uint32_t value) { WriteBE<uint32_t>(kRaceMode + offsetof(game::RaceMode, openRace), value); }
  game::PadChannel& FirstPad() { return GuestRef<game::ControllerRecord>(game::ControllerRecordAddress(0))->channel; }
  game::SystemServices& System() { return *GuestRef<game::SystemServices>(game::kSystemServices); }

  uint32_t mode_ = 0;
  uint32_t update_result_ = 0;
};

TEST_F(RaceFlowATest, ThePreparationDrawsFromTheSeedAndCopiesTheCourseSelection) {
  GuestRef<game::FlowManager>(game::FlowManagerObject())->randomSeed = 0;
  game::GameRaceSetup().event.gridSelector = int32_t(0);
  game::GameRaceSetup().event.raceKind = uint32_t(1);  // the race kind becomes the selection kind
  GuestRef<game::RaceEntryList>(game::kRaceEntryList)->entryCount = 7;
  game::PrepareRaceA(mode_);
  // a = 0 x 1664525 + 1013904223; b and c continue the sequence.
  constexpr uint32_t a = 1013904223u, b = a * 1664525u + 1013904223u, c = b * 1664525u + 1013904223u;
  EXPECT_EQ(uint32_t(game::GameRaceSetup().seed), 1013904223u);
  EXPECT_EQ(uint32_t(game::GameRaceSetup().entrySeed), (b + c) >> 1);
  EXPECT_EQ(uint32_t(GuestRef<game::FlowManager>(game::FlowManagerObject())->randomSeed), c);
  EXPECT_EQ(uint32_t(game::GameStateRecord().courseSelection.listMode), 1u);
  EXPECT_EQ(uint32_t(game::GameRaceSetup().slotStoreBlocks[4]), game::GameSlotStoreAddress(kGameStateObjectAddress, 4));
  EXPECT_EQ(Load<uint32_t>(game::GameSlotStoreAddress(kGameStateObjectAddress, 0) + 8), game::ControllerRecordAddress(0));
  EXPECT_EQ(GuestRef<game::RaceEntryList>(game::kRaceEntryList)->entryCount, 0) << "cleared; no opponents to build";
}

// The online race's preparation (selection kind 4) from the online
// manager's records: the local record (host word +84, slot +88), fourteen
// player records (id +48, state +80, role +84) and their net states (car
// number +24, net-state value +28), the host's own net state at +1244, and a
// car table of eight cars whose word +0 is 0xCA00 + the car's number.
TEST_F(RaceFlowATest, TheOnlinePreparationEntersTheRacingPlayersCars) {
  constexpr uint32_t kManager = 0x40100000, kPlayers = 0x40101000, kNetStates = 0x40102000;
  constexpr uint32_t kCarView = 0x40103000, kCars = 0x40104000;
  constexpr int32_t kCarCount = 8;
  Claim(kManager, 0x600);
  Claim(kPlayers, game::kRemotePlayerRecords * game::kPlayerRecordSize);
  Claim(kNetStates, game::kRemotePlayerRecords * game::kPlayerNetStateSize);
  Claim(kCarView, sizeof(game::RecordBlock));
  Claim(kCars, kCarCount * game::kCarRecordStride);
  WriteBE<uint32_t>(kManager + game::kOnlineRemotePlayersOffset, kPlayers);
  WriteBE<uint32_t>(kManager + game::kOnlinePeerStatesOffset, kNetStates);
  auto& view = *GuestRef<game::RecordBlock>(kCarView);
  view.recordCount = kCarCount;
  view.recordStride = game::kCarRecordStride;
  view.firstRecord = kCars;
  for (int32_t n = 0; n < kCarCount; ++n) WriteBE<uint32_t>(kCars + n * game::kCarRecordStride, 0xCA00 + n);
  WriteBE<uint32_t>(game::RegistryTypeSlot(game::kDataRegistry, game::kCarTableType), kCarView);
  game::GameStateRecord().onlineManager = uint32_t(kManager);
  game::GameRaceSetup().event.gridSelector = int32_t(3);
  game::GameRaceSetup().event.raceKind = int32_t(4);

  const uint32_t local = kManager + game::kOnlineLocalPlayerOffset;
  const uint32_t own_state = kManager + game::kOnlinePositionRecordOffset;
  auto player = [&](int32_t i, uint64_t id, uint32_t state, uint32_t role, int32_t car, int32_t net) {
    const uint32_t r = kPlayers + uint32_t(i) * game::kPlayerRecordSize;
    Store<uint64_t>(r + 48, id);
    Store<uint32_t>(r + 80, state);
    Store<uint32_t>(r + 84, role);
    Store<int32_t>(kNetStates + uint32_t(i) * game::kPlayerNetStateSize + 24, car);
    Store<int32_t>(kNetStates + uint32_t(i) * game::kPlayerNetStateSize + 28, net);
  };
  // Players 0 to 2 race (states 7, 6, 7); 3 waits in state 5, 4 takes part
  // without a car, 5 is an empty slot. The host's own net state names car 7
  // with no net-state value (-1, entered as 13).
  auto base = [&] {
    std::memset(rex::GuestToHost(kPlayers), 0, game::kRemotePlayerRecords * game::kPlayerRecordSize);
    player(0, 0xA0, 7, 1, 1, 4);
    player(1, 0xA1, 6, 1, 2, -1);
    player(2, 0xA2, 7, 1, 3, 2);
    player(3, 0xA3, 5, 1, 4, 0);
    player(4, 0xA4, 7, 2, 5, 0);
    player(5, 0, 7, 1, 6, 0);
    Store<int32_t>(own_state + 24, 7);
    Store<int32_t>(own_state + 28, -1);
  };
  struct Opponent {
    int32_t slot;
    uint32_t car;
    int32_t net;
  };
  struct Case {
    const char* what;
    uint32_t host;
    int32_t own;
    std::function<void()> change;
    bool fills;
    int32_t own_after;
    uint32_t car;
    int32_t net;
    std::vector<Opponent> opponents;
  };
  const Case cases[] = {
      {"host", 1, 2, [] {}, true, 2, 0xCA07, 13, {{0, 0xCA01, 4}, {1, 0xCA02, 13}, {2, 0xCA03, 2}}},
      {"guest in a racing slot", 0, 1, [] {}, true, 1, 0xCA02, 13, {{0, 0xCA01, 4}, {2, 0xCA03, 2}}},
      {"guest in state 5", 0, 3, [] {}, false, 0, 0, 0, {}},
      {"guest without a car", 0, 4, [] {}, false, 0, 0, 0, {}},
      {"host in state 5", 1, 3, [] {}, false, 0, 0, 0, {}},
      {"guest in an empty slot takes the least net state", 0, 5, [&] { player(1, 0xA1, 6, 1, 2, 1); }, true, 1, 0xCA02,
       1, {{0, 0xCA01, 4}, {2, 0xCA03, 2}}},
      {"guest in an empty slot finds no racing player", 0, 5,
       [&] {
         for (int32_t i = 0; i < 3; ++i) Store<uint32_t>(kPlayers + uint32_t(i) * game::kPlayerRecordSize + 80, 5);
       },
       true, 5, 0xCA06, 0, {}},
      {"slot -1", 0, -1, [] {}, false, 0, 0, 0, {}},
      {"slot 14", 1, 14, [] {}, false, 0, 0, 0, {}},
      {"an opponent's car past the table", 1, 2, [&] { player(0, 0xA0, 7, 1, kCarCount, 4); }, true, 2, 0xCA07, 13,
       {{1, 0xCA02, 13}, {2, 0xCA03, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    base();
    c.change();
    Store<uint32_t>(local + 84, c.host);
    Store<int32_t>(local + 88, c.own);
    // Marks that only a filling preparation overwrites.
    game::GameRaceSetup().presentation = uint32_t(0x77);
    game::GameRaceSetup().players[0].words[0] = uint32_t(0x5555);
    for (int32_t k = 0; k < game::kRaceEntries; ++k) {
      game::GameRaceSetup().opponents[k].words[0] = uint32_t(0x5555);
      game::GameRaceSetup().opponentDriverIndex[k] = int32_t(0x66);
    }
    vk8test::LogCapture log;
    game::PrepareRaceA(mode_);
    const auto& list = *GuestRef<game::RaceEntryList>(game::kRaceEntryList);
    EXPECT_EQ(uint32_t(list.seed), 0u) << "no entries are built for an online race";
    EXPECT_EQ(list.entryCount, 0);
    EXPECT_EQ(Load<int32_t>(local + 88), c.fills ? c.own_after : c.own);
    if (c.own < 0 || c.own > 13) {
      EXPECT_TRUE(log.Contains("outside 0 to 13"));
    }
    if (!c.fills) {
      EXPECT_EQ(uint32_t(game::GameRaceSetup().presentation), 0x77u);
      EXPECT_EQ(uint32_t(game::GameRaceSetup().players[0].words[0]), 0x5555u);
      EXPECT_EQ(int32_t(game::GameRaceSetup().opponentDriverIndex[0]), 0x66);
      continue;
    }
    EXPECT_EQ(uint32_t(game::GameRaceSetup().presentation), c.host == 1 ? 0u : 1u);
    EXPECT_EQ(int32_t(game::GameRaceSetup().presetLength), -1);
    EXPECT_EQ(uint32_t(game::GameRaceSetup().players[0].words[0]), c.car);
    EXPECT_EQ(int32_t(game::GameRaceSetup().playerDriverIndex[0]), c.net);
    EXPECT_EQ(int32_t(game::GameRaceSetup().playerDriverIndex[1]), -1);
    EXPECT_EQ(uint32_t(game::GameRaceSetup().players[1].words[0]), 0u) << "the second player's entry";
    EXPECT_EQ(int32_t(game::GameRaceSetup().playerListArgument[0]), -1);
    EXPECT_EQ(int32_t(game::GameRaceSetup().playerAllStyles[0]), -1);
    for (int32_t k = 0; k < game::kRaceEntries; ++k) {
      uint32_t car = 0;
      int32_t net = -1;
      for (const Opponent& o : c.opponents) {
        if (o.slot == k) car = o.car, net = o.net;
      }
      EXPECT_EQ(uint32_t(game::GameRaceSetup().opponents[k].words[0]), car) << "opponent " << k;
      EXPECT_EQ(int32_t(game::GameRaceSetup().opponentDriverIndex[k]), net) << "opponent " << k;
      EXPECT_EQ(int32_t(game::GameRaceSetup().opponentListWords[k]), -1);
      EXPECT_EQ(int32_t(game::GameRaceSetup().opponentListed[k]), -1);
    }
    if (std::string(c.what) == "an opponent's car past the table") {
      EXPECT_TRUE(log.Contains("names car 8, which the car table lacks"));
    }
  }
}

// The front end's preparation draws nothing; it builds the entries (the
// list takes the course selection, the kept set-up word 3 as its seed and
// the opponent count as its entry count) only for kinds 0, 10 and 1 with a
// positive opponent count; kind 3 binds the second recorder.
TEST_F(RaceFlowATest, TheFrontEndPreparationBuildsEntriesForItsRaceKinds) {
  struct Case {
    int32_t kind, opponents;
    bool builds;
  };
  const Case cases[] = {{0, 3, true}, {10, 3, true}, {1, 3, true}, {2, 3, false},
                        {3, 3, false}, {4, 3, false}, {0, 0, false}, {1, -1, false}};
  auto& list = *GuestRef<game::RaceEntryList>(game::kRaceEntryList);
  const uint32_t second = game::GameSlotStoreAddress(kGameStateObjectAddress, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("kind {} opponents {}", c.kind, c.opponents));
    GuestRef<game::FlowManager>(game::FlowManagerObject())->randomSeed = 77;
    game::GameRaceSetup().seed = uint32_t(5);
    game::GameRaceSetup().entrySeed = uint32_t(0x1234);
    game::GameRaceSetup().event.raceKind = int32_t(c.kind);
    game::GameRaceSetup().event.gridSelector = int32_t(c.opponents);
    Store<uint32_t>(second + 8, 0);
    list.seed = 0xEEEE;
    list.entryCount = 9;
    list.settings.listMode = 0x99;
    game::PrepareRaceEntries(mode_);
    EXPECT_EQ(uint32_t(GuestRef<game::FlowManager>(game::FlowManagerObject())->randomSeed), 77u);
    EXPECT_EQ(uint32_t(game::GameRaceSetup().seed), 5u);
    EXPECT_EQ(uint32_t(game::GameRaceSetup().entrySeed), 0x1234u);
    EXPECT_EQ(int32_t(game::GameStateRecord().courseSelection.listMode), c.kind);
    EXPECT_EQ(uint32_t(game::GameRaceSetup().slotStoreBlocks[1]), second);
    // A build takes the course selection as its settings; kind 10 draws
    // no car, so the list keeps the seed it started from.
    EXPECT_EQ(list.settings.listMode, c.builds ? c.kind : 0x99);
    if (c.kind == 10) {
      EXPECT_EQ(uint32_t(list.seed), 0x1234u);
    }
    if (!c.builds) {
      EXPECT_EQ(uint32_t(list.seed), 0u);
    }
    EXPECT_EQ(list.entryCount, c.builds ? c.opponents : 0);
    EXPECT_EQ(Load<uint32_t>(second + 8), c.kind == 3 ? game::ControllerRecordAddress(1) : 0u);
  }
}

// The running race: the controller is stepped on every call; a hold that is
// not allowed ends the call before the later checks.
TEST_F(RaceFlowATest, TheRunningRaceHoldsAndChecksTheSystem) {
  struct Case {
    const char* what;
    uint32_t allowed;
    uint32_t pressed;
    int8_t user;
    uint32_t ui_shown;
    uint32_t sign_in;
    uint32_t ended;
    std::vector<int32_t> events;
  };
  const Case cases[] = {
      {"nothing", 1, 0, 0, 0, 0, 0, {}},
      {"the race ends", 1, 0, 0, 0, 0, 1, {3}},
      {"hold pressed, not allowed", 0, 0x0008, 0, 0, 1, 1, {3}},
      {"hold pressed, allowed", 1, 0x0008, 0, 0, 0, 0, {4}},
      {"hold pressed and no user", 1, 0x0008, -1, 0, 0, 0, {4, 4}},
      {"system interface shown", 1, 0, 0, 1, 0, 0, {4}},
      {"sign-in changed", 1, 0, 0, 0, 1, 0, {6}},
      {"sign-in changed, not allowed", 0, 0, 0, 0, 1, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearEvents();
    calls_.clear();
    SetHoldAllowed(c.allowed);
    FirstPad().pressed = c.pressed;
    FirstPad().slot = 0;
    game::PadClaimEntry(0) = c.user;
    System().systemUiShowing = c.ui_shown;
    System().signInChanged = c.sign_in;
    update_result_ = c.ended;
    game::RunRaceA(mode_, 13);
    EXPECT_EQ(calls_, std::vector<std::string>{"step"});
    EXPECT_EQ(Events(), c.events);
    EXPECT_EQ(Load<int32_t>(mode_ + game::kMessageContextOffset), 0);
    // The allowed sign-in check takes the change; a refused one leaves it.
    const bool taken = c.events == std::vector<int32_t>{6};
    EXPECT_EQ(System().signInChanged, taken ? 0u : c.sign_in);
  }
}

// The finish stores the race-mode results into the record tables at the
// race's row and column; a row or column outside 30 x 5 stores nothing.
TEST_F(RaceFlowATest, TheFinishStoresTheRaceRecords) {
  game::RaceModeGlobals& results = game::Results();
  results.recordTotal = 61000;
  results.recordBestLap = 20000;
  for (int32_t k = 0; k < 9; ++k) results.recordSplits[k] = 100 + k;
  game::RecordTimesBlock& records = game::BestTimes().times;
  struct Case {
    int32_t row, column;
    bool stored;
  };
  for (const Case c : {Case{29, 4, true}, Case{0, 0, true}, Case{30, 0, false}, Case{0, 5, false}, Case{-1, 0, false}}) {
    SCOPED_TRACE(fmt::format("row {} column {}", c.row, c.column));
    std::memset(&game::BestTimes().times, 0, sizeof(game::RecordTimesBlock));
    Store<int32_t>(mode_ + game::kRecordRowOffset, c.row);
    Store<int32_t>(mode_ + game::kRecordColumnOffset, c.column);
    vk8test::LogCapture log;
    game::FinishRaceWithRecords(mode_, 15);
    EXPECT_EQ(Load<uint8_t>(mode_ + game::kRaceFinishedOffset), 1);
    EXPECT_EQ(GuestRef<game::GameObject>(kRaceFlowAGame)->settleFrames, 2u);
    if (c.stored) {
      const int32_t q = c.row * 5 + c.column;
      EXPECT_EQ(records.bestA[q], 61000u);
      EXPECT_EQ(records.bestB[q], 20000u);
      EXPECT_EQ(records.targets[q][8], 108u);
    } else {
      EXPECT_TRUE(log.Contains("outside the 30 x 5 tables"));
      for (int32_t q = 0; q < game::kRecordPairs; ++q) EXPECT_EQ(records.bestA[q], 0u);
    }
  }
}

// Phase 39: a signed-in player's race is captured into a fresh buffer that
// reads back, and the result record takes the race kind, the record cell,
// the local place's time and the user's name (within 16 bytes); without a
// signed-in player nothing is captured. The race-mode word is saved either way.
TEST_F(RaceFlowATest, PhaseThirtyNineCapturesTheRaceOfASignedInPlayer) {
  Claim(game::kStreamCodeTable, game::kStreamCodeTablesEnd - game::kStreamCodeTable);
  Claim(game::kStreamSymbolOrder, 2 * game::kStreamSymbolCount);
  Claim(game::kStreamCoderClassTable, 4);
  Claim(game::CaptureRecord(), 32);
  Claim(game::RaceResultRecord(), game::kResultRecordSize);
  game::WriteStreamCodeImageData();
  game::WriteStreamCoderClassTable();
  console::ResetUserServices();
  struct Case {
    uint32_t signin;
    std::string name, stored;
  };
  const Case cases[] = {{1, "Driver", "Driver"}, {2, "FifteenLetters1", "FifteenLetters1"}, {0, "Nobody", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    console::UserProfile p = console::GetUserProfile(0);
    p.signin_state = c.signin;
    p.name = c.name;
    console::SetUserProfile(0, p);
    Store<uint32_t>(game::CaptureRecord() + 12, 0);
    std::memset(rex::GuestToHost(game::RaceResultRecord()), 0xEE, game::kResultRecordSize);
    game::GameRaceSetup().event.raceKind = uint32_t(0);
    game::GameRaceSetup().course.courseKey = uint32_t(7);
    game::Results().viewOptionWord = 3;
    game::Results().localPlace = 1;
    game::Results().resultTimes[1] = 65432;
    GuestRef<game::GameObject>(kRaceFlowAGame)->settleFrames = 0;
    vk8test::LogCapture log;
    game::CaptureFinishedRace(mode_, 39);
    EXPECT_EQ(int32_t(game::GameRaceSetup().cameraView), 3);
    EXPECT_EQ(GuestRef<game::GameObject>(kRaceFlowAGame)->settleFrames, 2u);
    const uint32_t buffer = Load<uint32_t>(game::CaptureRecord() + 12);
    if (c.signin == 0) {
      EXPECT_EQ(buffer, 0u);
      EXPECT_EQ(Load<uint8_t>(game::RaceResultRecord() + game::kResultUserName), 0xEE);
      continue;
    }
    ASSERT_NE(buffer, 0u);
    const uint32_t size = Load<uint32_t>(game::CaptureRecord() + 16);
    EXPECT_TRUE(log.Contains(fmt::format("[flow] race capture: {} bytes", size)));
    EXPECT_EQ(game::ReadRaceCapture(buffer, size), 0);
    const uint32_t result = game::RaceResultRecord();
    EXPECT_EQ(Load<int32_t>(result + game::kResultRaceKind), 0);
    EXPECT_EQ(Load<uint32_t>(result + game::kResultRecordRow), 7u);
    EXPECT_EQ(Load<int32_t>(result + game::kResultTimeWord), 65432);
    EXPECT_EQ(rex::ReadGuestString(result + game::kResultUserName, game::kResultUserNameSize), c.stored);
    EXPECT_EQ(Load<uint8_t>(result + game::kResultUserName + uint32_t(c.stored.size())), 0) << "the terminator";
  }
  console::ResetUserServices();
}

TEST_F(RaceFlowATest, TheResultWaitPostsEightWithoutARecord) {
  GuestRef<game::GameObject>(kRaceFlowAGame)->settleFrames = 1;
  game::WaitCountdownForResultA(mode_, 16);
  EXPECT_TRUE(Events().empty()) << "the countdown runs";
  GuestRef<game::GameObject>(kRaceFlowAGame)->settleFrames = 0;
  game::Results().recordTotal = -1;
  game::WaitCountdownForResultA(mode_, 16);
  game::Results().recordTotal = 5;
  game::WaitCountdownForResultA(mode_, 16);
  EXPECT_EQ(Events(), (std::vector<int32_t>{8, 3}));
}

TEST_F(RaceFlowATest, TheRaceEndedFlagMovesTheSecondRecorderOfTheTwoPlayerRace) {
  const uint32_t second = game::GameSlotStoreAddress(kGameStateObjectAddress, 1);
  game::GameRaceSetup().event.raceKind = int32_t(3);
  game::SetRaceEndedFlag(0, 0);
  EXPECT_EQ(Load<uint32_t>(second + 8), game::ControllerRecordAddress(1));
  EXPECT_EQ(uint32_t(game::GameRaceSetup().slotStoreBlocks[1]), second);
  EXPECT_EQ(uint32_t(game::GameRaceSetup().presentation), 0u);
  game::SetRaceEndedFlag(0, 1);
  EXPECT_EQ(Load<uint32_t>(second + 8), 0u);
  EXPECT_EQ(uint32_t(game::GameRaceSetup().presentation), 1u);
  game::GameRaceSetup().event.raceKind = int32_t(0);
  game::SetRaceEndedFlag(0, 0);
  EXPECT_EQ(Load<uint32_t>(second + 8), 0u) << "only the two-player race binds it";
}

// Phase 4 starts chain 1 on the first frame of its phase only; later calls
// poll it and let the loading screen finish.
TEST_F(RaceFlowATest, ThePhaseFourLoadStartsTheChainOnItsFirstFrameOnly) {
  Claim(game::kPackageDataBlock, game::kOwnDataBlockSize);
  Claim(game::kPackageLoaderDataBlock, game::kOwnDataBlockSize);
  vk8test::InstallRoutines(&game::RegisterScreenObjectRoutines);
  game::WriteScreenObjectClassTables();
  game::WriteFlowActivityClassTables();
  game::ConstructGameStateObject(kGameStateObjectAddress);
  auto& m = *GuestRef<game::FlowModeObject>(mode_);
  m.framesInPhase = 0;
  GuestRef<GameStateObject>(kGameStateObjectAddress)->chainSelector = 7;
  game::StartRaceLoadTasks(mode_, 4);
  EXPECT_EQ(GuestRef<GameStateObject>(kGameStateObjectAddress)->chainSelector, 7) << "not on frame 0";
  m.framesInPhase = 1;
  game::StartRaceLoadTasks(mode_, 4);
  EXPECT_EQ(GuestRef<GameStateObject>(kGameStateObjectAddress)->chainSelector, game::kRaceChain);
  EXPECT_NE(GuestRef<GameStateObject>(kGameStateObjectAddress)->currentScreenTask, 0u);
}

}  // namespace

namespace {

// Mode 1 on the flow manager with our image's script, from its enter to the
// return to the front end.
class RaceFlowAScriptTest : public flowtest::FlowModesTest {
 protected:
  void SetUp() override {
    FlowModesTest::SetUp();
    RenderSideReady();
    // The front end has asked for a race of kind 0.
    EnterRequestedMode(1);
  }
  void Frame() { ScriptFrame(); }
};

// The finished race shows the result screen: entered once its movies
// have restarted, run every frame (the flow waits in its phase, the race
// no longer stepped) until it has its result, whose choice decides: the
// first goes back to the front end (the screen released with the race), the
// third too and counts the race in the progress block, the second deletes
// the race and creates the next run (the screen kept for its next enter).
struct ResultChoice {
  int32_t selection;
  bool to_front_end;
  int32_t counted;
};
class RaceFlowAResultTest : public RaceFlowAScriptTest, public ::testing::WithParamInterface<ResultChoice> {};
INSTANTIATE_TEST_SUITE_P(Choices, RaceFlowAResultTest,
                         ::testing::Values(ResultChoice{0, true, 0}, ResultChoice{2, true, 1}, ResultChoice{1, false, 0}),
                         [](const auto& info) { return "Selection" + std::to_string(info.param.selection); });
TEST_P(RaceFlowAResultTest, ARaceRunsFromItsPreparationThroughItsResultScreenToItsChoice) {
  const ResultChoice c = GetParam();
  {
    vk8test::LogCapture log;
    constexpr int kResultRun = 4;
    RecordResultScreen(0x40038000, kResultRun, c.selection);
    const uint32_t mode = game::RaceFlowAObject();
    GuestRef<game::GameObject>(kRaceFlowAGame)->settleFrames = 2;
    int frames = 0;
    while (Load<uint32_t>(mode + game::kRaceFlowControllerOffset) == 0 && frames < 80) {
      Frame();
      ++frames;
    }
    const uint32_t created = Load<uint32_t>(mode + game::kRaceFlowControllerOffset);
    ASSERT_NE(created, 0u) << "no race after " << frames << " frames";
    EXPECT_EQ(GuestRef<game::FlowModeObject>(mode)->phase, 12) << "created in phase 9, resumed (12) in the same update";
    // The loading screen has run through its lifecycle and finished.
    const auto& loading = *GuestRef<game::LoadingActivity>(game::LoadingActivityObject());
    EXPECT_EQ(loading.head.state, 0);
    EXPECT_EQ(loading.screen.panelFlag, 1);
    EXPECT_NE(uint32_t(game::GameRaceSetup().overlay), 0u) << "the HUD element";
    EXPECT_EQ(State().releaseRoutine, rex::HostRoutineAddress<&game::ReleaseRaceChainLoads>());
    const int32_t counted_before = GuestRef<game::ProgressBlock>(game::kProgressBlock)->eventCursor;

    // In its place a race of our own that is over on its third step; the
    // flow comes to the result screen and stays there until its result.
    Store<uint32_t>(mode + game::kRaceFlowControllerOffset, FakeRaceController(created));
    EXPECT_TRUE(screen_calls_.empty());
    frames = 0;
    while (screen_calls_.empty() && frames < 60) {
      Frame();
      ++frames;
    }
    EXPECT_EQ(screen_calls_, (std::vector<std::string>{"enter", "run"})) << "entered, then run in the same update";
    EXPECT_EQ(race_calls_, (std::vector<std::string>{"step", "step", "step", "finish"}));
    for (int k = 2; k < kResultRun; ++k) {
      Frame();
      EXPECT_EQ(GuestRef<game::FlowManager>(manager_)->currentMode, 1);
      EXPECT_EQ(screen_calls_.size(), size_t(k + 1)) << "one run a frame";
    }
    EXPECT_EQ(race_calls_.size(), 4u) << "the finished race is not stepped";
    screen_calls_.clear();
    frames = 0;
    const auto done = [&] {
      const uint32_t controller = Load<uint32_t>(mode + game::kRaceFlowControllerOffset);
      return c.to_front_end ? GuestRef<game::FlowManager>(manager_)->currentMode != 1
                            : controller != 0 && controller != kFakeController;
    };
    while (!done() && frames < 60) {
      Frame();
      ++frames;
    }
    ASSERT_TRUE(done()) << frames << " frames after the result";
    if (c.to_front_end) {
      EXPECT_EQ(GuestRef<game::FlowManager>(manager_)->currentMode, 0);
      EXPECT_EQ(race_calls_, (std::vector<std::string>{"step", "step", "step", "finish", "delete 1"}));
      EXPECT_EQ(screen_calls_, (std::vector<std::string>{"run", "release"})) << "its last run, then the tear-down";
      EXPECT_EQ(Load<uint32_t>(mode + game::kRaceFlowControllerOffset), 0u);
      EXPECT_EQ(uint32_t(game::GameRaceSetup().overlay), 0u) << "released";
      EXPECT_EQ(uint32_t(game::GameRaceSetup().courseData), 0u) << "the race scene released";
      EXPECT_EQ(State().releaseRoutine, 0u) << "the race release ran";
      EXPECT_TRUE(log.Contains("[flow] mode 1 -> 0"));
    } else {
      EXPECT_EQ(race_calls_, (std::vector<std::string>{"step", "step", "step", "finish", "delete 1"}));
      EXPECT_EQ(screen_calls_, (std::vector<std::string>{"run"})) << "kept for the next run's result";
      EXPECT_EQ(GuestRef<game::FlowManager>(manager_)->currentMode, 1);
      EXPECT_NE(uint32_t(game::GameRaceSetup().overlay), 0u) << "the next run's HUD element";
    }
    EXPECT_EQ(GuestRef<game::ProgressBlock>(game::kProgressBlock)->eventCursor, counted_before + c.counted);
    int chains = 0;
    for (const std::string& line : log.Lines()) chains += line.find("[flow] chain 1 done") != std::string::npos;
    EXPECT_EQ(chains, 1) << "chain 1 started once";
  }
}

// START in the running race (the race mode allows a hold) holds it: phase
// 18 sets the pause byte, phase 19 runs the race menu with the held race
// stepped every frame; the menu's first answer resumes the race (12, the
// pause byte cleared, 13 stepping it again), its second quits it: the race
// is finished without records, torn down, and the flow returns to the front
// end.
TEST_F(RaceFlowAScriptTest, StartHoldsTheRaceForTheMenuWhoseAnswersResumeOrQuitIt) {
  vk8test::LogCapture log;
  const uint32_t mode = game::RaceFlowAObject();
  GuestRef<game::GameObject>(kRaceFlowAGame)->settleFrames = 2;
  for (int frames = 0; Load<uint32_t>(mode + game::kRaceFlowControllerOffset) == 0 && frames < 80; ++frames) Frame();
  const uint32_t created = Load<uint32_t>(mode + game::kRaceFlowControllerOffset);
  ASSERT_NE(created, 0u);
  // A race of ours that never ends by itself, whose race mode allows a hold.
  Store<uint32_t>(mode + game::kRaceFlowControllerOffset, FakeRaceController(created));
  race_steps_ = -100000;
  constexpr uint32_t kFakeMode = kFakeController + 0x1100;
  Store<uint32_t>(kFakeController + offsetof(game::RaceController, raceMode), kFakeMode);
  GuestRef<game::RaceMode>(kFakeMode)->openRace = 1;
  auto& pad = GuestRef<game::ControllerRecord>(game::ControllerRecordAddress(0))->channel;
  pad.slot = 0;
  game::PadClaimEntry(0) = 0;
  const auto phase = [&] { return int32_t(GuestRef<game::FlowModeObject>(mode)->phase); };
  const auto paused = [&] { return GuestRef<game::GameObject>(kRaceFlowAGame)->pauseFlagA; };
  const uint32_t menu = game::RaceMenuScreenA();
  const auto answer = [&](int32_t selection) {
    GuestRef<game::ScreenObject>(menu)->resultReady = 1;
    Store<int32_t>(menu + game::kSelectionScreenSelection, selection);
  };
  for (int frames = 0; phase() != 13 && frames < 10; ++frames) Frame();
  ASSERT_EQ(phase(), 13);

  for (int hold = 0; hold < 2; ++hold) {
    SCOPED_TRACE(hold == 0 ? "continue" : "quit");
    race_calls_.clear();
    pad.pressed = game::record_button::kStart;
    Frame();
    pad.pressed = 0;
    EXPECT_EQ(phase(), 18);
    EXPECT_EQ(paused(), 1);
    Frame();
    EXPECT_EQ(phase(), 19);
    Frame();
    EXPECT_EQ(phase(), 19) << "the menu waits for its answer";
    EXPECT_EQ(race_calls_, (std::vector<std::string>{"step", "step", "step"})) << "the held race is stepped";
    answer(hold);
    Frame();
    if (hold == 0) {
      EXPECT_EQ(phase(), 12);
      EXPECT_EQ(paused(), 0);
      Frame();
      EXPECT_EQ(phase(), 13);
    } else {
      EXPECT_EQ(phase(), 21);
      EXPECT_EQ(race_calls_.back(), "finish") << "the quit finishes the race";
    }
  }
  race_calls_.clear();
  for (int frames = 0; GuestRef<game::FlowManager>(manager_)->currentMode == 1 && frames < 60; ++frames) Frame();
  EXPECT_EQ(GuestRef<game::FlowManager>(manager_)->currentMode, 0);
  EXPECT_EQ(race_calls_, (std::vector<std::string>{"delete 1"})) << "torn down, never stepped again";
  EXPECT_EQ(Load<uint32_t>(mode + game::kRaceFlowControllerOffset), 0u);
  int held = 0;
  for (const std::string& line : log.Lines()) held += line.find("[flow] the race is held for the race menu") != std::string::npos;
  EXPECT_EQ(held, 2);
}

}  // namespace

namespace {

// Mode 1's frame on activities whose steps are recorded, with no script
// (the event steps run no command).
class RaceFlowAUpdateTest : public flowtest::FlowModesTest {
 protected:
  static constexpr uint32_t kTables = 0x40E00000;
  static constexpr uint32_t kEmptyEntries = 0x40E01000;
  static constexpr uint32_t kManager = 0x40E02000;
  static constexpr uint32_t kManagerTable = 0x40E03000;

  void SetUp() override {
    FlowModesTest::SetUp();
    RecordActivitySteps(kTables);
    Claim(kEmptyEntries, 0x100);
    mode_ = game::RaceFlowAObject();
    GuestRef<game::FlowModeObject>(mode_)->entryTable = kEmptyEntries;
  }
  std::vector<std::string> UpdateAt(int32_t phase) { return UpdateModeAt(mode_, &game::UpdateRaceFlowA, phase); }
  game::SystemServices& System() { return *GuestRef<game::SystemServices>(game::kSystemServices); }

  uint32_t mode_ = 0;
};

// Phases 1 to 3 step the loading activity, every other phase (0, negative
// and past the entered ones included) the screen-set object; the message
// activity is stepped last in every phase.
TEST_F(RaceFlowAUpdateTest, PhasesOneToThreeStepTheLoadingScreenAndTheOthersTheMenus) {
  const std::vector<std::string> loading = {"loading 3", "message 3"};
  const std::vector<std::string> menus = {"screen set 3", "message 3"};
  struct Case {
    int32_t phase;
    const std::vector<std::string>& steps;
  };
  const Case cases[] = {{-1, menus},  {0, menus},  {1, loading}, {2, loading}, {3, loading},
                        {4, menus},   {13, menus}, {21, menus},  {54, menus}};
  for (const Case& c : cases) EXPECT_EQ(UpdateAt(c.phase), c.steps) << "phase " << c.phase;
  EXPECT_EQ(GuestRef<game::FlowModeObject>(mode_)->framesInPhase, uint32_t(std::size(cases)))
      << "each update's event step counts a frame";
}

// The online manager's slots 3 and 16 run around the frame only while its
// state word is non-zero (slot 16 is skipped once the frame has dropped it
// to 0); the Live-connection check clears its byte +20 on every update
// while the result and changed words stay at 0 and 1, leaving the words.
TEST_F(RaceFlowAUpdateTest, TheOnlineManagerStepsAndTheLiveConnectionCheck) {
  AddRecordedOnlineManager(kManager, kManagerTable, 3);
  EXPECT_EQ(UpdateAt(13), (std::vector<std::string>{"online in", "screen set 3", "message 3", "online out"}));
  WriteBE<uint32_t>(kTables + 0x80 + 4 * 3, fakes_.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
    calls_.push_back("screen set 3");
    WriteBE<uint32_t>(kManager + game::kOnlineManagerStateOffset, 0);
    ctx.r3.u64 = 0;
  }));
  EXPECT_EQ(UpdateAt(13), (std::vector<std::string>{"online in", "screen set 3", "message 3"}));

  // State 0 from here on: neither slot, but the check still runs.
  struct Case {
    uint32_t connected, changed;
    uint8_t byte;
  };
  for (const Case& c : {Case{0, 1, 0}, Case{0, 1, 0}, Case{1, 1, 1}, Case{0, 0, 1}, Case{0, 2, 1}}) {
    SCOPED_TRACE(fmt::format("result {} changed {}", c.connected, c.changed));
    Store<uint8_t>(kManager + 20, 1);
    System().liveConnected = c.connected;
    System().liveConnectionChanged = c.changed;
    EXPECT_EQ(UpdateAt(13), (std::vector<std::string>{"screen set 3", "message 3"}));
    EXPECT_EQ(Load<uint8_t>(kManager + 20), c.byte);
    EXPECT_EQ(System().liveConnected, c.connected) << "the words are left as they are";
    EXPECT_EQ(System().liveConnectionChanged, c.changed);
  }
}

// Each visit of mode 1 (one per race) starts at phase 0 with an empty
// stack; the enter runs no handler (phase 0's would clear the race
// controller word) and keeps the events posted while another mode ran.
TEST_F(RaceFlowAUpdateTest, EachEnterStartsAtPhaseZeroAndKeepsTheRing) {
  auto m = GuestRef<game::FlowModeObject>(mode_);
  for (int visit = 0; visit < 2; ++visit) {
    SCOPED_TRACE(visit);
    m->phase = 13 + visit;
    m->stackCount = 2;
    m->framesInPhase = 30;
    m->phaseChanged = 0;
    Store<uint32_t>(mode_ + game::kRaceFlowControllerOffset, 0x1234);
    game::PostFlowEvent(mode_, 9 + visit);
    const uint32_t read = m->readIndex, write = m->writeIndex;
    EXPECT_EQ(game::EnterRaceFlowA(mode_), 0u);
    EXPECT_EQ(m->phase, 0);
    EXPECT_EQ(m->phaseChanged, 1);
    EXPECT_EQ(m->framesInPhase, 0u);
    EXPECT_EQ(m->stackCount, 0u);
    EXPECT_EQ(Load<uint32_t>(mode_ + game::kRaceFlowControllerOffset), 0x1234u);
    EXPECT_EQ(m->readIndex, read);
    EXPECT_EQ(m->writeIndex, write);
    EXPECT_EQ(m->ring[(write - 1) & 15], 9 + visit);
  }
  // The next update drains them, ahead of its own events.
  UpdateAt(0);
  EXPECT_EQ(m->readIndex, m->writeIndex);
}

}  // namespace
