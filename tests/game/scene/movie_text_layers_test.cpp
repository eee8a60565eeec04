// The subtitle and text roll layers: parsing their texts, choosing the
// subtitle of the picture through a recording double of the text draw, the
// roll's scrolling, finished byte and slots, the glyph batches of a
// hand-built layout, and the font wrap width the rolls borrow.
#include <cstring>
#include <string>
#include <vector>

#include "console/files.h"
#include "console/heap.h"
#include "game/draw2d/font_system.h"
#include "game/file_io/file_io.h"
#include "game/packages/package_directory.h"
#include "game/packages/package_globals.h"
#include "game/packages/package_loader.h"
#include "game/render_handlers/resource_map.h"
#include "game/scene/movie_text_layers.h"
#include "host_test.h"
#include "movie_layer_test.h"
#include "package_archives.h"

namespace {

using game::kMovieLayerTable;
using rex::GuestRef;

// Parsing and drawing tests do without a package: Open gives a layer with no text, SetText puts
// one in, and the test calls the parser itself.
class MovieTextLayerTest : public vk8test::MovieLayerTest {
 protected:
  // A layer of the kind; its package is not there, so it starts without a
  // text.
  uint32_t Open(uint32_t kind) {
    const uint32_t layer = game::OpenMovieLayer(kMovieLayerTable, kind);
    EXPECT_NE(layer, 0u);
    return layer;
  }
  // Puts `text` in guest memory as the layer's text, with the zero after
  // it and `beyond` after the zero, and resets what parsing writes.
  template <typename Layer> void SetText(uint32_t layer, const std::string& text, const std::string& beyond = "") {
    // The bytes are the text, a zero, `beyond` and another zero. `beyond` lies outside textBytes,
    // so a parser that reads on past the size picks it up and the test notices.
    const uint32_t at = Next(uint32_t(text.size() + beyond.size() + 2));
    WriteString(at, text);
    WriteString(at + uint32_t(text.size() + 1), beyond);
    // Layer must be the type behind the opened kind, SubtitleLayer for kind 1 and TextRollLayer
    // for kinds 2 to 5, because the fields are written through it.
    auto l = GuestRef<Layer>(layer);
    l->text = at;
    l->textBytes = uint32_t(text.size());
    l->entryCount = 0;
    // Only the entries and their count are cleared. Size, shadow and the other settings keep what
    // an earlier parse left, so a test that relies on their starting values sets them itself.
    std::memset(&l->entries, 0, sizeof(l->entries));
  }
};

// Each line ends in its own number, which the parser takes as the text id, so an entry tells which
// line it came from: Lines(17, "ST: 1 2 ") ends with "ST: 1 2 16".
std::string Lines(int count, const std::string& line) {
  std::string text;
  for (int i = 0; i < count; ++i) text += line + std::to_string(i) + "\n";
  return text;
}

// --- Subtitles -------------------------------------------------------------

TEST_F(MovieTextLayerTest, SubtitleTextsSetTheLayerAndAtMostSixteenEntries) {
  struct Entry {
    int32_t start, end, id;
  };
  struct Case {
    const char* name;
    std::string text, beyond;
    int32_t size, shadow_x, shadow_y, distance;
    std::vector<Entry> entries;
  };
  // In the case of missing values, "SHADE: 7" sets x to 7 and leaves y at 2, while "SIZE:" and
  // "LEVEL:x" leave 100 and 132. "ST: 5" still counts as an entry; its end and id stay at the
  // zeros SetText wrote. A SHADE without its colon at the end of the text changes nothing, and
  // neither does an ST line that starts with blanks.
  const Case cases[] = {
      {"every keyword", "SIZE: 80\nSHADE: 3 -4\nLEVEL: 90\nST: 10 20 501\nST: 25 40 502\nEND\n", "", 80, 3, -4, 90,
       {{10, 20, 501}, {25, 40, 502}}},
      {"nothing after END is read", "ST: 1 2 3\nEND\nSIZE: 50\nST: 4 5 6\n", "", 100, 2, 2, 132, {{1, 2, 3}}},
      {"no END: the text ends at its size", "ST: 1 2 3\nSIZE: 70", "\nST: 7 8 9\n", 70, 2, 2, 132,
       {{1, 2, 3}}},
      {"missing values keep the earlier ones", "SHADE: 7\nSIZE:\nLEVEL:x\nST: 5\n", "", 100, 7, 2, 132,
       {{5, 0, 0}}},
      {"a keyword cut by the end of the text", "ST: 1 2 3\nSHADE", ": 9 9\n", 100, 2, 2, 132, {{1, 2, 3}}},
      {"unknown lines and empty lines change nothing", "\n\nHELLO 5\n  ST: 1 1 1\nST: 2 3 4\n", "", 100, 2, 2, 132,
       {{2, 3, 4}}},
  };
  const uint32_t layer = Open(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto l = GuestRef<game::SubtitleLayer>(layer);
    // One layer serves all the cases and parsing changes only what a text names, so each case
    // starts from these four values. A case without a SIZE line must give 100 back.
    l->sizePercent = 100;
    l->shadowX = 2;
    l->shadowY = 2;
    l->lineDistance = 132;
    SetText<game::SubtitleLayer>(layer, c.text, c.beyond);
    game::ParseSubtitleText(layer);
    EXPECT_EQ(int32_t(l->sizePercent), c.size);
    EXPECT_EQ(int32_t(l->shadowX), c.shadow_x);
    EXPECT_EQ(int32_t(l->shadowY), c.shadow_y);
    EXPECT_EQ(int32_t(l->lineDistance), c.distance);
    // A wrong count ends the test here, before the loop compares entries that were never parsed.
    ASSERT_EQ(int32_t(l->entryCount), int32_t(c.entries.size()));
    for (std::size_t i = 0; i < c.entries.size(); ++i) {
      EXPECT_EQ(int32_t(l->entries[i].start), c.entries[i].start) << i;
      EXPECT_EQ(int32_t(l->entries[i].end), c.entries[i].end) << i;
      EXPECT_EQ(int32_t(l->entries[i].textId), c.entries[i].id) << i;
    }
  }
  // Seventeen entry lines: sixteen are kept, the word after the entries
  // (our copy's address) is not overwritten.
  SetText<game::SubtitleLayer>(layer, Lines(17, "ST: 1 2 "));
  game::ParseSubtitleText(layer);
  auto l = GuestRef<game::SubtitleLayer>(layer);
  EXPECT_EQ(int32_t(l->entryCount), 16);
  // The ids count from 0, so id 15 in the last entry shows that the first sixteen lines stay and
  // the seventeenth, id 16, does not replace one of them.
  EXPECT_EQ(int32_t(l->entries[15].textId), 15);
  EXPECT_EQ(uint32_t(l->textCopy), 0u);
}

// The arguments of one text draw: the eight floats come from the floating point registers f1 to
// f8, advance, flags and id from r4, r5 and r6, and the font from r3.
struct TextCall {
  float x, y, scale_x, scale_y, red, green, blue, alpha;
  int32_t advance;
  uint32_t flags;
  int32_t id;
  uint32_t font;
};

// Puts a recorder in place of the guest's text draw, so the choice, placement and colour of a
// subtitle can be checked without a font.
class SubtitleDrawTest : public MovieTextLayerTest {
 protected:
  void SetUp() override {
    MovieTextLayerTest::SetUp();
    fakes_.Add(game::DrawTextByIdScaledAddress(), [this](rex::PPCContext& ctx, uint8_t*) {
      // Floating point registers hold doubles, so each argument is narrowed to the float that the
      // caller passed.
      auto f = [&](int i) { return float(ctx.fpr(1 + i).f64); };
      calls_.push_back({f(0), f(1), f(2), f(3), f(4), f(5), f(6), f(7), int32_t(ctx.r4.u32), ctx.r5.u32,
                        int32_t(ctx.r6.u32), ctx.r3.u32});
      // The real draw also returns 1 when there is no font, as
      // EntriesThatLayOutToNothingAreNotDrawn checks.
      ctx.r3.u64 = 1;
    });
  }
  std::vector<TextCall> calls_;
};

// The first entry whose half-open window holds the picture number is drawn,
// a shadow pass first; nothing without a picture or a matching window.
TEST_F(SubtitleDrawTest, TheFirstEntryWhoseWindowHoldsThePictureIsDrawn) {
  const uint32_t layer = Open(1);
  auto l = GuestRef<game::SubtitleLayer>(layer);
  l->base.x = 640.0f;
  l->base.y = 300.0f;
  // The first two windows overlap on pictures 15 to 19. Picture 19 must give 100, the earlier
  // entry, and picture 20, where the first window has closed, gives 200.
  SetText<game::SubtitleLayer>(layer, "SIZE: 150\nST: 10 20 100\nST: 15 30 200\nST: 40 50 300\n");
  game::ParseSubtitleText(layer);
  SetPicture(layer, 320, 200);
  struct Case {
    int32_t state, picture, id;  // id 0: nothing drawn
  };
  // Picture 12 lies in the first window, so the starting and finished rows draw nothing because of
  // their state alone. A movie paused on a picture still shows its subtitle.
  const Case cases[] = {{game::kVideoPlaying, 9, 0},        {game::kVideoPlaying, 10, 100},
                        {game::kVideoPlaying, 19, 100},     {game::kVideoPlaying, 20, 200},
                        {game::kVideoPausedPicture, 29, 200}, {game::kVideoPlaying, 30, 0},
                        {game::kVideoPlaying, 49, 300},     {game::kVideoPlaying, 50, 0},
                        {game::kVideoStarting, 12, 0},      {game::kVideoFinished, 12, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << c.state << ", picture " << c.picture);
    SetState(layer, c.state);
    WriteBE<int32_t>(layer + game::kMovieLayerVideo + game::kVideoPictureOffset, c.picture);
    calls_.clear();
    game::DrawSubtitleLayer(layer);
    if (c.id == 0) {
      EXPECT_TRUE(calls_.empty());
      continue;
    }
    ASSERT_EQ(calls_.size(), 2u);
    // (300 + 200 / 2) - 132 = 268; the shadow 2 pixels right and down.
    const float xs[2] = {642.0f, 640.0f}, ys[2] = {270.0f, 268.0f}, greys[2] = {0.0f, 1.0f};
    for (int pass = 0; pass < 2; ++pass) {
      const TextCall& call = calls_[pass];
      EXPECT_EQ(call.font, game::GetFontSystem());
      EXPECT_EQ(call.x, xs[pass]);
      EXPECT_EQ(call.y, ys[pass]);
      // SIZE is a percentage: 150 / 100 gives 1.5 on both axes.
      EXPECT_FLOAT_EQ(call.scale_x, 1.5f);
      EXPECT_FLOAT_EQ(call.scale_y, 1.5f);
      EXPECT_EQ(call.red, greys[pass]);
      EXPECT_EQ(call.green, greys[pass]);
      EXPECT_EQ(call.blue, greys[pass]);
      EXPECT_EQ(call.alpha, 1.0f);
      EXPECT_EQ(call.advance, 0);
      EXPECT_EQ(call.flags, 2u);
      EXPECT_EQ(call.id, c.id);
    }
  }
  // Shadow offsets 0 and 0: the text alone.
  l->shadowX = 0;
  l->shadowY = 0;
  SetState(layer, game::kVideoPlaying);
  WriteBE<int32_t>(layer + game::kMovieLayerVideo + game::kVideoPictureOffset, 12);
  calls_.clear();
  game::DrawSubtitleLayer(layer);
  ASSERT_EQ(calls_.size(), 1u);
  // Red 1 and the unshifted x show that the one call left is the text and not its shadow.
  EXPECT_EQ(calls_[0].red, 1.0f);
  EXPECT_EQ(calls_[0].x, 640.0f);
}

TEST_F(SubtitleDrawTest, KindsOneToFiveOpenTheirTextLayersWhichTheTableDrawsAndDeletes) {
  struct Case {
    uint32_t kind, table;
  };
  // Kind 6 is the contrast: it gets the plain movie layer's class table and so has no text.
  const Case cases[] = {{1, game::kSubtitleLayerClassTable}, {2, game::kTextRollLayerClassTable},
                        {5, game::kTextRollLayerClassTable}, {6, game::kMovieLayerClassTable}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const uint32_t layer = Open(c.kind);
    // The first word of a layer is the address of its class table, so it shows which type was
    // built.
    EXPECT_EQ(ReadBE<uint32_t>(layer), c.table);
    // The layer is made idle, closed and then updated twice before its slot has to be empty, so
    // the test does not depend on the close itself deleting it.
    SetState(layer, game::kVideoIdle);
    game::CloseMovieLayer(kMovieLayerTable, layer);
    game::UpdateUiMovie(kMovieLayerTable);
    game::UpdateUiMovie(kMovieLayerTable);
    EXPECT_EQ(uint32_t(Table()->layers[0]), 0u);
  }
  // A subtitle layer drawn by the table: its picture and its text.
  const uint32_t layer = Open(1);
  // The picture number is not set here; the wide window holds it as long as a new layer starts
  // from 0 to 99.
  SetText<game::SubtitleLayer>(layer, "ST: 0 100 77\n");
  game::ParseSubtitleText(layer);
  SetPicture(layer, 64, 64);
  SetState(layer, game::kVideoPlaying);
  FreshLayer1();
  game::UpdateUiMovie(kMovieLayerTable);
  EXPECT_EQ(PacketsOfType(17).size(), 1u);
  ASSERT_EQ(calls_.size(), 2u);
  // Call 0 is the shadow pass, so the text itself is call 1.
  EXPECT_EQ(calls_[1].id, 77);
}

// --- Text rolls --------------------------------------------------------------

TEST_F(MovieTextLayerTest, RollTextsSetTheLayerAndAtMostFiveHundredTwelveEntries) {
  const uint32_t layer = Open(2);
  auto l = GuestRef<game::TextRollLayer>(layer);
  // The speed a roll has before a RATE line changes it; the scrolling tests below rely on this 10.
  EXPECT_EQ(int32_t(l->speed), 10);
  // The letter after "TXT:" chooses the placement, and the numbers are offset, gap, size and text
  // id in that order. "TXT:R 5" gives only an offset and the rest stay 0. A bare "TXT:" is still
  // an entry, centred and all zero. The last TXT line stands after END, so seven such lines give
  // six entries.
  SetText<game::TextRollLayer>(
      layer, "RATE: 4\nSIZE: 90\nSHADE: 1 3\nTXT:L 100 40 80 7001\nTXT:R 5\nTXT:U 30 2 100 7003\n"
             "TXT:X 320 0 100 7004\nTXT:C 0 0 0 7005\nTXT:\nEND\nTXT:L 1 1 1 1\n");
  game::ParseTextRollText(layer);
  EXPECT_EQ(int32_t(l->speed), 4);
  EXPECT_EQ(int32_t(l->sizePercent), 90);
  EXPECT_EQ(int32_t(l->shadowX), 1);
  EXPECT_EQ(int32_t(l->shadowY), 3);
  struct Entry {
    int32_t placement, offset, gap, size, id;
  };
  const Entry expected[] = {{game::kRollLeft, 100, 40, 80, 7001},  {game::kRollRight, 5, 0, 0, 0},
                            {game::kRollUnderlined, 30, 2, 100, 7003}, {game::kRollFromEdge, 320, 0, 100, 7004},
                            {game::kRollCentred, 0, 0, 0, 7005},   {game::kRollCentred, 0, 0, 0, 0}};
  ASSERT_EQ(int32_t(l->entryCount), 6);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(int32_t(l->entries[i].placement), expected[i].placement) << i;
    EXPECT_EQ(int32_t(l->entries[i].offset), expected[i].offset) << i;
    EXPECT_EQ(int32_t(l->entries[i].gap), expected[i].gap) << i;
    EXPECT_EQ(int32_t(l->entries[i].sizePercent), expected[i].size) << i;
    EXPECT_EQ(int32_t(l->entries[i].textId), expected[i].id) << i;
  }
  // 513 item lines: 512 kept; the buffers after the entries are untouched.
  const uint32_t layout = l->layoutBuffer;
  SetText<game::TextRollLayer>(layer, Lines(513, "TXT:L 1 2 3 "));
  game::ParseTextRollText(layer);
  EXPECT_EQ(int32_t(l->entryCount), 512);
  // The line numbers start at 0, so the 512 lines kept are 0 to 511 and the one dropped is 512.
  EXPECT_EQ(int32_t(l->entries[511].textId), 511);
  EXPECT_EQ(uint32_t(l->layoutBuffer), layout);
}

// One entry 0 pixels below the picture's top: it leaves at a scroll of more
// than 32 pixels (K_EXTENT -32 at scale 1); speed 10 and K_SCROLL 0.1 move
// it one pixel a picture.
TEST_F(MovieTextLayerTest, TheRollFinishesWhenItsLastEntryHasLeftAndItsSlotsFollow) {
  const uint32_t layer = Open(2);
  auto l = GuestRef<game::TextRollLayer>(layer);
  SetText<game::TextRollLayer>(layer, "TXT:C 0 0 100 1\n");
  game::ParseTextRollText(layer);
  SetPicture(layer, 640, 360);
  SetState(layer, game::kVideoPlaying);
  // 32 draws scroll the roll by 32 x 10 x 0.1 = 32 pixels. The entry is gone only beyond 32, so
  // the finished byte is still 0 here and the next playing draw sets it.
  for (int i = 0; i < 32; ++i) game::DrawTextRollLayer(layer);
  EXPECT_EQ(int32_t(l->elapsed), 32);
  EXPECT_EQ(l->finished, 0);
  // Paused on a picture: the roll stands.
  SetState(layer, game::kVideoPausedPicture);
  // If this draw counted as a picture, it would be the 33rd and would finish the roll.
  game::DrawTextRollLayer(layer);
  EXPECT_EQ(int32_t(l->elapsed), 32);
  EXPECT_EQ(l->finished, 0);
  SetState(layer, game::kVideoPlaying);
  game::DrawTextRollLayer(layer);
  EXPECT_EQ(l->finished, 1);

  struct Case {
    int32_t state;
    uint8_t finished;
    uint32_t has_picture, is_finished;
  };
  // The video and the roll end separately. A finished video whose roll still runs keeps answering
  // that it has a picture, so the roll can go on; it reports itself finished only when both are
  // done. An idle video with a finished roll answers no to both questions.
  const Case cases[] = {{game::kVideoPlaying, 0, 1, 0},  {game::kVideoPlaying, 1, 1, 0},
                        {game::kVideoFinished, 0, 1, 0}, {game::kVideoFinished, 1, 0, 1},
                        {game::kVideoIdle, 0, 1, 0},     {game::kVideoIdle, 1, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << c.state << ", finished " << int(c.finished));
    SetState(layer, c.state);
    l->finished = c.finished;
    // Calling through the class table also checks that the routine stands in the right slot. The
    // answer is one byte, so only the low byte of the result counts.
    EXPECT_EQ(rex::CallGuest<uint32_t>(game::VirtualRoutine(layer, game::kMovieSlotHasPicture), layer) & 0xFF,
              c.has_picture);
    EXPECT_EQ(rex::CallGuest<uint32_t>(game::VirtualRoutine(layer, game::kMovieSlotFinished), layer) & 0xFF,
              c.is_finished);
  }
}

TEST_F(MovieTextLayerTest, AdvanceTextRollMovesTheRollThatManyPicturesInTheNextDraw) {
  const uint32_t layer = Open(3);
  auto l = GuestRef<game::TextRollLayer>(layer);
  SetText<game::TextRollLayer>(layer, "TXT:C 0 0 100 1\n");
  game::ParseTextRollText(layer);
  SetPicture(layer, 640, 360);
  SetState(layer, game::kVideoPlaying);
  // Advancing adds one picture less than its argument, because the next draw adds the last one: 0
  // + 33 - 1 = 32, and the draw makes it 33.
  rex::CallGuest(game::VirtualRoutine(layer, game::kTextRollSlotAdvance), layer, int32_t(33));
  EXPECT_EQ(int32_t(l->elapsed), 32);
  // Advancing alone does not set the finished byte; the draw that follows compares the scroll with
  // the entry's extent and sets it.
  EXPECT_EQ(l->finished, 0);
  game::DrawTextRollLayer(layer);
  EXPECT_EQ(int32_t(l->elapsed), 33);
  EXPECT_EQ(l->finished, 1);
  // 33 + 0 - 1 = 32, so an argument of 0 steps the count back by one.
  game::AdvanceTextRoll(layer, 0);
  EXPECT_EQ(int32_t(l->elapsed), 32) << "0 takes the next draw's picture back";
}

// The first live roll saves the font's wrap width and the last one puts it
// back, whichever of them goes first.
TEST_F(MovieTextLayerTest, TheWrapWidthComesBackWhenTheLastRollGoes) {
  auto font = GuestRef<game::FontSystem>(game::GetFontSystem());
  for (bool first_goes_first : {true, false}) {
    SCOPED_TRACE(first_goes_first ? "in order of construction" : "in reverse order");
    // Set again in each round, so both orders of deletion start from the same width to restore.
    font->wrapWidth = 967;
    const uint32_t a = Open(2);
    EXPECT_EQ(int32_t(font->wrapWidth), game::kRollWrapWidth);
    const uint32_t b = Open(4);
    // The second roll finds the width already changed by the first and saves that, so 967 is not
    // in its own saved field at this point.
    EXPECT_EQ(int32_t(GuestRef<game::TextRollLayer>(b)->savedWrapWidth), game::kRollWrapWidth);
    // When `a` goes first, the 967 it saved must outlast it, because `b` is the one that has to
    // put it back. The width must also stay as it is while one roll is left, since that roll still
    // needs it.
    game::DeleteTextRollLayer(first_goes_first ? a : b, 1);
    EXPECT_EQ(int32_t(font->wrapWidth), game::kRollWrapWidth);
    game::DeleteTextRollLayer(first_goes_first ? b : a, 1);
    EXPECT_EQ(int32_t(font->wrapWidth), 967);
    // Deleting a roll directly, without CloseMovieLayer, also takes it out of the table, so the
    // second round begins with both slots empty.
    EXPECT_EQ(uint32_t(Table()->layers[0]), 0u);
    EXPECT_EQ(uint32_t(Table()->layers[1]), 0u);
  }
}

// With no font the layout gives nothing, so no entry is drawn: the layout
// buffer's stale contents are never queued.
TEST_F(MovieTextLayerTest, EntriesThatLayOutToNothingAreNotDrawn) {
  const uint32_t layer = Open(2);
  auto l = GuestRef<game::TextRollLayer>(layer);
  // The second entry is an underlined one, so the bar is put to the test as well as the glyphs.
  SetText<game::TextRollLayer>(layer, "TXT:C 0 100 100 1\nTXT:U 10 20 100 2\n");
  game::ParseTextRollText(layer);
  // An old layout of one glyph in the buffer.
  const uint32_t layout = l->layoutBuffer;
  // A layout that would draw if it were used: one line at byte 4, then that line's record with its
  // size of 32 bytes, 16 for its head and 16 for one glyph, and its glyph count of 1.
  WriteBE<int32_t>(layout + 4, 1);
  WriteBE<int32_t>(layout + 16, 32);
  WriteBE<int32_t>(layout + 20, 1);
  SetPicture(layer, 640, 360);
  SetState(layer, game::kVideoPlaying);
  FreshLayer1();
  game::DrawTextRollLayer(layer);
  EXPECT_EQ(PacketsOfType(17).size(), 1u) << "the picture";
  // Glyph quads are packets of type 14 and underline bars of type 13, so either type here would
  // mean that the stale layout was drawn.
  EXPECT_TRUE(PacketsOfType(14).empty());
  EXPECT_TRUE(PacketsOfType(13).empty());
  // The no-font paths: nothing laid out or written, a failed draw.
  EXPECT_EQ(game::LayoutTextById(game::GetFontSystem(), 1, 0, layout, game::kRollLayoutCapacity), 0);
  // The old line count is still in the buffer after a layout that gave 0, so a caller has to go by
  // the result and not by what the buffer holds.
  EXPECT_EQ(ReadBE<int32_t>(layout + 4), 1);
  EXPECT_EQ(ReadBE<int32_t>(layout), 0);
  EXPECT_EQ(game::DrawTextByIdScaled(game::GetFontSystem(), 1, 2, 1, 1, 1, 1, 1, 1, 0, 2, 1), 1);
  // Counts the whole queue, so a packet added by the failed text draw would show up here.
  EXPECT_EQ(Packets().size(), 2u);
}

// --- DrawLaidOutText ---------------------------------------------------------

class LaidOutTextTest : public MovieTextLayerTest {
 protected:
  void SetUp() override {
    MovieTextLayerTest::SetUp();
    // Drawing laid out text looks up a font texture, so this fixture brings up the texture
    // registry and its map as well. The class tables are written before the objects that belong to
    // them are built.
    Claim(game::kSceneDataBlock, 0x400);
    Claim(game::kTextureTable, sizeof(game::ResourceMap));
    Claim(game::kTextureRegistryClassTable, 4);
    Claim(game::kResourceMapClassTable, 4);
    game::WriteTextureRegistryClassTable();
    game::WriteResourceMapClassTable();
    game::CreateResourceGroup(game::kTextureRegistry);
    game::ConstructResourceMap(game::kTextureTable);
    // A fatal failure in SetUp keeps the test body from running, so no test draws without the map.
    ASSERT_EQ(game::InitResourceMap(16), 1u);
  }
  void TearDown() override {
    // The map goes first, while the base fixture and its guest memory are still there.
    game::ReleaseResourceMap();
    MovieTextLayerTest::TearDown();
  }

  // x and y place the glyph in its line, and the other four are its edges in the font texture in
  // texels. The drawn size is not stored; it is right - left by bottom - top.
  struct Glyph {
    int16_t x, y, left, top, right, bottom;
  };
  // A layout of face `face` with the lines (width, glyphs); returns its
  // address.
  uint32_t Layout(int32_t face, const std::vector<std::pair<int32_t, std::vector<Glyph>>>& lines) {
    uint32_t bytes = 16;
    for (const auto& line : lines) bytes += 16 + 16 * uint32_t(line.second.size());
    const uint32_t at = Next(bytes);
    WriteBE<int32_t>(at, int32_t(bytes));
    WriteBE<int32_t>(at + 4, int32_t(lines.size()));
    WriteBE<int32_t>(at + 12, face);
    uint32_t p = at + 16;
    for (const auto& [width, glyphs] : lines) {
      // The line's size in bytes comes first, so a reader can step to the next line even when it
      // does not use all the glyphs. The line of 300 glyphs records 16 + 4800 = 4816.
      WriteBE<int32_t>(p, int32_t(16 + 16 * glyphs.size()));
      WriteBE<int32_t>(p + 4, int32_t(glyphs.size()));
      WriteBE<int32_t>(p + 8, width);
      p += 16;
      for (const Glyph& g : glyphs) {
        const int16_t words[6] = {g.x, g.y, g.left, g.top, g.right, g.bottom};
        // The six words fill 12 bytes of the glyph's 16; the last 4 are not written, yet the next
        // glyph starts 16 bytes on.
        for (int k = 0; k < 6; ++k) WriteBE<int16_t>(p + 2 * uint32_t(k), words[k]);
        p += 16;
      }
    }
    return at;
  }
};

TEST_F(LaidOutTextTest, LinesAreAlignedBatchedAndUnderlinedInTheFontTexture) {
  const uint32_t layer = Open(2);
  // A face finds its texture under kFontTextureKeyBase plus its number. Two pages are registered
  // so that the key in a packet shows whether face 1 or face 3 was used.
  const uint32_t page1 = game::RegisterTextureByKey(1, game::kFontTextureKeyBase + 1);
  const uint32_t page3 = game::RegisterTextureByKey(1, game::kFontTextureKeyBase + 3);
  ASSERT_NE(page1, 0u);
  ASSERT_NE(page3, 0u);
  std::vector<Glyph> long_line;
  // More glyphs than the 256 that one packet takes. Glyph i stands at x = 10 * i, so a position
  // read back tells which glyph it is.
  for (int16_t i = 0; i < 300; ++i) long_line.push_back({int16_t(10 * i), 0, 0, 0, 10, 24});
  // The second glyph's left edge is at texel -4, so the texels must stay signed all the way into
  // the packet.
  const uint32_t layout = Layout(3, {{30, {{0, 0, 100, 50, 110, 74}, {10, 0, -4, 8, 16, 40}}},
                                     {3000, long_line},
                                     {8, {{0, 48, 7, 7, 15, 31}}}});
  struct Case {
    int32_t alignment;
    float first_x;  // where line 0 (30 pixels wide, scale 2) starts
  };
  // At scale 2 the 30 pixel line is 60 wide. Alignment 2 centres it on x = 500 and starts at 470,
  // alignment 3 ends it there and starts at 440, and 1 and 0 both start at 500.
  const Case cases[] = {{2, 500.0f - 30.0f}, {3, 500.0f - 60.0f}, {1, 500.0f}, {0, 500.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alignment);
    FreshLayer1();
    game::DrawLaidOutText(layer, 500.0f, 200.0f, 2.0f, 3.0f, 0xFF102030u, c.alignment, 12, layout);
    const auto packets = Packets();
    // Per line: matrix, glyph quads, underline bar.
    ASSERT_EQ(packets.size(), 9u);
    const uint32_t types[9] = {55, 14, 13, 55, 14, 13, 55, 14, 13};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(packets[i].type, types[i]) << i;
    const auto matrix = GetFloats<16>(packets[0].payload);
    // The scales 2 and 3 are on the diagonal and the line's start is in the last row. Scaling is
    // left to the matrix, so the glyph and bar corners checked below are in unscaled line space.
    const std::array<float, 16> expected = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, 0, c.first_x, 200, 0, 1};
    EXPECT_EQ(matrix, expected);

    const uint32_t quads = packets[1].payload;
    EXPECT_EQ(ReadBE<uint32_t>(quads), 2u);
    EXPECT_EQ(ReadBE<uint32_t>(quads + 4), 0xFF102030u);
    EXPECT_EQ(ReadBE<uint32_t>(quads + 8), ReadBE<uint32_t>(page3)) << "the key of face 3";
    // Glyph 1: at (10, 0), texels (-4, 8) to (16, 40): 20 x 32.
    const float corners[4][2] = {{10, 0}, {30, 0}, {30, 32}, {10, 32}};
    const int16_t texels[4][2] = {{-4, 8}, {16, 8}, {16, 40}, {-4, 40}};
    // After 12 bytes for count, colour and key come the corners of all the glyphs, 8 bytes each,
    // and then all their texel pairs, 4 bytes each. For glyph 1 of 2 the corners start at 12 + 32
    // = 44 and the texels at 12 + 64 + 16 = 92.
    for (uint32_t k = 0; k < 4; ++k) {
      EXPECT_EQ(ReadBE<float>(quads + 12 + 8 * (4 + k)), corners[k][0]) << k;
      EXPECT_EQ(ReadBE<float>(quads + 16 + 8 * (4 + k)), corners[k][1]) << k;
      EXPECT_EQ(ReadBE<int16_t>(quads + 12 + 32 * 2 + 4 * (4 + k)), texels[k][0]) << k;
      EXPECT_EQ(ReadBE<int16_t>(quads + 14 + 32 * 2 + 4 * (4 + k)), texels[k][1]) << k;
    }
    // The bar under line 0: (0, 12) to (30, 14) in line space.
    const uint32_t bar = packets[2].payload;
    EXPECT_EQ(ReadBE<uint32_t>(bar), 0xFF102030u);
    const float bar_corners[4][2] = {{0, 12}, {30, 12}, {30, 14}, {0, 14}};
    // The bar's corners start at byte 16 of the payload and are 16 bytes apart, with x first and y
    // 4 bytes after it.
    for (uint32_t k = 0; k < 4; ++k) {
      EXPECT_EQ(ReadBE<float>(bar + 16 + 16 * k), bar_corners[k][0]) << k;
      EXPECT_EQ(ReadBE<float>(bar + 20 + 16 * k), bar_corners[k][1]) << k;
    }
    // The 300-glyph line is cut at 256; the line after it is read from its
    // own record.
    EXPECT_EQ(ReadBE<uint32_t>(packets[4].payload), 256u);
    // Glyph 255 is the last one kept; its first corner is number 4 * 255 and stands at x = 10 *
    // 255 = 2550.
    EXPECT_EQ(ReadBE<float>(packets[4].payload + 12 + 8 * (4 * 255)), 2550.0f);
    EXPECT_EQ(ReadBE<uint32_t>(packets[7].payload), 1u);
    // Byte 16 is the y of the first corner, the 48 of the third line's only glyph. Had the reader
    // stepped over just the 256 glyphs it drew, it would have landed inside the long line.
    EXPECT_EQ(ReadBE<float>(packets[7].payload + 16), 48.0f);
    // With one glyph the texels start at 12 + 32 = 44. Corner 2 is the right bottom one, 8 bytes
    // further on, and its x is the glyph's right edge, 15.
    EXPECT_EQ(ReadBE<int16_t>(packets[7].payload + 12 + 32 + 4 * 2), 15);
  }
  // Without an underline no bar; face 1 takes its own texture.
  const uint32_t short_layout = Layout(1, {{8, {{0, 0, 0, 0, 8, 8}}}});
  FreshLayer1();
  // The underline position of -1 switches the bar off, where 12 above put it 12 pixels down. What
  // remains is the matrix and the quads.
  game::DrawLaidOutText(layer, 0.0f, 0.0f, 1.0f, 1.0f, 0xFFFFFFFFu, 2, -1, short_layout);
  ASSERT_EQ(Packets().size(), 2u);
  EXPECT_EQ(ReadBE<uint32_t>(Packets()[1].payload + 8), ReadBE<uint32_t>(page1));
}

// --- Texts from the package ---------------------------------------------------

// The layers read their texts from package members: one package of the
// archives in a game folder of the test's own.
class LayerPackageTest : public MovieTextLayerTest {
 protected:
  static constexpr uint32_t kDirectoryTables = 0x40200000;

  void SetUp() override {
    MovieTextLayerTest::SetUp();
    Claim(game::kPackageDataBlock, game::kOwnDataBlockSize);
    Claim(game::kPackageLoaderDataBlock, game::kOwnDataBlockSize);
    vk8test::InstallRoutines(&game::RegisterFileIoRoutines);
    vk8test::InstallRoutines(&game::RegisterPackageLoaderRoutines);
    console::ResetFileSystemForTesting();
    // Makes the temporary folder the guest's game device, so "game:\data\archive0.bin" is the file
    // data/archive0.bin in dir_.
    ASSERT_TRUE(console::MountFileDevice("game", dir_.path()));
    game::WriteFileIoData();
    ASSERT_EQ(game::StartFileIo(), 0);
  }
  void TearDown() override {
    // Waits for the loader first, so that no load is still reading when the archives are closed
    // and the file layer stops.
    game::WaitForPackageLoader(game::kPackageLoaderAddress);
    game::CloseArchiveFiles();
    game::StopFileIo();
    console::ResetFileSystemForTesting();
    MovieTextLayerTest::TearDown();
  }
  // Archive 0 holds the packages; the others are empty.
  void WriteArchives(const vk8test::ArchiveContents& packages) {
    vk8test::GameArchives archives;
    archives[0] = packages;
    const vk8test::ArchiveTexts paths = {"game:\\data\\archive0.bin", "game:\\data\\archive1.bin",
                                         "game:\\data\\archive2.bin"};
    // Tables and file contents come from this one layout, so the places the directory gives match
    // the bytes in the files.
    const auto layout = vk8test::LayOutPackageDirectory(archives, paths, kDirectoryTables);
    WriteBytes(layout.base, layout.tables.data(), layout.tables.size());
    *Record<game::PackageDirectoryImage>(game::kPackageDirectoryImageAddress) = layout.record;
    for (uint32_t a = 0; a < game::kArchiveCount; ++a) {
      // The names must match the guest paths above, or opening the archives will not find them.
      dir_.Write("data/archive" + std::to_string(a) + ".bin", layout.files[a]);
    }
    // Comes last, when both the directory record and the files exist.
    game::OpenArchiveFiles();
  }
  // Fills up to an exact size with line feeds, which the parsers pass over as empty lines, so a
  // member can be made to end at a chosen byte. `size` must not be smaller than the lines, or
  // resize cuts them.
  static std::string Text(const std::string& lines, std::size_t size) {
    std::string text = lines;
    text.resize(size, '\n');
    return text;
  }

  // Destroyed only after TearDown has run, so the folder outlasts the closing of the archives.
  vk8test::TempDir dir_;
};

// The zero after the text goes into the package buffer when a byte is to
// spare there; a text that ends with the buffer is copied first.
TEST_F(LayerPackageTest, TextsAreZeroTerminatedInTheBufferOrInACopy) {
  // The names are read from the guest data the layers themselves use, so the package built here is
  // the one they ask for.
  const std::string package_name = rex::ReadGuestString(ReadBE<uint32_t>(game::kSubtitlePackageName));
  const std::string member = rex::ReadGuestString(ReadBE<uint32_t>(game::kSubtitleMemberName));
  const std::string roll = rex::ReadGuestString(ReadBE<uint32_t>(game::kRollMemberNames));
  // Two packages whose subtitles come last, ending one byte before the end
  // of their second sector and at its end.
  vk8test::ArchivePackage spare{package_name, {{roll, "TXT:L 1 2 3 4\n"}, {member, ""}}};
  // The subtitle member is still empty and stands last, so the package's size now is the offset at
  // which its text will begin. It has to be taken before the member is filled.
  const std::size_t start = vk8test::PackageData(spare).size();
  const std::size_t sector = game::kSectorSize;
  vk8test::ArchivePackage full = spare;
  full.name = package_name + "_full";
  spare.members[1].data = Text("ST: 5 9 42\nST: 10 20 43", 2 * sector - start - 1);
  full.members[1].data = Text("ST: 5 9 42\nST: 10 20 43", 2 * sector - start);
  WriteArchives({spare, full});
  const uint32_t full_name = Next(uint32_t(full.name.size() + 1));
  WriteString(full_name, full.name);
  struct Case {
    const vk8test::ArchivePackage& package;
    bool copied;
  };
  const Case cases[] = {{spare, false}, {full, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.copied ? "no byte to spare" : "one byte to spare");
    // A subtitle layer takes its package name through this guest word, so the next Open loads the
    // full package. The word is not put back, which is why the spare case runs first.
    if (c.copied) WriteBE<uint32_t>(game::kSubtitlePackageName, full_name);
    const std::string& data = c.package.members[1].data;
    const uint32_t layer = Open(1);
    auto l = GuestRef<game::SubtitleLayer>(layer);
    // Looks the member up again in the package the layer holds at byte 384, to learn where the
    // text lies in the package buffer.
    const uint32_t in_package = game::GetPackageMember(layer + 384, ReadBE<uint32_t>(game::kSubtitleMemberName));
    ASSERT_NE(in_package, 0u);
    EXPECT_EQ(uint32_t(l->textBytes), data.size());
    const uint32_t text = l->text;
    ASSERT_NE(text, 0u);
    EXPECT_EQ(text == in_package, !c.copied);
    // The copy's address is set only when a copy was made; zero means that the text still lies in
    // the package buffer.
    EXPECT_EQ(uint32_t(l->textCopy), c.copied ? text : 0u);
    // Reading stops at the first zero, so equal strings show that it stands directly after the
    // text's last byte in both cases.
    EXPECT_EQ(rex::ReadGuestString(text), data);
    ASSERT_EQ(int32_t(l->entryCount), 2);
    EXPECT_EQ(int32_t(l->entries[1].textId), 43);
    game::DeleteSubtitleLayer(layer, 1);
  }
}

TEST_F(LayerPackageTest, RollVariantsReadTheirMemberAndAMissingMemberGivesNoText) {
  const std::string package_name = rex::ReadGuestString(ReadBE<uint32_t>(game::kRollPackageName));
  const std::string first = rex::ReadGuestString(ReadBE<uint32_t>(game::kRollMemberNames));
  // The member names are an array of 4-byte guest pointers, so the second is 4 bytes on.
  const std::string second = rex::ReadGuestString(ReadBE<uint32_t>(game::kRollMemberNames + 4));
  WriteArchives({{package_name, {{first, "TXT:L 1 2 3 100\n"}, {second, "TXT:R 1 2 3 200\nTXT:R 1 2 3 201\n"}}}});
  struct Case {
    uint32_t kind;
    int32_t entries, first_id;
  };
  // Kinds 2 and 4 read the first member and kind 5 the second. The members differ in both entry
  // count and first id, 1 and 100 against 2 and 200, so a mix-up shows in either.
  const Case cases[] = {{2, 1, 100}, {4, 1, 100}, {5, 2, 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const uint32_t layer = Open(c.kind);
    auto l = GuestRef<game::TextRollLayer>(layer);
    ASSERT_EQ(int32_t(l->entryCount), c.entries);
    EXPECT_EQ(int32_t(l->entries[0].textId), c.first_id);
    game::DeleteTextRollLayer(layer, 1);
  }
  // No subtitle member in the package: the layer has no text and no entries.
  vk8test::LogCapture log;
  // Opened after the log capture has begun, since the message checked below is logged while the
  // layer opens. The package itself is found; it holds only the two roll members.
  const uint32_t layer = Open(1);
  EXPECT_EQ(uint32_t(GuestRef<game::SubtitleLayer>(layer)->text), 0u);
  EXPECT_EQ(int32_t(GuestRef<game::SubtitleLayer>(layer)->entryCount), 0);
  EXPECT_TRUE(log.Contains("the text member is missing"));
}

}  // namespace
