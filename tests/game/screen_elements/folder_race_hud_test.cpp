// The game folder's race HUD element: a position race HUD reset on the HUD
// data the flow binds from the folder finds every entry group its items and
// its lap panel look up, a split the player passes shows the lap panel's
// rows and texts, each of the two one-view race HUDs shows only the
// groups its items fill, and the status sign, the countdown and the race
// board show the folder atlas's pictures for what they say.
#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

#include "game/draw2d/font_system.h"
#include "game/audio_control/cue_slots.h"
#include "game/car_classes/wheel_data.h"
#include "game/hud/lap_panel.h"
#include "game/scene/texture_registry.h"
#include "game/screen_elements/hud_atlas.h"
#include "game/screen_elements/hud_widgets.h"
#include "game/screen_elements/screen_elements_data.h"
#include "game/screen_elements/screen_layout.h"
#include "game/hud/layout_tables.h"
#include "folder_atlas.h"
#include "font_atlas.h"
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
      text_places_.push_back({float(ctx.f1.f64), float(ctx.f2.f64)});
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

  // What entry i shows of the folder's atlas: the cover of its texel
  // rectangle, the back end's sampling of it at the quad's size.
  std::vector<uint8_t> Shows(int32_t i) {
    if (atlas_.empty()) atlas_ = vk8test::ListAtlas(gamefolder::MakeHudLayoutPackage().list_all, width_, height_);
    const auto e = E(i);
    return vk8test::AtlasCover(atlas_, width_, height_, {e->u[0], e->v[0], e->u[1], e->v[2]});
  }

  uint32_t buffer_ = 0;
  std::vector<std::string> texts_;
  std::vector<std::array<float, 2>> text_places_;  // each text's anchor
  std::vector<uint8_t> atlas_;
  uint32_t width_ = 0, height_ = 0;
};

// The share of the texels covered in either picture that both cover.
double Overlap(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size()) return 0;
  std::size_t both = 0, either = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    both += a[i] >= 128 && b[i] >= 128;
    either += a[i] >= 128 || b[i] >= 128;
  }
  return either == 0 ? 0 : double(both) / double(either);
}
std::size_t Covered(const std::vector<uint8_t>& cell) {
  return std::size_t(std::count_if(cell.begin(), cell.end(), [](uint8_t a) { return a >= 128; }));
}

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
  // The texts are centred on their anchors: each, nine glyphs of 16 x 20
  // at most, lies on the panel's plate where the rows come to rest.
  ASSERT_EQ(text_places_.size(), 2u);
  for (const auto& [x, y] : text_places_) {
    EXPECT_GE(x - 72, float(E(rows)->x[0])) << x;
    EXPECT_LE(x + 72, float(E(rows)->x[1])) << x;
    EXPECT_GE(y - 10, float(E(rows)->y[0])) << y;
    EXPECT_LE(y + 10, float(E(rows)->y[2])) << y;
  }
}

// The status sign over the race, with the image data's tables: each race
// end, the held car's warning and the time running out show their word as
// the folder's font writes it, on the sign's quad (twice the cell's size).
TEST_F(FolderRaceHudTest, TheStatusSignShowsTheWordOfWhatTheRaceSays) {
  game::WriteHudWidgetTables();
  ASSERT_EQ(game::ResetPositionRaceHud(hud_), 0);
  const int32_t sign = First("SIGN");
  const struct {
    int32_t phase, detail, place;
    bool held;
    const game::AtlasWord& word;
  } cases[] = {
      {2, 0, 0, false, game::kHudWordFinish}, {2, 1, 0, false, game::kHudWordWon},
      {2, 1, 2, false, game::kHudWordLost},   {3, 0, 0, false, game::kHudWordTimeUp},
      {4, 0, 0, false, game::kHudWordTimeUp}, {1, 0, 0, true, game::kHudWordWarning},
  };
  H()->viewedCar = P0().car;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word.text);
    S().raceProgress = c.phase;
    S().hudClassFlag = c.detail;
    P0().place = c.place;
    rex::Store<uint32_t>(P0().car + 676, c.held ? 1u : 0u);
    H()->clock.ticks = 0;
    game::UpdateHudItemA(hud_);
    ASSERT_EQ(E(sign)->visible, 1u);
    const int32_t width = c.word.cell.right - c.word.cell.left, height = c.word.cell.bottom - c.word.cell.top;
    EXPECT_EQ(E(sign)->x[1] - E(sign)->x[0], 2.0f * float(width));
    EXPECT_EQ(E(sign)->y[2] - E(sign)->y[0], 2.0f * float(height));
    std::vector<uint8_t> word;
    std::string problem;
    ASSERT_TRUE(gamefolder::RasteriseText(gamefolder::kFontFile, gamefolder::kWordPixelHeight, c.word.text,
                                          uint32_t(width), uint32_t(height), word, problem))
        << problem;
    const std::vector<uint8_t> shown = Shows(sign);
    EXPECT_GT(Covered(shown), 20u);
    EXPECT_GT(Overlap(shown, word), 0.95);
    for (const game::AtlasWord& other : game::kHudSignWords) {
      if (other.cell.top == c.word.cell.top && other.cell.left == c.word.cell.left) continue;
      std::vector<uint8_t> text;
      ASSERT_TRUE(gamefolder::RasteriseText(gamefolder::kFontFile, gamefolder::kWordPixelHeight, other.text,
                                            uint32_t(width), uint32_t(height), text, problem));
      EXPECT_LT(Overlap(shown, text), 0.8) << "not " << other.text;
    }
  }
}

// The start countdown's four sprites (the start's word, then the seconds 1
// to 3) show, at their pictures' own size, the folder font's raster of
// their text light inside a dark outline: the texels the text covers are
// light over a black screen, and every texel within two texels round the
// text is dark over a white one (a white car behind it), so the countdown
// reads over either.
TEST_F(FolderRaceHudTest, TheCountdownShowsItsWordAndDigitsLightInsideADarkOutline) {
  ASSERT_EQ(game::ResetPositionRaceHud(hud_), 0);
  Shows(0);  // the atlas read
  const char* const texts[4] = {game::kHudCountdownGo.text, game::kHudCountdownDigits[0], game::kHudCountdownDigits[1],
                                game::kHudCountdownDigits[2]};
  for (int32_t k = 0; k < 4; ++k) {
    SCOPED_TRACE(texts[k]);
    const int32_t entry = Item<game::HudItemB>(H()->itemB)->countdownEntries[k];
    const auto e = E(entry);
    const int32_t w = e->u[1] - e->u[0], h = e->v[2] - e->v[0];
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);
    EXPECT_EQ(e->x[1] - e->x[0], float(w)) << "drawn at its picture's size";
    EXPECT_EQ(e->y[2] - e->y[0], float(h));
    std::vector<uint8_t> text;
    std::string problem;
    ASSERT_TRUE(gamefolder::RasteriseText(gamefolder::kFontFile, game::kHudCountdownPixelHeight, texts[k], uint32_t(w),
                                          uint32_t(h), text, problem))
        << problem;
    // Texel (x, y) of the sprite's picture over a black and a white screen
    // (its red channel, the atlas being grey).
    const auto over = [&](int32_t x, int32_t y, float screen) {
      const uint8_t* t = atlas_.data() + (std::size_t(e->v[0] + y) * width_ + std::size_t(e->u[0] + x)) * 4;
      const float a = float(t[3]) / 255.0f;
      return float(t[0]) * a + screen * (1.0f - a);
    };
    const auto near_text = [&](int32_t x, int32_t y) {
      for (int32_t dy = -2; dy <= 2; ++dy) {
        for (int32_t dx = -2; dx <= 2; ++dx) {
          const int32_t nx = x + dx, ny = y + dy;
          if (nx >= 0 && ny >= 0 && nx < w && ny < h && dx * dx + dy * dy <= 4 && text[std::size_t(ny) * w + nx] >= 128) {
            return true;
          }
        }
      }
      return false;
    };
    int inside = 0, light = 0, ring = 0, dark = 0;
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) {
        if (text[std::size_t(y) * w + x] >= 200) {
          ++inside;
          light += over(x, y, 0) >= 200 ? 1 : 0;
        } else if (text[std::size_t(y) * w + x] == 0 && near_text(x, y)) {
          ++ring;
          dark += over(x, y, 255) <= 64 ? 1 : 0;
        }
      }
    }
    EXPECT_GT(inside, 30);
    EXPECT_EQ(light, inside) << "the text light over a black screen";
    EXPECT_GT(ring, inside / 2);
    EXPECT_EQ(dark, ring) << "the outline dark over a white screen";
  }
}

// The race board of the viewed car, with the image data's tables: as the
// total passes each limit its status mark shows one, two and three bars,
// the active slot's mark differs from them all, each of the four level
// marks shows its own pip, and the badge view shows a badge a level, the label
// and the level's mark, where the plain view's pictures were clear cells.
TEST_F(FolderRaceHudTest, TheRaceBoardShowsItsMarksBadgesAndLabel) {
  game::WriteHudWidgetTables();
  ASSERT_EQ(game::ResetPositionRaceHud(hud_), 0);
  const uint32_t board = H()->entrantList;
  ASSERT_NE(board, 0u);
  const int32_t first = First("ENTRANTS");
  std::set<std::vector<uint8_t>> marks;
  // The mark of each level the slot's mode 1 shows, then of an active
  // slot (its fourth value above the low constant, tracking on).
  for (int32_t level = 1; level <= 3; ++level) {
    game::UpdateRaceBoardSlot(board, 0, 1, level, 10, 10, 10, 0);
    game::ShowRaceBoardSlot(board, 0);
    EXPECT_GT(Covered(Shows(first)), 8u) << level;
    marks.insert(Shows(first));
  }
  Item<game::RaceBoard>(board)->trackingOff = 0;
  game::UpdateRaceBoardSlot(board, 0, 0, 0, 10, 0, 0, 5);
  game::ShowRaceBoardSlot(board, 0);
  ASSERT_EQ(Item<game::RaceBoard>(board)->active[0], 1);
  EXPECT_GT(Covered(Shows(first)), 8u) << "active";
  marks.insert(Shows(first));
  EXPECT_EQ(marks.size(), 4u) << "four status marks, no two alike";
  std::set<std::vector<uint8_t>> levels;
  for (int32_t k = 0; k < 4; ++k) {
    EXPECT_GT(Covered(Shows(first + 4 + k)), 4u) << "level mark " << k;
    levels.insert(Shows(first + 4 + k));
  }
  EXPECT_EQ(levels.size(), 4u) << "the outline and three pips, no two alike";
  std::set<std::vector<uint8_t>> badges;
  for (int32_t level = 1; level <= 3; ++level) {
    game::UpdateRaceBoardSlot(board, 0, 1, level, 1, 1, 1, 0);
    game::ShowRaceBoardBadge(board, 0);
    for (int32_t p : {8, 9, 10}) {
      EXPECT_EQ(E(first + p)->visible, 1u) << level << " " << p;
      EXPECT_GT(Covered(Shows(first + p)), 4u) << level << " " << p;
    }
    badges.insert(Shows(first + 8));
    // The badge view's three pictures side by side, none over another.
    EXPECT_LE(float(E(first + 8)->x[1]), float(E(first + 9)->x[0]));
    EXPECT_LE(float(E(first + 9)->x[1]), float(E(first + 10)->x[0]));
  }
  EXPECT_EQ(badges.size(), 3u);
  std::vector<uint8_t> label;
  std::string problem;
  const game::AtlasCell c = game::kHudWordLevel.cell;
  ASSERT_TRUE(gamefolder::RasteriseText(gamefolder::kFontFile, game::kHudLevelWordPixelHeight, game::kHudWordLevel.text,
                                        uint32_t(c.right - c.left), uint32_t(c.bottom - c.top), label, problem));
  EXPECT_GT(Overlap(Shows(first + 9), label), 0.95) << "the label's word";
}

// The board's total bar shows the sum of the car's three boost bars: with
// the image data's constants the bar and the part of its picture it shows
// grow with the sum, and three full bars fill the bar's picture exactly,
// never reaching past it into the atlas's next pictures (the fill has no
// upper limit of its own).
TEST_F(FolderRaceHudTest, TheRaceBoardsBarGrowsWithTheBoostAndThreeFullBarsFillItsPicture) {
  game::WriteHudWidgetTables();
  game::WriteScreenElementImageData();
  game::WriteCarClassesConstants();
  ASSERT_EQ(game::ResetPositionRaceHud(hud_), 0);
  const uint32_t board = H()->entrantList;
  ASSERT_NE(board, 0u);
  const int32_t bar = First("ENTRANTS") + 2;
  const float full = game::kWheelConstants->boostFullBar;
  ASSERT_GT(full, 0.0f);
  const game::AtlasCell row = game::HudBarRow(0);
  const float left = E(bar)->x[0];
  struct Case {
    float bars[3];
    float share;  // of the bar's picture shown
  };
  for (const Case& c : {Case{{0.5f, 0, 0}, 1.0f / 6}, Case{{1, 0, 0}, 1.0f / 3}, Case{{1, 1, 0}, 2.0f / 3},
                        Case{{1, 1, 0.5f}, 5.0f / 6}, Case{{1, 1, 1}, 1.0f}}) {
    SCOPED_TRACE(testing::Message() << c.bars[0] << " " << c.bars[1] << " " << c.bars[2]);
    game::UpdateRaceBoardSlot(board, 0, 0, 0, c.bars[0] * full, c.bars[1] * full, c.bars[2] * full, 0);
    game::ShowRaceBoardSlot(board, 0);
    const float width = float(row.right - row.left);
    EXPECT_NEAR(float(E(bar)->u[1]) - float(E(bar)->u[0]), width * c.share, 1.0f);
    EXPECT_LE(float(E(bar)->u[1]), float(row.right)) << "no texel past the bar's picture";
    EXPECT_NEAR(float(E(bar)->x[1]) - left, 128.0f * c.share, 1.0f) << "the bar on the board";
  }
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
