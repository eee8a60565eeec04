/*
 * Checks record blocks, attaches views to them and searches chains of them. A block is checked
 * while its texts are still offsets; attaching then fills the view from the header, turns the
 * offsets into addresses and marks the view ready, which the searches require. Chains run by
 * falling key through each view's next word. Attaching, marking and inserting call their steps
 * through the class table, so a view with another table can replace them.
 */
#include "game/data_tables/record_block.h"

#include <cstring>
#include <string_view>

#include <fmt/format.h>

#include "console/heap.h"
#include "game/data_tables/data_tables.h"

namespace game {

namespace {

GuestRef<RecordBlock> View(uint32_t view) { return GuestRef<RecordBlock>(view); }

uint8_t ColumnType(const RecordBlock& v, uint32_t column) { return Load<uint8_t>(v.columnTypes + column); }
uint32_t ColumnOffset(const RecordBlock& v, uint32_t column) { return Load<uint32_t>(v.columnOffsets + 4 * column); }

// Bytes a column's value takes in a record; 0 for types read as nothing.
uint32_t ColumnWidth(uint8_t type) {
  switch (type) {
    case kColumnInt8: return 1;
    case kColumnInt16: return 2;
    case kColumnInt32:
    case kColumnText: return 4;
    default: return 0;
  }
}

// Calls `visit` with the address of every text word of the block's records.
template <typename Visit> void ForEachTextWord(const RecordBlock& v, Visit visit) {
  // Columns of other types are passed over. With no records or a stride of 0 the end equals the
  // first record, so nothing is visited and the inner loop still ends.
  for (uint32_t c = 0; c < v.columnCount; ++c) {
    if (ColumnType(v, c) != kColumnText) continue;
    const uint32_t offset = ColumnOffset(v, c);
    for (uint64_t record = v.firstRecord; record < v.endRecord; record += v.recordStride) {
      visit(uint32_t(record) + offset);
    }
  }
}

// Matching is by exact bytes, and an unknown mode matches nothing.
bool TextMatches(std::string_view record, std::string_view text, uint32_t mode) {
  switch (mode) {
    case kTextEqual: return record == text;
    case kTextPrefix: return record.starts_with(text);
    case kTextSuffix: {
      // Only the first occurrence counts: it must end where the record ends.
      const std::size_t at = record.find(text);
      // For the text "ab", the record "abab" fails: the first occurrence is at 0, but the end
      // position is 4 - 2 = 2. A text longer than the record is not found, so the subtraction is
      // not reached.
      return at != std::string_view::npos && at == record.size() - text.size();
    }
    case kTextContains: return record.find(text) != std::string_view::npos;
    default: return false;
  }
}

bool ValueMatches(int32_t record, int32_t value, uint32_t mode) {
  switch (mode) {
    case kValueEqual: return record == value;
    case kValueNotEqual: return record != value;
    case kValueLess: return record < value;
    case kValueLessOrEqual: return record <= value;
    case kValueGreater: return record > value;
    case kValueGreaterOrEqual: return record >= value;
    default: return false;
  }
}

// The narrow types are read signed, so a byte of 0xFF gives -1. Text and unknown columns give 0,
// and that 0 is what the value search compares.
int32_t ColumnValue(uint32_t address, uint8_t type) {
  switch (type) {
    case kColumnInt8: return Load<int8_t>(address);
    case kColumnInt16: return Load<int16_t>(address);
    case kColumnInt32: return Load<int32_t>(address);
    default: return 0;
  }
}

// Walks the chain from `view`, visiting the records of each ready block from
// `start` (in the first block) or from the block's first record (in the
// following ones); `test`(block, column, record) picks the match.
template <typename Test> uint32_t SearchChain(uint32_t view, int32_t column, uint32_t start, Test test) {
  // FindTableColumn answers -1 for an unknown name, and this turns it into an empty result.
  if (column < 0) return 0;
  for (uint32_t b = view; b != 0;) {
    const RecordBlock& v = *View(b);
    // A chained block with fewer columns has nothing to match.
    if (v.ready != 0 && start >= v.firstRecord && start < v.endRecord && uint32_t(column) < v.columnCount) {
      // The 64-bit counter keeps a step beyond the top of guest memory from wrapping to a low
      // address and running on.
      for (uint64_t record = start; record < v.endRecord; record += v.recordStride) {
        if (test(v, uint32_t(column), uint32_t(record))) return uint32_t(record);
      }
    }
    b = v.next;
    if (b != 0) start = View(b)->firstRecord;
  }
  return 0;
}

// The step uses the stride of the block at `view`, so `after` is expected to be a record of that
// block and not of a later one in the chain.
uint32_t SearchStart(uint32_t view, uint32_t after) {
  return after != 0 ? after + View(view)->recordStride : View(view)->firstRecord;
}

// True when `offset` names a zero-terminated text inside the block.
bool TextInside(const uint8_t* block, uint32_t size, uint32_t offset) {
  return offset < size && std::memchr(block + offset, 0, size - offset) != nullptr;
}

}  // namespace

namespace {

// The checks of CheckTableBlock; `attached`: flag bit 1 is set and the
// records' text words hold addresses inside the block instead of offsets.
std::string CheckBlock(uint32_t block, uint32_t size, bool attached) {
  // This comes before any read, since all later bounds are measured against `size` alone.
  if (size > rex::ContiguousGuestBytes(block)) return fmt::format("{} bytes run past the guest space", size);
  if (size < sizeof(TableBlockHeader)) return fmt::format("{} bytes cannot hold the header", size);
  const uint8_t* host = GuestToHost(block);
  const TableBlockHeader& h = *GuestRef<TableBlockHeader>(block);
  if (!attached && (h.flags & kBlockHoldsAddresses)) return "its texts are marked as addresses already";
  if (attached && !(h.flags & kBlockHoldsAddresses)) return "its texts are not marked as addresses";
  const uint32_t columns = h.columnCount;
  // With 3 columns the offsets start at 16, the names at 28 and the types at 40, and the tables
  // end at 43. A column count is one byte, so these sums stay small.
  const uint32_t names = uint32_t(sizeof(TableBlockHeader)) + 4 * columns;
  const uint32_t types = names + 4 * columns;
  if (types + columns > size) return fmt::format("the tables of {} columns run past its {} bytes", columns, size);
  const uint32_t count = h.recordCount, stride = h.recordStride;
  // Computed in 64 bits, since a 32-bit product could wrap and let a huge record count pass as a
  // small one.
  const uint64_t records_end = uint64_t(h.firstRecordOffset) + uint64_t(count) * stride;
  if (records_end > size) {
    return fmt::format("{} records of {} bytes end at {} past its {} bytes", count, stride, records_end, size);
  }
  // Attaching writes the header's flag byte and relocation rewrites text
  // words: records over the header or the column tables would change them.
  if (records_end > h.firstRecordOffset && h.firstRecordOffset < types + columns) {
    return fmt::format("its records at {} lie over its header and column tables", uint32_t(h.firstRecordOffset));
  }

  for (uint32_t c = 0; c < columns; ++c) {
    const uint32_t name = Load<uint32_t>(block + names + 4 * c);
    if (!TextInside(host, size, name)) return fmt::format("the name of column {} at {:#x} lies outside it", c, name);
    const uint8_t type = host[types + c];
    const uint32_t offset = Load<uint32_t>(block + sizeof(TableBlockHeader) + 4 * c);
    // Without records no column is read from one, so an empty table may have any offsets and
    // stride.
    if (count != 0 && uint64_t(offset) + ColumnWidth(type) > stride) {
      return fmt::format("column {} at {} does not fit a record of {} bytes", c, offset, stride);
    }
    if (type != kColumnText) continue;
    // Relocation adds the block address to each text word once per column:
    // two text columns sharing a byte would be changed twice.
    for (uint32_t other = 0; other < c; ++other) {
      if (host[types + other] != kColumnText) continue;
      const uint32_t other_offset = Load<uint32_t>(block + sizeof(TableBlockHeader) + 4 * other);
      // Two 4-byte words overlap when each starts before the other ends: offsets 4 and 6 do,
      // offsets 4 and 8 do not.
      if (uint64_t(offset) + 4 > other_offset && uint64_t(other_offset) + 4 > offset) {
        return fmt::format("the text columns {} and {} overlap", other, c);
      }
    }
    for (uint32_t r = 0; r < count; ++r) {
      // The 32-bit sum cannot wrap here, because the record end and the column's place in the
      // stride were both bounded above.
      const uint32_t word = Load<uint32_t>(block + h.firstRecordOffset + r * stride + offset);
      // An address below the block wraps to an offset past its end.
      const uint32_t text = attached && word != 0 ? word - block : word;
      if (word != 0 && !TextInside(host, size, text)) {
        return fmt::format("the text of record {} column {} at {:#x} lies outside it", r, c, word);
      }
    }
  }
  return {};
}

}  // namespace

std::string CheckTableBlock(uint32_t block, uint32_t size) { return CheckBlock(block, size, false); }

std::string CheckAttachedTableBlock(uint32_t block, uint32_t size) { return CheckBlock(block, size, true); }

uint32_t DeleteDataReader(uint32_t view, uint32_t flags) {
  Store<uint32_t>(view, kRecordBlockClassTable);
  if ((flags & 1u) != 0) console::OperatorDelete(view);
  return view;
}

// Clears the view without touching the block it was attached to, so relocated text words there
// stay addresses.
void ResetRecordBlock(uint32_t view) {
  RecordBlock& v = *View(view);
  const uint32_t class_table = v.classTable;
  v = {};
  v.classTable = class_table;
}

uint32_t AttachRecordBlock(uint32_t view, uint32_t block) {
  // An attached view is refused rather than moved to the new block; it has to be reset first.
  if (block == 0 || View(view)->block != 0) return 0;
  CallGuest(VirtualRoutine(view, kRecordBlockBeforeAttachSlot), view, block);
  RecordBlock& v = *View(view);
  const TableBlockHeader& h = *GuestRef<TableBlockHeader>(block);
  const uint32_t columns = h.columnCount;
  // The fields must be complete before the after-attach step, because relocation finds the flag
  // byte and the text words through them.
  v.block = block;
  v.tableType = h.tableType;
  v.key = h.key;
  v.columnCount = columns;
  v.recordCount = h.recordCount;
  v.firstRecordOffset = h.firstRecordOffset;
  v.recordStride = h.recordStride;
  v.columnOffsets = block + uint32_t(sizeof(TableBlockHeader));
  v.columnNameOffsets = v.columnOffsets + 4 * columns;
  v.columnTypes = v.columnNameOffsets + 4 * columns;
  v.firstRecord = block + h.firstRecordOffset;
  // The product is 32-bit; CheckTableBlock has already compared the full 64-bit value with the
  // block's size.
  v.endRecord = v.firstRecord + h.recordCount * h.recordStride;
  CallGuest(VirtualRoutine(view, kRecordBlockAfterAttachSlot), view);
  // Set last, so that a search does not meet the block while its text words are still offsets.
  v.ready = 1;
  return 1;
}

void PrepareRecordBlock(uint32_t, uint32_t) {}

// The flag is kept in the block and not in the view, so a second view on the same block does not
// add the address twice. For a block at 0x1000, a word of 0x40 becomes 0x1040, and 0 stays 0 for
// no text.
void RelocateRecordBlock(uint32_t view) {
  const RecordBlock& v = *View(view);
  uint8_t& flags = *GuestToHost(v.block);
  if (flags & kBlockHoldsAddresses) return;
  flags |= kBlockHoldsAddresses;
  const uint32_t block = v.block;
  ForEachTextWord(v, [block](uint32_t word) {
    if (const uint32_t offset = Load<uint32_t>(word); offset != 0) Store<uint32_t>(word, offset + block);
  });
}

// The exact reverse, 0x1040 back to 0x40 for a block at 0x1000. The view stays attached and ready,
// but text searches read these words as addresses, so relocation has to run again before the next
// one.
void UnrelocateRecordBlock(uint32_t view) {
  const RecordBlock& v = *View(view);
  uint8_t& flags = *GuestToHost(v.block);
  if (!(flags & kBlockHoldsAddresses)) return;
  flags &= uint8_t(~kBlockHoldsAddresses);
  const uint32_t block = v.block;
  ForEachTextWord(v, [block](uint32_t word) {
    if (const uint32_t address = Load<uint32_t>(word); address != 0) Store<uint32_t>(word, address - block);
  });
}

void MarkRecordChainReady(uint32_t view) {
  const uint32_t next = View(view)->next;
  // Recurses to the end of the chain before setting its own byte, so the head becomes ready last.
  if (next != 0) CallGuest(VirtualRoutine(next, kRecordBlockMarkReadySlot), next);
  View(view)->ready = 1;
}

void LinkRecordBlock(uint32_t view, uint32_t next) { View(view)->next = next; }

// Inserting key 4 into 5, 3, 1 goes past 5; at 3 the new block is linked in front and returned,
// and 5 is then linked to it. With an equal key the chain stays as it is and `other` is left out,
// so the caller still has to deal with it.
uint32_t InsertRecordBlock(uint32_t view, uint32_t other) {
  const uint32_t key = View(view)->key, other_key = View(other)->key;
  if (key < other_key) {
    CallGuest(VirtualRoutine(other, kRecordBlockLinkSlot), other, view);
    return other;
  }
  if (key > other_key) {
    uint32_t next = View(view)->next;
    // The rest of the chain answers with its own new head, which may be `other`, so this block is
    // linked again even when nothing changed.
    if (next != 0) next = CallGuest<uint32_t>(VirtualRoutine(next, kRecordBlockInsertSlot), next, other);
    else next = other;
    CallGuest(VirtualRoutine(view, kRecordBlockLinkSlot), view, next);
  }
  return view;
}

uint32_t RecordChainHasKey(uint32_t view, uint32_t key) {
  for (uint32_t b = view; b != 0; b = View(b)->next) {
    if (View(b)->key == key) return 1;
  }
  return 0;
}

uint32_t GetWordAt12(uint32_t record) { return Load<uint32_t>(record + 12); }

uint32_t GetRecordInChain(uint32_t view, int32_t n) {
  // A negative n becomes a very large index and so runs off the end of the chain to 0.
  uint32_t index = uint32_t(n);
  for (uint32_t b = view; b != 0;) {
    const RecordBlock& v = *View(b);
    if (index < v.recordCount) return v.firstRecord + index * v.recordStride;
    // The index becomes relative to the next block: with blocks of 3 and 2 records, n = 4 turns
    // into 1, the second block's last record.
    index -= v.recordCount;
    b = v.next;
  }
  return 0;
}

int32_t FindTableColumn(uint32_t view, uint32_t name) {
  if (name == 0) return 0;
  const RecordBlock& v = *View(view);
  const std::string_view wanted = rex::GuestStringView(name);
  for (uint32_t c = 0; c < v.columnCount; ++c) {
    // Names remain offsets even after attaching, since relocation changes only the records' text
    // words; hence the block address is added here. If two columns share a name, the first wins.
    if (rex::GuestStringView(v.block + Load<uint32_t>(v.columnNameOffsets + 4 * c)) == wanted) return int32_t(c);
  }
  return -1;
}

uint32_t SearchRecordsByText(uint32_t view, uint32_t text, int32_t column, uint32_t start, uint32_t mode) {
  if (mode < kTextEqual || mode > kTextContains) return 0;
  const std::string_view wanted = rex::GuestStringView(text);
  return SearchChain(view, column, start, [&](const RecordBlock& v, uint32_t c, uint32_t record) {
    // Only a text column holds text addresses: another column's value (from
    // the file) is no address, and may be narrower than a word.
    if (ColumnType(v, c) != kColumnText) return false;
    // The offset comes from the block being searched, so chained blocks may place the same column
    // index differently within their records.
    const uint32_t address = Load<uint32_t>(record + ColumnOffset(v, c));
    return address != 0 && TextMatches(rex::GuestStringView(address), wanted, mode);
  });
}

uint32_t SearchRecordsByValue(uint32_t view, int32_t value, int32_t column, uint32_t start, uint32_t mode) {
  if (mode > kValueGreaterOrEqual) return 0;
  return SearchChain(view, column, start, [&](const RecordBlock& v, uint32_t c, uint32_t record) {
    // Type and offset are looked up per block, so a column may be 16 bits wide in one block and 32
    // in the next.
    return ValueMatches(ColumnValue(record + ColumnOffset(v, c), ColumnType(v, c)), value, mode);
  });
}

// The name is resolved in the block at `view` only and its index is used for the whole chain, so
// chained blocks need the same column order.
uint32_t FindTableRecord(uint32_t view, uint32_t text, uint32_t column_name, uint32_t after, uint32_t mode) {
  return SearchRecordsByText(view, text, FindTableColumn(view, column_name), SearchStart(view, after), mode);
}

uint32_t FindTableRecordAlt(uint32_t view, int32_t value, uint32_t column_name, uint32_t after, uint32_t mode) {
  return SearchRecordsByValue(view, value, FindTableColumn(view, column_name), SearchStart(view, after), mode);
}

}  // namespace game
