// The arcade graphics images and their decoder, and the tile and sprite
// renderer.
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "arcade_fixture.h"
#include "console/heap.h"
#include "game/arcade_machine/arcade_video.h"

namespace {

using game::ArcadeImages;
using game::ArcadeMachine;
using game::ArcadeRenderer;
using vk8test::ArcadeToken;

class ArcadeImagesTest : public vk8test::ArcadeFixture {
 protected:
  static constexpr uint32_t kSource = 0x40100000;
  static constexpr uint32_t kOut = 0x40200000;
  static constexpr uint32_t kGuard = 64;  // sentinel bytes on either side of the region
  static constexpr uint8_t kSentinel = 0xA5;

  // Decodes the image into a region of `size` bytes between sentinels; the
  // region's bytes (each still kSentinel where nothing was written).
  std::vector<uint8_t> Decode(const std::string& image, uint32_t size) {
    WriteBytes(kSource, image.data(), image.size());
    Claim(kOut - kGuard, size + 2 * kGuard);
    std::memset(rex::GuestToHost(kOut - kGuard), kSentinel, size + 2 * kGuard);
    EXPECT_EQ(game::ArcadeDecompress(kOut, size, kSource, kSource + uint32_t(image.size())), 1u);
    const uint8_t* out = rex::GuestToHost(kOut);
    for (uint32_t g = 1; g <= kGuard; ++g) {
      EXPECT_EQ(out[-int32_t(g)], kSentinel) << "nothing before the region";
      EXPECT_EQ(out[size + g - 1], kSentinel) << "nothing after the region";
    }
    return {out, out + size};
  }
};

// The decoder's edge cases, each a hand-made token list into an 8-byte
// region.
TEST_F(ArcadeImagesTest, TokensCopyFromTheWindowAndWriteTheirLiteralUntilTheOutputSize) {
  constexpr uint8_t S = kSentinel;
  struct Case {
    const char* name;
    int32_t size;
    std::vector<ArcadeToken> tokens;
    std::vector<uint8_t> expected;
  };
  const std::vector<Case> cases = {
      {"a token with L = 0 emits only its literal", 8, {{0, 0, 7}, {300, 0, 9}}, {7, 9, S, S, S, S, S, S}},
      {"O = 510 with L = 5 after one literal repeats it five times", 8, {{0, 0, 4}, {510, 5, 6}},
       {4, 4, 4, 4, 4, 4, 6, S}},
      {"a copy from two back repeats a pair (overlapping)", 8, {{0, 0, 1}, {0, 0, 2}, {509, 5, 3}},
       {1, 2, 1, 2, 1, 2, 1, 3}},
      {"the final token's literal is dropped once the copies made N bytes", 6, {{0, 0, 5}, {510, 5, 99}},
       {5, 5, 5, 5, 5, 5, S, S}},
      {"copies are not bounded by N, only literals", 3, {{0, 0, 5}, {510, 4, 99}}, {5, 5, 5, 5, 5, S, S, S}},
      {"a header with T = 0 leaves the destination untouched", 8, {}, {S, S, S, S, S, S, S, S}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(vk8test::ArcadeImageBytes(c.size, c.tokens), 8), c.expected) << c.name;
  }
}

// Images from our encoder decode to their bytes, in regions of the real
// sizes, and fit the spans the image gives them.
TEST_F(ArcadeImagesTest, OurImagesRoundTrip) {
  std::vector<std::vector<uint8_t>> contents;
  std::vector<uint8_t> tiles(16384, 0);
  for (uint32_t i = 0; i < 64 * 20; ++i) tiles[i] = uint8_t((i * 7 + i / 64) % 4);
  contents.push_back(tiles);
  std::vector<uint8_t> noise(16384);
  uint32_t seed = 12345;
  for (auto& b : noise) b = uint8_t((seed = seed * 1103515245 + 12345) >> 24);
  contents.push_back(noise);
  std::vector<uint8_t> lookup(256);
  std::iota(lookup.begin(), lookup.end(), 0);
  contents.push_back(lookup);
  contents.push_back(std::vector<uint8_t>(128, 0x3C));
  for (const auto& bytes : contents) {
    const std::string image = vk8test::EncodeArcadeImage(bytes);
    EXPECT_EQ(Decode(image, uint32_t(bytes.size())), bytes);
  }
  EXPECT_LE(vk8test::EncodeArcadeImage(contents[3]).size(), 8u + 3 * 3) << "a run costs few tokens";
}

// Bad images end where they go wrong, logged, and never write outside
// their region or read tokens outside their span.
TEST_F(ArcadeImagesTest, BadTokensEndTheImageInsideItsRegion) {
  constexpr uint8_t S = kSentinel;
  struct Case {
    const char* name;
    std::string image;
    std::vector<uint8_t> expected;
    const char* line;
  };
  const std::vector<Case> cases = {
      {"a copy from before the region", vk8test::ArcadeImageBytes(8, std::vector<ArcadeToken>{{0, 0, 1}, {509, 2, 2}}),
       {1, S, S, S, S, S, S, S}, "copies from before its region"},
      {"a copy from the output itself", vk8test::ArcadeImageBytes(8, std::vector<ArcadeToken>{{0, 0, 1}, {511, 1, 2}}),
       {1, S, S, S, S, S, S, S}, "copies from its own output"},
      {"a copy past the region", vk8test::ArcadeImageBytes(99, std::vector<ArcadeToken>{{0, 0, 1}, {510, 9, 2}}),
       {1, S, S, S, S, S, S, S}, "copies past its region"},
      {"literals past the region", vk8test::ArcadeImageBytes(99, std::vector<ArcadeToken>(9, ArcadeToken{0, 0, 3})),
       {3, 3, 3, 3, 3, 3, 3, 3}, "writes past its region"},
      {"a token count beyond the span",
       vk8test::ArcadeImageBytes(8, std::vector<ArcadeToken>{{0, 0, 1}}).substr(0, 4) + std::string("\x7F\xFF\xFF\xFF", 4) +
           std::string("\x00\x00\x01\x00\x00\x02\x00", 7),
       {1, 2, S, S, S, S, S, S}, "lies past the image's span"},
      {"a header cut short", std::string("\x00\x00", 2), {S, S, S, S, S, S, S, S}, "no room for its header"},
  };
  for (const Case& c : cases) {
    vk8test::LogCapture log;
    EXPECT_EQ(Decode(c.image, 8), c.expected) << c.name;
    EXPECT_TRUE(log.Contains(c.line)) << c.name;
  }
}

// The four images unpack from their addresses into their regions.
TEST_F(ArcadeImagesTest, ConstructionUnpacksTheFourImagesInOrder) {
  vk8test::ArcadeImageData data;
  for (uint32_t k = 0; k < 4; ++k) {
    std::vector<uint8_t> bytes(game::kArcadeImageRegionSizes[k], uint8_t(k + 1));
    bytes.back() = uint8_t(0x10 + k);
    data.images.push_back(vk8test::EncodeArcadeImage(bytes));
  }
  ASSERT_TRUE(vk8test::WriteArcadeImageData(data));
  const uint32_t buffer = console::OperatorNew(game::kArcadeImagesBytes);
  EXPECT_EQ(game::ConstructArcadeImages(buffer), buffer);
  const ArcadeImages& im = *rex::GuestRef<ArcadeImages>(buffer);
  EXPECT_EQ(im.tiles[0], 1);
  EXPECT_EQ(im.tiles[16383], 0x10);
  EXPECT_EQ(im.sprites[0], 2);
  EXPECT_EQ(im.sprites[16383], 0x11);
  EXPECT_EQ(im.lookup[0], 3);
  EXPECT_EQ(im.lookup[255], 0x12);
  EXPECT_EQ(im.colours[0], 4);
  EXPECT_EQ(im.colours[127], 0x13);

  data.images[0] = std::string(game::kArcadeImageSources[1] - game::kArcadeImageSources[0] + 1, '\0');
  EXPECT_FALSE(vk8test::WriteArcadeImageData(data)) << "an image longer than its span is refused";
}

class ArcadeRendererTest : public vk8test::ArcadeFixture {
 protected:
  void SetUp() override {
    ArcadeFixture::SetUp();
    machine_ = NewMachine();
    images_ = console::OperatorNew(game::kArcadeImagesBytes);
    std::memset(rex::GuestToHost(images_), 0, game::kArcadeImagesBytes);
    frame_ = console::OperatorNew(game::kArcadeFrameBufferBytes);
    pens_ = console::OperatorNew(256);
    for (uint32_t i = 0; i < 256; ++i) rex::Store<uint8_t>(pens_ + i, uint8_t(i));
    renderer_ = console::OperatorNew(sizeof(ArcadeRenderer));
    game::ConstructArcadeRenderer(renderer_);
    // Palette p's colours: p x 4 + pixel + 100, pixel 0 transparent in
    // palettes 0 and 2.
    for (uint32_t i = 0; i < 256; ++i) Images().lookup[i] = uint8_t(i + 100);
    for (uint32_t p : {0u, 2u}) Images().lookup[4 * p] = 0;
  }
  void Init() { game::InitArcadeRenderer(renderer_, frame_, 224, pens_, images_); }
  ArcadeImages& Images() { return *rex::GuestRef<ArcadeImages>(images_); }
  ArcadeMachine& m() { return M(machine_); }
  uint8_t Pixel(int x, int y) const { return rex::Load<uint8_t>(frame_ + uint32_t(y) * 224 + uint32_t(x)); }
  void Fill(uint8_t v) { std::memset(rex::GuestToHost(frame_), v, game::kArcadeFrameBufferBytes); }
  void Render() {
    const uint32_t ram = m().ramBase;
    game::ArcadeRenderLayers(renderer_, ram + 0x4000, ram + 0x5060, ram + 0x4FF0);
  }
  // Sprite k at register position (X, Y) with sprite number n, colour c.
  void PlaceSprite(uint32_t k, uint8_t x, uint8_t y, uint32_t n, uint8_t colour, uint8_t mirror = 0) {
    m().At(0x4FF0 + 2 * k) = uint8_t(n << 2 | mirror);
    m().At(0x4FF1 + 2 * k) = colour;
    m().At(0x5060 + 2 * k) = x;
    m().At(0x5061 + 2 * k) = y;
  }
  // Tiles: code 1's pixel (row, column) is (row + column) % 4. Sprites:
  // 1 all opaque values 1 + (row + column) % 3; 2 the same with column 0 of
  // value 0; 3 values 0-3 in no order.
  void DrawPatterns() {
    for (uint32_t r = 0; r < 8; ++r) {
      for (uint32_t c = 0; c < 8; ++c) Images().tiles[64 + 8 * r + c] = uint8_t((r + c) % 4);
    }
    for (uint32_t r = 0; r < 16; ++r) {
      for (uint32_t c = 0; c < 16; ++c) {
        Images().sprites[256 + 16 * r + c] = uint8_t(1 + (r + c) % 3);
        Images().sprites[512 + 16 * r + c] = c == 0 ? 0 : uint8_t(1 + (r + c) % 3);
        Images().sprites[768 + 16 * r + c] = uint8_t((r * 37 + c * 11 + r * c) % 4);
      }
    }
  }
  // Every cell tile 0 in palette 0 (pixel 0, transparent: colour 0) and every
  // sprite off screen.
  void ClearScreen() {
    std::memset(&m().At(0x4000), 0, 0x800);
    for (uint32_t k = 0; k < 8; ++k) PlaceSprite(k, 0, 0, 0, 0);
  }

  uint32_t machine_ = 0, images_ = 0, frame_ = 0, pens_ = 0, renderer_ = 0;
};

// Each video RAM cell lands at its screen place; the colour byte's low six
// bits choose the palette.
TEST_F(ArcadeRendererTest, CellsMapToTheirScreenPlacesAndColourBytesChooseThePalette) {
  for (uint32_t code = 0; code < 256; ++code) {
    for (uint32_t i = 0; i < 64; ++i) Images().tiles[64 * code + i] = uint8_t(code & 3);
  }
  Images().lookup[4 * 1 + 2] = 0x77;  // palette 1, pixel 2
  Init();
  ClearScreen();
  struct Cell {
    uint32_t column, row, cell;
  };
  const Cell cells[] = {{0, 0, 0x3DD}, {27, 0, 0x3C2}, {0, 1, 0x3FD}, {5, 2, 0x3A0 - 5 * 32},
                        {27, 33, 0x040 + 31}, {0, 34, 0x01D}, {27, 35, 0x022}};
  for (const Cell& c : cells) {
    EXPECT_EQ(game::ArcadeTileCell(c.column, c.row), c.cell) << c.column << "," << c.row;
    m().At(0x4000 + c.cell) = 2;      // tile of pixel value 2
    m().At(0x4400 + c.cell) = 0x41;   // palette 1
  }
  Render();
  for (const Cell& c : cells) {
    EXPECT_EQ(Pixel(8 * int(c.column) + 3, 8 * int(c.row) + 5), 0x77) << c.column << "," << c.row;
  }
  EXPECT_EQ(Pixel(8, 8), 0) << "a transparent lookup entry draws colour 0 in a tile";
}

// Sprites: placed from their registers (sprites 1 and 2 one column further
// left), clipped to columns 0-223 and rows 16-271, transparent where the
// lookup says so, drawn from 6 down to 1.
TEST_F(ArcadeRendererTest, SpritesArePlacedClippedAndBlended) {
  DrawPatterns();
  Init();
  struct Case {
    const char* name;
    uint32_t k;
    uint8_t x, y;
    int left, top, rows;  // the sprite's place and the rows it shows
  };
  const Case cases[] = {
      {"X = 0 places it at x = 239: nothing shows", 3, 0, 100, 239, 172, 16},
      {"sprite 3 with X = 239 draws at x = 0 with all 16 columns", 3, 239, 100, 0, 172, 16},
      {"sprite 1 with X = 239 starts at x = -1 and loses its first column", 1, 239, 100, -1, 172, 16},
      {"sprite 2 too", 2, 239, 100, -1, 172, 16},
      {"Y = 8 (y = 264) draws only the top 8 rows", 4, 100, 8, 139, 264, 8},
      {"Y = 255 (y = 17) draws all", 5, 100, 255, 139, 17, 16},
      {"Y = 0 (y = 272) draws nothing", 5, 100, 0, 139, 272, 0},
      {"X = 16 (x = 223) draws one column", 6, 16, 100, 223, 172, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearScreen();
    PlaceSprite(c.k, c.x, c.y, 1, 1);  // sprite 1: opaque everywhere in palette 1
    Render();
    int drawn = 0, outside = 0;
    for (int y = 0; y < 288; ++y) {
      for (int x = 0; x < 224; ++x) {
        const bool inside = x >= c.left && x < c.left + 16 && y >= c.top && y < c.top + c.rows;
        if (Pixel(x, y) != 0) ++(inside ? drawn : outside);
      }
    }
    const int columns = std::max(0, std::min(c.left + 16, 224) - std::max(c.left, 0));
    EXPECT_EQ(drawn, columns * c.rows);
    EXPECT_EQ(outside, 0) << "nothing outside the clip (no wrap into the row before)";
  }
  // A transparent pixel leaves the frame as it was, an opaque one replaces
  // it; a later (lower-numbered) sprite covers an earlier one.
  ClearScreen();
  for (uint32_t i = 0; i < 64; ++i) Images().tiles[i] = 3;  // tile 0: colour 103 in palette 0
  PlaceSprite(6, 100, 100, 2, 2);  // palette 2: pixel 0 transparent
  PlaceSprite(5, 100, 100, 2, 0);  // palette 0 too
  Render();
  EXPECT_EQ(Pixel(139, 172), 103) << "the transparent column shows the tile";
  EXPECT_EQ(Pixel(140, 172), 100 + 2) << "sprite 5's pixel value 2 over sprite 6's";
  EXPECT_EQ(Pixel(141, 173), 100 + 1) << "value 1 + (1 + 2) % 3";
}

// The fast path (wholly inside) gives the pixels of the clipped path: the
// same sprite, mirrored both ways, one column or row further, where the
// clipped path draws it whole.
TEST_F(ArcadeRendererTest, TheFastPathGivesTheClippedPathsPixels) {
  DrawPatterns();
  Init();
  for (uint8_t mirror : {0, 1, 2, 3}) {
    for (uint32_t sprite : {2u, 3u}) {
      SCOPED_TRACE(testing::Message() << "mirror " << int(mirror) << " sprite " << sprite);
      auto draw = [&](int x, int y) {
        Fill(9);
        game::ArcadeDrawSprite(renderer_, x, y, sprite << 2 | mirror, 0);
        std::vector<uint8_t> pixels;
        for (int r = 0; r < 16; ++r) {
          for (int c = 0; c < 16; ++c) pixels.push_back(Pixel(x + c, y + r));
        }
        return pixels;
      };
      const auto fast = draw(207, 255);
      EXPECT_EQ(draw(208, 255), fast) << "x = 208 takes the clipped path";
      EXPECT_EQ(draw(207, 256), fast) << "y = 256 takes the clipped path";
      EXPECT_NE(std::count(fast.begin(), fast.end(), 9), 256) << "something was drawn";
    }
  }
}

// With latch 3 the screen step turns the tile layer by 180 degrees, tiles and
// cells alike; the sprites stay where they were.
TEST_F(ArcadeRendererTest, TheFlipTurnsTheTilesButNotTheSprites) {
  DrawPatterns();
  Init();
  ClearScreen();
  m().At(0x4000 + game::ArcadeTileCell(0, 0)) = 1;   // top left: tile 1
  m().At(0x4400 + game::ArcadeTileCell(0, 0)) = 1;
  PlaceSprite(6, 120, 120, 1, 1);
  Render();
  std::vector<uint8_t> upright(rex::GuestToHost(frame_), rex::GuestToHost(frame_) + game::kArcadeFrameBufferBytes);
  game::SetArcadeVideoFlip(renderer_, 1);
  Render();
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(Pixel(223 - x, 287 - y), upright[size_t(y) * 224 + size_t(x)]) << x << "," << y;
      EXPECT_EQ(Pixel(x, y), 0) << "the top left cell moved";
    }
  }
  for (int y = 152; y < 168; ++y) {
    for (int x = 119; x < 135; ++x) EXPECT_EQ(Pixel(x, y), upright[size_t(y) * 224 + size_t(x)]) << x << "," << y;
  }
}

}  // namespace
