// The folder course's scene objects look like what they are, not like a
// plain square of a ground band. The signs' node (node 4 of the course's
// model items) is the folder's sign model, whose material names the signs'
// texture, which the course's texture set holds; the model is a board
// standing on a post from its origin up, the board's texture rectangle
// showing a picture (its rim, its blue face, its chevrons), the post its
// grey. The flashes' node (node 6) is a square adding a round light that
// fades out from its middle.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "course_scene.h"
#include "rex/graphics/device_states.h"

namespace {

uint32_t SignsWord(const std::vector<uint8_t>& bytes, std::size_t at) {
  return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
}

// Item `i` of an item block (count at +0, item offsets 8 bytes apart from
// +16), up to the next item's offset or the block's end.
std::vector<uint8_t> SignsItem(const std::vector<uint8_t>& block, uint32_t i) {
  const uint32_t count = SignsWord(block, 0);
  const std::size_t from = SignsWord(block, 16 + 8 * std::size_t{i});
  const std::size_t to = i + 1 < count ? SignsWord(block, 16 + 8 * std::size_t{i + 1}) : block.size();
  return {block.begin() + std::ptrdiff_t(from), block.begin() + std::ptrdiff_t(to)};
}

struct SignsPicture {
  uint32_t width = 0, height = 0;
  std::vector<std::array<uint8_t, 4>> texels;  // level 0, ARGB
  std::array<uint8_t, 4> At(float u, float v) const {
    const uint32_t x = std::min(width - 1, uint32_t(u * float(width)));
    const uint32_t y = std::min(height - 1, uint32_t(v * float(height)));
    return texels[std::size_t{y} * width + x];
  }
};

// The level-0 texels of the texture of key `key` in the course's texture
// set (none when the set holds no such texture).
SignsPicture CourseTexture(uint32_t key) {
  const std::vector<uint8_t>& set = gamefolder::FolderCourseScene().texture_names;
  SignsPicture picture;
  for (uint32_t i = 0; i < SignsWord(set, 0); ++i) {
    const std::vector<uint8_t> block = SignsItem(set, i);
    if (block.size() < 48 || SignsWord(block, 8) != key) continue;
    picture.width = SignsWord(block, 24);
    picture.height = SignsWord(block, 28);
    if (block.size() < 48 + std::size_t{picture.width} * picture.height * 4) return {};
    for (std::size_t t = 0; t < std::size_t{picture.width} * picture.height; ++t) {
      picture.texels.push_back({block[48 + 4 * t], block[49 + 4 * t], block[50 + 4 * t], block[51 + 4 * t]});
    }
  }
  return picture;
}

// The model is node `node` of the course's model items, its one material
// names the texture `key`, which the course's texture set holds at `width`
// x `height` texels, and its one vertex stream holds `vertices` vertices:
// the texture's level-0 texels (none when any of that fails).
SignsPicture CourseNodeTexture(const vk8test::ModelNodeFile& model, uint32_t node, uint32_t key, uint32_t width,
                               uint32_t height, uint32_t vertices) {
  const std::vector<uint8_t> expected = model.Bytes();
  const std::vector<uint8_t> item = SignsItem(gamefolder::FolderCourseScene().node_items, node);
  const bool same = item.size() >= expected.size() && std::equal(expected.begin(), expected.end(), item.begin());
  EXPECT_TRUE(same) << "node " << node << " is the model";
  const bool named = model.geometry.materials.size() == 1 && model.geometry.materials[0].refs.size() == 1 &&
                     model.geometry.materials[0].refs[0].key == key;
  EXPECT_TRUE(named) << "the model's one material names the texture";
  const bool stream = model.geometry.streams.size() == 1 && model.geometry.streams[0].vertex_count == vertices &&
                      model.geometry.streams[0].words.size() == 5 * std::size_t{vertices};
  EXPECT_TRUE(stream) << "one stream of " << vertices << " vertices, position and texture coordinate";
  SignsPicture picture = CourseTexture(key);
  EXPECT_EQ(picture.width, width) << "the texture in the course's set";
  EXPECT_EQ(picture.height, height);
  if (!same || !named || !stream || picture.width != width || picture.height != height) return {};
  return picture;
}

TEST(CourseSceneObjects, TheSignsAreABoardOnAPostShowingTheSignsPicture) {
  const vk8test::ModelNodeFile model = gamefolder::SignModel();
  // Two quads, four vertices each: position (x, y, z) and (u, v).
  const SignsPicture picture = CourseNodeTexture(model, 4, gamefolder::kSignTextureKey, gamefolder::kSignTextureWidth,
                                                 gamefolder::kSignTextureHeight, 8);
  ASSERT_FALSE(picture.texels.empty());
  const vk8test::GeometryStream& stream = model.geometry.streams[0];
  const auto value = [&](uint32_t vertex, uint32_t k) { return std::bit_cast<float>(stream.words[5 * vertex + k]); };
  struct Extent {
    float low[4] = {1e30f, 1e30f, 1e30f, 1e30f}, high[4] = {-1e30f, -1e30f, -1e30f, -1e30f};
  };
  std::array<Extent, 2> quads;  // the board, the post; x, y, u, v
  for (uint32_t v = 0; v < 8; ++v) {
    Extent& e = quads[v / 4];
    for (const auto& [slot, k] : {std::pair{0, 0u}, {1, 1u}, {2, 3u}, {3, 4u}}) {
      e.low[slot] = std::min(e.low[slot], value(v, k));
      e.high[slot] = std::max(e.high[slot], value(v, k));
    }
  }
  const Extent &board = quads[0], &post = quads[1];
  EXPECT_EQ(post.low[1], 0.0f) << "the post stands on the ground at the model's origin";
  EXPECT_EQ(post.high[1], board.low[1]) << "the post holds the board up";
  EXPECT_FLOAT_EQ(board.high[0] - board.low[0], 2.0f) << "the board's width";
  EXPECT_FLOAT_EQ(board.high[1] - board.low[1], 1.5f) << "the board's height";
  EXPECT_LT(post.high[0] - post.low[0], 0.2f) << "a slim post";

  // The board's face: the texels its texture rectangle covers.
  std::map<std::array<uint8_t, 4>, int> colours;
  const uint32_t x0 = uint32_t(board.low[2] * float(picture.width)), x1 = uint32_t(board.high[2] * float(picture.width));
  const uint32_t y0 = uint32_t(board.low[3] * float(picture.height)), y1 = uint32_t(board.high[3] * float(picture.height));
  int texels = 0;
  for (uint32_t y = y0; y < y1; ++y) {
    for (uint32_t x = x0; x < x1; ++x, ++texels) ++colours[picture.texels[std::size_t{y} * picture.width + x]];
  }
  ASSERT_GT(texels, 0);
  EXPECT_GT(colours[gamefolder::kSignFaceColour], texels / 2) << "the blue face fills most of the board";
  EXPECT_GT(colours[gamefolder::kSignRimColour], 0) << "the rim";
  EXPECT_LT(colours[gamefolder::kSignRimColour], texels / 3) << "the rim only round the edge";
  EXPECT_GT(colours[gamefolder::kSignChevronColour], texels / 20) << "the chevrons";
  EXPECT_EQ(picture.At(board.low[2], board.low[3]), gamefolder::kSignRimColour) << "the rim at the board's corner";
  EXPECT_EQ(picture.At((board.low[2] + board.high[2]) / 2, board.low[3] + 0.01f), gamefolder::kSignRimColour);
  // Every corner of the post's rectangle samples the post's grey.
  for (const float u : {post.low[2], post.high[2]}) {
    for (const float v : {post.low[3], post.high[3]}) EXPECT_EQ(picture.At(u, v), gamefolder::kSignPostColour);
  }
}

// The flash's square, seen from both sides, adds its texture's light
// without hiding what lies behind it: the texture a round light of the
// flashes' colour, full in the middle, its strength (alpha) falling from
// there outward and none left at the rim of the circle or beyond it.
TEST(CourseSceneObjects, TheFlashesAreARoundLightFadingOutFromItsMiddle) {
  using namespace rex::graphics::device_state_names;
  const vk8test::ModelNodeFile model = gamefolder::FlashModel();
  constexpr uint32_t side = gamefolder::kFlashTextureSide;
  const SignsPicture picture = CourseNodeTexture(model, 6, gamefolder::kFlashTextureKey, side, side, 4);
  ASSERT_FALSE(picture.texels.empty());
  const std::vector<std::pair<uint32_t, uint32_t>> additive = {{4 * kCullModeState, kCullNone},
                                                               {4 * kDepthWriteState, 0},
                                                               {4 * kAlphaBlendState, 1},
                                                               {4 * kSourceBlendState, kBlendSourceAlpha},
                                                               {4 * kDestinationBlendState, kBlendOne}};
  EXPECT_EQ(model.geometry.materials[0].states, additive) << "adds its light, writes no depth, shows from both sides";
  const vk8test::GeometryStream& stream = model.geometry.streams[0];
  for (uint32_t v = 0; v < 4; ++v) {
    const auto value = [&](uint32_t k) { return std::bit_cast<float>(stream.words[5 * v + k]); };
    EXPECT_EQ(std::fabs(value(0)), gamefolder::kFlashHalfSide) << "vertex " << v;
    EXPECT_EQ(std::fabs(value(1)), gamefolder::kFlashHalfSide) << "vertex " << v;
    EXPECT_EQ(value(2), 0.0f) << "vertex " << v;
    EXPECT_EQ(value(3), value(0) > 0 ? 1.0f : 0.0f) << "the whole texture across, vertex " << v;
    EXPECT_EQ(value(4), value(1) > 0 ? 0.0f : 1.0f) << "the whole texture down, vertex " << v;
  }
  const uint32_t middle = side / 2;
  const std::array<uint8_t, 4> centre = picture.texels[std::size_t{middle} * side + middle];
  EXPECT_EQ(centre[0], 255) << "full strength in the middle";
  // From the middle out along a row, a column and a diagonal: the light
  // of the flashes' colour, each texel no stronger than the one inside it,
  // fading to nothing at the circle's rim.
  for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, -1}}) {
    SCOPED_TRACE(::testing::Message() << "direction " << dx << ", " << dy);
    int strength = 256, steps = 0;
    for (int32_t x = int32_t(middle), y = int32_t(middle); x >= 0 && y >= 0 && x < int32_t(side) && y < int32_t(side);
         x += dx, y += dy, ++steps) {
      const std::array<uint8_t, 4>& t = picture.texels[std::size_t(y) * side + std::size_t(x)];
      EXPECT_LE(t[0], strength) << x << ", " << y;
      strength = t[0];
      EXPECT_EQ((std::array<uint8_t, 3>{t[1], t[2], t[3]}), gamefolder::kFlashColour) << x << ", " << y;
      if (steps == int32_t(side) / 4) {
        EXPECT_GT(t[0], 10) << "some light half way out, " << x << ", " << y;
      }
    }
    EXPECT_EQ(strength, 0) << "none at the rim";
  }
  // The circle's outside and the square's corners hold no light: the flash
  // shows round.
  for (uint32_t y = 0; y < side; ++y) {
    for (uint32_t x = 0; x < side; ++x) {
      const float dx = (float(x) + 0.5f) / float(side) * 2 - 1, dy = (float(y) + 0.5f) / float(side) * 2 - 1;
      if (dx * dx + dy * dy >= 1) {
        EXPECT_EQ(picture.texels[std::size_t{y} * side + x][0], 0) << x << ", " << y;
      }
    }
  }
}

}  // namespace
