// Geometry blocks: the magic, byte order, one-time relocation and the
// checks against the heap allocation that holds a block.
#include <cstring>
#include <tuple>
#include <vector>

#include "console/heap.h"
#include "game/render_handlers/geometry_blocks.h"
#include "geometry_blocks.h"
#include "guest_test.h"

namespace {

using vk8test::GeometryBlock;
using vk8test::GuestMemoryTest;
using vk8test::SampleGeometryBlock;

constexpr uint32_t kVk8o = 0x564B384F;
constexpr uint32_t kK8o = 0x4B384F00;

class GeometryBlockTest : public GuestMemoryTest {
 protected:
  // Copies the bytes into a heap block of exactly their size.
  uint32_t Place(const std::vector<uint8_t>& bytes) {
    const uint32_t block = console::malloc(uint32_t(bytes.size()));
    EXPECT_NE(block, 0u);
    std::memcpy(rex::GuestToHost(block), bytes.data(), bytes.size());
    return block;
  }
  std::vector<uint8_t> Snapshot(uint32_t block, std::size_t size) const {
    const uint8_t* p = rex::GuestToHost(block);
    return {p, p + size};
  }
  uint32_t Word(uint32_t address) const { return ReadBE<uint32_t>(address); }
};

TEST_F(GeometryBlockTest, TheMagicCheckKnowsBothMagicsInBothOrders) {
  const uint32_t at = 0x40000000;
  for (auto [word, kind] : {std::pair{kVk8o, 0u}, {kK8o, 0u}, {0x4F384B56u, 1u}, {0x004F384Bu, 1u},
                            {0x4B384D00u, 2u}, {0u, 2u}}) {
    WriteBE<uint32_t>(at, word);
    EXPECT_EQ(game::CheckGeometryBlockMagic(at), kind) << std::hex << word;
  }
}

TEST_F(GeometryBlockTest, BothMagicsInBothOrdersPrepareToOneBlockAndASecondPreparationChangesNothing) {
  GeometryBlock g = SampleGeometryBlock();
  const std::size_t size = g.Bytes().size();
  // One allocation for every case, so that the relocated addresses agree.
  const uint32_t block = console::malloc(uint32_t(size));
  std::vector<uint8_t> first;
  for (uint32_t magic : {kVk8o, kK8o}) {
    for (bool reversed : {false, true}) {
      SCOPED_TRACE(testing::Message() << std::hex << magic << (reversed ? " reversed" : " native"));
      g.magic = magic;
      const auto bytes = g.Bytes(reversed);
      std::memcpy(rex::GuestToHost(block), bytes.data(), size);
      ASSERT_TRUE(game::PrepareGeometryBlock(block));
      EXPECT_EQ(Word(block), magic);
      auto prepared = Snapshot(block, size);
      ASSERT_TRUE(game::PrepareGeometryBlock(block));
      EXPECT_EQ(Snapshot(block, size), prepared);
      prepared.erase(prepared.begin(), prepared.begin() + 4);
      if (first.empty()) first = prepared;
      EXPECT_EQ(prepared, first);
    }
  }
}

TEST_F(GeometryBlockTest, PreparationRelocatesNormalisesAndConvertsTheSections) {
  const GeometryBlock g = SampleGeometryBlock();
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "reversed" : "native");
    const uint32_t block = Place(g.Bytes(reversed));
    ASSERT_TRUE(game::PrepareGeometryBlock(block));
    const uint32_t parts = block + g.part_section, materials = block + g.material_section;
    const uint32_t vertices = block + g.vertex_section, indices = block + g.index_section;
    EXPECT_EQ(Word(block + 8), parts);
    EXPECT_EQ(Word(block + 20), indices);
    EXPECT_EQ(ReadBE<uint16_t>(block + 6) & 1, 1);

    // Part entries: addresses, the empty one 0; type 4 kept, 5 normalised;
    // material indices become the material records' addresses.
    const uint32_t part0 = Word(parts + 8), part2 = Word(parts + 16);
    EXPECT_EQ(Word(parts + 12), 0u);
    EXPECT_EQ(Word(part0 + 8), 4u);
    EXPECT_EQ(Word(part2 + 8), 0x7FFFFFFFu);
    const uint32_t material0 = Word(materials + 8), material1 = Word(materials + 12);
    EXPECT_EQ(Word(part0 + 92), material0);
    EXPECT_EQ(Word(part2 + 92), material1);
    EXPECT_EQ(ReadBE<float>(part0 + 16), 2.0f);
    EXPECT_EQ(Word(part2 + 96), 2u);

    // Material 0: its reference offset is the reference's address, and its
    // states are device states: (4, 2) cull, (1, 1) depth compare mirrored,
    // (8, 2) an invalid blend factor, the end record.
    EXPECT_EQ(Word(material0 + 4), 3u);
    const uint32_t reference = Word(material0 + 24);
    EXPECT_EQ(Word(reference), 0xABCD0001u);
    EXPECT_EQ(Word(reference + 20), 0x3F000000u);
    const uint32_t states = game::GetMaterialStateRecords(material0);
    ASSERT_EQ(states, material0 + 24 + 4 + 8);
    const uint32_t expected[4][2] = {{56, 2}, {44, 4}, {72, 0x7FFFFFFF}, {0x7FFFFFFF, 0}};
    for (uint32_t i = 0; i < 4; ++i) {
      EXPECT_EQ(Word(states + 8 * i), expected[i][0]) << i;
      EXPECT_EQ(Word(states + 8 * i + 4), expected[i][1]) << i;
    }
    EXPECT_EQ(game::GetMaterialWordArray(material0), material0 + 28);
    EXPECT_EQ(Word(material0 + 28), 0x3F800000u);
    EXPECT_EQ(game::GetMaterialWordArray(material1), 0u);
    EXPECT_EQ(Word(game::GetMaterialStateRecords(material1)), 80u);

    // Vertex and index data: addresses, contents in big-endian order.
    const uint32_t stream1 = Word(vertices + 8 + 12);
    EXPECT_EQ(Word(vertices + 8 + 12 + 4), 0x00100001u);
    EXPECT_EQ(Word(stream1 + 4), 0x3F800101u);
    const uint32_t list0 = Word(indices + 8);
    EXPECT_EQ(Word(indices + 12), 6u);
    EXPECT_EQ(ReadBE<uint16_t>(list0 + 2), 1);
    EXPECT_EQ(ReadBE<uint16_t>(list0 + 10), 0);
  }
}

TEST_F(GeometryBlockTest, ABlockThatDoesNotFitItsAllocationStaysAsLoaded) {
  const GeometryBlock sample = SampleGeometryBlock();
  sample.Bytes();  // places the sections
  struct Case {
    const char* what;
    GeometryBlock block;
    std::size_t size = 0;      // bytes placed (0: all)
    std::size_t patch_at = 0;  // a word written over the block (0: none)
    uint32_t patch = 0;
  };
  const uint32_t material0 = sample.material_section + 16;
  std::vector<Case> cases = {
      {"header cut", sample, 20},
      {"material record cut", sample, sample.material_section + 30},
      {"index list cut", sample, sample.index_section + 8 + 24 + 2},
      {"vertex data cut", sample, sample.index_section - 40},
      {"state count", sample, 0, material0 + 16, 60000},
      {"reference pairs", sample, 0, material0 + 24 + 4 + 8 + 32 + 12, 0x01000000},
      {"vertex section offset", sample, 0, 16, 0x00100000},
  };
  {
    GeometryBlock g = sample;
    g.parts[0].material = 2;  // past the two materials
    cases.push_back({"material index", g});
  }
  {
    GeometryBlock g = sample;
    g.streams[1].vertex_count = 400;  // data past the block
    cases.push_back({"vertex count", g});
  }
  for (const Case& c : cases) {
    for (bool reversed : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.what << (reversed ? " reversed" : " native"));
      auto bytes = c.block.Bytes(reversed);
      if (c.size != 0) bytes.resize(c.size);
      if (c.patch_at != 0) {
        for (int i = 0; i < 4; ++i) bytes[c.patch_at + i] = uint8_t(c.patch >> (8 * (reversed ? i : 3 - i)));
      }
      const uint32_t block = Place(bytes);
      vk8test::LogCapture log;
      EXPECT_FALSE(game::PrepareGeometryBlock(block));
      EXPECT_EQ(Snapshot(block, bytes.size()), bytes);
      EXPECT_TRUE(log.Contains("left as loaded") || log.Contains("not a geometry block"));
    }
  }
  // A reference offset that reaches into a reference rather than to one:
  // its pair count would be the other reference's key, which the byte
  // order or a later step may rewrite.
  GeometryBlock two = sample;
  two.materials[0].refs.push_back(two.materials[0].refs[0]);
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "reference offset inside a reference, reversed" : "reference offset inside a reference");
    auto bytes = two.Bytes(reversed);
    const std::size_t offsets = two.material_section + 16 + 24;
    auto word = [&](std::size_t at) {
      uint32_t v = 0;
      for (int i = 0; i < 4; ++i) v |= uint32_t(bytes[at + i]) << (8 * (reversed ? i : 3 - i));
      return v;
    };
    const uint32_t inside = word(offsets) + 4;
    for (int i = 0; i < 4; ++i) bytes[offsets + 4 + i] = uint8_t(inside >> (8 * (reversed ? i : 3 - i)));
    const uint32_t block = Place(bytes);
    vk8test::LogCapture log;
    EXPECT_FALSE(game::PrepareGeometryBlock(block));
    EXPECT_EQ(Snapshot(block, bytes.size()), bytes);
    EXPECT_TRUE(log.Contains("texture reference offset"));
    // Pointing at the second reference itself is what the file means.
    auto good = two.Bytes(reversed);
    EXPECT_TRUE(game::PrepareGeometryBlock(Place(good)));
  }
}

TEST_F(GeometryBlockTest, AByteReversedBlockWithARelocatedFlagIsRefused) {
  // Reversal walks every link as an offset: a relocated flag in a block
  // still to be reversed would let the check read links the reversal does
  // not follow.
  const GeometryBlock g = SampleGeometryBlock();
  const auto good = g.Bytes(true);
  struct Case {
    const char* what;
    uint32_t flags;  // the half holding the flag (low byte first in this order)
    const char* logged;
  };
  // A relocated header makes the section offsets read as addresses, which
  // the section checks refuse first.
  const Case cases[] = {{"header", 6, "left as loaded"},
                        {"part section", g.part_section + 2, "field relocated flag"},
                        {"material section", g.material_section + 2, "field relocated flag"},
                        {"vertex section", g.vertex_section + 2, "field relocated flag"},
                        {"index section", g.index_section + 2, "field relocated flag"}};
  for (const Case& c : cases) {
    auto bytes = good;
    bytes[c.flags] |= uint8_t(game::kRelocatedFlag);
    const uint32_t block = Place(bytes);
    vk8test::LogCapture log;
    EXPECT_FALSE(game::PrepareGeometryBlock(block)) << c.what;
    EXPECT_EQ(Snapshot(block, bytes.size()), bytes) << c.what;
    EXPECT_TRUE(log.Contains(c.logged)) << c.what;
  }
  // Without the flag the same block prepares.
  EXPECT_TRUE(game::PrepareGeometryBlock(Place(good)));
}

TEST_F(GeometryBlockTest, SharedOrOverlappingRecordsAndBlocksOutsideTheHeapAreRefused) {
  GeometryBlock g = SampleGeometryBlock();
  auto bytes = g.Bytes();
  // Part entry 2 made to point at part 0's record.
  std::memcpy(bytes.data() + g.part_section + 16, bytes.data() + g.part_section + 8, 4);
  const uint32_t shared = Place(bytes);
  EXPECT_FALSE(game::PrepareGeometryBlock(shared));
  EXPECT_EQ(Snapshot(shared, bytes.size()), bytes);

  const auto good = SampleGeometryBlock().Bytes();
  WriteBytes(0x40010000, good.data(), good.size());
  EXPECT_FALSE(game::PrepareGeometryBlock(0x40010000));
  EXPECT_EQ(Snapshot(0x40010000, good.size()), good);
}

TEST_F(GeometryBlockTest, StateValueConversions) {
  struct Case {
    uint32_t (*convert)(uint32_t);
    uint32_t in, out;
  };
  const uint32_t bad = 0x7FFFFFFF;
  for (const Case c : {Case{&game::ConvertCompareFunc, 1, 4}, {&game::ConvertCompareFunc, 3, 6},
                       {&game::ConvertCompareFunc, 7, 7}, {&game::ConvertCompareFunc, 8, bad},
                       {&game::ConvertAlphaFunc, 1, 1}, {&game::ConvertAlphaFunc, 9, bad},
                       {&game::ConvertBlendFactor, 2, bad}, {&game::ConvertBlendFactor, 16, 16},
                       {&game::ConvertBlendFactor, 13, 13}, {&game::ConvertBlendFactor, 17, bad},
                       {&game::MapStateCode, 4, 4}, {&game::MapStateCode, 5, bad}}) {
    EXPECT_EQ(c.convert(c.in), c.out) << c.in;
  }
  // Records: states outside the table and state 3 stay as they are.
  const uint32_t record = 0x40000100;
  for (auto [state, value, out_state, out_value] :
       {std::tuple{4u, 5u, 56u, bad}, {3u, 9u, 3u, 9u}, {16u, 1u, 104u, 1u}, {99u, 1u, 99u, 1u},
        {0xFFFFFFFFu, 0u, bad, 0u}, {13u, 2u, 92u, 2u}}) {
    WriteBE<uint32_t>(record, state);
    WriteBE<uint32_t>(record + 4, value);
    game::ConvertRenderStateRecord(record);
    EXPECT_EQ(Word(record), out_state) << state;
    EXPECT_EQ(Word(record + 4), out_value) << state;
  }
}

TEST_F(GeometryBlockTest, TheValueTablesMapEveryInput) {
  const uint32_t bad = 0x7FFFFFFF;
  for (uint32_t v = 0; v <= 18; ++v) {
    SCOPED_TRACE(v);
    const uint32_t mirrored[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    EXPECT_EQ(game::ConvertCompareFunc(v), v < 8 ? mirrored[v] : bad);
    EXPECT_EQ(game::ConvertAlphaFunc(v), v < 8 ? v : bad);
    const bool factor = v == 0 || v == 1 || (v >= 4 && v <= 13) || v == 16;
    EXPECT_EQ(game::ConvertBlendFactor(v), factor ? v : bad);
    EXPECT_EQ(game::MapStateCode(v), v <= 4 ? v : bad);
  }
}

TEST_F(GeometryBlockTest, EveryRecordStateOfTheTableConvertsWithItsValueConversion) {
  const uint32_t bad = 0x7FFFFFFF;
  struct Row {
    uint32_t state, out;
    uint32_t value, converted;  // a value whose conversion shows which one ran
  };
  const Row rows[] = {
      {1, 44, 1, 4},       {2, 48, 1, 1},       {3, 3, 1, 1},          {4, 56, 6, 6},     {4, 56, 1, bad},
      {5, 60, 9, 9},       {6, 64, 9, 9},       {7, 68, 9, 9},         {8, 72, 3, bad},   {9, 76, 16, 16},
      {10, 80, 5, bad},    {11, 84, 14, bad},   {12, 88, 12, 12},      {13, 92, 4, 4},    {14, 96, 9, 9},
      {15, 100, 200, 200}, {16, 104, 1, 1},     {41, 204, 77, 77},     {42, 208, 77, 77}, {0xFFFFFFFF, bad, 5, 5},
      {0, 0, 5, 5},        {17, 17, 5, 5},      {40, 40, 5, 5},        {43, 43, 5, 5},
  };
  const uint32_t record = 0x40000100;
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.state << " = " << r.value);
    WriteBE<uint32_t>(record, r.state);
    WriteBE<uint32_t>(record + 4, r.value);
    game::ConvertRenderStateRecord(record);
    EXPECT_EQ(Word(record), r.out);
    EXPECT_EQ(Word(record + 4), r.converted);
  }
}

TEST_F(GeometryBlockTest, AMaterialSectionIsFixedOnceAndItsEmptyArraysReadAsZero) {
  // Section {u16, flags, n = 2, offsets 16 and 40}; entry 0 has no words,
  // no states and no parameters; entry 1 one parameter (offset 8), one word
  // and one state record (depth comparison 1).
  const uint32_t section = 0x40000400;
  WriteBE<uint16_t>(section, 0);
  WriteBE<uint16_t>(section + 2, 0);
  WriteBE<uint32_t>(section + 4, 2);
  WriteBE<uint32_t>(section + 8, 16);
  WriteBE<uint32_t>(section + 12, 40);
  const uint32_t e0 = section + 16, e1 = section + 40;
  for (uint32_t i = 0; i < 6; ++i) WriteBE<uint32_t>(e0 + 4 * i, 0);
  const uint32_t entry1[] = {0, 0, 0, 1, 1, 1, 8, 0x3F800000, 1, 1};
  for (uint32_t i = 0; i < 10; ++i) WriteBE<uint32_t>(e1 + 4 * i, entry1[i]);
  game::FixMaterialSection(section);
  EXPECT_EQ(Word(section + 8), e0);
  EXPECT_EQ(Word(section + 12), e1);
  EXPECT_EQ(game::GetMaterialWordArray(e0), 0u);
  EXPECT_EQ(game::GetMaterialStateRecords(e0), 0u);
  EXPECT_EQ(game::GetMaterialWordArray(e1), e1 + 28);
  const uint32_t states = game::GetMaterialStateRecords(e1);
  ASSERT_EQ(states, e1 + 32);
  EXPECT_EQ(Word(states), 44u);
  EXPECT_EQ(Word(states + 4), 4u);
  EXPECT_EQ(Word(e1 + 24), e1 + 40);  // parameter 0: just past the state records
  EXPECT_EQ(ReadBE<uint16_t>(section + 2) & 1, 1);
  const std::vector<uint8_t> fixed(rex::GuestToHost(section), rex::GuestToHost(section) + 80);
  game::FixMaterialSection(section);
  EXPECT_EQ(std::vector<uint8_t>(rex::GuestToHost(section), rex::GuestToHost(section) + 80), fixed);
}

TEST_F(GeometryBlockTest, AStreamWithoutVerticesOrComponentsConvertsOnlyItsRecord) {
  // Two records: count 0 with a format of three words, format 0 with count
  // 5; the data after them must stay as it is.
  const uint32_t section = 0x40000600;
  WriteBE<uint16_t>(section, 0x0100);
  WriteBE<uint16_t>(section + 2, 0);
  WriteBE<uint32_t>(section + 4, rex::ByteSwap(2u));
  const uint32_t records[2][3] = {{32, 1, 0}, {32, 0, 5}};
  for (uint32_t i = 0; i < 2; ++i) {
    for (uint32_t k = 0; k < 3; ++k) WriteBE<uint32_t>(section + 8 + 12 * i + 4 * k, rex::ByteSwap(records[i][k]));
  }
  for (uint32_t k = 0; k < 8; ++k) WriteBE<uint32_t>(section + 32 + 4 * k, 0x11223344);
  game::SwapVertexStreamSection(section);
  EXPECT_EQ(ReadBE<uint16_t>(section), 1);
  EXPECT_EQ(Word(section + 4), 2u);
  for (uint32_t i = 0; i < 2; ++i) {
    for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(Word(section + 8 + 12 * i + 4 * k), records[i][k]) << i << k;
  }
  for (uint32_t k = 0; k < 8; ++k) EXPECT_EQ(Word(section + 32 + 4 * k), 0x11223344u) << k;
}

TEST_F(GeometryBlockTest, AnIndexedWordEntryOfOneWordConvertsThreeWords) {
  const uint32_t entry = 0x40000200;
  for (uint32_t i = 0; i < 5; ++i) WriteBE<uint32_t>(entry + 4 * i, i == 0 ? 0x01000000 : 0x11223344);
  game::SwapIndexedWordEntry(entry);
  EXPECT_EQ(Word(entry), 1u);
  EXPECT_EQ(Word(entry + 8), 0x44332211u);
  EXPECT_EQ(Word(entry + 12), 0x11223344u);
}

}  // namespace
