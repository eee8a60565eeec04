// The online result screen's state machine, its entry from the last race's
// outcome, its movie textures, its movie input and its unlock layer.
#include "game/online_screens/result_screen.h"

#include <cstring>
#include <string>
#include <vector>

#include "game/controllers/controller_record.h"
#include "game/draw2d/font_system.h"
#include "game/game_flow/game_state.h"
#include "game/online_screens/result_panel.h"
#include "game/race_modes/race_globals.h"
#include "game/save_data/progress_block.h"
#include "game/scene/texture_registry.h"
#include "game/system_services/system_services.h"
#include "game/ui_movie_player/movie_control.h"
#include "game/ui_movie_player/movie_input.h"
#include "lobby_fixture.h"

namespace {

using namespace game;

class ResultScreen : public lobbytest::LobbyTest {
 protected:
  static constexpr uint32_t kScreen = 0x40680000;
  static constexpr uint32_t kRecords = 0x406A0000;

  void SetUp() override {
    LobbyTest::SetUp();
    Claim(kScreen, kOnlineResultScreenSize);
    Claim(kRecords, 0x4000);
    std::memset(GuestToHost(kScreen), 0, kOnlineResultScreenSize);
    std::memset(GuestToHost(kRecords), 0, 0x4000);
    WriteOnlineResultImageData();
    ClearRaceModeGlobals();
    ResetResultScreenGlobals();
    Build();
    GameStateRecord().onlineManager = manager_;
    R().onlineManager = manager_;
    // The texture a name gives: the key's low bits mark the entry.
    fakes_.Add(rex::HostRoutineAddress<&AcquireNamedTexture>(), [this](rex::PPCContext& c, uint8_t*) {
      keys_.push_back(c.r5.u32);
      names_.push_back(reinterpret_cast<const char*>(GuestToHost(c.r3.u32)));
      c.r3.u64 = 0x7000 + (c.r5.u32 & 0xFFF);
    });
  }
  void TearDown() override {
    GameStateRecord().onlineManager = 0;
    LobbyTest::TearDown();
  }
  static OnlineResultScreen& R() { return ResultScreenAt(kScreen); }
  static uint32_t List() { return kScreen + uint32_t(offsetof(OnlineResultScreen, textures)); }

  // A result movie record at `at` with textures (name, slot).
  static void WriteRecord(uint32_t at, const std::vector<std::pair<std::string, uint32_t>>& textures) {
    game::Store<uint32_t>(at, 0);
    game::Store<int32_t>(at + 4, int32_t(textures.size()));
    uint32_t names = at + 8 + 12 * uint32_t(textures.size());
    for (uint32_t i = 0; i < textures.size(); ++i) {
      game::Store<uint32_t>(at + 8 + 12 * i, names - at);
      game::Store<uint32_t>(at + 12 + 12 * i, textures[i].second);
      std::memcpy(GuestToHost(names), textures[i].first.c_str(), textures[i].first.size() + 1);
      names += uint32_t(textures[i].first.size()) + 1;
    }
  }
  std::vector<uint32_t> keys_;
  std::vector<std::string> names_;
  // The texture list position each handle was given (handles 2 to 7, then
  // the main handle).
  static std::vector<uint32_t> Positions() {
    std::vector<uint32_t> p;
    const uint32_t first = kScreen + uint32_t(offsetof(OnlineResultScreen, movies));
    for (uint32_t i = 1; i < 7; ++i) p.push_back(UiHandleAt(first + kUiMovieHandleSize * i)->defaultImageTable);
    p.push_back(UiHandleAt(kScreen + uint32_t(offsetof(OnlineResultScreen, mainMovie)))->defaultImageTable);
    return p;
  }
};

// The per-frame state steps: each row starts the screen in a state and
// runs it a number of calls; the screen's state, flow step, result code,
// finished byte and the last call's answer are what the player's screen
// then does.
TEST_F(ResultScreen, TheStateStepsMoveTheScreenAsTheirTableSays) {
  struct Row {
    const char* what;
    int32_t state, mode, flow, returnState;
    uint8_t menuDone;
    int calls;
    int32_t wantState, wantFlow, wantCode;
    uint8_t wantFinished;
    int32_t wantAnswer;
  };
  const Row rows[] = {
      {"state 2 waits 29 calls", 2, 7, 0, 2, 0, 29, 2, 0, -1, 0, 0},
      {"state 2 moves on the 30th call (flow step 4 opens the board: flow step 5)", 2, 7, 0, 2, 0, 30, 5, 5, -1, 0, 0},
      {"state 3 moves on the 30th call, flow step 15 (waiting for its dialog)", 3, 10, 0, 3, 0, 30, 5, 15, -1, 0, 0},
      {"state 3 waits 29 calls", 3, 10, 0, 3, 0, 29, 3, 0, -1, 0, 0},
      {"state 4: the awards, then 5", 4, 3, 0, 4, 0, 1, 5, 0, -1, 0, 0},
      {"state 4 in mode 9: 17", 4, 9, 0, 4, 0, 1, 17, 0, -1, 0, 0},
      {"state 8 waits for the menu", 8, 3, 0, 6, 0, 3, 8, 0, -1, 0, 0},
      {"state 8 back to the return state", 8, 3, 0, 6, 1, 1, 6, 0, -1, 0, 0},
      {"state 10 finishes with 1", 10, 3, 0, 4, 0, 1, 10, 0, 1, 1, 1},
      {"state 12 finishes with 2", 12, 3, 0, 4, 0, 1, 12, 0, 2, 1, 1},
      {"state 13 finishes with 3", 13, 3, 0, 4, 0, 1, 13, 0, 3, 1, 1},
      {"state 10 waits while a flow step runs (first call; the tail closes the dialog)", 10, 3, 18, 4, 0, 1, 10, 0, -1, 0, 0},
      {"state 10 finishes once the flow is idle", 10, 3, 18, 4, 0, 2, 10, 0, 1, 1, 1},
      {"state 15 in mode 10 finishes with 0", 15, 10, 0, 4, 0, 1, 15, 0, 0, 1, 1},
      {"state 15 in mode 9 finishes with 0", 15, 9, 0, 4, 0, 1, 15, 0, 0, 1, 1},
      {"state 16 waits for the menu", 16, 3, 0, 4, 0, 2, 16, 0, -1, 0, 0},
      {"state 16 finishes keeping the code", 16, 3, 0, 4, 1, 1, 16, 0, -1, 1, 1},
      {"state 18 only the tail", 18, 9, 0, 4, 1, 3, 18, 0, -1, 0, 0},
      {"state 21 only the tail", 21, 9, 0, 4, 1, 3, 21, 0, -1, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::memset(GuestToHost(kScreen), 0, kOnlineResultScreenSize);
    R().onlineManager = manager_;
    ResetResultScreenGlobals();
    R().screenState = row.state;
    R().resultMode = row.mode;
    R().flowStep = row.flow;
    R().dialogOpen = row.flow == 18 ? 1 : 0;  // step 18 closes an open dialog that is no longer shown
    R().returnState = row.returnState;
    R().resultCode = -1;
    R().menu.finished = row.menuDone;
    int32_t answer = -7;
    for (int i = 0; i < row.calls; ++i) answer = RunOnlineScreenStateMachine(kScreen);
    EXPECT_EQ(int32_t(R().screenState), row.wantState);
    EXPECT_EQ(int32_t(R().flowStep), row.wantFlow);
    EXPECT_EQ(int32_t(R().resultCode), row.wantCode);
    EXPECT_EQ(R().finished, row.wantFinished);
    EXPECT_EQ(answer, row.wantAnswer);
  }
}

// State 3's ready word: it is 0 at first, so each visit waits 30 calls and
// leaves it at -1; a second visit waits again.
TEST_F(ResultScreen, StateThreeWaitsThirtyCallsOnEveryVisit) {
  for (int visit = 0; visit < 2; ++visit) {
    R().screenState = 3;
    R().resultMode = 10;
    for (int i = 0; i < 29; ++i) RunOnlineScreenStateMachine(kScreen);
    EXPECT_EQ(int32_t(R().screenState), 3) << visit;
    EXPECT_EQ(R().dialogDisplayB, 1);
    RunOnlineScreenStateMachine(kScreen);
    EXPECT_EQ(int32_t(R().screenState), 5) << visit;
  }
}

// State 17 keeps the session-active word from the busy test and moves on
// to 18 with flow step 17 once the session is idle.
TEST_F(ResultScreen, StateSeventeenWaitsForTheSessionToBeIdle) {
  R().screenState = 17;
  R().resultMode = 9;
  R().sessionActive = 1;
  RunOnlineScreenStateMachine(kScreen);
  const int32_t busy = IsOnlineActivityBusy(kScreen);
  EXPECT_EQ(int32_t(R().sessionActive), busy);
  if (busy == 0) {
    EXPECT_EQ(int32_t(R().screenState), 18);
    // The flow's step 17 opens its dialog in the same call's tail and waits
    // for it to show.
    EXPECT_EQ(int32_t(R().flowStep), 17);
    EXPECT_EQ(R().dialogOpen, 1);
  } else {
    EXPECT_EQ(int32_t(R().screenState), 17);
  }
}

// The text settings: a held analog value A speeds the text steps up, B
// more, B winning over A.
TEST_F(ResultScreen, TheTextStepsFollowTheAnalogValues) {
  auto& pad = GuestRef<ControllerRecord>(ControllerRecordAddress(0))->channel;
  auto font = GuestRef<FontSystem>(GetFontSystem());
  struct Row {
    uint16_t a, b;
    float want;
  } rows[] = {{0, 0, 1.0f}, {64, 64, 1.0f}, {65, 0, 2.0f}, {0, 65, 4.0f}, {200, 200, 4.0f}};
  R().screenState = 18;
  for (const Row& row : rows) {
    pad.analog[8] = row.a;
    pad.analog[9] = row.b;
    RunOnlineScreenStateMachine(kScreen);
    EXPECT_EQ(float(font->horizontalStep), row.want) << row.a << " " << row.b;
    EXPECT_EQ(float(font->verticalStep), row.want);
  }
  pad.analog[8] = 0;
  pad.analog[9] = 0;
}

// Entry: the result mode from the last race kind and the local result, the
// first state, the result code and the dialog fields.
TEST_F(ResultScreen, EntryChoosesTheResultModeAndTheFirstState) {
  struct Row {
    int32_t kind, localPlace, localResult, firstResult, secondResult;
    int32_t wantMode, wantState;
  };
  const Row rows[] = {
      {0, 0, 3000, 3000, 0, 1, 4},     // event race won, no event after it
      {0, 2, 3000, 0, 0, -1, 4},       // not first: -1
      {0, 0, -1, -1, 0, 2, 4},         // no local result: 1 + 1
      {1, 0, 3000, 3000, 0, 3, 4},
      {1, 0, -1, -1, 0, 4, 4},
      {2, 0, -1, -1, 0, 8, 4},         // 7 without a result is 8, first state 4
      {3, 0, -1, -1, -1, 6, 4},        // both first results -1: 6, not increased
      {3, 0, 3000, 3000, 0, 5, 4},
      {4, 0, 3000, 3000, 0, 10, 3},    // ranked: state 3
      {4, 0, -1, -1, 0, 10, 3},        // 10 is not increased
      {5, 0, 3000, 3000, 0, 9, 4},
      {6, 0, 3000, 3000, 0, 3, 4},     // any other kind: 3
      {-1, 0, 3000, 3000, 0, 3, 4},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "kind " << row.kind << " place " << row.localPlace);
    std::memset(GuestToHost(kScreen), 0, kOnlineResultScreenSize);
    R().onlineManager = manager_;
    Progress().raceType = row.kind;
    Progress().eventCursor = 0;
    Progress().selectedEvents[0] = -1;
    Progress().selectedEvents[1] = -1;
    Results().localPlace = row.localPlace;
    Results().resultTimes[0] = row.firstResult;
    Results().resultTimes[1] = row.secondResult;
    Results().resultTimes[row.localPlace] = row.localResult;
    R().answer = 5;
    R().dialogOpen = 1;
    EnterOnlineResultScreen(kScreen);
    EXPECT_EQ(int32_t(R().resultMode), row.wantMode);
    EXPECT_EQ(int32_t(R().screenState), row.wantState);
    EXPECT_EQ(int32_t(R().returnState), row.wantState);
    EXPECT_EQ(int32_t(R().resultCode), -1);
    EXPECT_EQ(int32_t(R().answer), -1);
    EXPECT_EQ(R().dialogOpen, 0);
    EXPECT_EQ(int32_t(R().flowStep), 0);
    if (row.wantMode == 10) {
      EXPECT_EQ(int32_t(R().statsWriteResult), 0);
    }
    if (row.wantMode == 9) {
      EXPECT_EQ(int32_t(R().statsWriteResult), 1);
    }
    if (row.wantMode >= 9) {
      EXPECT_EQ(int32_t(R().sessionActive), 1);
    }
    ReleaseOnlineResultScreen(kScreen);
  }
}

// Mode 1 with an event after the selected one becomes mode 0.
TEST_F(ResultScreen, AWonEventWithAnotherEventAfterItIsModeZero) {
  Progress().raceType = 0;
  Progress().eventCursor = 0;
  Progress().selectedEvents[0] = 0;
  Progress().selectedEvents[1] = 1;
  Results().localPlace = 0;
  Results().resultTimes[0] = 3000;
  EnterOnlineResultScreen(kScreen);
  EXPECT_EQ(int32_t(R().resultMode), 0);
  ReleaseOnlineResultScreen(kScreen);
}

// The record check: the smallest split (the later one on ties) takes the
// split flag; the race record beaten sets the new-record flag as well.
TEST_F(ResultScreen, TheRecordCheckFlagsTheBestSplitTheLaterOnTies) {
  struct Row {
    int32_t splits[3];
    int32_t raceRecord, splitRecord, localResult;
    int32_t wantNew, wantFlags[3];
  };
  const Row rows[] = {
      {{500, 400, 600}, 9000, 0, 8000, 1, {0, 1, 0}},    // race record not below the result
      {{500, 400, 400}, 9000, 0, 8000, 1, {0, 0, 1}},    // tie: the later split
      {{500, 400, 600}, 7000, 450, 8000, 0, {0, 1, 0}},  // only the split record
      {{500, 400, 600}, 7000, 300, 8000, 0, {0, 0, 0}},  // neither
      {{-1, 400, 600}, 7000, 0, 8000, 0, {1, 0, 0}},     // -1 takes part
  };
  for (const Row& row : rows) {
    std::memset(GuestToHost(kScreen), 0, kOnlineResultScreenSize);
    R().onlineManager = manager_;
    Progress().raceType = 1;
    Results().localPlace = 0;
    Results().resultTimes[0] = row.localResult;
    for (int i = 0; i < 3; ++i) Results().timeWords[i] = row.splits[i];
    Results().recordTotal = row.raceRecord;
    Results().recordBestLap = row.splitRecord;
    EnterOnlineResultScreen(kScreen);
    EXPECT_EQ(int32_t(R().newRecordFlag), row.wantNew) << row.splits[0] << " " << row.raceRecord;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(int32_t(R().splitRecordFlags[i]), row.wantFlags[i]) << i;
    ReleaseOnlineResultScreen(kScreen);
  }
}

// The accumulated value grows by the course value per split until a -1 and
// stops once above 1,610,000,000 (by at most one course value); modes 5 and
// 6 add nothing.
TEST_F(ResultScreen, TheAccumulatedValueGrowsPerSplitUntilItsCap) {
  struct Row {
    int32_t kind, start, splits[3];
    bool grows;
  } rows[] = {
      {1, 100, {500, 400, 600}, true},
      {1, 100, {500, -1, 600}, true},
      {1, kAccumulatedValueCap + 1, {500, 400, 600}, false},
      {3, 100, {500, 400, 600}, false},  // mode 5: nothing
  };
  for (const Row& row : rows) {
    std::memset(GuestToHost(kScreen), 0, kOnlineResultScreenSize);
    R().onlineManager = manager_;
    Progress().raceType = row.kind;
    AccumulatedValue(Progress()) = row.start;
    Results().localPlace = 0;
    Results().resultTimes[0] = 3000;
    for (int i = 0; i < 3; ++i) Results().timeWords[i] = row.splits[i];
    EnterOnlineResultScreen(kScreen);
    // The course value is the item field the record tables give for the
    // course record (-1 or a value: the test compares with it).
    const int32_t course = GetItemField24(kScreen + uint32_t(offsetof(OnlineResultScreen, records)), R().courseRecord);
    int32_t want = row.start;
    if (row.grows) {
      for (int i = 0; i < 3 && row.splits[i] != -1 && want <= kAccumulatedValueCap; ++i) want += course;
    }
    EXPECT_EQ(int32_t(AccumulatedValue(Progress())), want) << row.kind << " " << row.start;
    ReleaseOnlineResultScreen(kScreen);
  }
}

// The textures of handles 2 to 7 and the main handle: distinct keys that go
// on from the running count, slots from each movie's list position, a
// movie without textures handing its unchanged position on; movie 1 gets
// none.
TEST_F(ResultScreen, TheMoviesTexturesTakeRunningKeysAndTheirSlots) {
  const uint32_t table = kRecords;
  const uint32_t records = kRecords + 0x100;
  // Word 2 + k: movie 1 .. 5, main, 6, 7.
  std::vector<std::vector<std::pair<std::string, uint32_t>>> textures = {
      {{"m1", 0}}, {{"m2a", 1}, {"m2b", 0}}, {}, {{"m4", 0}}, {}, {{"main", 0}}, {{"m6", 0}}, {}};
  for (uint32_t k = 0; k < kResultTableMovies; ++k) {
    WriteRecord(records + 0x200 * k, textures[k]);
    game::Store<uint32_t>(table + 4 * (2 + k), records + 0x200 * k);
  }
  AcquireScreenMovieTextures(kScreen, table);
  // Order: handles 2..7 (words 3, 4, 5, 6, 8, 9), then the main handle (word 7).
  EXPECT_EQ(names_, (std::vector<std::string>{"m2a", "m2b", "m4", "m6", "main"}));
  EXPECT_EQ(keys_, (std::vector<uint32_t>{0x4000000, 0x4000001, 0x4000002, 0x4000003, 0x4000004}));
  EXPECT_EQ(int32_t(R().textureCount), 5);
  // m2: slots 1 and 0 from position 0; m4 from position 2; m6 from 3; main from 4.
  EXPECT_EQ(uint32_t(R().textures[0]), 0x7001u);
  EXPECT_EQ(uint32_t(R().textures[1]), 0x7000u);
  EXPECT_EQ(uint32_t(R().textures[2]), 0x7002u);
  EXPECT_EQ(uint32_t(R().textures[3]), 0x7003u);
  EXPECT_EQ(uint32_t(R().textures[4]), 0x7004u);
  EXPECT_EQ(Positions(), (std::vector<uint32_t>{List(), List() + 8, List() + 8, List() + 12, List() + 12, List() + 16, List() + 16}))
      << "every handle gets its position, the empty movies the unchanged one";
}

// Outside input: a slot outside the 200-entry list and a count past the
// list acquire nothing for those entries; the others still load.
TEST_F(ResultScreen, ASlotOrACountOutsideTheListAcquiresNothingForThatEntry) {
  const uint32_t record = kRecords;
  WriteRecord(record, {{"in", 3}, {"out", 200}, {"far", 0xFFFFFFF0u}, {"in2", 199}});
  const uint32_t handle = kScreen + uint32_t(offsetof(OnlineResultScreen, movies));
  EXPECT_EQ(AcquireMovieTextures(kScreen, record, handle, List()), 4);
  EXPECT_EQ(names_, (std::vector<std::string>{"in", "in2"}));
  EXPECT_EQ(uint32_t(R().textures[3]), 0x7000u);
  EXPECT_EQ(uint32_t(R().textures[199]), 0x7003u);
  // From position 198 slot 3 lies past the list.
  names_.clear();
  EXPECT_EQ(AcquireMovieTextures(kScreen, record, handle, List() + 4 * 198), 2) << "the count is cut to the room";
  EXPECT_EQ(names_, std::vector<std::string>{});
  // A huge count reads no more than the list's room of entries.
  game::Store<int32_t>(record + 4, 0x7FFFFFFF);
  names_.clear();
  EXPECT_EQ(AcquireMovieTextures(kScreen, record, handle, List()), 200);
  // A negative count acquires nothing and still hands the position on.
  game::Store<int32_t>(record + 4, -5);
  names_.clear();
  EXPECT_EQ(AcquireMovieTextures(kScreen, record, handle, List() + 40), 0);
  EXPECT_TRUE(names_.empty());
  EXPECT_EQ(uint32_t(UiHandleAt(handle)->defaultImageTable), List() + 40);
}

// Set-up without textures: no texture list for the movies and no texture;
// the current-movie reference is the first handle; the links tie handles
// and entries.
TEST_F(ResultScreen, SetUpWithoutTexturesLoadsNoneAndLinksTheHandles) {
  const uint32_t table = kRecords;
  for (uint32_t k = 0; k < kResultTableMovies; ++k) {
    WriteRecord(kRecords + 0x100 + 0x100 * k, {{"t", 0}});
    game::Store<uint32_t>(table + 4 * (2 + k), kRecords + 0x100 + 0x100 * k);
  }
  InitOnlineResultScreen(kScreen, table, 0);
  EXPECT_TRUE(names_.empty());
  const uint32_t first = kScreen + uint32_t(offsetof(OnlineResultScreen, movies));
  EXPECT_EQ(uint32_t(R().base.movieSlots[10]), first);
  for (uint32_t i = 0; i < kResultScreenMovies; ++i) {
    const uint32_t handle = first + kUiMovieHandleSize * i;
    const uint32_t link = kScreen + uint32_t(offsetof(OnlineResultScreen, links)) + 12 * i;
    EXPECT_EQ(uint32_t(UiHandleAt(handle)->listener), link) << i;
    EXPECT_EQ(uint32_t(R().links[i].handle), handle) << i;
  }
  EXPECT_EQ(uint32_t(R().links[kResultScreenMovies].owner), kScreen);
  for (const auto& link : R().links) {
    EXPECT_EQ(uint32_t(link.classTable), ResultScreenLinkClass());
    EXPECT_EQ(uint32_t(link.owner), kScreen);
  }
  InitOnlineResultScreen(kScreen, table, 1);
  EXPECT_EQ(names_.size(), 7u) << "with textures: handles 2 to 7 and the main handle";
  ReleaseOnlineResultScreen(kScreen);
  for (uint32_t t : {0u, 6u}) EXPECT_EQ(uint32_t(R().textures[t]), 0u);
}

// The race's load task acquires the textures before the race's set-up
// builds the movies without textures: the handles keep the list positions
// they were given, so the movies still draw their textures.
TEST_F(ResultScreen, SetUpWithoutTexturesKeepsThePositionsAnEarlierAcquisitionGave) {
  const uint32_t table = kRecords;
  for (uint32_t k = 0; k < kResultTableMovies; ++k) {
    WriteRecord(kRecords + 0x100 + 0x100 * k, {{"t", 0}});
    game::Store<uint32_t>(table + 4 * (2 + k), kRecords + 0x100 + 0x100 * k);
  }
  AcquireScreenMovieTextures(kScreen, table);
  const std::vector<uint32_t> given = Positions();
  ASSERT_EQ(given, (std::vector<uint32_t>{List(), List() + 4, List() + 8, List() + 12, List() + 16, List() + 20, List() + 24}));
  names_.clear();
  InitOnlineResultScreen(kScreen, table, 0);
  EXPECT_TRUE(names_.empty());
  EXPECT_EQ(Positions(), given);
  const uint32_t first = kScreen + uint32_t(offsetof(OnlineResultScreen, movies));
  EXPECT_EQ(uint32_t(UiHandleAt(first)->defaultImageTable), 0u) << "movie 1 was given none";
  ReleaseOnlineResultScreen(kScreen);
}

// The main movie takes the pad only while the dialog is open.
TEST_F(ResultScreen, TheMainMovieTakesInputOnlyWhileTheDialogIsOpen) {
  std::vector<std::string> calls;
  fakes_.Add(rex::HostRoutineAddress<&PostGamepadToMovie>(), [&](rex::PPCContext&, uint8_t*) { calls.push_back("pad"); });
  fakes_.Add(rex::HostRoutineAddress<&AdvanceMovie>(), [&](rex::PPCContext&, uint8_t*) { calls.push_back("advance"); });
  fakes_.Add(rex::HostRoutineAddress<&DrawUiMovie>(), [&](rex::PPCContext&, uint8_t*) { calls.push_back("draw"); });
  ForwardResultScreenInput(kScreen);
  EXPECT_TRUE(calls.empty());
  R().dialogOpen = 1;
  ForwardResultScreenInput(kScreen);
  EXPECT_EQ(calls, (std::vector<std::string>{"pad", "advance", "draw"}));
}

// A layer that is gone (none could be opened) ends state 1: state 4, the
// layer byte cleared.
TEST_F(ResultScreen, AnEndedUnlockLayerMovesTheScreenToStateFour) {
  R().screenState = 1;
  RunOnlineScreenStateMachine(kScreen);
  EXPECT_EQ(R().layerActive, 1);
  StepResultMovieLayer(kScreen);
  EXPECT_EQ(R().layerActive, 0);
  EXPECT_EQ(int32_t(R().screenState), 4);
}

// Continue from the main movie's link entry (the set-up binds every entry
// to the screen): state 10 outside the online session sequence, and the
// state machine then finishes with result 1; in result mode 7 the session
// sequence (state 11) instead.
TEST_F(ResultScreen, ContinueThroughTheMainLinkEndsTheScreen) {
  InitOnlineResultScreen(kScreen, 0, 0);
  R().resultMode = 10;
  R().screenState = 5;
  OnResultScreenEvent(ResultMainLink(kScreen), kResultContinueEvent, 0);
  EXPECT_EQ(int32_t(R().screenState), 10);
  EXPECT_EQ(RunOnlineScreenStateMachine(kScreen), 1);
  EXPECT_EQ(int32_t(R().resultCode), 1);
  EXPECT_EQ(R().finished, 1);
  R().resultMode = 7;
  R().screenState = 5;
  GameStateRecord().twoPlayer = 0;
  Progress().rivalMode = 0;
  OnResultScreenEvent(ResultMainLink(kScreen), kResultContinueEvent, 0);
  EXPECT_EQ(int32_t(R().screenState), 11);
  ReleaseOnlineResultScreen(kScreen);
}

}  // namespace
