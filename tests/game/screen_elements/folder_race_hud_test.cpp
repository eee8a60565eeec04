// The game folder's race HUD element: a position race HUD reset on the HUD
// data the flow binds from the folder finds every entry group its items and
// its lap panel look up, and a split the player passes shows the lap panel's
// rows and texts.
#include <algorithm>
#include <string>
#include <vector>

#include "game/draw2d/font_system.h"
#include "game/audio_control/cue_slots.h"
#include "game/hud/lap_panel.h"
#include "game/scene/texture_registry.h"
#include "game/screen_elements/screen_layout.h"
#include "guest_test.h"
#include "hud_layouts.h"
#include "race_hud_fixture.h"

namespace {

class FolderRaceHudTest : public vk8test::RaceHudTest {
 protected:
  void SetUp() override {
    RaceHudTest::SetUp();
    PrepareRaceHudClass();
    PrepareLapPanel();
    // The one-view record as the flow binds it from the folder's HUD package.
    const gamefolder::HudLayoutPackage p = gamefolder::MakeHudLayoutPackage();
    auto source = rex::GuestRef<game::HudLayoutSource>(game::kHudLayoutSource);
    BindElementData(source->oneView, p.race_hud_sprites, p.race_hud_names);
    buffer_ = Heap(sizeof(game::RaceStateBuffer));
    S().buffer = buffer_;
    P0().car = Heap(4096);
    H()->classTable = game::kPositionRaceHudClassTable;
    fakes_.Add(game::kPlayUiSoundAddress, [](rex::PPCContext&, uint8_t*) {});
    fakes_.Add(game::kDrawTextStringScaledAddress, [this](rex::PPCContext& ctx, uint8_t*) {
      texts_.push_back(rex::ReadGuestString(uint32_t(ctx.r7.u64), 16));
      ctx.r3.u64 = 0;
    });
  }
  void TearDown() override {
    game::ReleasePositionRaceHud(hud_);
    game::ReleaseResourceMap();
    RaceHudTest::TearDown();
  }
  int32_t First(const char* group) { return game::FindElementEntryByName(main_, Name(group)); }
  rex::GuestRef<game::SpriteEntry> E(int32_t i) const { return game::ElementEntry(main_, i); }

  uint32_t buffer_ = 0;
  std::vector<std::string> texts_;
};

TEST_F(FolderRaceHudTest, EveryItemFindsItsEntriesInTheFoldersElement) {
  ASSERT_EQ(game::ResetPositionRaceHud(hud_), 0);
  int32_t entries = 0;
  for (const auto& g : gamefolder::kHudRaceGroups) {
    EXPECT_EQ(First(g.name), entries) << g.name;
    entries += g.count;
  }
  ASSERT_EQ(int32_t(game::Element(main_)->entryCount), entries);
  EXPECT_EQ(Item<game::HudItemA>(H()->itemA)->signEntry, First("SIGN"));
  EXPECT_EQ(Item<game::HudItemB>(H()->itemB)->countdownEntries[3], First("COUNTDOWN") + 3);
  const auto list = Item<game::HudItemC>(H()->itemC);
  EXPECT_EQ(list->labelEntry, First("LAPLIST"));
  EXPECT_EQ(list->rowFirstEntry[2], First("LAPROW3"));
  const auto time = Item<game::HudItemD>(H()->itemD);
  EXPECT_EQ(time->labelEntry, First("TIMELABEL"));
  EXPECT_EQ(time->firstDigitEntry, First("TIME"));
  EXPECT_EQ(Item<game::RaceBoard>(H()->entrantList)->entryTable[10], First("ENTRANTS") + 10);
  EXPECT_EQ(Item<game::TwoNumberDisplay>(H()->positionItem)->firstOnesEntry, First("POSITION") + 5);
  const auto table = Item<game::LapTableItem>(H()->lapTable);
  EXPECT_EQ(table->rowEntries[7], First("LAPPANEL") + 7);
  EXPECT_EQ(table->layoutEntry, First("LPBASE"));
}

TEST_F(FolderRaceHudTest, ASplitThePlayerPassesShowsTheLapPanelsRowsAndTexts) {
  ASSERT_EQ(game::ResetPositionRaceHud(hud_), 0);
  const uint32_t record = H()->lapPanel;
  ASSERT_NE(record, 0u);
  auto& b = game::RaceStateBufferAt(buffer_);
  b.splitTables[0][0][0] = 375021;
  b.splitTables[4][0][0] = 372021;
  b.splitIndex[0] = 1;
  b.splitIndex[4] = 1;
  P0().place = 1;
  game::UpdateLapPanel(hud_);
  const auto panel = rex::GuestRef<game::LapPanelRecord>(record);
  ASSERT_EQ(panel->state, 1);
  const int32_t rows = First("LAPPANEL");
  const float place = E(rows)->x[0];
  EXPECT_EQ(E(rows)->visible, 1u);
  // The rows slide in to their places over the panel's first frames.
  for (int32_t f = 0; f < 130; ++f) game::UpdateLapPanel(hud_);
  EXPECT_GT(float(E(rows)->x[0]), place);
  const auto panel_group = std::find_if(std::begin(gamefolder::kHudRaceGroups), std::end(gamefolder::kHudRaceGroups),
                                        [](const auto& g) { return std::string(g.name) == "LAPPANEL"; });
  EXPECT_EQ(float(E(rows)->x[0]), panel_group->x);
  game::DrawRaceHudLapPanel(hud_);
  EXPECT_EQ(texts_, (std::vector<std::string>{"2:05.007", "+0:01.000"}));
}

}  // namespace
