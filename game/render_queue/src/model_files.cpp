/*
 * Judges a model file in guest memory against the heap allocation that holds it, turns its links
 * from offsets into addresses, and ties it to a model record that owns one draw object holder per
 * slot. An attach runs the full ModelFileCheck first, then relocates in place, then stores the
 * file in the record; creating the draw objects is a separate later call. The node table getters
 * follow the attached file's links as addresses, so they depend on that order. ReadModelDimensions
 * works on a bare file instead, checks less of it and changes nothing in it.
 */
#include "game/render_queue/model_files.h"

#include <algorithm>
#include <vector>

#include "console/heap.h"
#include "game/car_dynamics/car_data.h"
#include "game/render_handlers/draw_objects.h"
#include "game/render_handlers/geometry_blocks.h"
#include "game/render_handlers/loaded_block_check.h"
#include "game/render_handlers/model_nodes.h"
#include "game/render_queue/model_instances.h"
#include "game/support/guest.h"

namespace game {

namespace {

constexpr uint16_t kRelocated = 1;
// The embedded resource block: flags at +2, count at +4, offsets from +136.
constexpr uint32_t kResourceOffsets = 136;

rex::GuestRef<ModelFileHeader> Header(uint32_t file) { return GuestRef<ModelFileHeader>(file); }
rex::GuestRef<ModelRecord> Record(uint32_t record) { return GuestRef<ModelRecord>(record); }

// 0 for either magic, 2 otherwise: model files come big-endian only.
uint32_t ModelFileMagicKind(uint32_t file) {
  const uint32_t word = Load<uint32_t>(file);
  return word == kModelFileMagic || word == kShortModelFileMagic ? 0 : 2;
}

// Checks a model file against the heap allocation that holds it (see
// loaded_block_check.h). Links are offsets from the file's start, or
// addresses once the file is relocated. Every range relocation writes is a
// region. What the check reads to judge the file (part lists, counts) and
// the slots' geometry blocks must stay clear of the regions, so that the
// relocated file still reads as the one that was checked.
class ModelFileCheck : public LoadedBlockCheck {
 public:
  ModelFileCheck(uint32_t file, const console::HeapExtent& extent)
      : LoadedBlockCheck(extent, false), file_(file) {}

  // The header and its version.
  bool HeaderFits() {
    // Claimed with Take because relocation rewrites the header's links and its flags.
    if (!Take(file_, sizeof(ModelFileHeader), "header")) return false;
    if (Half(file_ + 4) != kModelFileVersion) return Fail("version", file_ + 4);
    // Link and Written both depend on relocated_, so this must succeed before any other step of
    // the check runs.
    relocated_ = (Half(file_ + 6) & kRelocated) != 0;
    return true;
  }

  // Node table 2 as ReadModelDimensions reads it: a negative count reads
  // no record.
  bool DimensionTable() { return NodeTable(88, kNodeTable2RecordSize, 0, "node table 2", true); }

  // The && chain stops at the first failure, which leaves that one as the reported reason. Slots
  // has to come before the loop below because it collects the blocks, and Disjoint comes last
  // because it compares the ranges the earlier steps noted.
  bool Run() {
    if (!HeaderFits() || !Slots() || !Resources() || !NodeTable(84, kNodeTable1RecordSize, 0, "node table 1") ||
        !NodeTable(88, kNodeTable2RecordSize, 0, "node table 2") || !NodeTable(96, kNodeTable3EntrySize, kNodeTable3RecordSize, "node table 3") ||
        !Inside(80, "table at 80") || !Inside(92, "table at 92") || !Disjoint()) {
      return false;
    }
    // The slots' blocks are prepared after this file is relocated: what
    // this check read must stay clear of what their preparation writes.
    const std::vector<GuestSpan> spans = Spans();
    for (uint32_t block : geometry_) {
      if (!GeometryBlockFits(block, spans.data(), spans.size())) return Fail("slot draw data", block);
    }
    return true;
  }

 private:
  // Summed in 64 bits so that a huge offset cannot wrap back into the allocation: a file at
  // 0x40001000 with offset 0xFFFFF000 gives 0x140000000, where a 32-bit sum would give 0x40000000.
  uint64_t Link(uint32_t value) const { return relocated_ ? uint64_t(value) : uint64_t(file_) + value; }
  // A range this file's relocation writes: a region until relocated.
  bool Written(uint64_t address, uint64_t size, const char* field) {
    // In a relocated file nothing will be written again, so the range needs a bounds check but no
    // claim.
    return relocated_ ? Check(address, size, field) : Take(address, size, field);
  }

  bool Slots() {
    for (uint32_t i = 0; i < kModelSlotCount; ++i) {
      const uint32_t value = Word(file_ + 16 + 4 * i);
      // A zero link is an empty slot; relocation skips it too, so it stays zero.
      if (value == 0) continue;
      const uint64_t entry = Link(value);
      if (!Read(entry, 4, "slot entry")) return false;
      // The two group counts sit at +0 and +2, readable after the 4-byte Read above. Counts of 3
      // and 2 make 5 parts stored back to back; two 16-bit counts cannot overflow the sum.
      const uint64_t parts = uint64_t(Half(uint32_t(entry))) + Half(uint32_t(entry) + 2);
      // Relocation changes just the draw data link at +4 of the entry. The counts before it and
      // the parts after it are registered as read.
      if (!Written(entry + 4, 4, "slot entry") ||
          !Read(entry + sizeof(ModelSlotEntry), sizeof(ModelPart) * parts, "slot parts")) {
        return false;
      }
      // Each part's matrix and opacity lie inside a model instance.
      for (uint64_t n = 0; n < parts; ++n) {
        const uint32_t part = uint32_t(entry + sizeof(ModelSlotEntry) + sizeof(ModelPart) * n);
        if (Half(part) >= kInstanceMatrixCount || Half(part + 2) >= kInstanceOpacityCount) {
          return Fail("part index", part);
        }
      }
      if (const uint32_t data = Word(uint32_t(entry) + 4); data != 0) {
        const uint64_t block = Link(data);
        // Four bytes are enough for now: Run hands the whole block to GeometryBlockFits once the
        // spans of this file are complete.
        if (!Check(block, 4, "slot draw data")) return false;
        geometry_.push_back(uint32_t(block));
      }
    }
    return true;
  }

  bool Resources() {
    const uint32_t value = Word(file_ + 12);
    if (value == 0) return true;
    const uint64_t block = Link(value);
    if (!Check(block, 8, "resource block")) return false;
    // With either flag set the offsets are not claimed, so the first 8 bytes are all that is
    // checked.
    if (relocated_ || (Half(uint32_t(block) + 2) & kRelocated) != 0) return true;
    // A count of 3 gives 12 bytes of offsets, so the block must span 136 + 12 = 148 bytes. The
    // product is taken in 64 bits, so a large count cannot wrap to a small size.
    const uint64_t offsets = uint64_t(Word(uint32_t(block) + 4)) * 4;
    // The flags at +2 and the offsets are claimed as written ranges, while the count at +4 between
    // them is registered as read.
    return Take(block + 2, 2, "resource block") && Read(block + 4, 4, "resource block") &&
           Take(block + kResourceOffsets, offsets, "resource block") &&
           Check(block, kResourceOffsets + offsets, "resource block");
  }

  // A table is a count word, then that many entries, then as many records when record_size is not
  // 0. A count of n therefore needs 4 + n * (entry_size + record_size) bytes.
  bool NodeTable(uint32_t at, uint32_t entry_size, uint32_t record_size, const char* field,
                 bool signed_count = false) {
    const uint32_t value = Word(file_ + at);
    if (value == 0) return true;
    const uint64_t table = Link(value);
    if (!Read(table, 4, field)) return false;
    const uint32_t word = Word(uint32_t(table));
    // With signed_count, a word of 0xFFFFFFFF is -1 and asks for no records; without it the same
    // word asks for 4294967295 and the range check decides.
    const uint64_t count = signed_count && int32_t(word) < 0 ? 0 : word;
    return Check(table, 4 + count * (uint64_t(entry_size) + record_size), field);
  }

  // A table not read here starts inside the file's allocation.
  bool Inside(uint32_t at, const char* field) {
    const uint32_t value = Word(file_ + at);
    return value == 0 || Check(Link(value), 1, field);
  }

  uint32_t file_;
  bool relocated_ = false;
  // Start addresses of the slots' draw data, filled by Slots and consumed by Run. A block shared
  // by two slots appears twice and is simply checked twice.
  std::vector<uint32_t> geometry_;
};

bool FindModelFile(uint32_t file, console::HeapExtent& extent) {
  bool reversed = false;
  return FindLoadedBlock("Model file", "a model file", file, &ModelFileMagicKind, extent, reversed);
}

// Relocation of a file that fits.
void RelocateCheckedModelFile(uint32_t file) {
  auto h = Header(file);
  // Makes a repeated call harmless, as when two records attach the same file.
  if ((h->flags & kRelocated) != 0) return;
  for (uint32_t i = 0; i < kModelSlotCount; ++i) {
    if (h->slots[i] == 0) continue;
    // The slot link must become an address before the next line can reach the entry through it. A
    // file at 0x40001000 with link 0x200 ends up with 0x40001200.
    h->slots[i] = h->slots[i] + file;
    auto entry = GuestRef<ModelSlotEntry>(h->slots[i]);
    if (entry->drawData != 0) entry->drawData = entry->drawData + file;
  }
  if (h->resources != 0) {
    h->resources = h->resources + file;
    // The block gets its address from the link just rewritten, so these two lines cannot change
    // places.
    RelocateEmbeddedBlock(h->resources);
  }
  for (be<uint32_t>* link : {&h->tableA, &h->nodeTable1, &h->nodeTable2, &h->tableB, &h->nodeTable3}) {
    if (*link != 0) *link = *link + file;
  }
  // Without this mark a second attach would add the file's address to each link again.
  h->flags = uint16_t(h->flags | kRelocated);
}

// The attached file's table at header field `link`, or 0.
uint32_t Table(uint32_t record, be<uint32_t> ModelFileHeader::*link) {
  // Returns the link as stored, which is an address because AttachModelFile relocates a file
  // before storing it in the record.
  const uint32_t file = Record(record)->file;
  return file != 0 ? uint32_t((*Header(file)).*link) : 0;
}

uint32_t TableCount(uint32_t record, be<uint32_t> ModelFileHeader::*link) {
  const uint32_t table = Table(record, link);
  return table != 0 ? Load<uint32_t>(table) : 0;
}

uint32_t TableRecord(uint32_t record, be<uint32_t> ModelFileHeader::*link, uint32_t n, uint32_t first,
                     uint32_t size) {
  const uint32_t table = Table(record, link);
  // A missing table and an n past the end both give 0, so callers can test the address alone.
  if (table == 0 || n >= Load<uint32_t>(table)) return 0;
  // The 4 skips the count word and first skips any run ahead of the wanted one. With first 0 and
  // size 16, record 2 would lie at table + 36.
  return table + 4 + first + size * n;
}

uint32_t CountSlots(uint32_t record, be<uint32_t> ModelFileHeader::*link, uint32_t size) {
  const uint32_t table = Table(record, link);
  if (table == 0) return 0;
  uint32_t slots = 0;
  for (uint32_t i = 0, n = Load<uint32_t>(table); i < n; ++i) {
    // The byte at +2 of a record decides whether it takes two slots or one: three records holding
    // 0, 1 and 0 there count as 4.
    slots += Load<uint8_t>(table + 4 + size * i + 2) != 0 ? 2 : 1;
  }
  return slots;
}

}  // namespace

bool ModelFileAttachable(uint32_t file) {
  console::HeapExtent extent;
  if (!FindModelFile(file, extent)) return false;
  ModelFileCheck check(file, extent);
  return check.Run() || RefuseLoadedBlock("Model file", file, extent, check);
}

// Zeroes the holder words without releasing what they point at, so a record that still owns draw
// objects has to go through ReleaseModelRecord instead.
void ClearModelRecord(uint32_t record) {
  auto r = Record(record);
  r->file = 0;
  for (be<uint32_t>& holder : r->holders) holder = 0;
  r->drawFlag = 0;
}

// The draw flag is stored even when the file is refused, but the record's file word then keeps its
// former value. No draw objects are made here; CreateModelDrawObjects later reads both the file
// and the flag.
uint32_t AttachModelFile(uint32_t record, uint32_t file, uint8_t draw_flag) {
  Record(record)->drawFlag = draw_flag;
  if (!ModelFileAttachable(file)) return 0;
  RelocateCheckedModelFile(file);
  Record(record)->file = file;
  return 1;
}

void RelocateModelFile(uint32_t file) {
  if (ModelFileAttachable(file)) RelocateCheckedModelFile(file);
}

// Overwrites each holder word without looking at it, so earlier holders must be released first. A
// record with no file gets zeros throughout.
void CreateModelDrawObjects(uint32_t record) {
  auto r = Record(record);
  const uint32_t file = r->file;
  for (uint32_t i = 0; i < kModelSlotCount; ++i) {
    const uint32_t entry = file != 0 ? uint32_t(Header(file)->slots[i]) : 0;
    const uint32_t data = entry != 0 ? uint32_t(GuestRef<ModelSlotEntry>(entry)->drawData) : 0;
    uint32_t holder = 0;
    if (data != 0) {
      holder = console::OperatorNew(4);
      // A failed allocation leaves the holder 0, the same as a slot without draw data.
      if (holder != 0) {
        Store<uint32_t>(holder, 0);
        CreateDrawObject(holder, data, r->drawFlag);
      }
    }
    r->holders[i] = holder;
  }
}

// Takes the address of the record's holder word, not the holder itself. That lets it clear the
// word afterwards, so a second release finds 0 and frees nothing.
void ReleaseModelDrawObject(uint32_t holder_word) {
  if (const uint32_t holder = Load<uint32_t>(holder_word); holder != 0) {
    ReleaseDrawObject(holder);
    console::OperatorDelete(holder);
  }
  Store<uint32_t>(holder_word, 0);
}

// Detaches the file without freeing it, and leaves its links relocated.
void ReleaseModelRecord(uint32_t record) {
  for (uint32_t i = 0; i < kModelSlotCount; ++i) {
    ReleaseModelDrawObject(record + uint32_t(offsetof(ModelRecord, holders)) + 4 * i);
  }
  Record(record)->file = 0;
}

uint32_t GetNodeTable1Count(uint32_t record) { return TableCount(record, &ModelFileHeader::nodeTable1); }
uint32_t GetNodeTable2Count(uint32_t record) { return TableCount(record, &ModelFileHeader::nodeTable2); }
uint32_t GetNodeTable3Count(uint32_t record) { return TableCount(record, &ModelFileHeader::nodeTable3); }

uint32_t GetNodeTable1Record(uint32_t record, uint32_t n) {
  return TableRecord(record, &ModelFileHeader::nodeTable1, n, 0, kNodeTable1RecordSize);
}
uint32_t GetNodeTable2Record(uint32_t record, uint32_t n) {
  return TableRecord(record, &ModelFileHeader::nodeTable2, n, 0, kNodeTable2RecordSize);
}
uint32_t GetNodeTable3Entry(uint32_t record, uint32_t n) {
  return TableRecord(record, &ModelFileHeader::nodeTable3, n, 0, kNodeTable3EntrySize);
}
uint32_t GetNodeTable3Record(uint32_t record, uint32_t n) {
  // Table 3 stores its whole run of entries before its records, so the offset of the first record
  // depends on the count. With 3 entries, record 1 lies at table + 4 + 3 entry sizes + 1 record
  // size.
  const uint32_t entries = kNodeTable3EntrySize * GetNodeTable3Count(record);
  return TableRecord(record, &ModelFileHeader::nodeTable3, n, entries, kNodeTable3RecordSize);
}

uint32_t CountNodeTable1Slots(uint32_t record) {
  return CountSlots(record, &ModelFileHeader::nodeTable1, kNodeTable1RecordSize);
}
uint32_t CountNodeTable2Slots(uint32_t record) {
  return CountSlots(record, &ModelFileHeader::nodeTable2, kNodeTable2RecordSize);
}

// Checks just the header and node table 2, so a file that an attach would refuse for its slots can
// still supply dimensions. An unusable file leaves no stale values: the floats get the zero
// constant and both flags become 0.
void ReadModelDimensions(uint32_t record, uint32_t file) {
  ModelDimensionRecord& out = *GuestRef<ModelDimensionRecord>(record);
  const CarConstants& k = *kCarConstants;
  console::HeapExtent extent;
  bool usable = FindModelFile(file, extent);
  if (usable) {
    ModelFileCheck check(file, extent);
    usable = (check.HeaderFits() && check.DimensionTable()) || RefuseLoadedBlock("Model file", file, extent, check);
  }
  if (!usable) {
    for (be<float>* value : {&out.wheelbase, &out.frontTrackAddition, &out.rearTrackAddition, &out.frontMount,
                             &out.unscaledValue, &out.rearMount, &out.secondRear}) {
      *value = k.zero;
    }
    out.tableFlag = 0;
    out.kindFlag = 0;
    return;
  }
  const auto h = Header(file);
  const float scale = k.courseScale;
  out.wheelbase = h->dimensions[0] * scale;
  out.frontTrackAddition = h->dimensions[1] * scale;
  out.rearTrackAddition = h->dimensions[2] * scale;
  out.frontMount = h->dimensions[3] * scale;
  // Dimensions 4 and 6 are copied as stored, without the course scale applied to the other five.
  out.unscaledValue = h->dimensions[4];
  out.rearMount = h->dimensions[5] * scale;
  out.secondRear = h->dimensions[6];

  uint8_t flagged = 0;
  if (const uint32_t table = h->nodeTable2; table != 0) {
    // This function does not relocate, so the link may still be an offset and the flag decides how
    // to read it.
    const uint32_t start = (h->flags & kRelocated) != 0 ? table : file + table;
    // Read as signed to match DimensionTable: a negative count passes that check with no records
    // and skips this loop.
    const int32_t count = Load<int32_t>(start);
    for (int32_t i = 0; i < count; ++i) {
      // Bit 0 of the byte at +3 of a record is the mark, and one marked record settles the result.
      if ((Load<uint8_t>(start + 4 + uint32_t(i) * kNodeTable2RecordSize + 3) & 1) != 0) {
        flagged = 1;
        break;
      }
    }
  }
  out.tableFlag = flagged;
  // Kinds 3 and 6 give 0 and other kinds give 1. A refused file also reports 0.
  const uint16_t kind = h->kind;
  out.kindFlag = kind == 3 || kind == 6 ? 0 : 1;
}

}  // namespace game
