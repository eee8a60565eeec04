/*
 * Checks the life of the race state: one zeroed guest record plus a separately allocated buffer,
 * reached through two global pointers that must agree. Tests create the record, dirty it with 0x5A
 * bytes, call the function under test and then compare byte ranges, so both missed clears and
 * stray writes show. Heap balance is measured with LiveBlocks, and for that reason each test that
 * creates a state also destroys it. The later tests cover PrepareRaceState's partial clear and the
 * copy of car values into a player's HUD record.
 */
#include "game/race_modes/race_state.h"

#include <cstring>
#include <vector>

#include "console/heap.h"
#include "race_modes_test.h"

namespace {

using namespace game;
using racemodestest::RaceModesTest;

class RaceStateTest : public RaceModesTest {
 protected:
  uint32_t State() const { return ReadBE<uint32_t>(kRaceStatePointerAddress); }
  uint32_t HudState() const { return ReadBE<uint32_t>(kRaceStateHudPointerAddress); }
  bool AllBytes(uint32_t address, uint32_t size, uint8_t byte) const {
    for (uint32_t i = 0; i < size; ++i) {
      if (base()[address + i] != byte) return false;
    }
    return true;
  }
};

TEST_F(RaceStateTest, CreateSetsBothPointersToOneZeroedRecordWithItsBuffer) {
  // Counts are compared relative to this point, because the fixture may already hold heap blocks
  // of its own.
  const std::size_t before = LiveBlocks();
  CreateRaceState();
  const uint32_t state = State();
  ASSERT_NE(state, 0u);
  EXPECT_EQ(HudState(), state);
  // Two blocks: the record and the buffer it points to.
  EXPECT_EQ(LiveBlocks(), before + 2);
  const uint32_t buffer = RaceStateAt(state).buffer;
  ASSERT_NE(buffer, 0u);
  EXPECT_TRUE(AllBytes(state, offsetof(RaceState, buffer), 0));
  // The check resumes 4 bytes past the buffer word, the one word of a fresh record that is not
  // zero.
  EXPECT_TRUE(AllBytes(state + offsetof(RaceState, buffer) + 4, sizeof(RaceState) - offsetof(RaceState, buffer) - 4, 0));
  EXPECT_TRUE(AllBytes(buffer, sizeof(RaceStateBuffer), 0));
  DestroyRaceState();
}

TEST_F(RaceStateTest, CreatingTwiceLeavesOneRaceStateAndANewOneIsZeroedAgain) {
  const std::size_t before = LiveBlocks();
  CreateRaceState();
  const uint32_t first = State();
  // Scribble over the first so that a reused block would show.
  Fill(first, sizeof(RaceState) - 96, 0x5A);
  // The buffer address is read from the record just scribbled over, so the fill above has to stop
  // short of the buffer word.
  Fill(RaceStateAt(first).buffer, sizeof(RaceStateBuffer), 0x5A);
  CreateRaceState();
  // Still only two blocks above the start, so the second create must have released the first
  // record and its buffer.
  EXPECT_EQ(LiveBlocks(), before + 2);
  const uint32_t second = State();
  EXPECT_EQ(HudState(), second);
  EXPECT_TRUE(AllBytes(second, offsetof(RaceState, buffer), 0));
  EXPECT_TRUE(AllBytes(RaceStateAt(second).buffer, sizeof(RaceStateBuffer), 0));
  DestroyRaceState();
  EXPECT_EQ(LiveBlocks(), before);
}

TEST_F(RaceStateTest, DestroyFreesBothBlocksAndClearsBothPointers) {
  const std::size_t before = LiveBlocks();
  CreateRaceState();
  DestroyRaceState();
  EXPECT_EQ(LiveBlocks(), before);
  EXPECT_EQ(State(), 0u);
  EXPECT_EQ(HudState(), 0u);
}

TEST_F(RaceStateTest, DestroyAndPrepareWithoutARaceStateDoNothing) {
  const std::size_t before = LiveBlocks();
  DestroyRaceState();
  PrepareRaceState();
  EXPECT_EQ(LiveBlocks(), before);
  EXPECT_EQ(State(), 0u);
  EXPECT_EQ(HudState(), 0u);
}

TEST_F(RaceStateTest, DestroyWithoutABufferFreesTheRecord) {
  const std::size_t before = LiveBlocks();
  CreateRaceState();
  const uint32_t buffer = RaceStateAt(State()).buffer;
  // With the word cleared, the record can be freed but its buffer cannot be found from it. The
  // address saved above lets the test release the buffer itself.
  RaceStateAt(State()).buffer = 0;
  DestroyRaceState();
  EXPECT_EQ(LiveBlocks(), before + 1);  // only the buffer, which the record no longer names
  console::OperatorDelete(buffer);
}

// Which stretches of the record PrepareRaceState clears; everything else
// keeps its bytes.
struct Stretch {
  uint32_t offset;
  uint32_t size;
  bool cleared;
};
// Rows run in offset order and cover the record up to +1952 except for two words: +772, the camera
// distance, and +1896, the buffer pointer. Both are checked separately. A new field needs its row
// split here, or the sweep will expect the wrong bytes.
const Stretch kPrepared[] = {
    {0, 60, true},       // header words 0..14
    {60, 4, false},      // the race kind
    {64, 28, true},      // settings words 0..6
    {92, 656, false},    // the rest of the settings
    {748, 20, true},     // F, targets, time left, laps
    {768, 4, false},
    {776, 16, true},     // clock, countdown start, progress, car count
    {792, 16, false},    // active cars, player cars, HUD flag, +804
    {808, 4, true},      // step counter
    {812, 12, false},    // set-up words
    {824, 252, true},    // player 1's HUD record
    {1076, 756, false},  // players 2 to 4
    {1832, 64, false},
    {1900, 20, true},    // manager words, order array, car count, marked car
    {1920, 32, false},   // the HUD's set-up words
};

TEST_F(RaceStateTest, PrepareClearsTheRaceWordsAndPlayerOneOnlyAndSetsTheCameraDistanceToK0) {
  // A non-zero value in the constant's place tells a load from kRaceModeZero apart from a literal
  // 0.
  WriteBE<float>(kRaceModeZero, 0.375f);
  CreateRaceState();
  const uint32_t state = State();
  const uint32_t buffer = RaceStateAt(state).buffer;
  Fill(state, offsetof(RaceState, buffer), 0x5A);
  // The two fills go round the buffer word, since PrepareRaceState follows that pointer to clear
  // the buffer.
  Fill(state + 1900, 52, 0x5A);
  Fill(buffer, sizeof(RaceStateBuffer), 0x5A);
  PrepareRaceState();
  for (const Stretch& s : kPrepared) {
    SCOPED_TRACE(s.offset);
    if (s.offset == 772) continue;
    EXPECT_TRUE(AllBytes(state + s.offset, s.size, s.cleared ? 0 : 0x5A));
  }
  EXPECT_EQ(ReadBE<float>(state + 772), 0.375f);
  EXPECT_EQ(RaceStateAt(state).buffer, buffer);
  EXPECT_TRUE(AllBytes(buffer, sizeof(RaceStateBuffer), 0));
  DestroyRaceState();
}

TEST_F(RaceStateTest, PrepareWithoutABufferLeavesTheBufferWordAlone) {
  CreateRaceState();
  const uint32_t state = State();
  const uint32_t buffer = RaceStateAt(state).buffer;
  RaceStateAt(state).buffer = 0;
  // A non-zero clock proves that the rest of the clear still runs when there is no buffer.
  RaceStateAt(state).raceClock = 77;
  PrepareRaceState();
  EXPECT_EQ(RaceStateAt(state).buffer, 0u);
  EXPECT_EQ(RaceStateAt(state).raceClock, 0);
  // Put back so that DestroyRaceState frees the buffer too.
  RaceStateAt(state).buffer = buffer;
  DestroyRaceState();
}

TEST_F(RaceStateTest, CopyCarHudValuesFillsTheGivenPlayersRecordFromItsCar) {
  ClaimCars(1);
  // Every car word a different value, so that a word taken from the wrong
  // place shows.
  const struct {
    // Pairs of byte offsets: the source in the car, then the target in the HUD record. The order
    // is not uniform, for example car +676 goes last, to +240.
    uint32_t car, record;
  } kWords[] = {{240, 188}, {984, 192}, {988, 196}, {668, 200}, {664, 212}, {656, 216}, {660, 220},
                {680, 224}, {684, 228}, {688, 232}, {692, 236}, {676, 240}};
  for (uint32_t i = 0; i < std::size(kWords); ++i) WriteBE<uint32_t>(Car(0) + kWords[i].car, 0x41000000 + i);
  CreateRaceState();
  const uint32_t state = State();
  Fill(state + offsetof(RaceState, players), 4 * sizeof(PlayerHudRecord), 0x5A);
  // Player index 3: 824 + 3 * 252 = 1580.
  const uint32_t record = state + 1580;
  // The record names its car at +248. This must follow the fill, which would otherwise leave
  // 0x5A5A5A5A as the car address.
  WriteBE<uint32_t>(record + 248, Car(0));
  CopyCarHudValues(0, 3);
  for (uint32_t i = 0; i < std::size(kWords); ++i) {
    SCOPED_TRACE(kWords[i].record);
    EXPECT_EQ(ReadBE<uint32_t>(record + kWords[i].record), 0x41000000 + i);
  }
  // The words it does not write, and the other three records.
  EXPECT_TRUE(AllBytes(record, 188, 0x5A));
  // The copied words cover +188 to +203 and +212 to +243, which leaves these 8 bytes and the word
  // at +244 untouched.
  EXPECT_TRUE(AllBytes(record + 204, 8, 0x5A));
  EXPECT_TRUE(AllBytes(record + 244, 4, 0x5A));
  EXPECT_TRUE(AllBytes(state + 824, 3 * sizeof(PlayerHudRecord), 0x5A));
  DestroyRaceState();
}

TEST_F(RaceStateTest, CopyCarHudValuesWithoutACarOrOutsideThePlayersWritesNothing) {
  CreateRaceState();
  const uint32_t state = State();
  Fill(state + offsetof(RaceState, players), 4 * sizeof(PlayerHudRecord), 0x5A);
  // Player 0 gets a null car, while indices 4 and -1 fall just outside the four records.
  WriteBE<uint32_t>(state + 824 + 248, 0);
  CopyCarHudValues(0, 0);
  CopyCarHudValues(0, 4);
  CopyCarHudValues(0, -1);
  // Stops at 248 because the car word after it was zeroed by the test.
  EXPECT_TRUE(AllBytes(state + 824, 248, 0x5A));
  EXPECT_TRUE(AllBytes(state + 1076, 3 * sizeof(PlayerHudRecord), 0x5A));
  DestroyRaceState();
}

}  // namespace
