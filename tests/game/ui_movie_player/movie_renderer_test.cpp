// The default movie renderer against the 2D queue: the begin and end of a
// movie's drawing open and close the 2D layer's standard mode, image items
// become textured quads (culled outside the stage, the image mode switched
// only when it changes, marked images handed to the screen's listener,
// mask definitions kept as the mask quad, images without a texture
// skipped), and a text run's glyphs are the font's sprites in the run's
// colour under the state's multipliers.
#include <gtest/gtest.h>

#include <string>

#include "../draw2d/draw2d_test.h"
#include "game/front_end/screen_object.h"
#include "game/ui_movie_player/movie_companions.h"
#include "game/ui_movie_player/movie_player_data.h"
#include "game/ui_movie_player/movie_records.h"
#include "game/support/class_table.h"
#include "rex/ppc/guest_call.h"

namespace {

using vk8test::AsciiCodes;
using vk8test::FontContent;
using vk8test::UniformAsciiFace;

class MovieRendererTest : public vk8test::Draw2dTest {
 protected:
  void SetUp() override {
    Draw2dTest::SetUp();
    Claim(game::kUiMovieImageData, game::kUiMovieImageDataEnd - game::kUiMovieImageData);
    game::WriteUiMoviePlayerImageData();
    texture_ = PutTextureEntry(Next(8), console::CreateTexture(device(), 256, 128, 1, 0, 0, 0x18280186, 0, 3));
    record_ = Next(4);
    WriteBE<uint32_t>(record_, texture_);
    // Two images of 64 x 32 texels: image 0 of mode 0, image 1 of mode 1
    // and without a texture.
    images_ = Next(2 * game::kImageEntrySize);
    for (uint32_t i = 0; i < 2; ++i) {
      WriteBE<int16_t>(images_ + 12 * i + 4, 64);
      WriteBE<int16_t>(images_ + 12 * i + 6, 32);
      WriteBE<int8_t>(images_ + 12 * i + 8, int8_t(i));
    }
    const uint32_t table = Next(8);
    WriteBE<uint32_t>(table, record_);
    player_ = Next(sizeof(game::MoviePlayer));
    auto p = game::PlayerAt(player_);
    p->view.images.begin = images_;
    p->view.images.count = 2;
    p->imageTable = table;
    movie_renderer_ = Next(sizeof(game::MovieRenderer));
    auto r = game::GuestRef<game::MovieRenderer>(movie_renderer_);
    r->player = player_;
    r->imageMode = -1;
    r->stageWidth = 1280;
    r->stageHeight = 720;
    state_ = Next(sizeof(game::MovieDrawState));
    auto s = game::GuestRef<game::MovieDrawState>(state_);
    for (uint32_t i : {0u, 5u, 10u, 15u}) s->transform.matrix.m[i] = 1.0f;
    for (auto& m : s->transform.colour.multiply) m = 1.0f;
    // The item shows texels 16..48 x 8..24 of image 0.
    item_ = Next(36);
    WriteBE<float>(item_ + 20, 16);
    WriteBE<float>(item_ + 24, 8);
    WriteBE<float>(item_ + 28, 32);
    WriteBE<float>(item_ + 32, 16);
  }
  rex::GuestRef<game::MovieDrawState> State() const { return rex::GuestRef<game::MovieDrawState>(state_); }
  rex::GuestRef<game::MovieRenderer> Renderer() const { return rex::GuestRef<game::MovieRenderer>(movie_renderer_); }
  void Place(float x, float y, float scale = 1.0f) {
    State()->transform.matrix.m[0] = scale;
    State()->transform.matrix.m[5] = scale;
    State()->transform.matrix.m[12] = x;
    State()->transform.matrix.m[13] = y;
  }
  void Image(uint32_t index) { WriteBE<uint32_t>(item_ + 12, index); }
  void Draw() { game::DrawImageItem(movie_renderer_, item_, state_); }
  // The words of packet 24 (the draw mode) in the queue, in order.
  std::vector<uint32_t> Modes() const {
    std::vector<uint32_t> modes;
    for (const Packet& p : PacketsOfType(24)) modes.push_back(U(p.payload));
    return modes;
  }
  // A listener of ours whose slots 19 and 20 (the insets) and 23 (the
  // preview) note their arguments.
  void AddListener() {
    const uint32_t listener = Next(0x10 + 4 * game::kListenerSlotCount);
    WriteBE<uint32_t>(listener, listener + 0x10);
    for (uint32_t slot : {19u, 20u}) {
      WriteBE<uint32_t>(listener + 0x10 + 4 * slot, fakes_.AddAnywhere([this, slot](rex::PPCContext& ctx, uint8_t*) {
        marked_.push_back(std::to_string(slot) + ": " + std::to_string(ctx.f1.f64) + "," + std::to_string(ctx.f2.f64) +
                          " size " + std::to_string(ctx.f3.f64) + "," + std::to_string(ctx.f4.f64) + " alpha " +
                          std::to_string(ctx.f8.f64) + " id " + std::to_string(ctx.r4.u32) + " after " +
                          std::to_string(Packets().size()) + " packets");
      }));
    }
    WriteBE<uint32_t>(listener + 0x10 + 4 * game::kListenerModelPreviewSlot,
                      fakes_.AddAnywhere([this, listener](rex::PPCContext& ctx, uint8_t*) {
                        const bool own = ctx.r3.u32 == listener;
                        const bool blank = ctx.r4.u32 == 0 && ctx.r5.u32 == 0 && ctx.r6.u32 == 0 && ctx.r7.u32 == 0;
                        marked_.push_back("preview: " + std::string(own ? "listener" : "other") +
                                          (blank ? "" : " words") + " at " + std::to_string(ctx.f1.f64) + "," +
                                          std::to_string(ctx.f2.f64) + " size " + std::to_string(ctx.f3.f64) + "," +
                                          std::to_string(ctx.f4.f64) + " kind " + std::to_string(ctx.r8.s32) +
                                          " after " + std::to_string(Packets().size()) + " packets");
                      }));
    Renderer()->listener = listener;
  }

  uint32_t texture_ = 0, record_ = 0, images_ = 0, player_ = 0, movie_renderer_ = 0, state_ = 0, item_ = 0;
  std::vector<std::string> marked_;
};

TEST_F(MovieRendererTest, AMoviesDrawingOpensAndClosesThe2dStandardMode) {
  Renderer()->imageMode = 2;
  game::BeginMovieDrawing(movie_renderer_, 0, 0);
  EXPECT_EQ(Types(), (std::vector<uint32_t>{24, 57})) << "the open mode and the default viewport";
  EXPECT_EQ(int32_t(Renderer()->imageMode), -1);
  EXPECT_EQ(uint32_t(Set()->customTransform), 1u);
  ResetQueues();
  Renderer()->imageMode = 2;
  game::EndMovieDrawing(movie_renderer_);
  EXPECT_EQ(Types(), std::vector<uint32_t>{24}) << "the closing mode";
  EXPECT_EQ(int32_t(Renderer()->imageMode), -1);
}

// The rectangle's corners through the state's matrix, the item's texels as
// fractions of the image, in the state's colour; the 2D image mode is set
// for the first image and again only when the next image's mode differs.
TEST_F(MovieRendererTest, AnImageItemIsATexturedQuadInItsImageMode) {
  Place(100, 50, 2.0f);
  State()->transform.colour.multiply[1] = 0.0f;
  Image(0);
  Draw();
  Draw();
  ASSERT_EQ(PacketsOfType(14).size(), 2u);
  EXPECT_EQ(Modes(), std::vector<uint32_t>{2}) << "image mode 0 is the 2D mode 2, set once";
  EXPECT_EQ(int32_t(Renderer()->imageMode), 0);
  const Packet quad = PacketsOfType(14)[0];
  EXPECT_EQ(U(quad.payload + 4), 0xFFFF00FFu) << "the state's multipliers, green 0";
  EXPECT_EQ(U(quad.payload + 8), texture_);
  const float corners[4][2] = {{100, 50}, {228, 50}, {228, 114}, {100, 114}};
  // Texels: 16/64 and 48/64 of 256, 8/32 and 24/32 of 128.
  const uint16_t texels[4][2] = {{64, 32}, {192, 32}, {192, 96}, {64, 96}};
  for (uint32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(F(quad.payload + 12 + 8 * k), corners[k][0]) << k;
    EXPECT_EQ(F(quad.payload + 12 + 8 * k + 4), corners[k][1]) << k;
    EXPECT_EQ(ReadBE<uint16_t>(quad.payload + 44 + 4 * k), texels[k][0]) << k;
    EXPECT_EQ(ReadBE<uint16_t>(quad.payload + 44 + 4 * k + 2), texels[k][1]) << k;
  }
  // Image 1 (mode 1: the 2D mode 0) has no texture: its mode is set, no
  // quad is drawn.
  ResetQueues();
  Image(1);
  Draw();
  EXPECT_EQ(Modes(), std::vector<uint32_t>{0});
  EXPECT_TRUE(PacketsOfType(14).empty());
  // A mode above 2 sets no 2D mode but is remembered.
  ResetQueues();
  WriteBE<int8_t>(images_ + 8, 3);
  Image(0);
  Draw();
  EXPECT_TRUE(Modes().empty());
  EXPECT_EQ(PacketsOfType(14).size(), 1u);
  EXPECT_EQ(int32_t(Renderer()->imageMode), 3);
}

TEST_F(MovieRendererTest, ImagesOutsideTheStageAreCulledBeforeAnyModeChange) {
  Image(0);
  struct Case {
    float x, y;
    bool drawn;
  };
  // The image is 64 x 32; the stage 1280 x 720.
  const Case cases[] = {{1281, 10, false}, {-65, 10, false}, {10, 721, false}, {10, -33, false},
                        {1279, 10, true},  {-63, 10, true},  {10, -31, true}};
  for (const Case& c : cases) {
    ResetQueues();
    Renderer()->imageMode = -1;
    Place(c.x, c.y);
    Draw();
    EXPECT_EQ(PacketsOfType(14).size(), c.drawn ? 1u : 0u) << c.x << "," << c.y;
    EXPECT_EQ(Modes().size(), c.drawn ? 1u : 0u) << c.x << "," << c.y;
  }
}

// A red colour offset of 1 or 2 marks the image: the listener's slot 19 or
// 20 gets its first corner, its extent, the multipliers and the marker id
// (the green offset), between the 2D modes B and A, and the image mode is
// forgotten. Without a listener, or outside the stage, nothing happens.
TEST_F(MovieRendererTest, MarkedImagesGoToTheListener) {
  Image(0);
  Place(100, 50);
  State()->transform.colour.multiply[3] = 0.5f;
  State()->transform.colour.offset[0] = 1.0f;
  State()->transform.colour.offset[1] = 7.0f;
  Draw();
  EXPECT_EQ(Types(), std::vector<uint32_t>{24}) << "the image's mode only";
  EXPECT_TRUE(marked_.empty());
  AddListener();
  ResetQueues();
  Renderer()->imageMode = -1;
  Place(2000, 50);
  Draw();
  EXPECT_TRUE(Packets().empty()) << "culled first";
  EXPECT_TRUE(marked_.empty());
  Place(100, 50);
  Draw();
  State()->transform.colour.offset[0] = 2.9f;
  Draw();
  ASSERT_EQ(marked_.size(), 2u);
  EXPECT_EQ(marked_[0], "19: " + std::to_string(100.0) + "," + std::to_string(50.0) + " size " + std::to_string(64.0) +
                            "," + std::to_string(32.0) + " alpha " + std::to_string(0.5) + " id 7 after 2 packets");
  EXPECT_EQ(marked_[1].substr(0, 3), "20:");
  // Per mark: the image's mode (again, as the mark forgot it), mode B, then
  // the standard mode A with its viewport.
  EXPECT_EQ(Types(), (std::vector<uint32_t>{24, 24, 24, 57, 24, 24, 24, 57}));
  EXPECT_TRUE(PacketsOfType(14).empty());
  EXPECT_EQ(int32_t(Renderer()->imageMode), -1);
}

// A red colour offset of 3 marks the image as the live item preview: the
// listener's preview slot gets the listener as the context, the placed
// rectangle (first corner, extent through the matrix) and the kind (the
// green offset, truncated) as the sixth integer argument, the four words
// between them 0; the preview sets its own 2D modes, so only the standard
// mode follows it, and no quad of the image is drawn. Without a listener
// nothing is called.
TEST_F(MovieRendererTest, AnImageMarkedAsThePreviewCallsTheListenersPreviewSlot) {
  Image(0);
  Place(400, 190, 2.0f);
  State()->transform.colour.offset[0] = 3.0f;
  State()->transform.colour.offset[1] = 6.7f;
  Draw();
  EXPECT_TRUE(marked_.empty());
  EXPECT_TRUE(PacketsOfType(14).empty()) << "a preview image is never a textured quad";
  AddListener();
  ResetQueues();
  Renderer()->imageMode = -1;
  Draw();
  State()->transform.colour.offset[1] = -1.0f;
  Place(-10, 20);
  Draw();
  ASSERT_EQ(marked_.size(), 2u);
  EXPECT_EQ(marked_[0], "preview: listener at " + std::to_string(400.0) + "," + std::to_string(190.0) + " size " +
                            std::to_string(128.0) + "," + std::to_string(64.0) + " kind 6 after 1 packets")
      << "the image's mode before it, no mode B";
  EXPECT_EQ(marked_[1], "preview: listener at " + std::to_string(-10.0) + "," + std::to_string(20.0) + " size " +
                            std::to_string(64.0) + "," + std::to_string(32.0) + " kind -1 after 4 packets");
  EXPECT_EQ(Types(), (std::vector<uint32_t>{24, 24, 57, 24, 24, 57}))
      << "per preview: the image's mode, then the standard mode with its viewport";
  EXPECT_TRUE(PacketsOfType(14).empty());
  EXPECT_EQ(int32_t(Renderer()->imageMode), -1);
}

TEST_F(MovieRendererTest, InsideMaskKindOneAnImageDefinesTheMaskQuad) {
  Image(0);
  Place(10, 20);
  State()->maskMode = 1;
  State()->transform.colour.multiply[2] = 0.25f;
  Draw();
  EXPECT_TRUE(PacketsOfType(14).empty());
  auto r = Renderer();
  EXPECT_EQ(float(r->maskX[2]), 74.0f);
  EXPECT_EQ(float(r->maskY[2]), 52.0f);
  EXPECT_EQ(float(r->maskU[1]), 0.75f);
  EXPECT_EQ(float(r->maskV[3]), 0.75f);
  EXPECT_EQ(float(r->maskColour[2]), 0.25f);
  EXPECT_EQ(int32_t(r->maskWord), -1);
  State()->maskMode = 2;
  Draw();
  EXPECT_EQ(PacketsOfType(14).size(), 1u) << "mask kind 2 draws";
  // The mask begin and end operations (renderer slots 3 to 6) take their
  // calls: no packet, the mask quad kept, nothing logged.
  ResetQueues();
  vk8test::InstallRoutines(&game::RegisterUiMoviePlayerTableRoutines);
  game::WriteUiMoviePlayerTables();
  r->classTable = game::kMovieRendererClass;
  vk8test::LogCapture log;
  for (uint32_t slot = 3; slot <= 6; ++slot) {
    rex::CallGuest(game::VirtualRoutine(movie_renderer_, slot), movie_renderer_);
  }
  EXPECT_TRUE(Types().empty());
  EXPECT_EQ(float(r->maskX[2]), 74.0f);
  EXPECT_EQ(int32_t(r->maskWord), -1);
  EXPECT_TRUE(log.Lines().empty());
}

// "Race" as its menu button shows it: a text run of the label's text number
// draws one glyph sprite per letter through DrawTextById at the state's
// translation, each in the run's colour bytes times K_COLOUR times the
// state's multipliers.
TEST_F(MovieRendererTest, TheRaceLabelIsOneGlyphQuadPerLetterInItsColour) {
  FontContent content;
  content.faces = {UniformAsciiFace(10, 20)};
  content.texts = {{31, 0, AsciiCodes("Race")}};
  ASSERT_EQ(LoadFont(content), 0);
  SetFaceTextures({record_});
  Font()->faceSize[0] = 24;
  const uint32_t header = Next(24);
  WriteBE<int32_t>(header, 31);
  WriteBE<uint16_t>(header + 6, 0x024);
  WriteBE<int32_t>(header + 8, 24);
  WriteBE<uint32_t>(header + 20, 0xFFE08CFF);
  Place(560, 300);
  State()->transform.colour.multiply[0] = 0.5f;
  game::DrawTextRun(movie_renderer_, header, header + 24, state_);
  const auto sprites = PacketsOfType(16);
  ASSERT_EQ(sprites.size(), 4u) << "R, a, c, e";
  const auto transforms = PacketsOfType(55);
  ASSERT_FALSE(transforms.empty());
  EXPECT_EQ(F(transforms[0].payload + 48), 560.0f);
  EXPECT_EQ(F(transforms[0].payload + 52), 300.0f - 10.0f) << "centred on y (flags 0x24): half the line up";
  const uint8_t bytes[4] = {0xFF, 0xE0, 0x8C, 0xFF};
  const float multipliers[4] = {0.5f, 1.0f, 1.0f, 1.0f};
  for (const Packet& s : sprites) {
    const uint32_t argb = U(s.payload);
    const uint32_t channels[4] = {argb >> 16 & 0xFF, argb >> 8 & 0xFF, argb & 0xFF, argb >> 24};
    for (uint32_t c = 0; c < 4; ++c) {
      const double want = double(bytes[c]) / 255.0 * double(multipliers[c]) * 255.0;
      EXPECT_NEAR(double(channels[c]), want, 1.0) << "channel " << c;
    }
  }
}

}  // namespace
