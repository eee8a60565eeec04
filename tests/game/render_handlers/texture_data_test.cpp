/*
 * Lays blocks of texture data out in guest heap allocations, hands them to CreateTextureFromPixels
 * or SwapTextureDataHeader and checks what comes of them. An image file comes back as a heap copy
 * and leaves the entry alone; raw pixels return 0 and fill the entry with a texture header and its
 * pixel memory; a refused block returns 0 and leaves the entry empty. A return of 0 therefore
 * means little until the entry is read. The fixture frees the blocks and releases the entry after
 * each test, but a loop that builds several textures has to release each one itself.
 */
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "console/d3d_resources.h"
#include "console/heap.h"
#include "d3d_test.h"
#include "game/render_handlers/resource_map.h"
#include "game/render_handlers/texture_data.h"
#include "game/render_handlers/texture_queries.h"
#include "texture_blocks.h"

namespace {

using Block = vk8test::TextureBlock;
constexpr auto Raw = vk8test::RawTextureBlock;

class TextureDataTest : public vk8test::Direct3DTest {
 protected:
  static constexpr uint32_t kEntry = 0x43000000;

  void SetUp() override {
    Direct3DTest::SetUp();
    Claim(kEntry, 8);
    // Both words start at zero, so a refused block can be told from one that built something.
    WriteBE<uint32_t>(kEntry, 0);
    WriteBE<uint32_t>(kEntry + 4, 0);
  }
  void TearDown() override {
    // The entry and the blocks go back while the guest heap is still up, that is, before the base
    // class tears down.
    game::ReleaseTextureRecordResources(kEntry);
    for (uint32_t block : blocks_) console::free(block);
    Direct3DTest::TearDown();
  }
  // The bytes in a heap block of exactly that size (rounded by the heap).
  uint32_t Put(const std::vector<uint8_t>& bytes) {
    // The calls under test are given an address and no length, so the size of this allocation is
    // what bounds the data.
    const uint32_t block = console::malloc(uint32_t(bytes.size()));
    std::memcpy(rex::GuestToHost(block), bytes.data(), bytes.size());
    blocks_.push_back(block);
    return block;
  }
  bool Equal(uint32_t address, const uint8_t* bytes, std::size_t size) const {
    return std::memcmp(rex::GuestToHost(address), bytes, size) == 0;
  }

  std::vector<uint32_t> blocks_;
};

TEST_F(TextureDataTest, AnImageFileIsCopiedWholeForTheRenderThread) {
  const Block file = vk8test::ImageFileBlock(std::vector<uint8_t>(1000, 0x5A));
  const auto bytes = file.Bytes(false);
  const uint32_t block = Put(bytes);
  const uint32_t copy = game::CreateTextureFromPixels(kEntry, block);
  ASSERT_NE(copy, 0u);
  // The copy belongs to the caller, so the test hands it to the fixture to be freed.
  blocks_.push_back(copy);
  // 1016 is the 16-byte header and the 1000 bytes of the image.
  EXPECT_GE(console::HeapBytesFrom(copy), 1016u);
  EXPECT_TRUE(Equal(copy, bytes.data(), 1016));
  EXPECT_EQ(ReadBE<uint32_t>(kEntry), 0u) << "the entry is not touched";
}

TEST_F(TextureDataTest, RawPixelsBuildTheTextureAtOnce) {
  struct Case {
    const char* name;
    Block block;
    uint32_t bytes;  // the texture's data
    uint32_t type;
  };
  // The byte counts are sums over the levels at 4 bytes a pixel: 8 x 4, 4 x 2 and 2 x 1 make 128 +
  // 32 + 8 = 168. The cube has six faces of 64 + 16, which is 480.
  const Case cases[] = {
      {"4 x 4 2D", Raw(game::kTextureDimension2D, 4, 4, 1, 1, 64), 64, console::kResourceTexture},
      {"2D with levels", Raw(game::kTextureDimension2D, 8, 4, 1, 3, 128 + 32 + 8), 168, console::kResourceTexture},
      {"4 x 4 x 2 volume", Raw(game::kTextureDimensionVolume, 4, 4, 2, 1, 128), 128, console::kResourceVolumeTexture},
      {"cube of edge 4", Raw(game::kTextureDimensionCube, 4, 4, 1, 2, 6 * (64 + 16)), 6 * 80,
       console::kResourceCubeTexture},
  };
  for (const Case& c : cases) {
    const auto bytes = c.block.Bytes(false);
    ASSERT_EQ(game::CreateTextureFromPixels(kEntry, Put(bytes)), 0u) << c.name;
    const uint32_t header = ReadBE<uint32_t>(kEntry);
    const uint32_t memory = ReadBE<uint32_t>(kEntry + 4);
    ASSERT_NE(header, 0u) << c.name;
    ASSERT_NE(memory, 0u) << c.name;
    auto h = rex::GuestRef<console::TextureHeader>(header);
    EXPECT_EQ(h->BaseAddress, memory) << c.name;
    EXPECT_EQ(h->DataSize, c.bytes) << c.name;
    EXPECT_EQ(console::GetResourceType(header), c.type) << c.name;
    EXPECT_EQ(game::GetTextureWidth(kEntry, 0), uint32_t(c.block.description[2])) << c.name;
    EXPECT_TRUE(Equal(memory, bytes.data() + 48, c.bytes)) << c.name << ": the pixels from byte 48";
    // Released inside the loop, because the next case overwrites the entry and this texture would
    // be lost. The pixel memory must then be gone from the heap.
    game::ReleaseTextureRecordResources(kEntry);
    EXPECT_EQ(console::HeapBytesFrom(memory), 0u) << c.name;
  }
}

TEST_F(TextureDataTest, CorruptBlocksAreRefusedAndBuildNothing) {
  Block file = vk8test::ImageFileBlock(std::vector<uint8_t>(100, 0));
  // The header claims 400 bytes while only 100 follow it.
  file.image_size = 400;
  Block empty_file = file;
  empty_file.image_size = 0;
  empty_file.tail.clear();
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  auto truncated = [](std::vector<uint8_t> bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
  };
  // Each block breaks one rule. A 4 x 4 texture has the levels 4, 2 and 1, so a fourth is too
  // many; 8192 x 8192 pixels need 268435456 bytes where 64 follow.
  const Case cases[] = {
      {"shorter than its header", truncated(file.Bytes(false), 12)},
      {"image past the block", file.Bytes(false)},
      {"empty image", empty_file.Bytes(false)},
      {"shorter than its description", truncated(Raw(1, 4, 4, 1, 1, 64).Bytes(false), 30)},
      {"dimension 0", Raw(0, 4, 4, 1, 1, 64).Bytes(false)},
      {"dimension 4", Raw(4, 4, 4, 1, 1, 64).Bytes(false)},
      {"width 0", Raw(1, 0, 4, 1, 1, 64).Bytes(false)},
      {"height over the limit", Raw(1, 4, 8193, 1, 1, 64).Bytes(false)},
      {"depth over the limit", Raw(3, 4, 4, 1025, 1, 64).Bytes(false)},
      {"no levels", Raw(1, 4, 4, 1, 0, 64).Bytes(false)},
      {"more levels than the chain", Raw(1, 4, 4, 1, 4, 96).Bytes(false)},
      {"pixels past the block", Raw(1, 4, 4, 1, 1, 40).Bytes(false)},
      {"huge pixels past the block", Raw(1, 8192, 8192, 1, 1, 64).Bytes(false)},
  };
  for (const Case& c : cases) {
    // A fresh capture for each case, so a refusal logged for an earlier block cannot satisfy this
    // one. The line must name the block's key as well.
    vk8test::LogCapture log;
    const uint32_t block = Put(c.bytes);  // the heap's rounding stays short of what is claimed
    EXPECT_EQ(game::CreateTextureFromPixels(kEntry, block), 0u) << c.name;
    EXPECT_EQ(ReadBE<uint32_t>(kEntry), 0u) << c.name;
    EXPECT_EQ(ReadBE<uint32_t>(kEntry + 4), 0u) << c.name;
    bool logged = false;
    for (const std::string& line : log.Lines()) {
      logged |= line.find("key C0FFEE01") != std::string::npos && line.find("refused") != std::string::npos;
    }
    EXPECT_TRUE(logged) << c.name;
  }
}

TEST_F(TextureDataTest, TheHeaderIsTurnedBigEndianInPlaceAndNothingBeyondIt) {
  // The image bytes all differ, so a swap that ran on past the header would change them visibly.
  const Block file = vk8test::ImageFileBlock({1, 2, 3, 4, 5, 6, 7, 8});
  const Block raw = Raw(game::kTextureDimension2D, 4, 4, 1, 1, 64);
  for (const Block* b : {&file, &raw}) {
    const auto little = b->Bytes(true);
    const auto big = b->Bytes(false);
    const uint32_t block = Put(little);
    game::SwapTextureDataHeader(block);
    EXPECT_TRUE(Equal(block, big.data(), big.size())) << "kind " << b->kind;
    EXPECT_EQ(ReadBE<uint32_t>(block), game::kTextureDataMagic);
  }
  // A raw block too short for its description is left as it was.
  auto short_raw = raw.Bytes(true);
  // Twenty bytes hold the 16-byte header and only the start of the description, which ends at byte
  // 48.
  short_raw.resize(20);
  const uint32_t block = console::malloc(20);
  blocks_.push_back(block);
  const uint32_t held = console::HeapBytesFrom(block);
  // If the heap rounded the block up to 48 bytes the description would fit, and the case would no
  // longer test a short block.
  ASSERT_LT(held, 48u);
  std::vector<uint8_t> padded = short_raw;
  // Padded to the full rounded size, so the comparison covers every byte the heap holds for the
  // block and not just the first 20.
  padded.resize(held, 0);
  std::memcpy(rex::GuestToHost(block), padded.data(), padded.size());
  game::SwapTextureDataHeader(block);
  EXPECT_TRUE(Equal(block, padded.data(), padded.size()));
}

}  // namespace
