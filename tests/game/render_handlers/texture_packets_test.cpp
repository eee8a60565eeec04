/*
 * Queues packets 42 to 47, replays them and then reads the texture table, the entries and the heap
 * to see what they did. An entry is created outside the table and handed over by a packet that
 * enters it under a key; from then on the table frees it, or packet 46 does. The fixture frees the
 * entries the table never took. The last test needs no replay and calls the DDS kind function
 * directly on bytes in guest memory.
 */
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "../render_queue/render_queue_test.h"
#include "console/d3d_resources.h"
#include "console/heap.h"
#include "dds_files.h"
#include "game/render_handlers/resource_map.h"
#include "game/render_handlers/texture_data.h"
#include "game/render_handlers/texture_packets.h"
#include "game/render_handlers/texture_queries.h"
#include "game/render_queue/interpreter.h"

namespace {

namespace rg = rex::graphics;
using vk8test::Dds;

constexpr uint32_t kArgb = 0x18280186;

// Texture packets replayed by the interpreter against the TextureTable.
class TexturePacketsTest : public vk8test::RenderQueueTest {
 protected:
  // The table sits at a fixed guest address, so its memory is claimed and its map constructed
  // before InitTextureTable is called.
  void SetUp() override {
    RenderQueueTest::SetUp();
    Start();
    Claim(game::kTextureTable, sizeof(game::ResourceMap));
    game::ConstructResourceMap(game::kTextureTable);
    ASSERT_EQ(game::InitTextureTable(16), 1u);
    slot_ = NewQueue();
  }
  // Entries in the table go with ReleaseTextureTable; entries_ may hold only those it refused, or
  // an entry would be freed twice.
  void TearDown() override {
    Release(slot_);
    game::ReleaseTextureTable();
    for (uint32_t entry : entries_) {
      game::ReleaseTextureRecordResources(entry);
      console::free(entry);
    }
    RenderQueueTest::TearDown();
  }

  // A new TextureEntry; those the table does not own are freed after the test.
  uint32_t NewEntry(bool owned_by_table = true) {
    // CreateTextureEntry gives its result through memory: it writes the entry's address into the
    // 4-byte holder.
    const uint32_t holder = Next(4);
    game::CreateTextureEntry(holder);
    const uint32_t entry = ReadBE<uint32_t>(holder);
    EXPECT_NE(entry, 0u);
    if (!owned_by_table) entries_.push_back(entry);
    return entry;
  }
  // An image-file copy (a kind-1 texture data block) on the heap.
  static uint32_t FileCopy(const std::vector<uint8_t>& image, uint16_t kind = game::kTextureDataImageFile) {
    // A header of 16 bytes comes before the image, and imageSize counts the image alone. The block
    // is not freed here, because packet 42 takes it over.
    const uint32_t block = console::malloc(uint32_t(16 + image.size()));
    auto b = rex::GuestRef<game::TextureDataBlock>(block);
    b->magic = game::kTextureDataMagic;
    b->kind = kind;
    b->reserved = 0;
    b->key = 0;
    b->imageSize = uint32_t(image.size());
    std::memcpy(rex::GuestToHost(block + 16), image.data(), image.size());
    return block;
  }
  void Replay() { game::ExecuteDrawQueue(slot_); }
  static uint32_t Texture(uint32_t entry) { return rex::Load<uint32_t>(entry); }

  uint32_t slot_ = 0;
  std::vector<uint32_t> entries_;
};

TEST_F(TexturePacketsTest, PacketFortyTwoEntersTheKeyAndLoadsTheFileByItsKind) {
  Dds plain;
  plain.texels = vk8test::Counting(8 * 8 * 4);
  Dds cube;
  cube.caps2 = vk8test::kDdsCaps2CubeMap;
  cube.mips = 3;
  // Six faces, each with levels of 8 x 8, 4 x 4 and 2 x 2 texels: 6 * 84 * 4 = 2016 bytes. Level 2
  // is thus 2 texels wide.
  cube.texels = vk8test::Counting(6 * (64 + 16 + 4) * 4);
  Dds volume;
  volume.width = volume.height = 4;
  volume.depth = 2;
  volume.caps2 = vk8test::kDdsCaps2Volume;
  volume.texels = vk8test::Counting(4 * 4 * 2 * 4);
  struct Case {
    const char* name;
    uint32_t file;
    uint32_t type;  // resource type made, 0 none
    uint32_t width;
    uint32_t level2Width;
  };
  const Case cases[] = {
      {"2D", FileCopy(plain.File()), console::kResourceTexture, 8, 0},
      {"cube", FileCopy(cube.File()), console::kResourceCubeTexture, 8, 2},
      {"volume", FileCopy(volume.File()), console::kResourceVolumeTexture, 4, 0},
      {"not an image file", FileCopy(plain.File(), 2), 0, 0, 0},
      {"no file", 0, 0, 0, 0},
  };
  uint32_t key = 0x500;
  for (const Case& c : cases) {
    const uint32_t entry = NewEntry();
    // The keys run from 0x501 to 0x505. Entries stay in the table until TearDown, so a repeated
    // key would be refused.
    Packet(slot_, 42, {entry, c.file, ++key});
    Replay();
    EXPECT_EQ(game::LookupTextureEntry(key), entry) << c.name;
    // The last two cases are entered under their keys but get no texture, so type and widths read
    // 0. Width 0 also stands for a level the texture lacks, such as level 2 of the 2D file.
    EXPECT_EQ(console::GetResourceType(Texture(entry)), c.type) << c.name;
    EXPECT_EQ(game::GetTextureWidth(entry, 0), c.width) << c.name;
    EXPECT_EQ(game::GetTextureWidth(entry, 2), c.level2Width) << c.name;
    if (c.file != 0) {
      EXPECT_EQ(console::HeapBytesFrom(c.file), 0u) << c.name << ": the copy is freed";
    }
  }
}

TEST_F(TexturePacketsTest, APresentKeyKeepsItsEntryAndNoTextureIsMadeForTheOther) {
  Dds plain;
  plain.texels = vk8test::Counting(8 * 8 * 4);
  const uint32_t first = NewEntry();
  const uint32_t second = NewEntry(false);
  const uint32_t third = NewEntry(false);
  const uint32_t file = FileCopy(plain.File());
  // Packet 43 carries just an entry and a key. It runs first, so 0x77 is taken when packets 42 and
  // 44 follow in the same replay.
  Packet(slot_, 43, {first, 0x77});
  Packet(slot_, 42, {second, file, 0x77});
  Packet(slot_, 44, {third, 0x77, 16, 16, kArgb});
  vk8test::LogCapture log;
  Replay();
  EXPECT_EQ(game::LookupTextureEntry(0x77), first);
  EXPECT_EQ(Texture(second), 0u);
  EXPECT_EQ(Texture(third), 0u);
  EXPECT_EQ(console::HeapBytesFrom(file), 0u) << "the copy is freed all the same";
  int refused = 0;
  for (const std::string& line : log.Lines()) refused += line.find("key 00000077 not entered") != std::string::npos;
  EXPECT_EQ(refused, 2);
}

TEST_F(TexturePacketsTest, CreatedTexturesTakeRowUpdatesOnePitchApart) {
  const uint32_t entry = NewEntry();
  Packet(slot_, 44, {entry, 0x90, 64, 8, kArgb});  // 64 texels of 4 bytes: pitch 256
  Replay();
  ASSERT_EQ(game::LookupTextureEntry(0x90), entry);
  ASSERT_EQ(game::GetTextureWidth(entry, 0), 64u);
  EXPECT_EQ(game::GetTextureHeight(entry, 0), 8u);
  const uint32_t data = rex::GuestRef<console::TextureHeader>(Texture(entry))->BaseAddress;
  std::memset(rex::GuestToHost(data), 0xEE, 256 * 8);
  const uint32_t source = Next(3 * 64);
  // The bytes run from 1 to 192, so the filler 0xEE (238) cannot come from the source.
  for (uint32_t i = 0; i < 3 * 64; ++i) rex::Store<uint8_t>(source + i, uint8_t(i + 1));

  // Source rows are packed 64 bytes apart, texture rows lie 256 apart: row 1 takes source bytes 64
  // to 127, with values 65 to 128, to data + 256.
  Packet(slot_, 45, {64, 3, entry, source});
  Replay();
  for (uint32_t row = 0; row < 3; ++row) {
    EXPECT_EQ(ReadBE<uint8_t>(data + 256 * row), uint8_t(64 * row + 1)) << row;
    EXPECT_EQ(ReadBE<uint8_t>(data + 256 * row + 63), uint8_t(64 * row + 64)) << row;
    EXPECT_EQ(ReadBE<uint8_t>(data + 256 * row + 64), 0xEE) << "only row bytes are copied";
  }
  EXPECT_EQ(ReadBE<uint8_t>(data + 256 * 3), 0xEE);

  // Rows past the texture, or wider than its pitch, are refused whole.
  for (auto [row_bytes, rows] : {std::pair{64u, 9u}, std::pair{260u, 1u}}) {
    // The first byte holds 1 from the update above, and a partial copy would write 1 again, so the
    // filler is put back before each try. The limits are 8 rows and 256 bytes.
    rex::Store<uint8_t>(data, 0xEE);
    Packet(slot_, 45, {row_bytes, rows, entry, source});
    Replay();
    EXPECT_EQ(ReadBE<uint8_t>(data), 0xEE) << row_bytes << " x " << rows;
  }
}

TEST_F(TexturePacketsTest, PacketFortySixDestroysTheTextureAndFortySevenUnbindsEverySampler) {
  const uint32_t entry = NewEntry();
  Packet(slot_, 44, {entry, 0x91, 8, 8, kArgb});
  Replay();
  // Read now, because packet 46 frees the entry that holds this address.
  const uint32_t texture = Texture(entry);
  ASSERT_TRUE(Live(texture));
  for (uint32_t sampler = 0; sampler < 8; ++sampler) console::SetTexture(device(), sampler, texture);
  const std::size_t before = Recorded<rg::TextureBind>().size();

  // Packet 47 is queued ahead of 46, so the samplers are emptied before the texture is destroyed.
  Packet(slot_, 47, {});
  Packet(slot_, 46, {0x92});  // absent: nothing happens
  Packet(slot_, 46, {0x91});
  Replay();
  const auto binds = Recorded<rg::TextureBind>();
  ASSERT_EQ(binds.size(), before + 8);
  for (uint32_t sampler = 0; sampler < 8; ++sampler) {
    EXPECT_EQ(binds[before + sampler].sampler, sampler);
    EXPECT_EQ(binds[before + sampler].texture, 0u);
  }
  EXPECT_FALSE(Live(texture));
  EXPECT_EQ(game::LookupTextureEntry(0x91), 0u);
  EXPECT_EQ(console::HeapBytesFrom(entry), 0u);
}

TEST_F(TexturePacketsTest, TheKindOfADdsImageComesFromItsSecondCapabilitiesWord) {
  struct Case {
    uint32_t caps2;
    uint32_t size;
    uint32_t kind;
    const char* magic = nullptr;  // another file's first bytes over the DDS magic
  };
  const Case cases[] = {
      {0, 128, 0},
      {vk8test::kDdsCaps2CubeMap, 128, 2},
      {vk8test::kDdsCaps2Volume, 128, 1},
      {vk8test::kDdsCaps2Volume | vk8test::kDdsCaps2CubeMap, 128, 1},
      {vk8test::kDdsCaps2Volume, 127, 0},  // too short to be read
      // A PNG or JPEG file whose byte 112 happens to hold either bit is a
      // plain image, not a cube or volume file.
      {vk8test::kDdsCaps2CubeMap, 128, 0, "\x89PNG"},
      {vk8test::kDdsCaps2Volume, 128, 0, "\xFF\xD8\xFF\xE0"},
      {vk8test::kDdsCaps2Volume, 128, 0, "DDS\0"},
  };
  const uint32_t image = Next(128);
  for (const Case& c : cases) {
    Dds dds;
    dds.caps2 = c.caps2;
    auto file = dds.File();
    if (c.magic != nullptr) std::memcpy(file.data(), c.magic, 4);
    WriteBytes(image, file.data(), file.size());
    // The size is passed apart from the bytes: in the 127 case the full header is in memory and
    // the argument alone rules it out. With both bits set, volume wins. The last case has a zero
    // where the DDS magic has a space, so the fourth byte counts too.
    EXPECT_EQ(game::GetDdsTextureKind(image, c.size), c.kind)
        << std::hex << c.caps2 << " " << std::dec << c.size << " " << (c.magic != nullptr ? "other magic" : "DDS");
  }
}

}  // namespace
