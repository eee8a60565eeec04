// The HUD widget entry helpers on the six-entry element: placement from the
// anchor's current corner, offsets, clamped scaling about the base quad's
// centre, the five-piece frame and the bar fill.
#include <cmath>

#include "game/screen_elements/hud_atlas.h"
#include "../draw2d/element_fixture.h"
#include "game/screen_elements/hud_widget.h"

namespace {

using Corners = std::vector<std::array<float, 2>>;

class HudWidgetTest : public vk8test::ElementTest {
 protected:
  void SetUp() override {
    ElementTest::SetUp();
    widget_ = Next(8 + 4 * 9);
    WriteBE<uint32_t>(widget_ + 4, element_);
    // Positions 0 to 5 name entries 0 to 5; position 8 names entry 0.
    for (int32_t p = 0; p < 9; ++p) Position(p, p < kEntries ? p : 0);
  }
  void Position(int32_t p, int32_t entry) { WriteBE<int32_t>(widget_ + 8 + 4 * uint32_t(p), entry); }
  // Sets an entry's base quad x from `left` to `right` and its u from `u0` to `u1`.
  void Base(int32_t i, float left, float right, int32_t u0, int32_t u1) {
    auto b = game::ElementBaseQuad(element_, i);
    b->x[0] = left;
    b->x[1] = right;
    b->x[2] = right;
    b->x[3] = left;
    b->u[0] = u0;
    b->u[1] = u1;
    b->u[2] = u1;
    b->u[3] = u0;
  }
  uint32_t widget_ = 0;
};

TEST_F(HudWidgetTest, EntriesArePlacedFromTheAnchorsCurrentCornerAndOffset) {
  // Position 0 moves the anchor by (x, y) from where it stands, each time.
  game::PlaceWidgetEntry(widget_, 0, 5, 7);
  EXPECT_EQ(Quad(0)[0], (std::array<float, 2>{15, 27}));
  game::PlaceWidgetEntry(widget_, 0, 5, 7);
  EXPECT_EQ(Quad(0), (Corners{{20, 34}, {70, 34}, {70, 54}, {20, 54}}));
  // Another position follows the moved anchor, not its base quad.
  game::PlaceWidgetEntry(widget_, 2, 30, -4);
  EXPECT_EQ(Quad(2), (Corners{{50, 30}, {100, 30}, {100, 50}, {50, 50}}));
  game::OffsetWidgetEntry(widget_, 2, 1.5f, 2);
  EXPECT_EQ(Quad(2), (Corners{{51.5f, 32}, {101.5f, 32}, {101.5f, 52}, {51.5f, 52}}));

  // An anchor or target outside the entries changes nothing.
  const auto before = EntryBytes();
  Position(0, -1);
  game::PlaceWidgetEntry(widget_, 2, 30, 30);
  Position(0, 0);
  Position(3, kEntries);
  game::PlaceWidgetEntry(widget_, 3, 30, 30);
  game::OffsetWidgetEntry(widget_, 3, 30, 30);
  EXPECT_EQ(EntryBytes(), before);
}

TEST_F(HudWidgetTest, ScalingWorksAboutTheBaseCentreWithinTheLowAndHighConstants) {
  // Entry 1: base (110, 20) to (160, 40), centre (135, 30).
  struct Case {
    float scale;
    Corners corners;
  };
  const Case cases[] = {
      {0.5f, {{122.5f, 25}, {147.5f, 25}, {147.5f, 35}, {122.5f, 35}}},
      {1.0f, {{110, 20}, {160, 20}, {160, 40}, {110, 40}}},
      {4.0f, {{110, 20}, {160, 20}, {160, 40}, {110, 40}}},    // the high constant, 1
      {-2.0f, {{135, 30}, {135, 30}, {135, 30}, {135, 30}}},   // the low constant, 0
  };
  for (const Case& c : cases) {
    game::OffsetEntryQuad(element_, 1, 300, 300);
    game::ScaleWidgetEntry(widget_, 1, c.scale);
    EXPECT_EQ(Quad(1), c.corners) << c.scale;
  }
  // Without base quads nothing is read or changed.
  const uint32_t quads = Head()->baseQuads;
  Head()->baseQuads = 0;
  const auto before = EntryBytes();
  game::ScaleWidgetEntry(widget_, 1, 0.5f);
  game::SetWidgetBarFill(widget_, 1, 0, 0.5f);
  EXPECT_EQ(EntryBytes(), before);
  Head()->baseQuads = quads;
}

TEST_F(HudWidgetTest, AFramedEntryScalesItsCentreAndStretchesTheFourBorderPieces) {
  // Centre entry 0 at half size: (22.5, 25) to (47.5, 35).
  const auto before = EntryBytes();
  game::ScaleFramedWidgetEntry(widget_, 0.5f);
  EXPECT_EQ(Quad(0), (Corners{{22.5f, 25}, {47.5f, 25}, {47.5f, 35}, {22.5f, 35}}));
  EXPECT_EQ(Quad(1), (Corners{{110, 20}, {160, 20}, {160, 25}, {110, 25}})) << "top: bottom edge follows";
  EXPECT_EQ(Quad(2), (Corners{{210, 35}, {260, 35}, {260, 40}, {210, 40}})) << "bottom: top edge follows";
  EXPECT_EQ(Quad(3), (Corners{{310, 20}, {22.5f, 20}, {22.5f, 40}, {310, 40}})) << "left: right edge follows";
  EXPECT_EQ(Quad(4), (Corners{{47.5f, 20}, {460, 20}, {460, 40}, {47.5f, 40}})) << "right: left edge follows";
  EXPECT_EQ(Quad(5), (Corners{{510, 20}, {560, 20}, {560, 40}, {510, 40}}));

  // A centre at entry 3: the pieces past the list (6 and 7) are skipped.
  std::memcpy(rex::GuestToHost(entries_), before.data(), before.size());
  Position(8, 3);
  game::ScaleFramedWidgetEntry(widget_, 0.5f);
  EXPECT_EQ(Quad(3), (Corners{{322.5f, 25}, {347.5f, 25}, {347.5f, 35}, {322.5f, 35}}));
  EXPECT_EQ(Quad(4)[2], (std::array<float, 2>{460, 25}));
  EXPECT_EQ(Quad(5)[0], (std::array<float, 2>{510, 35}));
  // An invalid centre changes nothing.
  std::memcpy(rex::GuestToHost(entries_), before.data(), before.size());
  Position(8, -1);
  game::ScaleFramedWidgetEntry(widget_, 0.5f);
  EXPECT_EQ(EntryBytes(), before);
}

TEST_F(HudWidgetTest, ABarShowsItsFractionOfTheBaseWidthAndTexture) {
  // Bar row 1 of the image data: the atlas's second bar.
  Base(2, 100, 300, 0, 64);
  struct Case {
    float fraction;
    float right;
    int32_t texel_right;
  };
  for (const Case& c : {Case{0.5f, 200, 32}, Case{1.0f, 300, 64}, Case{1.5f, 400, 96}, Case{-1.0f, 100, 0}}) {
    game::SetWidgetBarFill(widget_, 2, 1, c.fraction);
    EXPECT_EQ(Quad(2), (Corners{{100, 20}, {c.right, 20}, {c.right, 40}, {100, 40}})) << c.fraction;
    EXPECT_EQ(Us(2), (std::vector<int32_t>{0, c.texel_right, c.texel_right, 0})) << c.fraction;
    const game::AtlasCell row = game::HudBarRow(1);
    EXPECT_EQ(Vs(2), (std::vector<int32_t>{row.top, row.top, row.bottom, row.bottom})) << c.fraction;
  }
  // The texel width comes from the base quad, not from the row: a base 64
  // texels wide over a row 128 wide still gives half of 64.
  Base(2, 100, 300, 10, 74);
  game::SetWidgetBarFill(widget_, 2, 4, 0.5f);
  EXPECT_EQ(Us(2), (std::vector<int32_t>{0, 32, 32, 0}));
  EXPECT_EQ(Vs(2)[0], game::HudBarRow(4).top);

  // A row outside the five bar rows changes nothing.
  const auto before = EntryBytes();
  for (int32_t row : {-1, 5, 1000}) game::SetWidgetBarFill(widget_, 2, row, 0.5f);
  EXPECT_EQ(EntryBytes(), before);
}

}  // namespace
