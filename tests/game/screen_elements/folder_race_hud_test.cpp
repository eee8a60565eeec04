// The game folder's race HUD element: a position race HUD reset on the HUD
// data the flow binds from the folder finds every entry group its items and
// its lap panel look up, a split the player passes shows the lap panel's
// rows and texts, and each of the two one-view race HUDs shows only the
// groups its items fill.
#include <algorithm>
#include <string>
#include <vector>

#include "game/draw2d/font_system.h"
#include "game/audio_control/cue_slots.h"
#include "game/hud/lap_panel.h"
#include "game/scene/texture_registry.h"
#include "game/screen_elements/hud_atlas.h"
#include "game/screen_elements/screen_layout.h"
#include "game/hud/layout_tables.h"
#include "image_files.h"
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
  static uint32_t ReadListWord(const std::vector<uint8_t>& list, std::size_t at) {
    return uint32_t(list[at]) << 24 | uint32_t(list[at + 1]) << 16 | uint32_t(list[at + 2]) << 8 | list[at + 3];
  }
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

// The two one-view race HUDs on the folder's element, its texture lists
// and our image's texture id tables: each entry draws with the texture its
// texture index names in the HUD's texture table. The layout's position
// board and its lap total and lap count (with their labels) show, and each
// class's items fill only some of them: the position race HUD (the single
// race's) draws the position board "POS n/m" with atlas 1 and the lap
// groups with the clear picture; the lap race HUD (the time trial's, no
// position item) the other way round, its lap total labelled TOTAL and its
// lap count TIME; every other entry draws with atlas 1 in both.
TEST_F(FolderRaceHudTest, EachOneViewRaceHudShowsOnlyTheGroupsItsItemsFill) {
  const gamefolder::HudLayoutPackage p = gamefolder::MakeHudLayoutPackage();
  auto source = rex::GuestRef<game::HudLayoutSource>(game::kHudLayoutSource);
  source->resourcesA = HeapCopy(p.list_all).address;
  source->resourcesB = HeapCopy(p.list_modes02).address;
  source->resourcesC = HeapCopy(p.list_race_hud).address;
  game::WriteHudTextureIdTables();
  const std::vector<std::string> board = {"POSITION"};
  const std::vector<std::string> laps = {"LAPTOTALLABEL", "LAPTOTAL", "LAPCOUNTLABEL", "LAPCOUNT"};
  struct Class {
    const char* name;
    uint32_t table;
    int32_t (*reset)(uint32_t);
    int32_t (*release)(uint32_t);
    const std::vector<std::string>& filled;
    const std::vector<std::string>& cleared;
  };
  const Class classes[] = {{"position", game::kPositionRaceHudClassTable, &game::ResetPositionRaceHud,
                            &game::ReleasePositionRaceHud, board, laps},
                           {"lap", game::kLapRaceHudClassTable, &game::ResetLapRaceHud, &game::ReleaseLapRaceHud, laps,
                            board}};
  const auto count_of = [](const std::string& group) {
    for (const auto& g : gamefolder::kHudRaceGroups) {
      if (group == g.name) return g.count;
    }
    return 0;
  };
  for (const Class& c : classes) {
    SCOPED_TRACE(c.name);
    H()->classTable = c.table;
    ASSERT_EQ(c.reset(hud_), 0);
    const uint32_t atlas = game::FindTextureInMap(game::kElementTextureKeyBase + 1),
                   clear = game::FindTextureInMap(game::kElementTextureKeyBase + game::kHudClearTextureId);
    ASSERT_NE(atlas, 0u);
    ASSERT_NE(clear, 0u);
    const int32_t entries = game::Element(main_)->entryCount;
    // The element's entries as the reset bound them, by group.
    std::vector<int32_t> shown_by(std::size_t(entries), 0);  // 1 filled, -1 cleared
    for (const auto* groups : {&c.filled, &c.cleared}) {
      for (const std::string& group : *groups) {
        const int32_t first = First(group.c_str()), n = count_of(group);
        ASSERT_GE(first, 0) << group;
        ASSERT_GT(n, 0) << group;
        for (int32_t i = first; i < first + n; ++i) shown_by[std::size_t(i)] = groups == &c.filled ? 1 : -1;
      }
    }
    const uint32_t table = game::Element(main_)->textureTable;
    ASSERT_NE(table, 0u);
    for (int32_t i = 0; i < entries; ++i) {
      const uint32_t texture = ReadBE<uint32_t>(table + 4 * uint32_t(int32_t(E(i)->textureIndex)));
      EXPECT_EQ(texture, shown_by[std::size_t(i)] < 0 ? clear : atlas) << "entry " << i;
      // No item hides the groups the class leaves: their texture does.
      if (shown_by[std::size_t(i)] < 0) {
        EXPECT_EQ(E(i)->visible, 1u) << "entry " << i;
      }
    }
    const bool position = &c.filled == &board;
    EXPECT_EQ(H()->positionItem != 0, position) << "the position item fills the board";
    EXPECT_EQ(H()->lapTotalItem != 0, !position) << "the lap total item fills its group";
    EXPECT_EQ(H()->lapCountItem != 0, !position) << "the lap count item fills its group";
    if (!position) {
      // The lap total (the time to beat) takes the second label row, the
      // lap count (the run's time) the first (the fixture's rows: u / 16).
      EXPECT_EQ(int32_t(E(First("LAPTOTALLABEL"))->u[0]) / 16, kTimeLabelB);
      EXPECT_EQ(int32_t(E(First("LAPCOUNTLABEL"))->u[0]) / 16, kTimeLabelA);
    }
    c.release(hud_);
  }
  // The clear picture covers nothing; atlas 1 covers the board's word.
  uint32_t width = 0, height = 0;
  const auto image = [&](const std::vector<uint8_t>& list, uint32_t k) {
    const uint32_t offset = ReadListWord(list, 8 + 12 * k), next = k + 1 < ReadListWord(list, 4)
                                                                       ? ReadListWord(list, 8 + 12 * (k + 1))
                                                                       : uint32_t(list.size());
    // The texture block's 16-byte header, then its image file.
    const std::vector<uint8_t> file(list.begin() + offset + 16, list.begin() + next);
    return vk8test::DecodePng(file, width, height);
  };
  ASSERT_EQ(ReadListWord(p.list_race_hud, 8 + 12 + 4), game::kHudClearTextureId);
  const auto clear_pixels = image(p.list_race_hud, 1);
  ASSERT_EQ(clear_pixels.size(), 4u * width * height);
  ASSERT_GT(width, 0u);
  for (std::size_t k = 0; k < clear_pixels.size(); k += 4) ASSERT_EQ(clear_pixels[k + 3], 0) << "alpha at pixel " << k / 4;
  const auto atlas_pixels = image(p.list_all, 0);
  ASSERT_EQ(width, uint32_t(game::kHudAtlasWidth));
  uint32_t covered = 0;
  const game::AtlasCell word = game::kHudWordPosition.cell;
  for (int32_t y = word.top; y < word.bottom; ++y) {
    for (int32_t x = word.left; x < word.right; ++x) covered += atlas_pixels[4 * (std::size_t(y) * width + x) + 3] > 128;
  }
  EXPECT_GT(covered, 20u);
}

}  // namespace
