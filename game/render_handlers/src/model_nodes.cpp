#include "game/render_handlers/model_nodes.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "console/d3d.h"
#include "console/heap.h"
#include "game/graphics_device/default_state.h"
#include "game/graphics_device/device_states.h"
#include "game/graphics_device/render_globals.h"
#include "game/render_handlers/cull_view.h"
#include "game/render_handlers/device_reset.h"
#include "game/render_handlers/draw_objects.h"
#include "game/render_handlers/geometry_blocks.h"
#include "game/render_handlers/render_objects.h"
#include "game/render_handlers/loaded_block_check.h"

namespace game {

namespace {

constexpr uint32_t kModelSamplers = 8;
// The largest element count whose array size fits a request; above it the
// request asks for 0xFFFFFFFF bytes and fails.
constexpr uint32_t kArrayLimit = 0x3FFFFFFF;

void Reverse32(uint32_t address) { Store<uint32_t>(address, rex::ByteSwap(Load<uint32_t>(address))); }
void Reverse16(uint32_t address) { Store<uint16_t>(address, rex::ByteSwap(Load<uint16_t>(address))); }
// A section head {u16, u16 flags, u32 count}, reversed; returns the count.
uint32_t ReverseSectionHead(uint32_t section) {
  Reverse16(section);
  Reverse16(section + 2);
  Reverse32(section + 4);
  return Load<uint32_t>(section + 4);
}
// Flag bit 0 of the u16 at `flags`: set once, returns whether it was clear.
bool MarkOnce(uint32_t flags) {
  const uint16_t v = Load<uint16_t>(flags);
  if ((v & kRelocatedFlag) != 0) return false;
  Store<uint16_t>(flags, uint16_t(v | kRelocatedFlag));
  return true;
}

uint32_t ArrayRequest(uint32_t count) { return count > kArrayLimit ? 0xFFFFFFFF : 4 * count; }

// Checks a node file against the heap allocation that holds it (see
// loaded_block_check.h), the embedded geometry block's regions included; the
// LOD records are regions when the file is to be byte-reversed, and reads
// otherwise (the node's copies read them after relocation and the geometry
// block's preparation, which must leave them as checked).
class NodeFileCheck : public LoadedBlockCheck {
 public:
  NodeFileCheck(uint32_t file, const console::HeapExtent& extent, bool reversed)
      : LoadedBlockCheck(extent, reversed), file_(file) {}

  bool Run() {
    if (!Take(file_, sizeof(ModelNodeHeader), "header")) return false;
    const bool relocated = Relocated(file_ + 6);
    auto link = [&](uint32_t offset) {
      const uint32_t v = Word(file_ + offset);
      return relocated ? uint64_t(v) : uint64_t(file_) + v;
    };
    const uint64_t groups = link(8), records = link(12), geometry = link(16);
    if (!Check(groups, 8, "LOD-group section") || !Check(records, 8, "LOD-record section") ||
        !Check(geometry, sizeof(GeometryBlockHeader), "geometry block")) {
      return false;
    }
    // A relocated header relocates nothing more: its sections must be too.
    if (relocated && (!Relocated(uint32_t(groups) + 2) || !Relocated(uint32_t(records) + 2))) {
      return Fail("section flags", groups);
    }
    const uint32_t group_count = Word(uint32_t(groups) + 4), record_count = Word(uint32_t(records) + 4);
    if (!Take(groups, 8 + 8 * uint64_t(group_count), "LOD-group section") ||
        !Take(records, 8 + 4 * uint64_t(record_count), "LOD-record section") ||
        !Records(uint32_t(records), record_count) || !Groups(uint32_t(groups), uint32_t(records), record_count)) {
      return false;
    }
    if (!Disjoint()) return false;
    const std::vector<GuestSpan> spans = Spans();
    if (!GeometryBlockFits(uint32_t(geometry), spans.data(), spans.size())) return Fail("geometry block", geometry);
    return true;
  }

 private:
  bool Relocated(uint32_t flags) const { return (Half(flags) & kRelocatedFlag) != 0; }

  // Each LodRecord whole: the copy of a node reads all N + 3 words. The
  // running sums of the records' sizes let each group's copies be counted
  // at once.
  bool Records(uint32_t section, uint32_t count) {
    const bool relocated = Relocated(section + 2);
    copy_bytes_.assign(1, 0);
    copy_bytes_.reserve(uint64_t(count) + 1);
    for (uint32_t r = 0; r < count; ++r) {
      const uint32_t entry = Word(section + 8 + 4 * r);
      const uint64_t record = relocated ? entry : uint64_t(section) + entry;
      if (!Check(record, 4, "LOD record")) return false;
      const uint64_t size = 4 * (uint64_t(Word(uint32_t(record))) + 3);
      if (!(reversed_ ? Take(record, size, "LOD record") : Read(record, size, "LOD record"))) return false;
      copy_bytes_.push_back(copy_bytes_.back() + size);
    }
    return true;
  }

  // Each group's records lie inside the record list. Groups may name the
  // same records, but what the node's copies of them take (a list entry
  // and a copy a record, two words a group) must not exceed the file's
  // allocation: a small file may not make the game allocate without bound.
  bool Groups(uint32_t section, uint32_t records, uint32_t record_count) {
    const bool relocated = Relocated(section + 2);
    const uint64_t budget = end_ - start_;
    uint64_t copies = 0;
    for (uint32_t g = 0; g < uint32_t(Word(section + 4)); ++g) {
      const uint32_t entry = section + 8 + 8 * g;
      const uint32_t count = Word(entry), first = Word(entry + 4);
      uint64_t index = first;
      if (relocated) {
        const uint64_t list = uint64_t(records) + 8;
        if (first < list || (first - list) % 4 != 0) return Fail("LOD group", entry);
        index = (first - list) / 4;
      }
      if (index + count > record_count) return Fail("LOD group", entry);
      copies += 8 + 4 * uint64_t(count) + copy_bytes_[index + count] - copy_bytes_[index];
      if (copies > budget) return Fail("LOD group copies", entry);
    }
    return true;
  }

  uint32_t file_;
  std::vector<uint64_t> copy_bytes_;
};

// The level a record's thresholds pick from its first part. The part is
// first + level in 32 bits, wrapping as the console's addition does (a
// file's first part near the top of the range gives a part no table has).
int32_t PickLevel(uint32_t level_count, int32_t first, uint32_t thresholds, float lod) {
  if (first == -1) return -1;
  const uint32_t levels = std::max(level_count, 1u);
  auto part = [first](uint32_t level) { return int32_t(uint32_t(first) + level); };
  for (uint32_t i = 0; i + 1 < levels; ++i) {
    if (Load<float>(thresholds + 4 * i) > lod) return part(i);
  }
  return part(levels - 1);
}

}  // namespace

// --- Node files -----------------------------------------------------------------

uint32_t CheckModelNodeMagic(uint32_t file) {
  const uint32_t word = Load<uint32_t>(file);
  if (word == kModelNodeMagic || word == kShortModelNodeMagic) return 0;
  if (word == rex::ByteSwap(kModelNodeMagic) || word == rex::ByteSwap(kShortModelNodeMagic)) return 1;
  return 2;
}

bool ModelFileFits(uint32_t file) {
  console::HeapExtent extent;
  bool reversed = false;
  if (!FindLoadedBlock("Model node file", "a model node file", file, &CheckModelNodeMagic, extent, reversed)) {
    return false;
  }
  NodeFileCheck check(file, extent, reversed);
  return check.Run() || RefuseLoadedBlock("Model node file", file, extent, check);
}

void SwapModelNodeBlock(uint32_t file) {
  if (CheckModelNodeMagic(file) != 1) return;
  Reverse32(file);
  Reverse16(file + 4);
  Reverse16(file + 6);
  for (uint32_t offset = 8; offset <= 16; offset += 4) Reverse32(file + offset);
  const auto header = GuestRef<ModelNodeHeader>(file);
  const bool relocated = (header->flags & kRelocatedFlag) != 0;
  auto at = [&](uint32_t link) { return relocated ? link : file + link; };
  const uint32_t groups = at(header->lodGroups);
  const uint32_t group_count = ReverseSectionHead(groups);
  for (uint32_t g = 0; g < group_count; ++g) {
    Reverse32(groups + 8 + 8 * g);
    Reverse32(groups + 12 + 8 * g);
  }
  const uint32_t records = at(header->lodRecords);
  const uint32_t record_count = ReverseSectionHead(records);
  const bool records_relocated = (Load<uint16_t>(records + 2) & kRelocatedFlag) != 0;
  for (uint32_t r = 0; r < record_count; ++r) {
    const uint32_t entry = records + 8 + 4 * r;
    Reverse32(entry);
    // SwapLodRecord: N, the two set words and thresholds 0 to N - 2.
    SwapIndexedWordEntry(records_relocated ? Load<uint32_t>(entry) : records + Load<uint32_t>(entry));
  }
  SwapObjectBlock(at(header->geometry));
}

void RelocateModelNodeBlock(uint32_t file) {
  if (CheckModelNodeMagic(file) != 0 || !MarkOnce(file + 6)) return;
  auto header = GuestRef<ModelNodeHeader>(file);
  header->lodGroups = header->lodGroups + file;
  header->geometry = header->geometry + file;
  header->lodRecords = header->lodRecords + file;
  RelocateGeometryBlock(header->geometry);
  RelocateOffsetTable(header->lodRecords);
  // RelocateLodGroups: each group's first-record index becomes the address
  // of that entry of the record list.
  FixIndexedRefSection(header->lodGroups, header->lodRecords);
}

namespace {
void RelocateTableFrom(uint32_t table, uint32_t first) {
  if (!MarkOnce(table + 2)) return;
  const uint32_t n = Load<uint32_t>(table + 4);
  for (uint32_t i = 0; i < n; ++i) Store<uint32_t>(first + 4 * i, table + Load<uint32_t>(first + 4 * i));
}
}  // namespace

void RelocateOffsetTable(uint32_t table) { RelocateTableFrom(table, table + 8); }

void RelocateEmbeddedBlock(uint32_t block) { RelocateTableFrom(block, block + 136); }

bool PrepareModelFile(uint32_t file) {
  if (!ModelFileFits(file)) return false;
  SwapModelNodeBlock(file);
  RelocateModelNodeBlock(file);
  return CheckModelNodeMagic(file) == 0;
}

// --- Nodes ------------------------------------------------------------------------

void ConstructRenderNode(uint32_t node, uint32_t file) {
  auto n = GuestRef<ModelNode>(node);
  n->lodGroups = 0;
  n->nodeByte = 0;
  n->holder = 0;
  if (CheckModelNodeMagic(file) == 2 || !PrepareModelFile(file)) return;
  const auto header = GuestRef<ModelNodeHeader>(file);
  if (const uint32_t holder = console::OperatorNew(4); holder != 0) {
    Store<uint32_t>(holder, 0);
    CreateDrawObject(holder, header->geometry, 0);
    n->holder = holder;
  }
  n->nodeByte = console::OperatorNew(1);
  if (const uint32_t table = console::OperatorNew(sizeof(LodGroupTable)); table != 0) {
    CopyBatchTable(table, header->lodGroups);
    n->lodGroups = table;
  }
}

void DestroyRenderNodeParts(uint32_t node) {
  auto n = GuestRef<ModelNode>(node);
  if (const uint32_t table = n->lodGroups; table != 0) {
    FreeBatchTable(table);
    console::OperatorDelete(table);
    n->lodGroups = 0;
  }
  if (const uint32_t byte = n->nodeByte; byte != 0) {
    console::OperatorDelete(byte);
    n->nodeByte = 0;
  }
  if (const uint32_t holder = n->holder; holder != 0) {
    ReleaseDrawObject(holder);
    console::OperatorDelete(holder);
    n->holder = 0;
  }
}

void CopyBatchTable(uint32_t table, uint32_t source) {
  auto t = GuestRef<LodGroupTable>(table);
  const uint32_t n = Load<uint32_t>(source + 4);
  t->groupCount = n;
  // Counts and sizes come from the node file: a heap without room fails
  // the allocation (its word stays 0) rather than the process.
  const uint32_t counts = console::OperatorNewForInput(ArrayRequest(n));
  const uint32_t lists = console::OperatorNewForInput(ArrayRequest(n));
  t->recordCounts = counts;
  t->records = lists;
  // Entries not yet filled read as none, so that a table left half-built
  // (an allocation failed) releases only what it holds.
  if (counts != 0) std::memset(GuestToHost(counts), 0, ArrayRequest(n));
  if (lists != 0) std::memset(GuestToHost(lists), 0, ArrayRequest(n));
  if (counts == 0 || lists == 0) return;
  for (uint32_t i = 0; i < n; ++i) {
    const auto entry = GuestRef<LodGroupEntry>(source + 8 + 8 * i);
    const uint32_t m = entry->recordCount;
    Store<uint32_t>(counts + 4 * i, m);
    const uint32_t list = console::OperatorNewForInput(ArrayRequest(m));
    Store<uint32_t>(lists + 4 * i, list);
    if (list == 0) continue;
    for (uint32_t j = 0; j < m; ++j) {
      const uint32_t src = Load<uint32_t>(entry->firstRecord + 4 * j);
      const uint64_t size = 4 * (uint64_t(Load<uint32_t>(src)) + 3);
      const uint32_t copy = size <= 0xFFFFFFFF ? console::OperatorNewForInput(uint32_t(size)) : 0;
      if (copy != 0) std::memcpy(GuestToHost(copy), GuestToHost(src), size_t(size));
      Store<uint32_t>(list + 4 * j, copy);
    }
  }
}

void FreeBatchTable(uint32_t table) {
  auto t = GuestRef<LodGroupTable>(table);
  if (const uint32_t lists = t->records; lists != 0) {
    const uint32_t counts = t->recordCounts;
    for (uint32_t i = 0; i < t->groupCount; ++i) {
      const uint32_t list = Load<uint32_t>(lists + 4 * i);
      if (list == 0) continue;
      const uint32_t m = counts != 0 ? Load<uint32_t>(counts + 4 * i) : 0;
      for (uint32_t j = 0; j < m; ++j) {
        if (const uint32_t copy = Load<uint32_t>(list + 4 * j); copy != 0) console::OperatorDelete(copy);
        Store<uint32_t>(list + 4 * j, 0);
      }
      console::OperatorDelete(list);
      Store<uint32_t>(lists + 4 * i, 0);
    }
    console::OperatorDelete(lists);
    t->records = 0;
  }
  if (const uint32_t counts = t->recordCounts; counts != 0) console::OperatorDelete(counts);
  t->recordCounts = 0;
  t->groupCount = 0;
}

void CreateModelNode(uint32_t holder, uint32_t node_data) {
  const uint32_t node = console::OperatorNew(sizeof(ModelNode));
  if (node != 0) ConstructRenderNode(node, node_data);
  Store<uint32_t>(holder, node);
}

void ReleaseModelNode(uint32_t holder) {
  if (const uint32_t node = Load<uint32_t>(holder); node != 0) {
    DestroyRenderNodeParts(node);
    console::OperatorDelete(node);
  }
  Store<uint32_t>(holder, 0);
}

uint32_t GetModelNodeGroupCount(uint32_t holder) {
  const uint32_t node = Load<uint32_t>(holder);
  const uint32_t table = node != 0 ? uint32_t(GuestRef<ModelNode>(node)->lodGroups) : 0;
  return table != 0 ? uint32_t(GuestRef<LodGroupTable>(table)->groupCount) : 0;
}

void DrawModelNodeGroupAt(uint32_t holder, uint32_t group, uint32_t unused, uint8_t use_set_b, float lod) {
  if (const uint32_t node = Load<uint32_t>(holder); node != 0) DrawModelNodeGroup(node, group, unused, use_set_b, lod);
}

void DrawModelNodeGroup(uint32_t node, uint32_t group, uint32_t, uint8_t use_set_b, float lod) {
  const auto n = GuestRef<ModelNode>(node);
  const uint32_t table = n->lodGroups, holder = n->holder;
  if (table == 0 || holder == 0) return;
  const auto t = GuestRef<LodGroupTable>(table);
  if (group >= t->groupCount || t->recordCounts == 0 || t->records == 0) return;
  const uint32_t count = Load<uint32_t>(t->recordCounts + 4 * group);
  const uint32_t list = Load<uint32_t>(t->records + 4 * group);
  if (list == 0) return;
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t record = Load<uint32_t>(list + 4 * k);
    if (record == 0) continue;
    const int32_t part = use_set_b != 0 ? PickLodPartB(n->nodeByte, record, lod) : PickLodPartA(n->nodeByte, record, lod);
    if (part != -1) DrawObjectPartAt(holder, uint32_t(part));
  }
}

int32_t PickLodPartA(uint32_t, uint32_t record, float lod) {
  const auto r = GuestRef<LodRecord>(record);
  return PickLevel(r->levelCount, r->firstPartA, record + offsetof(LodRecord, thresholds), lod);
}

int32_t PickLodPartB(uint32_t, uint32_t record, float lod) {
  const auto r = GuestRef<LodRecord>(record);
  return PickLevel(r->levelCount, r->firstPartB, record + offsetof(LodRecord, thresholds), lod);
}

int32_t SelectLodIndex(uint32_t table, float distance) {
  return PickLevel(Load<uint32_t>(table), Load<int32_t>(table + 8), table + 12, distance);
}

// --- Model drawing ------------------------------------------------------------------

// BeginModelShading is SetSpriteShading: the shading rows and the model LOD
// bias; BindShadowSurface is ResetDeviceDrawState.
void BeginModelDrawing(uint32_t, uint32_t) {
  SetSpriteShading();
  SetupCullView();
}

void EndModelDrawing(uint32_t, uint32_t) {
  ResetDeviceDrawState();
  RestoreSamplerLodBias();
}

// The bias recorded in the saved sampler states (ReadSpriteTableEntry of
// slot 28), then set on samplers 0 to 7 through the sampler-state handler
// table.
void RestoreSamplerLodBias() {
  const uint32_t bias = Load<uint32_t>(kDefaultLodBias);
  SetSavedSamplerState(4 * console::kSamplerMipLodBias, bias);
  const uint32_t device = GraphicsGlobals()->Device;
  for (uint32_t sampler = 0; sampler < kModelSamplers; ++sampler) {
    SetDeviceSamplerState(device, sampler, console::kSamplerMipLodBias, bias);
  }
}

void WriteModelNodeConstants() { Store<float>(kDefaultLodBias, 0.0f); }

}  // namespace game
