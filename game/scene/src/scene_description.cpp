// Scene descriptions and data blocks: binding, the cursor helpers, and the
// checks of every block a scene load reads.
#include <algorithm>
#include <map>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <spdlog/spdlog.h>

#include "console/heap.h"
#include "game/data_tables/record_block.h"
#include "game/support/log.h"
#include "scene_internal.h"

namespace game {

using namespace scene_detail;

void ClearLeadingWord(uint32_t record) { Store<uint32_t>(record, 0); }

void BindDataBlockCursor(uint32_t cursor, uint32_t block) {
  auto c = GuestRef<DataBlockCursor>(cursor);
  c->block = block;
  c->secondary = block + Load<uint32_t>(block + 8);
  c->items = block + 16;
  c->count = Load<uint32_t>(block);
  c->header = Load<uint32_t>(block + 4);
}

uint32_t GetDataBlockItem(uint32_t cursor, uint32_t n) {
  auto c = GuestRef<DataBlockCursor>(cursor);
  return c->block + Load<uint32_t>(c->items + 8 * n);
}

uint32_t GetOffsetTableEntry(uint32_t table, uint32_t n) {
  auto c = GuestRef<DataBlockCursor>(table);
  if (c->block == 0 || n >= c->count) return 0;
  return c->block + Load<uint32_t>(c->items + 8 * n);
}

void BindSceneDescription(uint32_t header, uint32_t description, uint32_t nodeItemCursor) {
  const uint32_t d = description;
  auto h = Header(header);
  auto s = GuestRef<SceneDescription>(d);
  h->description = d;
  h->nodes = d + s->nodeOffset;
  h->cells = d + s->cellOffset;
  h->areas = d + s->areaOffset;
  h->fixedRefs = d + s->fixedRefOffset;
  h->restoreRefs = d + s->restoreRefOffset;
  h->culledRefs = d + s->culledRefOffset;
  h->orderedRefs = d + s->orderedRefOffset;
  h->names = d + s->nameOffset;
  h->links = d + s->linkOffset;

  uint32_t name = h->names;
  for (int32_t n = 0; n < s->nodeCount; ++n) {
    auto node = Node(h->nodes + 64 * uint32_t(n));
    node->name = name;
    while (Load<uint8_t>(name) != 0) ++name;
    ++name;
    node->item = nodeItemCursor != 0 ? GetDataBlockItem(nodeItemCursor, uint32_t(n)) : 0;
    node->elements = d + node->elements;
    node->shown = 1;
  }
  for (int32_t m = 0; m < s->linkCount; ++m) {
    auto link = GuestRef<SceneLinkRecord>(h->links + 32 * uint32_t(m));
    link->fixedList = d + link->offsets[0];
    link->restoreList = d + link->offsets[1];
    link->culledList = d + link->offsets[2];
    link->cellRuns = d + link->offsets[3];
    for (int32_t k = 0; k < s->cellRunCount; ++k) {
      const uint32_t at = link->cellRuns + 4 * uint32_t(k);
      Store<uint32_t>(at, d + Load<uint32_t>(at));
    }
  }
}

namespace scene_detail {
namespace {

// One block and the live allocation that holds it.
class BlockCheck {
 public:
  BlockCheck(const char* name, uint32_t block) : name_(name), block_(block) {
    end_ = uint64_t(block) + console::HeapBytesFrom(block);
  }
  // `bytes` at block + offset lie inside the allocation.
  bool Fits(uint64_t offset, uint64_t bytes, const char* field) const {
    if (uint64_t(block_) + offset + bytes <= end_ && block_ != end_) return true;
    return Fail(fmt::format("{} does not fit its {} bytes", field, end_ - block_));
  }
  bool Fail(std::string_view what) const {
    if (auto* log = CoreLogger()) log->error("[scene] {} {:08X}: {}; scene not loaded", name_, block_, what);
    return false;
  }
  uint32_t Word(uint64_t offset) const { return Load<uint32_t>(block_ + uint32_t(offset)); }
  uint32_t block() const { return block_; }

  // A run of 32-bit words at `offset`, ended by a negative one inside the
  // block; `each` sees every index and the offset of its word before the
  // end. A word already in `seen` ends the walk as well: the run from there
  // on has been walked before. Every word walked is added to `seen`, so that
  // lists sharing their tails cost one walk of the shared words.
  template <typename F>
  bool List(uint32_t offset, const char* field, std::unordered_set<uint64_t>& seen, F&& each) const {
    for (uint64_t at = offset;; at += 4) {
      if (!seen.insert(at).second) return true;
      if (!Fits(at, 4, field)) return false;
      const int32_t v = int32_t(Word(at));
      if (!each(at, v)) return false;
      if (v < 0) return true;
    }
  }
  // A zero-terminated text at `offset`; its length plus one, or 0.
  uint64_t Text(uint64_t offset, const char* field) const {
    for (uint64_t at = offset;; ++at) {
      if (!Fits(at, 1, field)) return 0;
      if (Load<uint8_t>(block_ + uint32_t(at)) == 0) return at + 1 - offset;
    }
  }

 private:
  const char* name_;
  uint32_t block_;
  uint64_t end_;
};

int32_t NonNegative(int32_t v) { return v > 0 ? v : 0; }

// The checks read the description as it is before binding, but binding
// rewrites the node records, the link records and the run table arrays in
// place (and the node flag words change while the scene is shown). Data a
// check has passed must therefore share no byte with them, or it is not what
// the walks later read; two rewritten spans must not share one either (a run
// table array of two link records would be relocated twice).
class RewrittenSpans {
 public:
  explicit RewrittenSpans(const BlockCheck& d) : d_(d) {}
  void Add(uint64_t offset, uint64_t bytes, const char* field) {
    if (bytes != 0) spans_.push_back({offset, offset + bytes, field});
  }
  // After the last Add: false (logged) when two of them share a byte.
  bool Disjoint() {
    std::sort(spans_.begin(), spans_.end(), [](const Span& a, const Span& b) { return a.begin < b.begin; });
    for (std::size_t i = 1; i < spans_.size(); ++i) {
      if (spans_[i].begin < spans_[i - 1].end) return Overlap(spans_[i].field, spans_[i].begin, spans_[i - 1]);
    }
    return true;
  }
  // False (logged) when the `bytes` at `offset` share a byte with one of them.
  bool Clear(uint64_t offset, uint64_t bytes, const char* field) const {
    if (bytes == 0) return true;
    // Disjoint and sorted by start, the spans are sorted by end too.
    const auto next =
        std::partition_point(spans_.begin(), spans_.end(), [&](const Span& w) { return w.end <= offset; });
    return next == spans_.end() || next->begin >= offset + bytes || Overlap(field, offset, *next);
  }

 private:
  struct Span {
    uint64_t begin, end;
    const char* field;
  };
  bool Overlap(const char* field, uint64_t offset, const Span& w) const {
    return d_.Fail(fmt::format("the {} at +{:X} and the {} at +{:X} (rewritten by binding) share bytes", field, offset,
                               w.field, w.begin));
  }

  const BlockCheck& d_;
  std::vector<Span> spans_;
};

// A data block: header and item table inside; every item offset inside.
bool CheckDataBlock(const char* name, uint32_t block, uint32_t& count) {
  const BlockCheck b(name, block);
  if (!b.Fits(0, 16, "header")) return false;
  count = b.Word(0);
  if (!b.Fits(16, uint64_t(count) * 8, "item table")) return false;
  for (uint32_t n = 0; n < count; ++n) {
    if (!b.Fits(b.Word(16 + 8 * uint64_t(n)), 1, "item offset")) return false;
  }
  return true;
}

// A record table: header, and its records (as a reader attaches it) inside.
bool CheckRecordTable(const char* name, uint32_t table) {
  const BlockCheck b(name, table);
  if (!b.Fits(0, sizeof(TableBlockHeader), "header")) return false;
  auto h = GuestRef<TableBlockHeader>(table);
  // A block a reader attached before holds addresses in its text words.
  const uint32_t size = console::HeapBytesFrom(table);
  const std::string fault = (h->flags & kBlockHoldsAddresses) == 0 ? CheckTableBlock(table, size)
                                                                     : CheckAttachedTableBlock(table, size);
  if (!fault.empty()) return b.Fail(fault);
  return b.Fits(h->firstRecordOffset, uint64_t(h->recordCount) * h->recordStride, "records");
}

bool CheckNodeRef(const BlockCheck& d, uint32_t array_offset, uint32_t index, int32_t nodes, const char* field) {
  const uint64_t at = uint64_t(array_offset) + 8 * uint64_t(index);
  if (!d.Fits(at, 8, field)) return false;
  if (d.Word(at) >= uint32_t(nodes)) return d.Fail(fmt::format("{}: a node beyond the {} nodes", field, nodes));
  return true;
}

bool CheckDescription(uint32_t description, uint32_t item_count) {
  const BlockCheck d("scene description", description);
  if (!d.Fits(0, sizeof(SceneDescription), "header")) return false;
  auto s = GuestRef<SceneDescription>(description);
  const int32_t nodes = NonNegative(s->nodeCount);
  if (uint32_t(nodes) > item_count) return d.Fail("more nodes than node items");
  if (!d.Fits(s->nodeOffset, 64 * uint64_t(nodes), "node records")) return false;
  const int32_t runs = NonNegative(s->cellRunCount);
  const int32_t links = NonNegative(s->linkCount);
  if (!d.Fits(s->linkOffset, 32 * uint64_t(links), "link records")) return false;
  const auto link_record = [&](int32_t m) {
    return GuestRef<SceneLinkRecord>(description + s->linkOffset + 32 * uint32_t(m));
  };
  RewrittenSpans rewritten(d);
  rewritten.Add(s->nodeOffset, 64 * uint64_t(nodes), "node records");
  rewritten.Add(s->linkOffset, 32 * uint64_t(links), "link records");
  for (int32_t m = 0; m < links; ++m) {
    const uint32_t run_array = link_record(m)->offsets[3];
    if (!d.Fits(run_array, 4 * uint64_t(runs), "run table array")) return false;
    rewritten.Add(run_array, 4 * uint64_t(runs), "run table array");
  }
  if (!rewritten.Disjoint() || !rewritten.Clear(0, sizeof(SceneDescription), "header")) return false;

  uint64_t name = s->nameOffset;
  for (int32_t n = 0; n < nodes; ++n) {
    const uint64_t length = d.Text(name, "node names");
    if (length == 0) return false;
    name += length;
    auto node = Node(description + s->nodeOffset + 64 * uint32_t(n));
    const int32_t elements = node->elementCount;
    if (elements > 0x8000) return d.Fail("an element count beyond 32768");
    const uint64_t element_bytes = 16 * uint64_t(NonNegative(elements));
    if (!d.Fits(node->elements, element_bytes, "element array")) return false;
    if (!rewritten.Clear(node->elements, element_bytes, "element array")) return false;
  }
  if (!rewritten.Clear(s->nameOffset, name - s->nameOffset, "node names")) return false;
  const int32_t ordered = NonNegative(s->orderedCount);
  if (!d.Fits(s->orderedRefOffset, 8 * uint64_t(ordered), "ordered references")) return false;
  if (!rewritten.Clear(s->orderedRefOffset, 8 * uint64_t(ordered), "ordered references")) return false;
  for (int32_t r = 0; r < ordered; ++r) {
    if (!CheckNodeRef(d, s->orderedRefOffset, uint32_t(r), nodes, "ordered reference node")) return false;
  }
  const int32_t areas = NonNegative(s->areaCount);
  if (!d.Fits(s->areaOffset, 16 * uint64_t(areas), "area records")) return false;
  if (!rewritten.Clear(s->areaOffset, 16 * uint64_t(areas), "area records")) return false;
  for (int32_t a = 0; a < areas; ++a) {
    auto area = GuestRef<SceneArea>(description + s->areaOffset + 16 * uint32_t(a));
    const int64_t first = area->firstCell, count = NonNegative(area->cellCount);
    if (first < 0 || first + count > runs) return d.Fail("area cells beyond the run tables");
    const uint64_t cells = s->cellOffset + 16 * uint64_t(first);
    if (!d.Fits(cells, 16 * uint64_t(count), "cell records")) return false;
    if (!rewritten.Clear(cells, 16 * uint64_t(count), "cell records")) return false;
  }
  // Links may share their lists and their run tables: each list word and
  // each distinct run table is walked once, and distinct run tables must
  // not share bytes, so that the walks together read each byte at most once
  // and a description costs time in proportion to its size.
  std::unordered_set<uint64_t> listed[3];
  std::map<uint64_t, uint64_t> run_tables;  // start -> end of each walked table
  for (int32_t m = 0; m < links; ++m) {
    auto link = link_record(m);
    const uint32_t arrays[3] = {s->fixedRefOffset, s->restoreRefOffset, s->culledRefOffset};
    const char* fields[3] = {"fixed list", "restore list", "culled list"};
    const char* ref_fields[3] = {"fixed references", "restore references", "culled references"};
    for (int list = 0; list < 3; ++list) {
      const bool ok = d.List(link->offsets[list], fields[list], listed[list], [&](uint64_t at, int32_t index) {
        if (!rewritten.Clear(at, 4, fields[list])) return false;
        return index < 0 || (CheckNodeRef(d, arrays[list], uint32_t(index), nodes, fields[list]) &&
                             rewritten.Clear(arrays[list] + 8 * uint64_t(index), 8, ref_fields[list]));
      });
      if (!ok) return false;
    }
    const uint32_t run_array = link->offsets[3];
    for (int32_t c = 0; c < runs && ordered > 0; ++c) {
      const uint64_t start = d.Word(run_array + 4 * uint64_t(c));
      auto next = run_tables.upper_bound(start);
      if (next != run_tables.begin() && std::prev(next)->first == start) continue;  // walked already
      if (next != run_tables.begin() && std::prev(next)->second > start) {
        return d.Fail(fmt::format("the run tables at +{:X} and +{:X} share bytes", std::prev(next)->first, start));
      }
      const uint64_t limit = next != run_tables.end() ? next->first : UINT64_MAX;
      uint64_t at = start;
      for (int32_t r = 0; r < ordered; ++r) {
        const uint32_t node = d.Word(s->orderedRefOffset + 8 * uint64_t(r));
        const int32_t elements = Node(description + s->nodeOffset + 64 * node)->elementCount;
        int64_t i = 0;
        for (;;) {
          if (at >= limit) {
            return d.Fail(fmt::format("the run tables at +{:X} and +{:X} share bytes", start, limit));
          }
          if (!d.Fits(at, 1, "run table")) return false;
          const uint8_t skip = Load<uint8_t>(description + uint32_t(at));
          if (skip == kRunEnd) break;
          if (!d.Fits(at + 1, 1, "run table")) return false;
          i += skip + Load<uint8_t>(description + uint32_t(at) + 1);
          if (i > elements && Load<uint8_t>(description + uint32_t(at) + 1) != 0) {
            return d.Fail("a run beyond its node's elements");
          }
          at += 2;
        }
        ++at;
      }
      if (!rewritten.Clear(start, at - start, "run table")) return false;
      run_tables.emplace(start, at);
    }
  }
  return true;
}

}  // namespace

}  // namespace scene_detail

using namespace scene_detail;

uint32_t CheckSceneData(uint32_t nodeItems, uint32_t textureNames, uint32_t description, uint32_t auxBlock,
                    uint32_t keyHeaderTable, uint32_t keyTable) {
  uint32_t items = 0, count = 0;
  if (nodeItems != 0) {
    if (!CheckDataBlock("node items", nodeItems, items)) return 0;
    if (description == 0) {
      BlockCheck("node items", nodeItems).Fail("no description given");
      return 0;
    }
    if (!CheckDescription(description, items)) return 0;
  }
  if (textureNames != 0 && !CheckDataBlock("texture names", textureNames, count)) return 0;
  if (auxBlock != 0 && !CheckDataBlock("aux block", auxBlock, count)) return 0;
  if (keyHeaderTable != 0 && keyTable != 0) {
    if (!CheckRecordTable("key header table", keyHeaderTable)) return 0;
    if (!CheckRecordTable("key table", keyTable)) return 0;
  }
  return 1;
}

}  // namespace game
