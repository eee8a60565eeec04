// The lap panel on the race HUD: its creation, the row reset and slides,
// the row slide steps, the split-view comparison panel, the single-view
// update with its timing points, the five row animators and the text draw.
// The sounds and texts are recorded at their guest addresses.
#include <cstring>
#include <string>
#include <vector>

#include "console/heap.h"
#include "game/audio_control/cue_slots.h"
#include "game/draw2d/font_system.h"
#include "game/hud/lap_panel.h"
#include "guest_test.h"
#include "race_hud_fixture.h"
#include "rex/memory.h"

namespace {

using game::LapPanelRecord;

// Drives the lap panel through its guest-memory record and checks the panel's fields, its HUD
// entries and the sounds and texts it asks for. A test makes a panel for a race mode and view
// word, plants split indexes, lap rows and split times in the race state buffer, then calls an
// update, slide, animator or draw step and reads the results back. The sound and text calls are
// replaced by fakes that append to two lists, so a test that repeats a scenario clears the list it
// counts. Slide and fade counters are global guest words that outlive a panel, while the panel
// itself is released before the next one is made.
class LapPanelTest : public vk8test::RaceHudTest {
 protected:
  // The lap table's row entries (positions 0 to 7) and the lap lines.
  static int32_t RowEntry(int32_t position) { return kPanelRows + position; }
  static constexpr float kLayoutWidth = 16.0f;  // every fixture entry is 16 wide

  // The two words stored at the handle passed in r3, and the sound number from r4. They are copied
  // during the call, so later changes to the handle's memory do not alter the record.
  struct Sound {
    int32_t first, second, sound;
  };
  // One captured draw call: position from f1 and f2, scale from f3, alpha from f8, flags from r5
  // and up to 16 characters of the string that r7 points to.
  struct Text {
    float x, y, scale, alpha;
    uint32_t flags;
    std::string text;
  };

  // The base fixture comes first because the HUD, the state block and the fakes used below belong
  // to it. The race state buffer must be linked into the state before any update runs, as the
  // split indexes and times are read through it.
  void SetUp() override {
    RaceHudTest::SetUp();
    PrepareLapPanel();
    buffer_ = Heap(sizeof(game::RaceStateBuffer));
    S().buffer = buffer_;
    fakes_.Add(game::kPlayUiSoundAddress, [this](rex::PPCContext& ctx, uint8_t*) {
      const uint32_t handle = uint32_t(ctx.r3.u64);
      sounds_.push_back({ReadBE<int32_t>(handle), ReadBE<int32_t>(handle + 4), int32_t(ctx.r4.u64)});
    });
    fakes_.Add(game::kDrawTextStringScaledAddress, [this](rex::PPCContext& ctx, uint8_t*) {
      EXPECT_EQ(uint32_t(ctx.r3.u64), game::GetFontSystem());
      EXPECT_EQ(ctx.f3.f64, ctx.f4.f64);  // both scales alike
      texts_.push_back({float(ctx.f1.f64), float(ctx.f2.f64), float(ctx.f3.f64), float(ctx.f8.f64),
                        uint32_t(ctx.r5.u64), rex::ReadGuestString(uint32_t(ctx.r7.u64), 16)});
      ctx.r3.u64 = 0;
    });
  }

  // A panel of the race mode and view word, made by the HUD's creation.
  uint32_t MakePanel(int32_t race_mode, int32_t view) {
    // Race mode and view word are stored before the creation because it chooses between the lap
    // table and the two lap lines by them.
    S().header.raceKind = race_mode;
    S().presetRun = view;
    game::CreateLapPanel(hud_);
    panel_ = H()->lapPanel;
    EXPECT_NE(panel_, 0u);
    return panel_;
  }
  // Builds the reference from panel_ at each call, so it follows the latest MakePanel; a reference
  // kept across a release would still name the old record.
  rex::GuestRef<LapPanelRecord> P() const { return rex::GuestRef<LapPanelRecord>(panel_); }
  game::RaceStateBuffer& B() const { return game::RaceStateBufferAt(buffer_); }
  float X(int32_t entry) const { return W(entry)->x[0]; }
  float Y(int32_t entry) const { return W(entry)->y[0]; }
  // Entry i's x at its layout place.
  static float BaseX(int32_t entry) { return 20.0f * float(entry); }

  uint32_t buffer_ = 0, panel_ = 0;
  std::vector<Sound> sounds_;
  std::vector<Text> texts_;
};

TEST_F(LapPanelTest, TheCreationMakesTheLapTableOrInTheSplitViewRaceTheTwoLapLines) {
  MakePanel(0, 0);
  const auto table = Item<game::LapTableItem>(H()->lapTable);
  EXPECT_EQ(P()->item, H()->lapTable);
  EXPECT_EQ(table->element, main_);
  for (int32_t k = 0; k < 8; ++k) EXPECT_EQ(table->rowEntries[k], RowEntry(k));
  EXPECT_EQ(table->layoutEntry, kPanelLayout);
  EXPECT_EQ(H()->lapLines[0], 0u);
  EXPECT_EQ(P()->state, 0);
  EXPECT_EQ(P()->fade, 0.0f);
  EXPECT_EQ(P()->timeTexts[0][0], 0);
  game::ReleaseLapPanel(hud_);
  EXPECT_EQ(H()->lapPanel, 0u);

  MakePanel(3, 0);
  EXPECT_EQ(H()->lapTable, 0u);
  // In the split view the item is the address of the HUD's two-element lapLines array, not an item
  // handle as with the lap table. Code that follows it must know which of the two kinds of panel
  // it has.
  EXPECT_EQ(P()->item, hud_ + offsetof(game::RaceHudBase, lapLines));
  for (int32_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const auto line = Item<game::LapLineItem>(H()->lapLines[i]);
    EXPECT_EQ(line->side, i);
    EXPECT_EQ(line->element, main_);
    EXPECT_EQ(line->entry, i == 0 ? kLine1 : kLine2);
    EXPECT_EQ(Visible(line->entry), 0u);  // hidden until a split is shown
  }
  game::ReleaseLapPanel(hud_);
  // Mode 3 with another view word is not the split-view race.
  MakePanel(3, 1);
  // The lap lines need both mode 3 and view word 0; mode 3 alone still gets the table.
  EXPECT_NE(H()->lapTable, 0u);
  game::ReleaseLapPanel(hud_);
}

TEST_F(LapPanelTest, TheRowResetClampsTheModeAndShowsTheRowsAtSlidePositionZero) {
  MakePanel(0, 0);
  const struct {
    int32_t mode, stored;
  } cases[] = {{7, 2}, {-1, 0}, {1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    // Fills 64 bytes from rowState on with a pattern, so that the zeros checked below can come
    // only from the reset and not from a fresh record or the previous case.
    std::memset(rex::GuestToHost(panel_ + offsetof(LapPanelRecord, rowState)), 0x55, 196 - 132);
    P()->frames = 77;
    for (int32_t k = 0; k < 8; ++k) W(RowEntry(k))->visible = 0;
    game::ResetLapPanelRows(panel_, c.mode);
    EXPECT_EQ(P()->mode, c.stored);
    EXPECT_EQ(P()->frames, 0);
    EXPECT_EQ(P()->slideState, 0);
    for (int32_t r = 0; r < 5; ++r) {
      EXPECT_EQ(P()->rowState[r], 0);
      EXPECT_EQ(P()->rowFrameSet[r], 0);
      EXPECT_EQ(P()->rowFrames[r], 0);
    }
    // One layout width to the left of their places, shown.
    for (int32_t k = 0; k < 8; ++k) {
      // Slide position p puts a row at its place plus (p - 1) layout widths. At p = 0 that is 16
      // to the left, and at p = 1 the row stands on its place.
      EXPECT_EQ(X(RowEntry(k)), BaseX(RowEntry(k)) - kLayoutWidth) << k;
      EXPECT_EQ(Y(RowEntry(k)), 100.0f);
      EXPECT_EQ(Visible(RowEntry(k)), 1u);
    }
    // The layout entry supplies the width but is not a row, so it must stay where it is.
    EXPECT_EQ(X(kPanelLayout), BaseX(kPanelLayout));
  }
}

TEST_F(LapPanelTest, TheSlideRunsInHoldsUntilFrame240AndRunsOutOverTheDurationWord) {
  for (const int32_t view : {0, 1}) {
    SCOPED_TRACE(view);
    MakePanel(0, view);
    sounds_.clear();
    // A duration of 4 keeps the slide short and makes the quarter steps exact in floating point.
    WriteBE<int32_t>(game::kLapSlideDuration, 4);
    game::ResetLapPanelRows(panel_, 0);
    const int32_t row = RowEntry(0);
    // A leftover count of 9 shows that the first slide call clears the shared counter itself. That
    // call moves from state 0 to 1, and the counted positions start with the next one.
    WriteBE<int32_t>(game::kLapSlideCounter, 9);
    game::SlideLapPanel(panel_);
    EXPECT_EQ(ReadBE<int32_t>(game::kLapSlideCounter), 0);
    EXPECT_EQ(P()->slideState, 1);
    // The split sound only in the race with normal views, on a fresh handle.
    ASSERT_EQ(sounds_.size(), view == 0 ? 1u : 0u);
    if (view == 0) {
      EXPECT_EQ(sounds_[0].first, 0);
      EXPECT_EQ(sounds_[0].second, -1);
      EXPECT_EQ(sounds_[0].sound, 33);
    }
    // In: position (c - 2) / 4 for c = 0 .. 6, that is D + 3 frames.
    for (int32_t c = 0; c <= 6; ++c) {
      // With D = 4 and width 16, c = 0 gives position -0.5, which is 24 to the left and thus
      // further out than the reset left the row. c = 2 gives 0, or 16 to the left, and c = 6 gives
      // 1, the row's own place, which ends the state.
      SCOPED_TRACE(c);
      EXPECT_EQ(P()->slideState, 1);
      game::SlideLapPanel(panel_);
      EXPECT_FLOAT_EQ(X(row), BaseX(row) + ((float(c) - 2.0f) / 4.0f - 1.0f) * kLayoutWidth);
    }
    EXPECT_EQ(P()->slideState, 2);
    EXPECT_EQ(X(row), BaseX(row));
    // Held while the panel has shown fewer than 240 frames.
    P()->frames = 239;
    game::SlideLapPanel(panel_);
    EXPECT_EQ(P()->slideState, 2);
    // The hold ends on the panel's own frame count, not on the slide counter. The count is set by
    // hand because these direct slide calls do not go through the update that advances it.
    P()->frames = 240;
    game::SlideLapPanel(panel_);
    EXPECT_EQ(P()->slideState, 3);
    EXPECT_EQ(ReadBE<int32_t>(game::kLapSlideCounter), 0);
    // Out: position 1 - (c + 2) / 4.
    for (int32_t c = 0; c <= 6; ++c) {
      // The way out also starts two steps ahead: c = 0 is already 8 to the left, c = 2 is 16 and
      // the last call, c = 6, leaves the row 32 to the left. That is two widths, so the row does
      // not end where the reset had placed it.
      SCOPED_TRACE(c);
      EXPECT_EQ(P()->slideState, 3);
      game::SlideLapPanel(panel_);
      EXPECT_FLOAT_EQ(X(row), BaseX(row) - (float(c) + 2.0f) / 4.0f * kLayoutWidth);
    }
    EXPECT_EQ(P()->slideState, 4);
    const float rest = X(row);
    game::SlideLapPanel(panel_);
    EXPECT_EQ(P()->slideState, 4);
    EXPECT_EQ(X(row), rest);
    // The sound belongs to the start of the slide in; holding and sliding out add none.
    EXPECT_EQ(sounds_.size(), view == 0 ? 1u : 0u);
    game::ReleaseLapPanel(hud_);
  }
}

TEST_F(LapPanelTest, ARowSlideRisesMovesInFallsMovesOutAndHidesItsEntry) {
  MakePanel(0, 0);
  game::ResetLapPanelRows(panel_, 0);
  // Two floats that the step reports its movement through: dx at the start and dy four bytes on.
  // Each state writes at most one of them, so a caller has to set both beforehand.
  const uint32_t deltas = Heap(8);
  // Limits: rise 96, in 40, fall 72, out 1; step 1. A row moves by the step
  // while past its limit and snaps to the limit otherwise.
  const struct {
    // The row state and position go in; the two deltas, the next state and the frame set come out.
    // For example, state 2 at x = 160 reports dx = -120, which lands on the limit 40, and goes on
    // to state 3. States 0 and 6 change nothing, which the planted 9 in the frame set shows.
    int32_t state;
    float x, y;
    float dx, dy;  // 99: not written
    int32_t next, set;
  } steps[] = {
      {1, 160, 96, 99, 1, 1, 1},     {1, 160, 72, 99, 24, 2, 1},   {2, 40.5f, 96, -1, 99, 2, 2},
      {2, 160, 96, -120, 99, 3, 2},  {3, 40, 72.5f, 99, -1, 3, 0}, {3, 40, 96, 99, -24, 4, 0},
      {4, 1.5f, 72, -1, 99, 4, 2},   {4, 40, 72, -1, 99, 5, 2},    {0, 40, 72, 99, 99, 0, 9},
      {6, 40, 72, 99, 99, 6, 9},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(testing::Message() << s.state << " " << s.x << " " << s.y);
    P()->rowState[2] = s.state;
    P()->rowFrameSet[2] = 9;
    P()->rowX[2] = s.x;
    P()->rowY[2] = s.y;
    PutFloats(deltas, {99, 99});
    // Row 2 is paired with entry position 4: rows and entry positions are numbered differently, so
    // both are passed.
    game::StepLapPanelRow(panel_, 2, 4, 1.0f, deltas, deltas + 4);
    EXPECT_EQ(ReadBE<float>(deltas), s.dx);
    EXPECT_EQ(ReadBE<float>(deltas + 4), s.dy);
    EXPECT_EQ(P()->rowState[2], s.next);
    EXPECT_EQ(P()->rowFrameSet[2], s.set);
    EXPECT_EQ(Visible(RowEntry(4)), 1u);
  }
  // State 5 hides the row's entry and rests.
  P()->rowState[2] = 5;
  PutFloats(deltas, {99, 99});
  game::StepLapPanelRow(panel_, 2, 4, 1.0f, deltas, deltas + 4);
  EXPECT_EQ(P()->rowState[2], 6);
  EXPECT_EQ(Visible(RowEntry(4)), 0u);
  EXPECT_EQ(Visible(RowEntry(3)), 1u);
  EXPECT_EQ(ReadBE<float>(deltas), 99.0f);
}

TEST_F(LapPanelTest, TheSplitPanelStartsWithBothPlayersPastTheSplitFadesInHoldsAndFadesOut) {
  MakePanel(3, 0);
  P()->lap = 0;
  P()->split = 1;
  // Split times are indexed by slot, lap and split. Times count 3000 units to the second, so
  // 375021 is 2 x 180000 + 5 x 3000 + 21, or 2:05.007, and player 2 is 3000 units, one second,
  // behind.
  B().splitTables[0][0][1] = 375021;
  B().splitTables[1][0][1] = 378021;
  B().splitIndex[0] = 1;
  B().splitIndex[1] = 1;
  // Player 1 alone past the split: waiting.
  B().splitIndex[0] = 2;
  game::UpdateLapPanelSplit(panel_);
  EXPECT_EQ(P()->state, 0);
  // Bit 0 stands for player 1 and bit 1 for player 2. The bits stay set between updates, so the
  // comparison can wait for the slower player, and are cleared when the panel starts.
  EXPECT_EQ(P()->changeFlags, 1u);
  // Both past it but the race over: never starts.
  B().splitIndex[1] = 2;
  S().raceProgress = 2;
  game::UpdateLapPanelSplit(panel_);
  EXPECT_EQ(P()->state, 0);
  EXPECT_EQ(P()->changeFlags, 3u);
  // Nothing but the race progress changes here. The kept flags are enough to start the panel on
  // the next update.
  S().raceProgress = 1;
  game::UpdateLapPanelSplit(panel_);
  EXPECT_EQ(P()->state, 1);
  EXPECT_EQ(P()->changeFlags, 0u);
  EXPECT_EQ(P()->timeA, 375021);
  EXPECT_EQ(P()->timeB, 378021);
  // The panel now holds the next point to wait for, while the texts still describe the point just
  // passed.
  EXPECT_EQ(P()->split, 2);  // player 2's split (player 1 leads)
  EXPECT_EQ(P()->lap, 0);
  EXPECT_EQ(std::string(P()->timeTexts[0]), "2:05.007");
  EXPECT_EQ(std::string(P()->timeTexts[1]), "2:06.007");
  EXPECT_EQ(std::string(P()->deltaTexts[0]), "-0:01.000");
  EXPECT_EQ(std::string(P()->deltaTexts[1]), "+0:01.000");
  ASSERT_EQ(sounds_.size(), 1u);
  EXPECT_EQ(sounds_[0].sound, 33);
  // Fade in over 30 frames: the alpha c / 30, both lines shown.
  for (int32_t c = 0; c < 30; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(P()->state, 1);
    game::UpdateLapPanelSplit(panel_);
    for (const int32_t e : {kLine1, kLine2}) {
      EXPECT_EQ(Visible(e), 1u);
      EXPECT_FLOAT_EQ(W(e)->alpha, float(c) / 30.0f);
    }
  }
  EXPECT_EQ(P()->state, 2);
  EXPECT_EQ(P()->fade, 1.0f);
  // The hold lasts 240 updates: 239 leave it in place and the next one starts the fade out.
  for (int32_t f = 0; f < 239; ++f) game::UpdateLapPanelSplit(panel_);
  EXPECT_EQ(P()->state, 2);
  game::UpdateLapPanelSplit(panel_);
  EXPECT_EQ(P()->state, 3);
  // Fade out from 30 / 30 down to 1 / 30.
  for (int32_t c = 30; c >= 1; --c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(P()->state, 3);
    game::UpdateLapPanelSplit(panel_);
    EXPECT_FLOAT_EQ(W(kLine1)->alpha, float(c) / 30.0f);
  }
  EXPECT_EQ(P()->state, 4);
  EXPECT_EQ(P()->fade, 0.0f);
  // State 4 is one more update long. The lines stay visible in it and are hidden, with alpha 0, by
  // the update that returns to state 0.
  EXPECT_EQ(Visible(kLine2), 1u);
  game::UpdateLapPanelSplit(panel_);
  EXPECT_EQ(P()->state, 0);
  for (const int32_t e : {kLine1, kLine2}) {
    EXPECT_EQ(Visible(e), 0u);
    EXPECT_EQ(W(e)->alpha, 0.0f);
  }
  // The next split: player 2's index 0 advances the lap.
  B().splitTables[0][0][2] = 1000;
  B().splitTables[1][0][2] = 900;
  B().splitIndex[0] = 0;
  B().lapRow[0] = 1;
  B().splitIndex[1] = 0;
  B().lapRow[1] = 1;
  game::UpdateLapPanelSplit(panel_);
  EXPECT_EQ(P()->state, 1);
  EXPECT_EQ(P()->timeA, 1000);
  EXPECT_EQ(P()->split, 0);
  EXPECT_EQ(P()->lap, 1);
}

TEST_F(LapPanelTest, TheSingleUpdateShowsATimingPointFor300FramesThenWaitsAgain) {
  MakePanel(0, 0);
  // State 1 is set by hand to skip the wait for a timing point; the row reset then shows the rows
  // and zeroes the frame count.
  P()->state = 1;
  game::ResetLapPanelRows(panel_, 0);
  for (int32_t f = 1; f <= 300; ++f) {
    game::UpdateLapPanelSingle(panel_);
    ASSERT_EQ(P()->frames, f);
    ASSERT_EQ(P()->state, 1);
  }
  EXPECT_EQ(Visible(RowEntry(0)), 1u);
  // The 300th frame is still shown. The 301st call clears the count, hides all eight rows and goes
  // back to waiting.
  game::UpdateLapPanelSingle(panel_);
  EXPECT_EQ(P()->frames, 0);
  EXPECT_EQ(P()->state, 0);
  for (int32_t k = 0; k < 8; ++k) EXPECT_EQ(Visible(RowEntry(k)), 0u) << k;
}

TEST_F(LapPanelTest, TheTwoPlayerRaceOnOneViewWaitsForBothSlots) {
  MakePanel(3, 1);
  P()->split = 1;
  B().splitIndex[0] = 1;
  B().splitIndex[1] = 1;
  B().splitIndex[4] = 1;
  B().splitTables[0][0][1] = 6000;
  B().splitTables[1][0][1] = 9000;
  B().splitIndex[0] = 2;
  game::UpdateLapPanelSingle(panel_);
  EXPECT_EQ(P()->state, 0);
  // The leader's table is not the compared one in this race.
  B().splitIndex[4] = 2;
  game::UpdateLapPanelSingle(panel_);
  EXPECT_EQ(P()->state, 0);
  // Slot 1 goes from split 1 to split 0 of the next lap. A slot counts as past the point once its
  // split index or lap row differs from the panel's, so a wrapped index is recognised too.
  B().splitIndex[1] = 0;
  B().lapRow[1] = 1;
  // Mode 2 is planted so that the 0 expected below must have been written by the update.
  P()->mode = 2;
  game::UpdateLapPanelSingle(panel_);
  EXPECT_EQ(P()->state, 1);
  EXPECT_EQ(P()->changeFlags, 0u);
  EXPECT_EQ(P()->mode, 0);
  // The compared time is slot 1's: 6000 - 9000 = -3000, one second in slot 0's favour, and the
  // second text carries the opposite sign.
  EXPECT_EQ(P()->timeB, 9000);
  EXPECT_EQ(P()->split, 0);  // slot 1's index: player 1 leads
  EXPECT_EQ(P()->lap, 1);
  EXPECT_EQ(std::string(P()->deltaTexts[0]), "-0:01.000");
  EXPECT_EQ(std::string(P()->deltaTexts[1]), "+0:01.000");
}

TEST_F(LapPanelTest, TheTimedRunComparesWithTheLeadersTableByTheReferenceCar) {
  const uint32_t reference = Heap(256);
  // Slot 0's index is 2 and slot 4's is 0, so the stored split tells which slot it was taken from.
  // A tie is decided differently in the two situations: active gives mode 0, inactive gives mode
  // 1.
  const struct {
    bool active;
    bool compared_left;  // the leader's table past the split too
    int32_t a, b;
    bool shows;
    int32_t split_from, mode;
  } cases[] = {
      {true, false, 3000, 3000, false, 0, 0},  // active: both slots needed
      {true, true, 3000, 3000, true, 4, 0},    // d = 0: the leader's split, mode 0
      {true, true, 3300, 3000, true, 0, 1},    // d > 0: slot 0's split, mode 1
      {false, false, 3000, 3000, true, 0, 1},  // inactive, d = 0: mode 1
      {false, false, 2900, 3000, true, 0, 0},  // inactive, d < 0: mode 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.active << c.compared_left << c.a);
    MakePanel(2, 0);
    S().markedCar = reference;
    WriteBE<int32_t>(reference + 16, 1);
    WriteBE<int32_t>(reference + 200, c.active ? 0 : 1);
    P()->split = 1;
    B().splitTables[0][0][1] = c.a;
    B().splitTables[4][0][1] = c.b;
    B().splitIndex[0] = 2;
    B().splitIndex[4] = c.compared_left ? 0 : 1;
    B().lapRow[4] = 0;
    game::UpdateLapPanelSingle(panel_);
    EXPECT_EQ(P()->state, c.shows ? 1 : 0);
    if (c.shows) {
      EXPECT_EQ(P()->split, c.split_from == 4 ? 0 : 2);
      // Both lap rows are 0 here, so the expected lap of 1 comes from the wrapped split index and
      // not from the slot's lap row.
      EXPECT_EQ(P()->lap, c.split_from == 4 ? 1 : 0);  // a split index of 0 is the next lap
      EXPECT_EQ(P()->mode, c.mode);
      EXPECT_EQ(P()->timeA, c.a);
      EXPECT_EQ(P()->timeB, c.b);
    }
    game::ReleaseLapPanel(hud_);
  }
}

TEST_F(LapPanelTest, ARaceComparesWithTheLeaderAndPicksTheModeByThePlace) {
  for (const int32_t place : {0, 3}) {
    SCOPED_TRACE(place);
    MakePanel(0, 0);
    P()->split = 1;
    P()->lap = 2;
    B().lapRow[0] = 2;
    B().lapRow[4] = 2;
    B().splitTables[0][2][1] = 5000;
    B().splitTables[4][2][1] = 4000;
    B().splitIndex[0] = 2;
    B().splitIndex[4] = 0;
    P0().place = place;
    game::UpdateLapPanelSingle(panel_);
    EXPECT_EQ(P()->state, 1);
    // The place, not the sign of the difference, picks the mode and the slot that supplies the
    // next point: slot 0 is 1000 units behind in both passes.
    EXPECT_EQ(P()->mode, place == 0 ? 0 : 1);
    EXPECT_EQ(P()->split, place == 0 ? 0 : 2);
    EXPECT_EQ(P()->lap, place == 0 ? 3 : 2);
    // 5000 units are 1666.67 ms and 1000 units are 333.33 ms; both are cut, not rounded.
    EXPECT_EQ(std::string(P()->timeTexts[0]), "0:01.666");
    EXPECT_EQ(std::string(P()->deltaTexts[0]), "+0:00.333");
    game::ReleaseLapPanel(hud_);
  }
}

TEST_F(LapPanelTest, ATimingPointOutsideTheTablesReadsNoTimeAndKeepsWaiting) {
  vk8test::LogCapture log;
  MakePanel(0, 0);
  // The valid range is laps 0 to 98 and splits 0 to 2, so these are the first values outside on
  // each side.
  const struct {
    int32_t lap, split;
  } cases[] = {{99, 0}, {-1, 0}, {0, 3}, {0, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lap << " " << c.split);
    P()->lap = c.lap;
    P()->split = c.split;
    P()->timeA = 77;
    game::UpdateLapPanelSingle(panel_);
    EXPECT_EQ(P()->state, 0);
    // The flags stay set, so the refused point is tried again on each update. The log therefore
    // has to be limited to one line, as the count below checks.
    EXPECT_EQ(P()->changeFlags, 3u);
    EXPECT_EQ(P()->timeA, 77);
  }
  int32_t lines = 0;
  for (const auto& line : log.Lines()) lines += line.find("outside the timing tables") != std::string::npos;
  EXPECT_EQ(lines, 1);
  // Back inside, the point is shown.
  P()->lap = 98;
  P()->split = 2;
  game::UpdateLapPanelSingle(panel_);
  EXPECT_EQ(P()->state, 1);
}

TEST_F(LapPanelTest, TheRowAnimatorsChangeTheirRectanglesOnTheirPeriods) {
  MakePanel(0, 0);
  game::ResetLapPanelRows(panel_, 0);
  using Animator = void (*)(uint32_t);
  const struct {
    Animator animate;
    int32_t row, position, period;
  } rows[] = {{&game::AnimateLapPanelRow1, 0, 7, 2},
              {&game::AnimateLapPanelRow2, 1, 6, 5},
              {&game::AnimateLapPanelRow3, 2, 4, 5},
              {&game::AnimateLapPanelRow4, 3, 3, 5},
              {&game::AnimateLapPanelRow5, 4, 5, 5}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.row);
    for (int32_t f = 0; f < 11; ++f) {
      P()->frames = f;
      // The cell drawn is that of the frame number before the call; the number then advances
      // modulo 4. Row 1 with period 2 changes at f = 0, 2, 4 and so on, and its number wraps to 0
      // at f = 6.
      const int32_t frame = P()->rowFrames[r.row];
      const int32_t shown = RowOf(RowEntry(r.position));
      r.animate(panel_);
      // The frame set is read after the call because the animator may choose it in the same step,
      // before drawing from it.
      const int32_t set = P()->rowFrameSet[r.row];
      if (f % r.period == 0) {
        EXPECT_EQ(P()->rowFrames[r.row], (frame + 1) % 4) << f;
        EXPECT_EQ(Cell(RowEntry(r.position)), Cell(game::kWidgetRowsA, 20 + 4 * set + frame)) << f;
      } else {
        EXPECT_EQ(P()->rowFrames[r.row], frame) << f;
        EXPECT_EQ(RowOf(RowEntry(r.position)), shown) << f;
      }
    }
  }
  // Row 2 in mode 1 reads its own set.
  game::ResetLapPanelRows(panel_, 1);
  game::AnimateLapPanelRow2(panel_);
  // Cell 36 is 20 + 4 x 4 + 0: set 4, first frame.
  EXPECT_EQ(Cell(RowEntry(6)), Cell(game::kWidgetRowsA, 36));
}

TEST_F(LapPanelTest, RowOneHidesEntriesTwoAndOneOnceItsXHasPassedThem) {
  MakePanel(0, 0);
  const struct {
    // Both limits are inclusive: entry 2 goes at x = 20 and entry 1 at x = 0. The reset shows both
    // again before each case, and the row's own entry at position 7 stays visible.
    float x;
    uint32_t second, first;
  } cases[] = {{21, 1, 1}, {20, 0, 1}, {0.5f, 0, 1}, {0, 0, 0}, {-3, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    game::ResetLapPanelRows(panel_, 0);
    P()->rowState[0] = 6;  // at rest: no slide moves it
    P()->rowX[0] = c.x;
    game::AnimateLapPanelRow1(panel_);
    EXPECT_EQ(Visible(RowEntry(2)), c.second);
    EXPECT_EQ(Visible(RowEntry(1)), c.first);
    EXPECT_EQ(Visible(RowEntry(7)), 1u);
  }
}

TEST_F(LapPanelTest, RowThreeBobsDownFirstAndRowsFourAndFiveUp) {
  MakePanel(0, 0);
  game::ResetLapPanelRows(panel_, 1);
  game::AnimateLapPanelRow3(panel_);
  game::AnimateLapPanelRow4(panel_);
  // Placed from entry 0's corner: row 3 at (72, 72), row 4 at (88, 72).
  EXPECT_EQ(Corner0(RowEntry(4)), (std::array<float, 2>{X(RowEntry(0)) + 72, 100 + 72}));
  EXPECT_EQ(Corner0(RowEntry(3)), (std::array<float, 2>{X(RowEntry(0)) + 88, 100 + 72}));
  game::AnimateLapPanelRow3(panel_);
  game::AnimateLapPanelRow4(panel_);
  // Each call moves y by 0.5 between 68 and 76, so a full pass from edge to edge takes 16 calls.
  // Frame set 0 goes with falling y and set 1 with rising y.
  EXPECT_EQ(P()->rowY[2], 71.5f);
  EXPECT_EQ(P()->rowFrameSet[2], 0);
  EXPECT_EQ(P()->rowY[3], 72.5f);
  EXPECT_EQ(P()->rowFrameSet[3], 1);
  EXPECT_EQ(Y(RowEntry(4)), 100 + 71.5f);  // the entry moves with the row
  // The band's edges turn them: 68 below, 76 above.
  const struct {
    void (*animate)(uint32_t);
    int32_t row, state;
    float y;
    int32_t next;
    float moved;
    int32_t set;
  } turns[] = {
      {&game::AnimateLapPanelRow3, 2, 1, 68.5f, 2, 68.0f, 0},  // down, turning up
      {&game::AnimateLapPanelRow3, 2, 2, 75.5f, 1, 76.0f, 1},  // up, turning down
      {&game::AnimateLapPanelRow3, 2, 1, 70.0f, 1, 69.5f, 0},
      {&game::AnimateLapPanelRow4, 3, 1, 75.5f, 2, 76.0f, 1},  // row 4: state 1 is up
      {&game::AnimateLapPanelRow5, 4, 2, 68.5f, 1, 68.0f, 0},  // row 5: state 2 is down
      {&game::AnimateLapPanelRow5, 4, 3, 70.0f, 3, 70.0f, 0},  // beyond: common step only
  };
  for (const auto& t : turns) {
    SCOPED_TRACE(testing::Message() << t.row << " " << t.state << " " << t.y);
    P()->rowState[t.row] = t.state;
    P()->rowY[t.row] = t.y;
    P()->rowFrameSet[t.row] = 0;
    t.animate(panel_);
    EXPECT_EQ(P()->rowState[t.row], t.next);
    EXPECT_EQ(P()->rowY[t.row], t.moved);
    EXPECT_EQ(P()->rowFrameSet[t.row], t.set);
  }
}

TEST_F(LapPanelTest, InTheTwoPlayerRaceRowsOneAndTwoAreOnlyHidden) {
  MakePanel(3, 1);
  game::ResetLapPanelRows(panel_, 0);
  const auto before = WidgetEntryBytes();
  game::AnimateLapPanelRow1(panel_);
  game::AnimateLapPanelRow2(panel_);
  EXPECT_EQ(Visible(RowEntry(7)), 0u);
  EXPECT_EQ(Visible(RowEntry(6)), 0u);
  EXPECT_EQ(P()->rowState[0], 0);
  EXPECT_EQ(P()->rowState[1], 0);
  EXPECT_EQ(P()->rowFrames[0], 0);
  // Nothing else of the entries changed.
  W(RowEntry(7))->visible = 1;
  W(RowEntry(6))->visible = 1;
  EXPECT_EQ(WidgetEntryBytes(), before);
  // Row 3 still bobs.
  game::AnimateLapPanelRow3(panel_);
  EXPECT_EQ(P()->rowState[2], 1);
}

TEST_F(LapPanelTest, TheDrawShowsTheTextsInTheirFramesAndTheSplitLayoutWhileFaded) {
  MakePanel(0, 0);
  game::FormatLapTime(panel_, 0, 3000);
  game::FormatLapTime(panel_, 1, 6000);
  game::FormatLapTimeDelta(panel_, 0, -3000);
  game::FormatLapTimeDelta(panel_, 1, 3000);
  const struct {
    // The normal window is frames 121 to 239, both ends included. The player number selects which
    // pair of time and difference texts is drawn.
    int32_t race_mode, view, frames, mode, player;
    std::size_t texts;
  } cases[] = {
      {0, 0, 120, 0, 0, 0}, {0, 0, 121, 0, 0, 2}, {0, 0, 239, 1, 1, 2}, {0, 0, 240, 0, 0, 0},
      {0, 0, 200, 2, 0, 0},  // mode 2 draws nothing
      {3, 1, 60, 0, 0, 0},   {3, 1, 61, 0, 1, 2},  // the two-player race on one view: from frame 61
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.race_mode << " " << c.frames << " " << c.mode);
    texts_.clear();
    // The mode is changed on the existing panel, since the draw reads race mode and view word at
    // each call and does not depend on how the panel was created.
    S().header.raceKind = c.race_mode;
    S().presetRun = c.view;
    P()->frames = c.frames;
    P()->mode = c.mode;
    game::DrawLapPanel(panel_, c.player);
    ASSERT_EQ(texts_.size(), c.texts);
    if (c.texts == 0) continue;
    EXPECT_EQ(texts_[0].text, c.player == 0 ? "0:01.000" : "0:02.000");
    EXPECT_EQ(texts_[1].text, c.player == 0 ? "-0:01.000" : "+0:01.000");
    for (const auto& t : texts_) {
      EXPECT_EQ(t.flags, 34u);
      EXPECT_EQ(t.x, 460.0f);
      EXPECT_EQ(t.scale, 0.5f);
      EXPECT_EQ(t.alpha, 1.0f);
    }
    EXPECT_EQ(texts_[0].y, 120.0f);
    EXPECT_EQ(texts_[1].y, 144.0f);
  }
  // The split layout: nothing while the fade is 0, the four texts at its alpha.
  S().header.raceKind = 3;
  S().presetRun = 0;
  // Frame 200 would draw in the normal layout, so the empty list at fade 0 shows that the split
  // layout goes by the fade instead.
  P()->frames = 200;
  texts_.clear();
  P()->fade = 0.0f;
  game::DrawLapPanel(panel_, 0);
  EXPECT_TRUE(texts_.empty());
  P()->fade = 0.25f;
  game::DrawRaceHudLapPanel(hud_);
  ASSERT_EQ(texts_.size(), 4u);
  const char* strings[] = {"0:01.000", "-0:01.000", "0:02.000", "+0:01.000"};
  const float ys[] = {200, 224, 260, 284};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(texts_[i].text, strings[i]);
    EXPECT_EQ(texts_[i].y, ys[i]);
    EXPECT_EQ(texts_[i].x, 280.0f);
    EXPECT_EQ(texts_[i].flags, 35u);
    EXPECT_EQ(texts_[i].alpha, 0.25f);
  }
}

TEST_F(LapPanelTest, TheHudsUpdateSendsTheSplitViewRaceToTheSplitPanel) {
  for (const int32_t view : {0, 1}) {
    SCOPED_TRACE(view);
    MakePanel(3, view);
    P()->split = 1;
    B().splitIndex[0] = 2;
    B().splitIndex[1] = 2;
    game::UpdateLapPanel(hud_);
    EXPECT_EQ(P()->state, 1);
    // Only the single view's update resets the rows and counts frames.
    game::UpdateLapPanel(hud_);
    // The first update starts the panel and the second runs one step, which advances the frame
    // count in the single view and the split counter in the split view.
    EXPECT_EQ(P()->frames, view == 0 ? 0 : 1);
    EXPECT_EQ(ReadBE<int32_t>(game::kLapSplitCounter), view == 0 ? 1 : 0);
    game::ReleaseLapPanel(hud_);
    // The counter is a global word that the release does not clear; left at 1 it would break the
    // check for 0 in the next pass.
    WriteBE<int32_t>(game::kLapSplitCounter, 0);
  }
}

}  // namespace
