// Frame-command streams: the walk through a handler table, the placement
// handlers of both passes, the mask commands, and transform records with
// their delegation.
#include <gtest/gtest.h>

#include "game/ui_movie_player/frame_commands.h"
#include "game/ui_movie_player/movie_numbering.h"
#include "ui_movie_fixture.h"

namespace {

using game::DisplayObject;
using vk8test::UiMovieBuilder;

class FrameCommands : public vk8test::UiMovieTest {
 protected:
  // A root sprite (2 slots) with a child sprite, one matrix and colour, and
  // frames 0..3: the placements, a mixed stream, masks, and none.
  void Build() {
    UiMovieBuilder& b = builder_;
    b.Names(game::kInstanceNames, {"child"});
    root_ = b.Sprite(2);
    child_ = b.Sprite(0);
    b.Matrix(1, 0, 0, 1, 0, 0);
    b.Matrix(2, 0, 0, 2, 0, 0);
    b.Colour({1, 1, 1, 1}, {0, 0, 0, 0});
    b.Colour({0.5f, 0.5f, 0.5f, 1}, {0, 0, 0, 0});
    placement_ = b.PlacementRecord(1, child_, 0);
    matrix_record_ = b.MatrixRecord(1);
    colour_record_ = b.TransformRecord(0, 1);
    b.Frame(root_, {UiMovieBuilder::PlaceByReference(placement_, matrix_record_, colour_record_),
                    UiMovieBuilder::PlaceMatrix(0, child_, 0, 1),
                    UiMovieBuilder::PlaceMatrixColour(1, child_, -1, 0, 1)});
    b.Frame(root_, {UiMovieBuilder::Skip(), UiMovieBuilder::Remove(0), UiMovieBuilder::StartSound(child_),
                    UiMovieBuilder::ChildEvent(1, 2, -1)});
    b.Frame(root_, {UiMovieBuilder::Mask(game::kFrameBeginMaskA), UiMovieBuilder::Mask(game::kFrameBeginMaskA),
                    UiMovieBuilder::Mask(game::kFrameEndMaskA), UiMovieBuilder::Mask(game::kFrameBeginMaskB),
                    UiMovieBuilder::Mask(game::kFrameEndMaskB)});
    b.Frame(root_, {});
    b.Root(root_);
    resource_ = PlaceMovie(b);
    ASSERT_EQ(Instantiate(resource_), 1u);
  }
  uint32_t Stream(uint32_t frame) const { return resource_ + builder_.FrameStreamOffset(root_, frame); }
  uint32_t Cursor() const { return ReadBE<uint32_t>(Root() + offsetof(DisplayObject, commandCursor)); }

  // Puts a fake in the character table's sprite entry for the test.
  struct CharacterCalls {
    std::vector<std::array<uint32_t, 4>> calls;
  };
  void ObserveSprites(uint32_t table, CharacterCalls& seen) {
    saved_.push_back({table, rex::Load<uint32_t>(table)});
    rex::Store<uint32_t>(table, fakes_.AddAnywhere([&seen](rex::PPCContext& ctx, uint8_t*) {
      seen.calls.push_back({ctx.r3.u32, ctx.r4.u32, ctx.r5.u32, ctx.r6.u32});
    }));
  }
  void TearDown() override {
    for (const auto& [table, word] : saved_) rex::Store<uint32_t>(table, word);
    UiMovieTest::TearDown();
  }

  UiMovieBuilder builder_;
  uint32_t root_ = 0, child_ = 0, resource_ = 0;
  int placement_ = 0, matrix_record_ = 0, colour_record_ = 0;
  std::vector<std::pair<uint32_t, uint32_t>> saved_;
};

TEST_F(FrameCommands, UpdatePlacementsHandTheCharacterItsRecords) {
  Build();
  CharacterCalls seen;
  ObserveSprites(game::UpdateCharacterTable(), seen);
  game::WalkFrameCommands(Root(), 0, game::UpdateCommandTable());
  const uint32_t entry = ReadBE<uint32_t>(Player() + 8 + offsetof(game::MovieDefinitionView, characters)) + 8 * child_;
  const uint32_t s = Stream(0);
  ASSERT_EQ(seen.calls.size(), 3u);
  EXPECT_EQ(seen.calls[0], (std::array<uint32_t, 4>{Root(), entry, resource_ + builder_.PieceOffset(placement_), s}))
      << "by reference: the placement record and the command";
  EXPECT_EQ(seen.calls[1], (std::array<uint32_t, 4>{Root(), entry, s + 16, 0}));
  EXPECT_EQ(seen.calls[2], (std::array<uint32_t, 4>{Root(), entry, s + 36, 0}));
  EXPECT_EQ(Cursor(), s + 16 + 20 + 24);
}

TEST_F(FrameCommands, DrawPlacementsHandTheCharacterThePlacementAndTransform) {
  Build();
  CharacterCalls seen;
  ObserveSprites(game::DrawCharacterTable(), seen);
  game::WalkFrameCommands(Root(), 0, game::DrawCommandTable());
  const uint32_t s = Stream(0);
  ASSERT_EQ(seen.calls.size(), 3u);
  EXPECT_EQ(seen.calls[0][1], resource_ + builder_.PieceOffset(placement_));
  EXPECT_EQ(seen.calls[0][2], s);
  EXPECT_EQ(seen.calls[1][1], s + 16);
  EXPECT_EQ(seen.calls[1][2], 0u);
  EXPECT_EQ(seen.calls[2][1], s + 36);
  EXPECT_EQ(Cursor(), s + 60);
}

TEST_F(FrameCommands, EveryCommandMovesTheCursorByItsSizeInBothPasses) {
  Build();
  game::WalkFrameCommands(Root(), 1, game::UpdateCommandTable());
  EXPECT_EQ(Cursor(), Stream(1) + 4 + 8 + 8 + 16);
  game::WalkFrameCommands(Root(), 1, game::DrawCommandTable());
  EXPECT_EQ(Cursor(), Stream(1) + 4 + 8 + 8 + 16);
  // A frame without commands leaves the cursor at its stream.
  game::WalkFrameCommands(Root(), 3, game::DrawCommandTable());
  EXPECT_EQ(Cursor(), Stream(3));
}

TEST_F(FrameCommands, MaskCommandsAreFourBytesAndSwitchTheMaskStateOnlyWhenDrawing) {
  Build();
  auto player = game::PlayerAt(Player());
  game::WalkFrameCommands(Root(), 2, game::UpdateCommandTable());
  EXPECT_EQ(Cursor(), Stream(2) + 20);
  EXPECT_EQ(player->maskMode, 0u);
  EXPECT_EQ(player->maskDepth, 0u);
  // Begin A, begin A, end A: mode 1, depth 1; begin B: mode 2, depth 2;
  // end B: depth 1 and the mode stays 2.
  game::WalkFrameCommands(Root(), 2, game::DrawCommandTable());
  EXPECT_EQ(Cursor(), Stream(2) + 20);
  EXPECT_EQ(player->maskMode, 2u);
  EXPECT_EQ(player->maskDepth, 1u);
  game::EndMaskA(Player());
  EXPECT_EQ(player->maskMode, 0u) << "the last mask closed";
  EXPECT_EQ(player->maskDepth, 0u);
  // Without a renderer nothing changes.
  const uint32_t renderer = player->renderer;
  player->renderer = 0;
  game::BeginMaskB(Player());
  EXPECT_EQ(player->maskDepth, 0u);
  player->renderer = renderer;
}

TEST_F(FrameCommands, AnEmptyEntryIsReadAgainForTheRemainingCount) {
  Build();
  constexpr uint32_t kTable = 0x4D900000;
  std::vector<uint32_t> codes;
  const uint32_t skip = fakes_.AddAnywhere([&codes](rex::PPCContext& ctx, uint8_t*) {
    const uint32_t object = ctx.r3.u32;
    const uint32_t cursor = rex::Load<uint32_t>(object + offsetof(DisplayObject, commandCursor));
    codes.push_back(rex::Load<uint32_t>(cursor));
    rex::Store<uint32_t>(object + offsetof(DisplayObject, commandCursor), cursor + game::kFrameCommandSizes[rex::Load<uint32_t>(cursor)]);
  });
  for (uint32_t c = 0; c < game::kFrameCodeCount; ++c) WriteBE<uint32_t>(kTable + 4 * c, skip);
  WriteBE<uint32_t>(kTable + 4 * game::kFrameRemove, 0);
  // Frame 1: skip, remove (empty), sound, child event: the remove is read
  // three times and the last two commands never run.
  game::WalkFrameCommands(Root(), 1, kTable);
  EXPECT_EQ(codes, std::vector<uint32_t>{game::kFrameSkip});
  EXPECT_EQ(Cursor(), Stream(1) + 4);
}

TEST_F(FrameCommands, TransformRecordsGiveTheirTablesMatrixAndColour) {
  Build();
  const auto view = *rex::GuestRef<game::MovieDefinitionView>(Player() + 8);
  const uint32_t s = Stream(0);
  // By reference: the matrix of the record at +8 (a matrix record of
  // matrix 1), the colour of the record at +12 (colour 1).
  EXPECT_EQ(game::GetRecordMatrix(Root(), s), view.matrices.begin + 64);
  EXPECT_EQ(game::GetRecordColour(Root(), s), view.colours.begin + 32);
  EXPECT_EQ(game::MatrixFromFirstSubRecord(Root(), s), view.matrices.begin + 64);
  EXPECT_EQ(game::ColourFromSecondSubRecord(Root(), s), view.colours.begin + 32);
  // The first sub-record's colour: a matrix record's is the identity.
  EXPECT_EQ(game::ColourFromFirstSubRecord(Root(), s), game::kIdentityColourTransform);
  // Inline: 20 bytes, matrix at +16 and the identity colour; 24 bytes with
  // the colour at +20.
  EXPECT_EQ(game::GetRecordMatrix(Root(), s + 16), view.matrices.begin + 64);
  EXPECT_EQ(game::GetRecordColour(Root(), s + 16), game::kIdentityColourTransform);
  EXPECT_EQ(game::GetRecordMatrix(Root(), s + 36), view.matrices.begin);
  EXPECT_EQ(game::GetRecordColour(Root(), s + 36), view.colours.begin + 32);
  const uint32_t record = resource_ + builder_.PieceOffset(colour_record_);
  EXPECT_EQ(game::GetRecordMatrix(Root(), record), view.matrices.begin);
  EXPECT_EQ(game::GetRecordColour(Root(), record), view.colours.begin + 32);
}

}  // namespace
