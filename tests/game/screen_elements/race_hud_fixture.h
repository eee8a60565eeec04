// Fixture of the race HUD base tests: a race HUD object (constructed) whose
// main element is the widget fixture's 40 entries with the item groups
// named below, the item class tables, names and clock constants of our
// image data, and a zeroed race state at the HUD's race state pointer.
#pragma once

#include <cstdint>
#include <vector>

#include "game/data_tables/data_registry.h"
#include "game/data_tables/data_tables.h"
#include "game/data_tables/record_block.h"
#include "game/hud/lap_panel.h"
#include "game/hud/layout_tables.h"
#include "game/hud/race_hud_base.h"
#include "game/math/math_data.h"
#include "game/race_modes/race_modes_data.h"
#include "game/race_modes/race_state.h"
#include "game/scene/texture_registry.h"
#include "game/screen_elements/screen_layout.h"
#include "game/support/system_imports.h"
#include "widget_fixture.h"

namespace vk8test {

class RaceHudTest : public WidgetTest {
 protected:
  // Groups of the main element: the lap list's heading and three rows of
  // nine, the time display's label and nine digits; the others overlap them
  // (each test binds the items it checks).
  static constexpr int32_t kListHeading = 0, kListRow0 = 1, kListRow1 = 10, kListRow2 = 19;
  static constexpr int32_t kTimeLabel = 28, kTimeFirst = 29;
  static constexpr int32_t kPositionFirst = 30, kEntrantsFirst = 20, kCountdownFirst = 36, kSign = 39;
  static constexpr int32_t kTotalLabel = 0, kTotalFirst = 1, kCountLabel = 10, kCountFirst = 11;
  static constexpr int32_t kPanelRows = 2, kPanelLayout = 12, kLine1 = 5, kLine2 = 6;

  void SetUp() override {
    WidgetTest::SetUp();
    Claim(game::kMathImageDataFirst, game::kMathImageDataEnd - game::kMathImageDataFirst);
    game::WriteMathImageData();
    Claim(game::kRaceHudNamesFirst, game::kRaceHudNamesEnd - game::kRaceHudNamesFirst);
    Claim(game::kHudClockConstantsFirst, game::kHudClockConstantsEnd - game::kHudClockConstantsFirst);
    for (const uint32_t table : game::kRaceHudClassTables) Claim(table, 4 * game::kRaceHudClassTableSlots);
    Claim(game::kPositionRaceHudClassTable, 4 * game::kRaceHudClassSlots);
    Claim(game::kLapRaceHudClassTable, 4 * game::kRaceHudClassSlots);
    Claim(game::kTwoPlayerRaceHudClassTable, 4 * game::kRaceHudClassSlots);
    Claim(game::kOnlineRaceHudClassTable, 4 * game::kRaceHudClassSlots);
    game::WriteRaceHudClassTables();
    game::WriteRaceHudNames();
    game::WriteHudClockConstants();
    InstallRoutines(&game::RegisterHudRoutines);
    // The entrant list picks its label by the console's language: English.
    fakes_.Add(game::kXGetLanguageAddress, [](rex::PPCContext& ctx, uint8_t*) { ctx.r3.u64 = 1; });
    hud_ = Heap(sizeof(game::RaceHudBase));
    game::ConstructRaceHudBase(hud_);
    main_ = game::HudMainElement(hud_);
    game::InitElementSpriteList(main_, widget_entries_, kWidgetEntries, texture_table_);
    hud_names_ = HeapCopy(NamedEntryBlock({{"LAPLIST", kListHeading, 1},
                                           {"LAPROW1", kListRow0, 9},
                                           {"LAPROW2", kListRow1, 9},
                                           {"LAPROW3", kListRow2, 9},
                                           {"TIMELABEL", kTimeLabel, 1},
                                           {"TIME", kTimeFirst, 9},
                                           {"POSITION", kPositionFirst, 6},
                                           {"ENTRANTS", kEntrantsFirst, 11},
                                           {"COUNTDOWN", kCountdownFirst, 4},
                                           {"SIGN", kSign, 1},
                                           {"LAPTOTALLABEL", kTotalLabel, 1},
                                           {"LAPTOTAL", kTotalFirst, 9},
                                           {"LAPCOUNTLABEL", kCountLabel, 1},
                                           {"LAPCOUNT", kCountFirst, 9},
                                           {"LAPPANEL", kPanelRows, 8},
                                           {"LPBASE", kPanelLayout, 1},
                                           {"LAPLINE1", kLine1, 1},
                                           {"LAPLINE2", kLine2, 1}}));
    ASSERT_EQ(game::BindElementData(main_, hud_names_.address, hud_names_.size), 0);
    state_ = Heap(sizeof(game::RaceState));
    WriteBE<uint32_t>(game::kRaceStateHudPointerAddress, state_);
  }
  void TearDown() override {
    game::ReleaseElementEntries(main_);
    game::ReleaseElementBuffers(main_);
    WidgetTest::TearDown();
  }

  // What a race HUD class's reset reads besides the items: the HUD data
  // table, the texture id tables, the gauges' blink flags and the texture
  // registry (released by the caller's tear-down).
  void PrepareRaceHudClass() {
    Claim(game::kHudLayoutSource, sizeof(game::HudLayoutSource));
    Claim(game::kHudTextureIdsFirst, game::kHudTextureIdsEnd - game::kHudTextureIdsFirst);
    Claim(game::kGaugeBlinkFlag, 2);
    ASSERT_EQ(game::InitResourceMap(16), 1u);
  }
  // An element's draw records and layout (as the folder's HUD package holds
  // them) copied to the heap and named by one record of the HUD data table.
  void BindElementData(game::HudElementData& data, const std::vector<uint8_t>& sprites,
                       const std::vector<uint8_t>& names) {
    const HeapBlock s = HeapCopy(sprites), n = HeapCopy(names);
    data.sprites = s.address;
    data.spriteBytes = s.size;
    data.layout = n.address;
    data.layoutBytes = n.size;
  }
  // The data registry, empty, with the data table routines: record tables
  // the test registers are the game's tables by their types.
  void PrepareDataRegistry() {
    vk8test::InstallRoutines(&game::RegisterDataTableRoutines);
    Claim(game::kRecordBlockClassTable, 4 * 9);
    Claim(game::kDataRegistryClassTable, 4);
    Claim(game::kDataRegistry, sizeof(game::DataRegistry));
    game::WriteDataTableClassTables();
    game::ConstructDataRegistry(game::kDataRegistry);
  }
  // The lap panel's image data and counters; the row fall and out limits
  // (shared constants of other parts) 72 and 1.
  void PrepareLapPanel() {
    Claim(game::kLapPanelTextsFirst, game::kLapPanelTextsEnd - game::kLapPanelTextsFirst);
    game::WriteLapPanelTexts();
    for (const uint32_t a : {game::kLapSplitFadeStep, game::kLapRowRiseLimit, game::kLapRowInLimit, game::kLapBobStep,
                             game::kLapRow2FastSpeed, game::kLapSlideDuration, game::kLapSplitDelta1Y}) {
      Claim(a, 4);
    }
    game::WriteLapPanelImageData();
    game::WriteLapPanelCounters();
    Claim(game::kLapRowConstantsFirst, game::kLapRowConstantsEnd - game::kLapRowConstantsFirst);
    game::WriteLapPanelRowConstants();
    Claim(game::kLapTextPlacesFirst, game::kLapTextPlacesEnd - game::kLapTextPlacesFirst);
    game::WriteLapPanelTextPlaces();
    Claim(game::kLapFrameTablesFirst, game::kLapFrameTablesEnd - game::kLapFrameTablesFirst);
    game::WriteLapPanelFrameTables();
    Claim(game::kLapSlideCounter, 8);
    WriteBE<float>(game::kLapRowFallLimit, 72.0f);
    WriteBE<float>(game::kLapRowOutLimit, 1.0f);
  }

  // A sprite set on the main element as the HUD's, marker slot s at entry
  // 20 + s (the test clears the member before its tear-down).
  void UseMarkerSpriteSet() {
    const uint32_t set = Heap(sizeof(game::MapWidget));
    game::InitMapWidget(set);
    auto m = rex::GuestRef<game::MapWidget>(set);
    m->element = main_;
    for (int32_t s = 0; s < game::kMapMarkerSlots; ++s) m->slots[s] = 20 + s;
    H()->spriteSet = set;
  }
  rex::GuestRef<game::RaceHudBase> H() const { return game::Hud(hud_); }
  game::RaceState& S() const { return game::RaceStateAt(state_); }
  game::PlayerHudRecord& P0() const { return S().players[0]; }
  template <typename T> rex::GuestRef<T> Item(uint32_t address) const { return rex::GuestRef<T>(address); }

  // The seven digits a time of m minutes, s seconds and ms thousandths
  // shows (3000 units a second, one unit a third of a thousandth).
  static int32_t Time(int32_t m, int32_t s, int32_t ms) { return (m * 60 + s) * 3000 + ms * 3; }
  static std::vector<int32_t> Digits(int32_t m, int32_t s, int32_t ms) {
    return {m / 10, m % 10, s / 10, s % 10, ms / 100, ms / 10 % 10, ms % 10};
  }
  std::vector<int32_t> Shown(int32_t first) const { return RowsFrom(first, 7); }

  uint32_t hud_ = 0, main_ = 0, state_ = 0;
  HeapBlock hud_names_{};
};

// The class tests of a race HUD class: the object carries the class table,
// with what the class's reset reads.
template <typename Base, uint32_t kClassTable> class RaceHudClassTest : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    this->PrepareRaceHudClass();
    this->H()->classTable = kClassTable;
  }
  void TearDown() override {
    game::ReleaseResourceMap();
    Base::TearDown();
  }
  uint32_t Member(uint32_t offset) const { return this->template ReadBE<uint32_t>(this->hud_ + offset); }
  // The blocks the members from the status sign to the map's texture list
  // hold (the embedded map element left out).
  std::vector<uint32_t> MadeMembers() const {
    std::vector<uint32_t> made;
    for (uint32_t offset = offsetof(game::RaceHudBase, itemA); offset <= offsetof(game::RaceHudBase, mapTextures);
         offset += 4) {
      if (offset >= offsetof(game::RaceHudBase, mapElement) && offset < offsetof(game::RaceHudBase, mapMarkerA)) continue;
      if (Member(offset) != 0) made.push_back(Member(offset));
    }
    return made;
  }
};

}  // namespace vk8test
