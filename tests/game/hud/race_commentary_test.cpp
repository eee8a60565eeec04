// The race commentary on a race state, cars and a tuning record of the
// test's own, with the voice's event entry replaced by a recorder: cue
// requests (once until re-armed, the deferred slot), the reset's picks, the
// frame step's phases, and the rules of laps, finish, the cars around the
// player and the player car's state, zones and timers.
#include <bit>
#include <cstring>
#include <vector>

#include "game/audio_control/voice_system.h"
#include "game/course/course_data.h"
#include "game/data_tables/record_block.h"
#include "game/hud/race_commentary.h"
#include "game/hud/race_hud_base.h"
#include "game/main_loop/game_run.h"
#include "game/main_loop/main_loop_data.h"
#include "game/race_modes/race_modes_data.h"
#include "game/race_modes/race_state.h"
#include "game/save_data/progress_block.h"
#include "car_motion.h"
#include "guest_test.h"

namespace {

using namespace game;

// The blocks lie at fixed guest addresses spaced so that none overlaps the next. kOrder has no
// claim of its own: it sits 0x100 bytes into the 0x200 claimed at kCarArray, which leaves room for
// 64 car pointers before the running order starts.
constexpr uint32_t kState = 0x40100000;
constexpr uint32_t kBuffer = 0x40110000;
constexpr uint32_t kCars = 0x40200000;
// Twenty strides are claimed in SetUp, and the largest race here has 19 cars, so raising a test
// above 20 cars needs a larger claim.
constexpr uint32_t kCarStride = 0x1000;
constexpr uint32_t kCarArray = 0x40300000;
constexpr uint32_t kOrder = 0x40300100;
constexpr uint32_t kCommentary = 0x40310000;
constexpr uint32_t kRecord = 0x40320000;
constexpr uint32_t kView = 0x40321000;
constexpr uint32_t kGame = 0x40330000;
constexpr uint32_t kSections = 0x40340000;
constexpr uint32_t kSectionData = 0x40350000;

// Race-state, player-record and car words, as the commentary reads them.
constexpr uint32_t kGameModeWord = 60, kVariantWord = 44, kCourseWord = 744, kViewWord = 748, kLapsWord = 764,
                   kTimerWord = 776, kFinishWord = 784, kLevelWord = 856;
// These offsets count from a player record, not from the race state: player n's record starts at
// 824 + 252 * n. kLevels is the first of three consecutive floats.
constexpr uint32_t kLaps = 144, kPlace = 148, kClock = 152, kLastLap = 156, kBestLap = 160, kDistance = 192,
                   kLevels = 228;
constexpr uint32_t kCarActive = 16, kCarPace = 240, kCarVariant = 696, kCarOwnEvent = 768, kCarOwnMagnitude = 780,
                   kCarContact = 820, kCarContactMagnitude = 832, kCarState = 944, kCarCount = 960,
                   kCarDistance = 984, kCarLaps = 1036;
// Length of the loop in distance units. The distances used by the tests lie between 0 and 16, and
// a car a whole lap behind is 16 further back.
constexpr int32_t kLoop = 16;

uint32_t Car(int32_t i) { return kCars + uint32_t(i) * kCarStride; }

// Fixture that lays out a race in guest memory, runs the real rules on it and collects the cue
// numbers they ask for. A test writes state with the S, P and Car helpers, calls Reset, calls a
// rule or the frame step, and compares Take with the expected list.
class RaceCommentaryTest : public vk8test::GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    Claim(kState, sizeof(RaceState));
    Claim(kBuffer, sizeof(RaceStateBuffer));
    Claim(kCars, 20 * kCarStride);
    Claim(kCarArray, 0x200);
    Claim(kCommentary, sizeof(RaceCommentary));
    Claim(kRecord, sizeof(CommentaryRecord));
    Claim(kView, sizeof(RecordBlock));
    Claim(kGame, sizeof(GameObject));
    Claim(kSections, sizeof(CourseSectionTable));
    // One claim covers the whole run of rule counters, from the close-behind table to the zone
    // entry clock. It relies on kZoneEntryClock having the higher address, since the subtraction
    // is unsigned.
    Claim(kCloseBehindCounts, kZoneEntryClock + 4 - kCloseBehindCounts);
    Claim(kProgressBlock, kProgressBlockSize);
    Claim(kVoiceSystemAddress, sizeof(VoiceSystem));
    WriteBE<uint32_t>(kRaceStateHudPointerAddress, kState);
    WriteBE<uint32_t>(kGameObjectPointer, kGame);
    WriteBE<int32_t>(kCourseLineLoopCountAddress, kLoop);
    WriteBE<uint32_t>(kCommentaryChainHead, kView);
    WriteCommentaryImageData();
    WriteBE<float>(kSpeedFactor, 3.6f);
    // The chain: one block of one record.
    auto view = rex::GuestRef<RecordBlock>(kView);
    // The commentary finds its tuning record by walking from the chain head to this block and then
    // to firstRecord, so the count, the stride and the address must agree with the record written
    // below.
    view->recordCount = 1;
    view->recordStride = sizeof(CommentaryRecord);
    view->firstRecord = kRecord;
    auto record = rex::GuestRef<CommentaryRecord>(kRecord);
    // A negative count keeps a cue played once it has been asked for. With that as the default, a
    // repeated cue in any list means that a rule ignored the played flag, not that the cue was
    // re-armed.
    for (auto& count : record->rearmCounts) count = -1;
    for (auto& weight : record->cueSetWeights) weight = 1;
    // The two limits form the magnitude bands of the event cues: 0.2 is below both and silent, 0.5
    // is in the lower band, and 0.75 already counts as the upper one.
    record->lowerMagnitude = 0.25f;
    record->upperMagnitude = 0.75f;
    // Player 0's car 0, two laps, no other car yet.
    S(kLapsWord, 2);
    // Offset 248 in player 0's record is the pointer to the player's car. Rules that read car
    // words reach them through it, so it must be set before any rule runs.
    WriteBE<uint32_t>(kState + 824 + 248, Car(0));
    SetCars(1);
    // The replaced routine takes the cue number from r4 and returns 0 in r3. Cues are recorded in
    // call order, which lets the tests compare sequences as well as sets.
    fakes_.Add(kPostVoiceEventAddress, [this](rex::PPCContext& ctx, uint8_t*) {
      cues_.push_back(int32_t(ctx.r4.u32));
      ctx.r3.u64 = 0;
    });
  }

  static void S(uint32_t offset, int32_t v) { rex::Store<int32_t>(kState + offset, v); }
  static void P(uint32_t offset, int32_t v, int32_t player = 0) { rex::Store<int32_t>(kState + 824 + 252 * player + offset, v); }
  static void PF(uint32_t offset, float v, int32_t player = 0) { rex::Store<float>(kState + 824 + 252 * player + offset, v); }
  static void CarW(int32_t i, uint32_t offset, int32_t v) { rex::Store<int32_t>(Car(i) + offset, v); }
  static void CarF(int32_t i, uint32_t offset, float v) { rex::Store<float>(Car(i) + offset, v); }
  // n active cars in the car array, the running order in car order.
  static void SetCars(int32_t n) {
    // The race state holds the car array pointer at 1900, the running order at 1908 and the number
    // of cars at 1912. Calling this again puts the order back to car order but leaves other car
    // words alone, so a test that needs another order calls SetOrder afterwards.
    S(1900, int32_t(kCarArray));
    S(1908, int32_t(kOrder));
    S(1912, n);
    for (int32_t i = 0; i < n; ++i) {
      rex::Store<uint32_t>(kCarArray + 4 * uint32_t(i), Car(i));
      rex::Store<uint32_t>(kOrder + 4 * uint32_t(i), Car(i));
      CarW(i, kCarActive, 1);
    }
  }
  static void SetOrder(std::initializer_list<int32_t> cars) {
    uint32_t k = 0;
    // Only the entries given are rewritten and the car count is not touched, so the list should
    // name every car that SetCars made active.
    for (int32_t i : cars) rex::Store<uint32_t>(kOrder + 4 * k++, Car(i));
  }
  // The player car (0) and its neighbour (1), both with a contact event.
  static void ContactPair() {
    SetCars(2);
    SetOrder({0, 1});
    CarW(0, kCarContact, 1);
    CarW(1, kCarContact, 1);
  }
  static rex::GuestRef<RaceCommentary> C() { return rex::GuestRef<RaceCommentary>(kCommentary); }
  static rex::GuestRef<CommentaryRecord> R() { return rex::GuestRef<CommentaryRecord>(kRecord); }
  // Clears the recorder as well, so a test starts from an empty list. Race state, car words and
  // the tuning record written earlier stay in force, which is why many tests set them before the
  // call.
  void Reset() {
    ResetRaceCommentary(kCommentary);
    cues_.clear();
  }
  // Takes the cues asked for so far.
  std::vector<int32_t> Take() { return std::exchange(cues_, {}); }

  vk8test::FakeRoutines fakes_;
  std::vector<int32_t> cues_;
};

using Cues = std::vector<int32_t>;

// An immediate cue is posted at the request. A deferred one waits in a single slot for each player
// until the flush, and the played flag is kept by cue and player.
TEST_F(RaceCommentaryTest, RequestsPlayImmediateCuesOnceAndKeepTheLastDeferredCueForTheFlush) {
  Reset();
  RequestCommentaryCue(kCommentary, 12, 0);
  RequestCommentaryCue(kCommentary, 12, 0);
  EXPECT_EQ(Take(), Cues{12}) << "asked twice, played once";
  RequestCommentaryCue(kCommentary, 12, 1);
  EXPECT_EQ(Take(), Cues{12}) << "the flags are the player's";

  // Both cues are deferred and share player 0's slot, so 56 replaces 55. The lost 55 is not marked
  // as played and may still be asked for later: the flag is set when a cue is posted, not when it
  // is requested.
  RequestCommentaryCue(kCommentary, 55, 0);
  RequestCommentaryCue(kCommentary, 56, 0);
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(C()->pending[0], 56);
  FlushPendingCues(kCommentary);
  EXPECT_EQ(Take(), Cues{56});
  EXPECT_EQ(C()->played[56][0], 1);
  EXPECT_EQ(C()->played[55][0], 0);
  EXPECT_EQ(C()->pending[0], -1);

  // The class boundaries: 148 and 156 immediate, 149 and 157 deferred.
  for (int32_t cue : {148, 149, 156, 157}) RequestCommentaryCue(kCommentary, cue, 1);
  EXPECT_EQ(Take(), (Cues{148, 156}));
  EXPECT_EQ(C()->pending[1], 157);
  // A deferred cue already played is emptied from its slot unplayed.
  C()->played[157][1] = 1;
  // The flush looks at the played flag again before posting. The slot has to be emptied even when
  // nothing is posted, or the stale cue would block or replay later.
  FlushPendingCues(kCommentary);
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(C()->pending[1], -1);
}

TEST_F(RaceCommentaryTest, ACueComesBackAfterItsRearmCountAndANegativeCountKeepsItPlayed) {
  // The three counts cover the cases: 3 re-arms at the third call, -1 does not re-arm, and 0
  // re-arms at the first call.
  R()->rearmCounts[20] = 3;
  R()->rearmCounts[21] = -1;
  R()->rearmCounts[22] = 0;
  Reset();
  for (int32_t cue : {20, 21, 22}) RequestCommentaryCue(kCommentary, cue, 0);
  EXPECT_EQ(Take(), (Cues{20, 21, 22}));
  RearmPlayedCues(kCommentary, 0);
  EXPECT_EQ(C()->played[22][0], 0) << "a count of 0 re-arms at the first call";
  RearmPlayedCues(kCommentary, 0);
  EXPECT_EQ(C()->played[20][0], 1);
  RearmPlayedCues(kCommentary, 0);
  EXPECT_EQ(C()->played[20][0], 0) << "the third call re-arms a count of 3";
  // The frame counter must go back to 0 with the flag. If it kept its 3, the next playing of cue
  // 20 would be re-armed too early.
  EXPECT_EQ(C()->rearmFrames[20][0], 0);
  for (int n = 0; n < 10; ++n) RearmPlayedCues(kCommentary, 0);
  EXPECT_EQ(C()->played[21][0], 1);
  // Cue 20 was re-armed and is posted again. Cue 21 is still marked after thirteen calls, so its
  // request is dropped.
  RequestCommentaryCue(kCommentary, 20, 0);
  RequestCommentaryCue(kCommentary, 21, 0);
  EXPECT_EQ(Take(), Cues{20});
}

TEST_F(RaceCommentaryTest, TheResetPicksTheCueSetByWeightAndTheIntroBySetting) {
  // With weight only on set 2, any random draw has to land there, so the result can be checked for
  // every seed without knowing how the draw is scaled.
  R()->cueSetWeights[2] = 5;
  for (int32_t w : {0, 1, 3}) R()->cueSetWeights[w] = 0;
  for (uint32_t seed : {0u, 1u, 77u, 0xFFFFFFFFu}) {
    rex::GuestRef<GameObject>(kGame)->frameNumber = seed;
    Reset();
    EXPECT_EQ(C()->cueSet, 2) << seed;
    // The generator stepped once (and once more for the intro choice).
    const uint32_t first = seed * 1664525u + 1013904223u;
    // The arithmetic wraps at 32 bits, and bit 1 of the second value is the intro choice. Seed 0
    // ends in binary 10 and gives 1, while seed 0xFFFFFFFF ends in 01 and gives 0, so the seeds
    // cover both answers.
    EXPECT_EQ(C()->seed, first * 1664525u + 1013904223u) << seed;
    EXPECT_EQ(C()->courseIntro, ((first * 1664525u + 1013904223u) >> 1) & 1) << seed;
  }
  struct Case {
    int32_t setting;
    uint32_t intro;
  };
  // A setting of 1 or 2 fixes the intro and overrides the random bit checked above.
  for (const Case& c : {Case{1, 1}, Case{2, 0}}) {
    rex::Store<int32_t>(kProgressBlock + 180, c.setting);
    Reset();
    EXPECT_EQ(C()->courseIntro, c.intro) << c.setting;
  }

  // All weights 0: the trap is logged and the set stays 0.
  for (auto& w : R()->cueSetWeights) w = 0;
  vk8test::LogCapture capture;
  Reset();
  EXPECT_EQ(C()->cueSet, 0);
  EXPECT_TRUE(capture.Contains("trap"));

  // The first-lap distance by the level word; the record word kept.
  S(kLevelWord, 2);
  // Word 752 is copied at the reset, so that the finish rule can later tell whether it changed
  // during the race.
  S(752, 4321);
  Reset();
  EXPECT_EQ(C()->firstLapDistance, rex::Load<float>(kCommentaryLimit));
  EXPECT_EQ(C()->recordWordAtStart, 4321);
  S(kLevelWord, 1);
  Reset();
  EXPECT_EQ(C()->firstLapDistance, rex::Load<float>(kFirstLapDistanceShort));
  EXPECT_EQ(C()->pending[0], -1);
  // 1076 is 824 + 252, the start of player 1's record.
  EXPECT_EQ(C()->players[1], kState + 1076);
}

TEST_F(RaceCommentaryTest, TheIntroCueFollowsTheGameModeTheChoiceAndTheCourse) {
  struct Case {
    int32_t mode, variant;
    uint32_t intro;
    int32_t course;
    Cues cues;
  };
  // The course cases probe the edges of the mapping: 19 and 20 give different cues, 29 still has
  // one, and 30 is past the end and asks for nothing. Variant 3 changes the cue in mode 0 (4) but
  // not in mode 1 (0).
  const Case cases[] = {
      {2, 0, 1, 0, {1}},      {0, 0, 1, 19, {15}},     {0, 0, 1, 20, {14}},  {0, 0, 1, 30, {}},
      {0, 0, 1, 0, {5}},      {0, 0, 1, 29, {19}},     {0, 3, 0, 0, {4}},    {1, 3, 0, 0, {0}},
      {4, 0, 0, 0, {2}},      {3, 0, 0, 0, {3}},
  };
  for (const Case& c : cases) {
    Reset();
    S(kGameModeWord, c.mode);
    S(kVariantWord, c.variant);
    S(kCourseWord, c.course);
    // The choice is forced after the reset, because the reset picks it itself. The second frame
    // below shows that the intro is asked for once.
    C()->courseIntro = c.intro;
    EXPECT_EQ(UpdateRaceCommentary(kCommentary, 0), 1);
    UpdateRaceCommentary(kCommentary, 0);
    EXPECT_EQ(Take(), c.cues) << "mode " << c.mode << " course " << c.course;
  }
}

TEST_F(RaceCommentaryTest, PauseAndUnknownModesDoNothing) {
  Reset();
  rex::GuestRef<GameObject>(kGame)->pauseFlagB = 1;
  // A byte copy of the whole commentary is compared, so even a frame counter moving during a pause
  // would fail the test. The two cases differ in their result: a pause returns 0, an unknown mode
  // returns 1.
  std::vector<uint8_t> before(sizeof(RaceCommentary));
  std::memcpy(before.data(), rex::GuestToHost(kCommentary), before.size());
  EXPECT_EQ(UpdateRaceCommentary(kCommentary, 1), 0);
  EXPECT_EQ(std::memcmp(before.data(), rex::GuestToHost(kCommentary), before.size()), 0);
  rex::GuestRef<GameObject>(kGame)->pauseFlagB = 0;
  EXPECT_EQ(UpdateRaceCommentary(kCommentary, 2), 1);
  EXPECT_EQ(std::memcmp(before.data(), rex::GuestToHost(kCommentary), before.size()), 0);
  EXPECT_TRUE(Take().empty());
  // The race-over path: 133, or 134 in game mode 2; none with the hold.
  S(kViewWord, 1);
  UpdateRaceCommentary(kCommentary, 1);
  EXPECT_EQ(Take(), Cues{133});
  Reset();
  // The view word is still 1 from the case before, so the hold word at 1944 is the only reason for
  // the silence here.
  S(1944, 1);
  UpdateRaceCommentary(kCommentary, 1);
  EXPECT_TRUE(Take().empty());
}

// A two-lap one-player race from the countdown to the finish, frame by
// frame: the cues come in race order, each once.
TEST_F(RaceCommentaryTest, ATwoLapRaceAsksForItsCuesInRaceOrder) {
  R()->cueSetWeights[0] = 0;  // sets 1 to 3 only
  rex::Store<int32_t>(kProgressBlock + 180, 2);  // the general intro
  Reset();
  const int32_t set = C()->cueSet;
  ASSERT_GE(set, 1);
  // Each cue set has a row of four words, 16 bytes, in the countdown table. Set 1 starts at byte
  // 16. The expected cues are read from the row the reset picked, so the test holds for any of
  // sets 1 to 3.
  const uint32_t table = kCountdownCueTable + 16 * uint32_t(set);
  auto word = [&](uint32_t k) { return rex::Load<int32_t>(table + 4 * k); };
  std::vector<int32_t> all;
  auto frame = [&](int32_t mode) {
    UpdateRaceCommentary(kCommentary, mode);
    for (int32_t c : Take()) all.push_back(c);
  };
  // Intro frames, then the countdown from 3.5 seconds before the start.
  for (int n = 0; n < 30; ++n) frame(0);
  // The clock counts three units per millisecond, so -10500 is 3500 ms before the start. Steps of
  // 50 give 211 frames, the last of them at exactly 0.
  for (int32_t clock = -10500; clock <= 0; clock += 50) {
    S(kTimerWord, clock);
    frame(1);
  }
  EXPECT_EQ(C()->phase, 0) << "a start timer of 0 is still the countdown";
  S(kTimerWord, 50);
  frame(1);
  EXPECT_EQ(C()->phase, 1);
  // Lap 1: the car drives a quarter of the loop and beyond; then the lap
  // is completed (last and best lap equal: cue 71) with one lap to go.
  CarF(0, kCarDistance, 5.0f);
  // The distance is kept twice, in the car and in the player record, and the test moves both to 5,
  // which is past a quarter of the 16-unit loop (4).
  PF(kDistance, 5.0f);
  PF(188, 50.0f);
  frame(1);
  P(kLaps, 1);
  P(kLastLap, 90000);
  // Laps are also kept twice, so the player's lap word and the car's are both raised before the
  // frame that should notice the completed lap.
  P(kBestLap, 90000);
  CarW(0, kCarLaps, 1);
  frame(1);
  frame(1);
  // The finish.
  S(kFinishWord, 2);
  frame(1);
  EXPECT_EQ(C()->phase, 2);
  frame(1);
  // The progress block's finish entry is 0 (not -1): the finish cue is 122.
  const Cues expected = {0, word(0), word(1), word(2), word(3), 41, 71, 44, 122};
  EXPECT_EQ(all, expected);
}

TEST_F(RaceCommentaryTest, TheLapRulesGradeTheFinalLap) {
  // Laps to go.
  struct Left {
    int32_t laps;
    Cues cues;
  };
  // With five laps, two completed leave three to go (cue 43), three completed leave two to go (cue
  // 42), and one completed leaves four, which gets no cue.
  S(kLapsWord, 5);
  for (const Left& l : {Left{2, {43}}, Left{3, {42}}, Left{1, {}}}) {
    Reset();
    P(kLaps, l.laps);
    RuleLapCompleted(kCommentary);
    EXPECT_EQ(Take(), l.cues) << l.laps;
  }
  // Game mode 2 grades by the buffer's difference.
  S(kLapsWord, 2);
  P(kLaps, 1);
  // The best lap is still 0, so the last lap differs from it. That keeps out cue 71, which belongs
  // to a last lap equal to the best, and leaves the graded cue alone in the list.
  P(kLastLap, 1);
  S(kGameModeWord, 2);
  S(1896, int32_t(kBuffer));
  struct Difference {
    int32_t t, cue;
  };
  // The values sit on the edges of the grades: -9000 still gives 151 and -9001 gives 152; -8 gives
  // 157 and -9 gives 149. A change from "less" to "less or equal" in the rule would show here.
  for (const Difference& d : {Difference{9000, 155}, Difference{0, 154}, Difference{-9000, 151},
                              Difference{-15000, 153}, Difference{-9001, 152}, Difference{-3001, 150},
                              Difference{-8, 157}, Difference{-9, 149}}) {
    Reset();
    rex::Store<int32_t>(kBuffer + 16, d.t);
    RuleLapCompleted(kCommentary);
    // Some of these cues are immediate and others, such as 149 and 157, are deferred. Flushing
    // after the rule brings both kinds into the same list.
    FlushPendingCues(kCommentary);
    EXPECT_EQ(Take(), Cues{d.cue}) << d.t;
  }
  // Positions: 9 leaves 55 pending, 12 leaves 56 and never plays 55.
  S(kGameModeWord, 0);
  // The place word counts from 0, so 9 is tenth place. The slot is checked before the flush to
  // show which cue was left waiting, then flushed to show that it is the only one posted.
  for (const Difference& p : {Difference{9, 55}, Difference{12, 56}, Difference{3, 53}, Difference{5, 54}}) {
    Reset();
    P(kPlace, p.t);
    RuleLapCompleted(kCommentary);
    EXPECT_EQ(C()->pending[0], p.cue) << p.t;
    FlushPendingCues(kCommentary);
    EXPECT_EQ(Take(), Cues{p.cue});
  }
  // Second place: the gap to the leader near (a leader on the same lap is
  // always "near": its gap is negative), else to third.
  SetCars(3);
  SetOrder({1, 0, 2});
  P(kPlace, 1);
  PF(kDistance, 8.0f);
  CarW(2, kCarLaps, 1);
  struct Gap {
    int32_t leader_laps;
    float leader, third;
    int32_t cue;
  };
  // The player is on lap 1 at 8.0. A leader on lap 1 at 8.4 gives -0.4, near, so 48. A leader on
  // lap 2 at 2.0 gives 6, with no lap added, so the third car decides: at 7.6 the gap is 0.4 (49),
  // at 2.0 it is 6 (47).
  for (const Gap& g : {Gap{1, 8.4f, 2.0f, 48}, Gap{2, 2.0f, 7.6f, 49}, Gap{2, 2.0f, 2.0f, 47}}) {
    Reset();
    CarW(1, kCarLaps, g.leader_laps);
    CarF(1, kCarDistance, g.leader);
    CarF(2, kCarDistance, g.third);
    RuleLapCompleted(kCommentary);
    FlushPendingCues(kCommentary);
    EXPECT_EQ(Take(), Cues{g.cue}) << g.leader << " " << g.third;
  }
}

TEST_F(RaceCommentaryTest, TheGapCountsWholeLapsOnlyForACarBehindInLaps) {
  // Laps 2 against 1 at equal distances give 0 + 1 * 16 = 16. A car with more laps gets no such
  // correction, and on the same lap 6.0 - 7.5 gives -1.5, negative for a car ahead.
  P(kLaps, 2);
  PF(kDistance, 6.0f);
  CarF(1, kCarDistance, 6.0f);
  CarW(1, kCarLaps, 1);
  EXPECT_EQ(GetGapToPlayer(kCommentary, Car(1)), float(kLoop)) << "one lap behind";
  CarW(1, kCarLaps, 3);
  EXPECT_EQ(GetGapToPlayer(kCommentary, Car(1)), 0.0f) << "one lap ahead: distances only";
  CarW(1, kCarLaps, 2);
  CarF(1, kCarDistance, 7.5f);
  EXPECT_EQ(GetGapToPlayer(kCommentary, Car(1)), -1.5f);
}

TEST_F(RaceCommentaryTest, TheFinishCueFollowsTheModeThePlaceAndTheResult) {
  // Any other value in this entry makes the finish rule ask for 122 before it looks at mode, place
  // or result, which would hide all the cases below.
  rex::Store<int32_t>(kProgressBlock + 6120, -1);  // entry 0 of the progress table: no 122
  struct Case {
    int32_t mode, place, result, variant, cue;
  };
  // In mode 0 the result word picks 124 or 125 for the winner. Variant 3 replaces the plain win
  // cue 115 by 129, with 130 for another place. Mode 7 has cues of its own for places 2 and 3 and
  // one for the place after those that is tried.
  const Case cases[] = {{0, 0, 234, 0, 125}, {0, 0, 223, 0, 124}, {10, 0, 170, 0, 123}, {0, 0, 0, 3, 129},
                        {0, 0, 0, 0, 115},   {0, 1, 0, 3, 130},   {10, 1, 0, 3, 126},  {3, 0, 0, 0, 127},
                        {3, 2, 0, 0, 128},   {4, 0, 0, 0, 129},   {4, 1, 0, 0, 130},   {7, 2, 0, 0, 120},
                        {7, 3, 0, 0, 121},   {7, 5, 0, 0, 158},   {2, 0, 0, 0, 131}};
  for (const Case& c : cases) {
    Reset();
    S(kGameModeWord, c.mode);
    P(kPlace, c.place);
    S(56, c.result);
    S(kVariantWord, c.variant);
    RuleRaceFinished(kCommentary);
    EXPECT_EQ(Take(), Cues{c.cue}) << c.mode << " " << c.place << " " << c.result;
  }
  // Game mode 2: the record word changed since the start and equal to the
  // player's race time.
  S(kGameModeWord, 2);
  // The order matters: 100 is what the reset remembers, and the word becomes 200 only afterwards.
  // Changed, and equal to the race time at player offset 180, it turns mode 2's 131 into 132.
  S(752, 100);
  Reset();
  S(752, 200);
  P(180, 200);
  RuleRaceFinished(kCommentary);
  EXPECT_EQ(Take(), Cues{132});
  // The progress table's entry picks 122.
  S(kGameModeWord, 0);
  P(kPlace, 0);
  S(56, 0);
  S(kVariantWord, 0);
  rex::Store<int32_t>(kProgressBlock + 6108, 2);
  // The word at 6108 is the index into a table of 4-byte entries at 6120, so index 2 is read at
  // 6120 + 8. Entry 0 is still -1, which proves that the index is used.
  rex::Store<int32_t>(kProgressBlock + 6120 + 8, 7);
  Reset();
  RuleRaceFinished(kCommentary);
  EXPECT_EQ(Take(), Cues{122});
  rex::Store<int32_t>(kProgressBlock + 6120 + 8, -1);
  Reset();
  RuleRaceFinished(kCommentary);
  EXPECT_EQ(Take(), Cues{115});
}

TEST_F(RaceCommentaryTest, ACarCloseBehindForThreeHundredFramesGivesCueEightyTwoOnce) {
  SetCars(2);
  // A gap of 0.5 lies inside the band and the later 3.0 lies outside it. The run stops at 299
  // frames, one short of the cue, so that the reset of the count can be seen.
  PF(kDistance, 6.0f);
  CarF(1, kCarDistance, 5.5f);
  Reset();
  for (int n = 0; n < 299; ++n) RuleCarCloseBehind(kCommentary);
  EXPECT_TRUE(Take().empty());
  CarF(1, kCarDistance, 3.0f);
  RuleCarCloseBehind(kCommentary);
  EXPECT_EQ(rex::Load<int32_t>(kCloseBehindCounts + 4), 0) << "out of the band: from 0 again";
  CarF(1, kCarDistance, 5.5f);
  for (int n = 0; n < 300; ++n) RuleCarCloseBehind(kCommentary);
  EXPECT_EQ(Take(), Cues{82});
  for (int n = 0; n < 300; ++n) RuleCarCloseBehind(kCommentary);
  EXPECT_TRUE(Take().empty()) << "played until re-armed";
}

TEST_F(RaceCommentaryTest, TheNeighbourIsTheCarNextInTheRunningOrder) {
  SetCars(1);
  // No contact words are set until near the end, so the answers for the last and the first place
  // show that those two cases do not need an event. Only a car in the middle chooses by it.
  EXPECT_EQ(FindNeighbourCar(), 0u) << "one active car";
  SetCars(3);
  SetOrder({1, 2, 0});
  P(kPlace, 2);
  EXPECT_EQ(FindNeighbourCar(), Car(2)) << "last: the car ahead";
  SetOrder({0, 1, 2});
  P(kPlace, 0);
  EXPECT_EQ(FindNeighbourCar(), Car(1)) << "first: O[1] whatever its event word";
  SetOrder({1, 0, 2});
  P(kPlace, 1);
  EXPECT_EQ(FindNeighbourCar(), 0u) << "neither neighbour has a contact event";
  CarW(1, kCarContact, 1);
  CarW(2, kCarContact, 1);
  EXPECT_EQ(FindNeighbourCar(), Car(2)) << "both: the car behind";
  // The count follows each car's active word, not the length of the car array, which is still 3.
  CarW(2, kCarActive, 0);
  EXPECT_EQ(CountActiveRaceCars(), 2);
}

TEST_F(RaceCommentaryTest, EventCuesTakeTheBandTheFasterCarAndTheVariant) {
  ContactPair();
  struct Case {
    float magnitude, pace, variant_value;
    int32_t race_variant;
    Cues cues;
  };
  // Cue 94 is the lower band with the neighbour at least as fast. The cases add 1 for the upper
  // band, 2 when the player is faster, and 6 when the car's own value is 1 in race variant 0: 102
  // is 94 + 2 + 6. In variant 5 that value changes nothing, so the last case is 95.
  const Case cases[] = {{0.2f, 0, 0, 0, {}},        {0.5f, 0, 0, 0, {94}},      {0.75f, 0, 0, 5, {95}},
                        {0.75f, 9, 0, 5, {97}},     {0.5f, 9, 1, 0, {102}},     {0.9f, 0, 1, 5, {95}}};
  for (const Case& c : cases) {
    Reset();
    CarF(0, kCarContactMagnitude, c.magnitude);
    CarF(0, kCarPace, c.pace);
    CarF(0, kCarVariant, c.variant_value);
    S(kVariantWord, c.race_variant);
    RuleNeighbourEventCue(kCommentary);
    EXPECT_EQ(Take(), c.cues) << c.magnitude << " " << c.pace;
  }
  Reset();
  S(kVariantWord, 0);
  // The car's own event has separate event and magnitude words from those of a contact. The 0.8 is
  // above the 0.75 limit, so the upper-band cue is expected.
  CarW(0, kCarOwnEvent, 1);
  CarF(0, kCarOwnMagnitude, 0.8f);
  CarF(0, kCarVariant, 1.0f);
  RuleOwnEventCue(kCommentary);
  EXPECT_EQ(Take(), Cues{105});
}

// The event cue names the faster of the player car and its neighbour by
// their speeds in one unit, whatever the neighbour's kind: a remote car's own
// velocity is in course units a step, some 270 times the published unit.
TEST_F(RaceCommentaryTest, TheFasterCarOfAnEventIsTheFasterWhateverItsKind) {
  ContactPair();
  struct Case {
    int32_t neighbour_kind;
    float player, neighbour;  // speeds along z, in the published unit
    Cues cues;
  };
  // The remote kind is tried with the player faster and with the neighbour faster. If the rule
  // compared speeds in two different units, one of the two would name the wrong car.
  const Case cases[] = {{0x0002, 9.0f, 5.0f, {96}},   {kRemoteNetworkCarKind, 9.0f, 5.0f, {96}},
                        {0x1001, 9.0f, 5.0f, {96}},   {0x0002, 5.0f, 9.0f, {94}},
                        {kRemoteNetworkCarKind, 5.0f, 9.0f, {94}}, {kRemoteNetworkCarKind, 0.5f, 0.0f, {96}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.neighbour_kind << std::dec << " " << c.player << " " << c.neighbour);
    Reset();
    S(kVariantWord, 0);
    CarF(0, kCarContactMagnitude, 0.5f);
    vk8test::SetCarMotion(Car(0), kPlayerCarKind, 0.0f, 0.0f, c.player);
    vk8test::SetCarMotion(Car(1), c.neighbour_kind, 0.0f, 0.0f, c.neighbour);
    RuleNeighbourEventCue(kCommentary);
    EXPECT_EQ(Take(), c.cues);
  }
}

TEST_F(RaceCommentaryTest, NearbyCarStatesAreAnnouncedOncePerEntry) {
  SetCars(2);
  PF(kDistance, 6.0f);
  CarF(1, kCarDistance, 7.0f);  // one point ahead
  Reset();
  CarW(1, kCarState, 2);
  // A state with a count of 4 takes the latch without a cue, so the state has to drop to 0 before
  // the next entry can be announced. The second call at the end, with the state unchanged, must
  // stay silent.
  CarW(1, kCarCount, 4);
  RuleNearbyCarStateCue(kCommentary);
  EXPECT_TRUE(Take().empty()) << "count 4: latched, no cue";
  CarW(1, kCarState, 0);
  RuleNearbyCarStateCue(kCommentary);
  CarW(1, kCarState, 1);
  CarW(1, kCarCount, 2);
  RuleNearbyCarStateCue(kCommentary);
  RuleNearbyCarStateCue(kCommentary);
  EXPECT_EQ(Take(), Cues{76});
}

TEST_F(RaceCommentaryTest, PlaceWatchesJudgeOnceTheDelayHasPassed) {
  SetCars(2);
  SetOrder({1, 0});
  P(kPlace, 1);  // was first (snapshot 0), now second: a place lost to car 1
  PF(kDistance, 6.0f);
  CarF(1, kCarDistance, 6.5f);
  Reset();
  // This call only starts the watch and stores the index of the car that passed. The verdict falls
  // 120 calls later, when the gap, here -0.5, is measured again.
  RulePlaceLostWatch(kCommentary);
  EXPECT_EQ(C()->placeLostActive, 1);
  EXPECT_EQ(C()->placeLostCar, 1);
  // The frame step that takes the snapshots is not run here, so the test moves the place on by
  // hand. Left at 0, the snapshot would make every later call look like a new loss of the place.
  C()->snapshots[0].place = 1;
  for (int n = 0; n < 119; ++n) RulePlaceLostWatch(kCommentary);
  EXPECT_TRUE(Take().empty());
  RulePlaceLostWatch(kCommentary);
  EXPECT_EQ(Take(), Cues{83}) << "still within the place-lost limit after the delay";
  EXPECT_EQ(C()->placeLostActive, 0);
}

TEST_F(RaceCommentaryTest, ThreeSwapsWithTheSameCarWithinTheWindowGiveCueEightyFive) {
  SetCars(2);
  Reset();
  auto swap = [&](int32_t now, std::initializer_list<int32_t> order) {
    SetOrder(order);
    P(kPlace, now);
    RuleRepeatedPlaceSwaps(kCommentary);
    // The snapshot is brought up to date after each swap for the same reason: one change of place
    // must count once, also during the 100 idle frames.
    C()->snapshots[0].place = now;
  };
  swap(1, {1, 0});
  for (int n = 0; n < 100; ++n) RuleRepeatedPlaceSwaps(kCommentary);
  swap(0, {0, 1});
  EXPECT_TRUE(Take().empty());
  swap(1, {1, 0});
  EXPECT_EQ(Take(), Cues{85});
  // The swap record is indexed by the other car. State and frame count both return to 0 after the
  // cue, so three further swaps would be needed for another.
  EXPECT_EQ(C()->swaps[1].state, 0);
  EXPECT_EQ(C()->swaps[1].frames, 0);
}

TEST_F(RaceCommentaryTest, PlayerCarStatesUseTheirLatchAndSumsTheirThresholds) {
  Reset();
  CarW(0, kCarState, 1);
  CarW(0, kCarCount, 1);
  RulePlayerCarStateCues(kCommentary, 0);
  CarW(0, kCarState, 2);
  RulePlayerCarStateCues(kCommentary, 0);
  EXPECT_EQ(Take(), Cues{72}) << "1 to 2 without 0 or 3: no second cue";
  CarW(0, kCarState, 0);
  // A sum from below all thresholds to above all of them: cue 81 only.
  for (uint32_t i = 0; i < 3; ++i) PF(kLevels + 4 * i, 3.0f);
  // The sum goes from 0 to 9 in one step and passes every threshold at once. Only the cue of the
  // highest one is wanted, not one for each threshold.
  RulePlayerCarStateCues(kCommentary, 0);
  EXPECT_EQ(Take(), Cues{81});
  CarW(0, kCarState, 2);
  CarW(0, kCarCount, 5);
  RulePlayerCarStateCues(kCommentary, 0);
  EXPECT_TRUE(Take().empty()) << "count 5: latched, no cue";
  // State 3 releases the latch just as 0 does. Without this step the following state 1 would count
  // as the same stay and cue 109 would not come.
  CarW(0, kCarState, 3);
  RulePlayerCarStateCues(kCommentary, 0);
  CarW(0, kCarState, 1);
  CarW(0, kCarCount, 3);
  CarF(0, 604, 1.0f);
  RulePlayerCarStateCues(kCommentary, 0);
  EXPECT_EQ(Take(), Cues{109}) << "a quad value above zero";
}

TEST_F(RaceCommentaryTest, AZoneIsJudgedWhenLeftByItsClockDifference) {
  // Section data: course "cr_a" with one zone from 2 to 5, level 1 values
  // A 1000 ms (Q 3000) and B 2000 ms (R 6000); flags at +56 and +48.
  Claim(kSectionData, kSectionBlockMinimum + kSectionRecordSize);
  // The course entry starts at byte 16 of the block: its name first, then the offset of the zone
  // records at +16 and their number at +20. The record itself begins with the start and end
  // distances of the zone.
  rex::WriteGuestString(kSectionData + 16, "cr_a");
  rex::Store<uint32_t>(kSectionData + 16 + 16, kSectionBlockMinimum);
  rex::Store<uint16_t>(kSectionData + 16 + 20, 1);
  const uint32_t record = kSectionData + kSectionBlockMinimum;
  rex::Store<int32_t>(record, 2);
  rex::Store<int32_t>(record + 4, 5);
  rex::Store<int32_t>(record + 16, 1000);
  rex::Store<int32_t>(record + 20, 2000);
  ASSERT_TRUE(CheckSectionData(kSectionData, kSectionBlockMinimum + kSectionRecordSize));
  AttachSectionData(kSections, kSectionData);
  // The zone rule finds the section table through the voice system, so the pointer is needed as
  // well as the attached data.
  rex::GuestRef<VoiceSystem>(kVoiceSystemAddress)->sections = kSections;
  auto table = rex::GuestRef<CourseSectionTable>(kSections);
  table->course = 0;
  table->flagsD[0] = 1;
  S(kLevelWord, 1);

  auto pass = [&](int32_t entry_clock, int32_t exit_clock, bool event) {
    // Each pass starts from a reset, since cue 106 or 107 marked as played in one pass would
    // silence the next.
    Reset();
    P(kClock, entry_clock);
    PF(kDistance, 3.0f);
    RuleZoneTimingCue(kCommentary);
    EXPECT_EQ(C()->zoneState, 1);
    CarW(0, kCarContact, event ? 1 : 0);
    RuleZoneTimingCue(kCommentary);
    // The contact is over before the car leaves the zone, so a spoiled zone must have been
    // remembered from the frame inside it.
    CarW(0, kCarContact, 0);
    P(kClock, exit_clock);
    PF(kDistance, 6.0f);
    RuleZoneTimingCue(kCommentary);
    return Take();
  };
  // 3999 - 1000 is 2999, below 3000, so 107. A difference of 3000 falls to the next grade, 106,
  // and 6000 is not below the second limit, so there is no cue.
  EXPECT_EQ(pass(1000, 3999, false), Cues{107});
  EXPECT_EQ(pass(1000, 4000, false), Cues{106}) << "a difference equal to Q is not below it";
  EXPECT_EQ(pass(1000, 7000, false), Cues{});
  EXPECT_EQ(pass(1000, 2000, true), Cues{}) << "an event inside spoils the zone";
  EXPECT_EQ(C()->zoneState, 0);
}

TEST_F(RaceCommentaryTest, TimersAskAfterTheirRunOfFrames) {
  Reset();
  for (int n = 0; n < 300; ++n) RuleCarFloatsLowTimerCue(kCommentary);
  EXPECT_TRUE(Take().empty());
  RuleCarFloatsLowTimerCue(kCommentary);
  EXPECT_EQ(Take(), Cues{147}) << "the 301st frame";
  PF(188, 10.0f);
  // 700 frames are more than the 601 that bring the cue below, so the silence comes from the value
  // 10 and not from too short a run.
  for (int n = 0; n < 700; ++n) RuleLowValueTimerCue(kCommentary);
  EXPECT_TRUE(Take().empty()) << "moving";
  PF(188, 1.0f);
  for (int n = 0; n < 601; ++n) RuleLowValueTimerCue(kCommentary);
  EXPECT_EQ(Take(), Cues{148});
}

TEST_F(RaceCommentaryTest, WithoutItsRecordTheRaceGetsNoCue) {
  WriteBE<uint32_t>(kCommentaryChainHead, 0);
  vk8test::LogCapture capture;
  Reset();
  EXPECT_EQ(C()->record, 0u);
  // An intro frame and a frame just after the start would both ask for cues with a record. Both
  // must run through without one.
  UpdateRaceCommentary(kCommentary, 0);
  S(kTimerWord, 50);
  UpdateRaceCommentary(kCommentary, 1);
  EXPECT_TRUE(Take().empty());
}

TEST_F(RaceCommentaryTest, ACarPastTheTablesIsSkipped) {
  SetCars(19);
  PF(kDistance, 6.0f);
  // All 18 other cars are 0.5 behind, so each of them counts at once. The tables have entries for
  // indices 0 to 17, which leaves car 18 without one.
  for (int32_t i = 1; i < 19; ++i) CarF(i, kCarDistance, 5.5f);
  Reset();
  vk8test::LogCapture capture;
  for (int n = 0; n < 299; ++n) RuleCarCloseBehind(kCommentary);
  EXPECT_EQ(rex::Load<int32_t>(kCloseBehindCounts + 4 * 17), 299) << "index 17 has a count of its own";
  EXPECT_EQ(rex::Load<int32_t>(kCloseAheadCounts), 0) << "index 18 wrote nothing past the table";
  RuleCarCloseBehind(kCommentary);
  // Seventeen cars reach 300 in this same call, but the first marks cue 82 as played and the
  // others add nothing.
  EXPECT_EQ(Take(), Cues{82});
  EXPECT_TRUE(capture.Contains("past the commentary's tables"));
}

}  // namespace

namespace {

// Once the player has had final-lap cue 113 or 114, the race's per-car rules
// (here cue 110 of the player car's word) stop, while the race-wide ones
// (cue 146 of the race state's word) go on.
TEST_F(RaceCommentaryTest, AfterTheFinalLapCueOnlyTheRaceWideRulesRun) {
  // The 0 case is the control: with no final-lap cue played, both words give their cue. Without
  // it, a missing 110 in the other cases could simply mean that the car's word was set up wrongly.
  for (int32_t final_cue : {0, 113, 114}) {
    Reset();
    // The phase is set by hand, so the race rules run at once without a countdown.
    C()->phase = 1;
    if (final_cue != 0) C()->played[final_cue][0] = 1;
    CarW(0, 652, 1);
    S(1064, 1);
    UpdateRaceCommentary(kCommentary, 1);
    const Cues expected = final_cue == 0 ? Cues{110, 146} : Cues{146};
    EXPECT_EQ(Take(), expected) << "after cue " << final_cue;
  }
}

// The snapshots the lap and place rules compare with are taken at the end of
// every commentary frame, in the countdown and after the finish as well.
TEST_F(RaceCommentaryTest, TheSnapshotsFollowEveryPhase) {
  Reset();
  // Far enough before the start that no countdown cue is due, so the list stays empty and the
  // phase stays 0.
  S(kTimerWord, -20000);
  // The values written depend on the phase: laps 1 and 3, places 3 and 5, level 0.5 and 1.5. A
  // snapshot left over from the countdown would therefore fail the check after the finish.
  for (int32_t phase : {0, 2}) {
    C()->phase = phase;
    P(kLaps, phase + 1);
    P(kPlace, phase + 3);
    PF(kLevels + 8, 0.5f * float(phase + 1));
    UpdateRaceCommentary(kCommentary, 1);
    EXPECT_EQ(C()->phase, phase);
    EXPECT_EQ(C()->snapshots[0].laps, phase + 1) << "phase " << phase;
    EXPECT_EQ(C()->snapshots[0].place, phase + 3) << "phase " << phase;
    EXPECT_EQ(float(C()->snapshots[0].levels[2]), 0.5f * float(phase + 1)) << "phase " << phase;
  }
  EXPECT_TRUE(Take().empty());
}

}  // namespace
