// Model nodes: node files prepared in both magics and orders, refused when
// they do not fit, nodes built with a deep copy of their LOD groups, the LOD
// picks, group drawing, release, and the LOD bias around model drawing.
#include <algorithm>
#include <bit>
#include <limits>
#include <string>
#include <utility>

#include "console/d3d.h"
#include "console/heap.h"
#include "game/graphics_device/default_state.h"
#include "game/graphics_device/render_globals.h"
#include "game/render_handlers/draw_state.h"
#include "game/render_handlers/model_nodes.h"
#include "game/routines/routines.h"
#include "mesh_test.h"
#include "rex/memory/guest_heap.h"
#include "model_node_files.h"

namespace {

using rex::graphics::IndexedDraw;
using vk8test::ModelNodeFile;
using vk8test::SampleModelNodeFile;

constexpr uint32_t kModelNodesHolder = 0x40030000;
constexpr uint32_t kModelNodesRecord = 0x40031000;
constexpr uint32_t kVk8m = 0x564B384D;
constexpr uint32_t kK8m = 0x4B384D00;

class ModelNodeTest : public vk8test::MeshTest {
 protected:
  std::vector<uint8_t> Snapshot(uint32_t block, std::size_t size) const {
    const uint8_t* p = rex::GuestToHost(block);
    return {p, p + size};
  }
  rex::GuestRef<game::ModelNode> Node(uint32_t n) { return rex::GuestRef<game::ModelNode>(n); }
  void WriteFloats(uint32_t at, std::initializer_list<float> values) {
    for (float v : values) WriteBE<float>(std::exchange(at, at + 4), v);
  }
  bool Live(uint32_t address) const {
    console::HeapExtent extent;
    return console::FindHeapExtent(address, extent) && extent.start == address;
  }
};

TEST_F(ModelNodeTest, LodPicksTakeTheFirstLevelAboveTheValueElseTheLast) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    uint32_t levels;
    int32_t first;
    float value;
    int32_t part;
  } cases[] = {
      {3, 5, 5.0f, 5},    // below every threshold
      {3, 5, 10.0f, 6},   // equal does not select its level
      {3, 5, 15.0f, 6},   //
      {3, 5, 20.0f, 7},   // at the last used threshold
      {3, 5, 99.0f, 7},   // threshold 2 is never read
      {3, 5, nan, 7},     // NaN compares false everywhere
      {1, 5, -99.0f, 5},  // one level: no threshold read
      {0, 5, -99.0f, 5},  // a level count of 0 counts as 1
      {3, -1, 5.0f, -1},  // the set is absent
      // The part wraps in 32 bits past the largest first part.
      {3, std::numeric_limits<int32_t>::max(), 15.0f, std::numeric_limits<int32_t>::min()},
      {3, std::numeric_limits<int32_t>::max(), 5.0f, std::numeric_limits<int32_t>::max()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.levels << " levels from " << c.first << " at " << c.value);
    WriteBE<uint32_t>(kModelNodesRecord, c.levels);
    WriteBE<int32_t>(kModelNodesRecord + 4, c.first);
    WriteBE<int32_t>(kModelNodesRecord + 8, -1);
    WriteFloats(kModelNodesRecord + 12, {10.0f, 20.0f, 0.0f});
    EXPECT_EQ(game::PickLodPartA(0, kModelNodesRecord, c.value), c.part);
    EXPECT_EQ(game::PickLodPartB(0, kModelNodesRecord, c.value), -1);
    // The same over set B, and the threshold table of SelectLodIndex.
    WriteBE<int32_t>(kModelNodesRecord + 4, -1);
    WriteBE<int32_t>(kModelNodesRecord + 8, c.first);
    EXPECT_EQ(game::PickLodPartB(0, kModelNodesRecord, c.value), c.part);
    EXPECT_EQ(game::PickLodPartA(0, kModelNodesRecord, c.value), -1);
    EXPECT_EQ(game::SelectLodIndex(kModelNodesRecord, c.value), c.part);
  }
}

TEST_F(ModelNodeTest, TheMagicCheckKnowsBothMagicsInBothOrders) {
  for (auto [word, kind] : {std::pair{kVk8m, 0u}, {kK8m, 0u}, {0x4D384B56u, 1u}, {0x004D384Bu, 1u},
                            {0x564B384Fu, 2u}, {0u, 2u}}) {
    WriteBE<uint32_t>(kModelNodesRecord, word);
    EXPECT_EQ(game::CheckModelNodeMagic(kModelNodesRecord), kind) << std::hex << word;
  }
}

TEST_F(ModelNodeTest, BothMagicsInBothOrdersPrepareToOneFileAndASecondPreparationChangesNothing) {
  ModelNodeFile f = SampleModelNodeFile();
  // Last thresholds, which the pick never reads and a reversed file keeps as
  // loaded, that read alike in both orders.
  f.records[0].thresholds[2] = 0.0f;
  f.records[1].thresholds[0] = 0.0f;
  f.records[2].thresholds[1] = 0.0f;
  ModelNodeFile g = f;
  const std::size_t size = f.Bytes().size();
  const uint32_t file = console::malloc(uint32_t(size));
  std::vector<uint8_t> first;
  for (uint32_t magic : {kVk8m, kK8m}) {
    for (bool reversed : {false, true}) {
      SCOPED_TRACE(testing::Message() << std::hex << magic << (reversed ? " reversed" : " native"));
      g.magic = magic;
      const auto bytes = g.Bytes(reversed);
      std::memcpy(rex::GuestToHost(file), bytes.data(), size);
      ASSERT_TRUE(game::PrepareModelFile(file));
      EXPECT_EQ(Word(file), magic);
      auto prepared = Snapshot(file, size);
      ASSERT_TRUE(game::PrepareModelFile(file));
      EXPECT_EQ(Snapshot(file, size), prepared);
      prepared.erase(prepared.begin(), prepared.begin() + 4);
      if (first.empty()) first = prepared;
      EXPECT_EQ(prepared, first);

      // The links are addresses; a group entry is {count, address of its
      // first record entry}; record entries are record addresses.
      const uint32_t groups = file + f.group_section, records = file + f.record_section;
      EXPECT_EQ(ReadBE<uint16_t>(file + 6) & 1, 1);
      EXPECT_EQ(Word(file + 8), groups);
      EXPECT_EQ(Word(file + 12), records);
      EXPECT_EQ(Word(file + 16), file + f.geometry_block);
      EXPECT_EQ(Word(groups + 8), 2u);
      EXPECT_EQ(Word(groups + 12), records + 8);
      EXPECT_EQ(Word(groups + 16), 1u);
      EXPECT_EQ(Word(groups + 20), records + 8 + 4 * 2);
      for (uint32_t r = 0; r < 3; ++r) EXPECT_EQ(Word(records + 8 + 4 * r), file + f.record_offsets[r]);
      EXPECT_EQ(ReadBE<float>(file + f.record_offsets[0] + 16), 20.0f);
      EXPECT_EQ(ReadBE<int32_t>(file + f.record_offsets[1] + 4), -1);
      // The geometry block is prepared too.
      EXPECT_EQ(ReadBE<uint16_t>(file + f.geometry_block + 6) & 1, 1);
    }
  }
}

TEST_F(ModelNodeTest, AReversedRecordKeepsTheThresholdThePickNeverReads) {
  const ModelNodeFile f = SampleModelNodeFile();
  const uint32_t file = Place(f.Bytes(true));
  ASSERT_TRUE(game::PrepareModelFile(file));
  const uint32_t record = file + f.record_offsets[0];
  EXPECT_EQ(ReadBE<float>(record + 12), 10.0f);
  EXPECT_EQ(ReadBE<float>(record + 16), 20.0f);
  EXPECT_EQ(std::bit_cast<uint32_t>(ReadBE<float>(record + 20)), rex::ByteSwap(std::bit_cast<uint32_t>(30.0f)));
}

TEST_F(ModelNodeTest, AFileThatDoesNotFitIsLeftAsLoadedAndGivesAnEmptyNode) {
  struct Case {
    std::string name;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  for (bool reversed : {false, true}) {
    const std::string order = reversed ? " reversed" : " native";
    ModelNodeFile f = SampleModelNodeFile();
    auto bytes = f.Bytes(reversed);
    cases.push_back({"cut inside the geometry" + order, std::vector(bytes.begin(), bytes.end() - 8)});
    cases.push_back({"cut inside a record" + order, std::vector(bytes.begin(), bytes.begin() + f.record_offsets[2] + 8)});
    ModelNodeFile past = f;
    past.groups[1].first_record = 2, past.groups[1].record_count = 2;
    cases.push_back({"group past the records" + order, past.Bytes(reversed)});
    ModelNodeFile huge = f;
    huge.groups[0].record_count = 0xFFFFFFFF;
    cases.push_back({"group count wrapping" + order, huge.Bytes(reversed)});
    auto shared = f.Bytes(reversed);
    std::memcpy(&shared[f.record_section + 12], &shared[f.record_section + 8], 4);  // records 0 and 1 one record
    if (reversed) cases.push_back({"records overlapping" + order, shared});
    auto flagged = bytes;
    flagged[reversed ? 6 : 7] = 1;  // header relocated, sections not
    cases.push_back({"header flag alone" + order, flagged});
    auto outside = bytes;
    outside[reversed ? 16 : 19] = 0xF0;  // the geometry block past the end
    cases.push_back({"geometry outside" + order, outside});
    auto magic = bytes;
    magic[0] = 'X';
    cases.push_back({"another magic" + order, magic});
    // Record 0 on the geometry block's part-section link: the check reads
    // the link's offset as the record's N, and relocating the block makes
    // it an address, which the node's copy would then read as its size.
    auto on_geometry = bytes;
    const uint32_t link = f.geometry_block + 8 - f.record_section;
    for (int i = 0; i < 4; ++i) {
      on_geometry[f.record_section + 8 + i] = uint8_t(link >> (8 * (reversed ? i : 3 - i)));
    }
    cases.push_back({"LOD record on the geometry header" + order, on_geometry});
    // A hundred groups naming one long record: their copies would take
    // twenty times the file.
    ModelNodeFile copies = f;
    copies.records = {vk8test::NodeLodRecord{0, -1, std::vector<float>(64, 1.0f)}};
    copies.groups.assign(100, vk8test::NodeLodGroup{1, 0});
    cases.push_back({"groups copying more than the file" + order, copies.Bytes(reversed)});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t file = Place(c.bytes);
    EXPECT_FALSE(game::PrepareModelFile(file));
    EXPECT_EQ(Snapshot(file, c.bytes.size()), c.bytes);
    game::CreateModelNode(kModelNodesHolder, file);
    const uint32_t node = Word(kModelNodesHolder);
    ASSERT_NE(node, 0u);
    EXPECT_EQ(uint32_t(Node(node)->lodGroups), 0u);
    EXPECT_EQ(uint32_t(Node(node)->nodeByte), 0u);
    EXPECT_EQ(uint32_t(Node(node)->holder), 0u);
    EXPECT_EQ(game::GetModelNodeGroupCount(kModelNodesHolder), 0u);
    const std::size_t mark = Mark();
    game::DrawModelNodeGroupAt(kModelNodesHolder, 0, 0, 0, 0.0f);
    EXPECT_EQ(Mark(), mark);
    game::ReleaseModelNode(kModelNodesHolder);
    EXPECT_EQ(Word(kModelNodesHolder), 0u);
    EXPECT_FALSE(Live(node));
    console::free(file);
  }
}

TEST_F(ModelNodeTest, GroupsMayShareRecordsWhileTheirCopiesStayWithinTheFile) {
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "reversed" : "native");
    ModelNodeFile f = SampleModelNodeFile();
    f.groups.push_back(vk8test::NodeLodGroup{3, 0});  // all three records again
    const uint32_t file = Place(f.Bytes(reversed));
    game::CreateModelNode(kModelNodesHolder, file);
    ASSERT_EQ(game::GetModelNodeGroupCount(kModelNodesHolder), 3u);
    const auto t = rex::GuestRef<game::LodGroupTable>(Node(Word(kModelNodesHolder))->lodGroups);
    EXPECT_EQ(Word(t->recordCounts + 8), 3u);
    // Each group has copies of its own.
    const uint32_t first = Word(Word(t->records)), again = Word(Word(t->records + 8));
    EXPECT_NE(first, again);
    EXPECT_EQ(Snapshot(again, 24), Snapshot(first, 24));
    const std::size_t mark = Mark();
    game::DrawModelNodeGroupAt(kModelNodesHolder, 2, 0, 0, 0.0f);
    EXPECT_EQ(RecordedSince<IndexedDraw>(mark).size(), 2u) << "as group 0: record 0 picks part 0";
    game::ReleaseModelNode(kModelNodesHolder);
    EXPECT_FALSE(Live(first));
    EXPECT_FALSE(Live(again));
    console::free(file);
  }
}

// The copies' sizes come from the file: a heap without room fails the
// allocation (its word 0, logged), not the process, and the half-built table
// releases exactly what it holds.
TEST_F(ModelNodeTest, AHeapWithoutRoomFailsTheCopiesNotTheProcess) {
  const ModelNodeFile f = SampleModelNodeFile();
  const uint32_t file = Place(f.Bytes(false));
  ASSERT_TRUE(game::PrepareModelFile(file));
  const uint32_t groups = rex::GuestRef<game::ModelNodeHeader>(file)->lodGroups;
  const uint32_t table = console::malloc(sizeof(game::LodGroupTable));
  // Two arrays, then per group its list and its copies: 2 + (1 + 2) + (1 + 1).
  for (uint32_t failing = 1; failing <= 7; ++failing) {
    SCOPED_TRACE(failing);
    const uint64_t live = rex::memory::GeneralHeap().LiveBlocks();
    vk8test::LogCapture log;
    rex::memory::GeneralHeap().FailNextAllocationsForTesting(failing);
    game::CopyBatchTable(table, groups);
    rex::memory::GeneralHeap().FailNextAllocationsForTesting(0);
    EXPECT_TRUE(log.Contains("out of guest memory"));
    const auto t = rex::GuestRef<game::LodGroupTable>(table);
    EXPECT_EQ(uint32_t(t->groupCount), 2u);
    if (failing >= 2) {
      EXPECT_EQ(uint32_t(t->records), 0u);
    }
    game::FreeBatchTable(table);
    EXPECT_EQ(rex::memory::GeneralHeap().LiveBlocks(), live) << "everything made is freed, nothing else";
  }
  console::free(table);
}

TEST_F(ModelNodeTest, ANodeCopiesItsGroupsDrawsTheirPicksAndFreesEverything) {
  const ModelNodeFile f = SampleModelNodeFile();
  const uint32_t file = Place(f.Bytes(true));
  game::CreateModelNode(kModelNodesHolder, file);
  const uint32_t node = Word(kModelNodesHolder);
  ASSERT_NE(node, 0u);
  ASSERT_EQ(game::GetModelNodeGroupCount(kModelNodesHolder), 2u);
  const uint32_t table = Node(node)->lodGroups;
  const auto t = rex::GuestRef<game::LodGroupTable>(table);
  EXPECT_EQ(Word(t->recordCounts), 2u);
  EXPECT_EQ(Word(t->recordCounts + 4), 1u);
  // Deep copies of (N + 3) words, not the file's records.
  const uint32_t list0 = Word(t->records), list1 = Word(t->records + 4);
  const uint32_t copy = Word(list0);
  EXPECT_NE(copy, file + f.record_offsets[0]);
  EXPECT_EQ(Snapshot(copy, 24), Snapshot(file + f.record_offsets[0], 24));
  EXPECT_EQ(Snapshot(Word(list1), 20), Snapshot(file + f.record_offsets[2], 20));

  struct Draw {
    uint32_t group;
    uint8_t set_b;
    float lod;
    std::size_t draws;  // part 0 draws two ranges; no other part is picked
  } draws[] = {
      {0, 0, 0.0f, 2},   // record 0 picks part 0, record 1 has no set A
      {0, 0, 15.0f, 0},  // record 0 picks part 1, which is empty
      {1, 1, 0.5f, 2},   // record 2 picks part 0 of set B
      {1, 0, 0.5f, 0},   // record 2 has no set A
      {2, 0, 0.0f, 0},   // past the groups
      {0xFFFFFFFF, 0, 0.0f, 0},
  };
  for (const Draw& d : draws) {
    SCOPED_TRACE(testing::Message() << "group " << d.group << " set " << int(d.set_b) << " at " << d.lod);
    const std::size_t mark = Mark();
    game::DrawModelNodeGroupAt(kModelNodesHolder, d.group, 0, d.set_b, d.lod);
    EXPECT_EQ(RecordedSince<IndexedDraw>(mark).size(), d.draws);
  }

  const uint32_t object_holder = Node(node)->holder, byte = Node(node)->nodeByte;
  const std::vector<uint32_t> owned = {table, t->recordCounts, t->records, list0, list1, copy, object_holder, byte};
  for (uint32_t a : owned) EXPECT_TRUE(Live(a)) << std::hex << a;
  game::ReleaseModelNode(kModelNodesHolder);
  EXPECT_EQ(Word(kModelNodesHolder), 0u);
  for (uint32_t a : owned) EXPECT_FALSE(Live(a)) << std::hex << a;
  EXPECT_FALSE(Live(node));
  // An empty holder: only the word is written.
  game::ReleaseModelNode(kModelNodesHolder);
  EXPECT_EQ(Word(kModelNodesHolder), 0u);
  EXPECT_EQ(game::GetModelNodeGroupCount(kModelNodesHolder), 0u);
}

TEST_F(ModelNodeTest, TheEndOfModelDrawingPutsTheDefaultLodBiasOnEightSamplers) {
  // The handler at its address, as in the game's table.
  vk8test::InstallRoutines(&console::RegisterDirect3DRoutines);
  const uint32_t shade = 0x41000000;
  Claim(shade, sizeof(game::ShadeRecord));
  WriteBE<uint32_t>(kContext, shade);
  Claim(game::kModelNodeConstants, game::kModelNodeConstantsEnd - game::kModelNodeConstants);
  game::WriteModelNodeConstants();
  WriteBE<float>(game::kDefaultLodBias, 0.25f);
  const uint32_t bias = std::bit_cast<uint32_t>(0.25f);
  const uint32_t device = game::GraphicsGlobals()->Device;
  game::BeginModelDrawing(0, 0);
  EXPECT_NE(console::GetSamplerState(device, 0, 7), bias);
  const std::size_t mark = Mark();
  game::EndModelDrawing(0, 0);
  for (uint32_t s = 0; s < 8; ++s) EXPECT_EQ(console::GetSamplerState(device, s, 7), bias) << s;
  EXPECT_NE(console::GetSamplerState(device, 8, 7), bias);
  EXPECT_EQ(game::GetSavedSamplerState(4 * 7), bias);
  const auto states = StatesSince(mark);
  ASSERT_GE(states.size(), 8u);
  EXPECT_EQ(states.back(), std::pair(SamplerStateKey(7, 7), bias));
}

TEST_F(ModelNodeTest, TheGameTableHoldsTheLodBiasHandlerAtItsAddress) {
  const auto& table = game::GameFunctionTable();
  const uint32_t handler = console::SamplerStateHandlerAddress(console::kSamplerMipLodBias);
  EXPECT_EQ(handler, console::kMipLodBiasHandlerAddress);
  auto it = std::find_if(table.begin(), table.end(), [&](const rex::PPCFuncMapping& m) { return m.guest == handler; });
  ASSERT_NE(it, table.end());
  EXPECT_EQ(it->host, &rex::GuestAdapter<&console::SetMipLodBiasState>);
}

}  // namespace
