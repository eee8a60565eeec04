/*
 * Reads the rows of the HUD source tables that match a layout's key and stores them in the layout.
 * LayoutTableRows checks a table against its heap allocation before it attaches a reader, and a
 * refused table then looks like one without matching rows. The four readers take the same context
 * block and differ in what they build: kind and texture ids, colour sets, rectangles, bar steps.
 * Where the number of rows is not known beforehand, they walk the rows once to count and again to
 * fill the array, which the layout keeps.
 */
#include <cstring>
#include <string>

#include <spdlog/spdlog.h>

#include "console/heap.h"
#include "game/data_tables/data_tables.h"
#include "game/data_tables/record_block.h"
#include "game/screen_elements/screen_elements_data.h"
#include "game/screen_elements/layout_table_rows.h"
#include "game/screen_elements/screen_layout.h"
#include "game/support/log.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

// Without a logger the warning is dropped, and the caller still refuses or cuts the data.
template <typename... Args> void WarnLayoutTable(fmt::format_string<Args...> text, Args&&... args) {
  if (auto* log = CoreLogger()) log->warn(text, std::forward<Args>(args)...);
}

// Row bytes each reader reads.
constexpr uint32_t kKindRowBytes = 12;
// Colour rows are read up to two groups of four bytes at 16 to 23, rectangle rows up to 16 bytes
// at 12 to 27. The kind row's 12 bytes cover only its fixed part; its ids are measured separately.
constexpr uint32_t kColourRowBytes = 24;
constexpr uint32_t kRectRowBytes = 28;
constexpr uint32_t kBarStepRowBytes = 16;

// The context is three words: the key at 0, the mode at 4 and the layout's address at 8.
uint32_t ContextLayout(uint32_t context) { return Load<uint32_t>(context + 8); }
int32_t ContextMode(uint32_t context) { return Load<int32_t>(context + 4); }
GuestRef<HudLayoutSource> Source() { return GuestRef<HudLayoutSource>(kHudLayoutSource); }

bool SameText(uint32_t a, uint32_t b) {
  for (uint32_t i = 0;; ++i) {
    const uint8_t ca = Load<uint8_t>(a + i);
    if (ca != Load<uint8_t>(b + i)) return false;
    if (ca == 0) return true;
  }
}

}  // namespace

LayoutTableRows::LayoutTableRows(GuestStackFrame& frame, uint32_t key, uint32_t table, uint32_t row_bytes,
                                 const char* what)
    : key_(key), reader_(frame.Allocate(sizeof(RecordBlock))) {
  // The reader lives in the caller's stack frame, so the frame must outlive this object. It is
  // reset even when the table is refused below.
  Store<uint32_t>(reader_, kRecordBlockClassTable);
  ResetRecordBlock(reader_);
  // table_ is set only at the very end, so any return before that leaves it 0, and Next then finds
  // no rows.
  if (table == 0) return;
  held_ = console::HeapBytesFrom(table);
  auto h = GuestRef<TableBlockHeader>(table);
  if (held_ < sizeof(TableBlockHeader)) {
    WarnLayoutTable("[layouts] {} table {:08X}: not inside an allocation; not read", what, table);
    return;
  }
  // A block read before holds addresses in its text words: checked as such
  // (its header, as read, names the records the searches walk).
  const std::string fault =
      (h->flags & kBlockHoldsAddresses) == 0 ? CheckTableBlock(table, held_) : CheckAttachedTableBlock(table, held_);
  if (!fault.empty()) {
    WarnLayoutTable("[layouts] {} table {:08X} refused: {}", what, table, fault);
    return;
  }
  // A table without records passes whatever its stride, because no row will be read from it.
  if (h->recordCount != 0 && h->recordStride < row_bytes) {
    WarnLayoutTable("[layouts] {} table {:08X}: rows of {} bytes, {} read; not read", what, table,
                    uint32_t(h->recordStride), row_bytes);
    return;
  }
  AttachRecordBlock(reader_, table);
  table_ = table;
}

// Pass 0 for the first match and the previous row for the one after it; 0 comes back when there
// are no more. Rows match when the text in field 0 equals the key.
uint32_t LayoutTableRows::Next(uint32_t after) const {
  return table_ == 0 ? 0 : FindTableRecord(reader_, key_, 0, after, kTextEqual);
}

uint32_t LayoutTableRows::Text(uint32_t row, uint32_t offset) const {
  const uint32_t text = Load<uint32_t>(row + offset);
  // Accepts only an address inside the table's allocation, so readers can treat 0 as no name. The
  // end is computed in 64 bits so that it cannot wrap: a table at 0x1000 holding 0x200 bytes
  // refuses 0x1200.
  if (text < table_ || uint64_t(text) >= uint64_t(table_) + held_) return 0;
  const uint32_t end = table_ + uint32_t(held_);
  // The ending zero must also lie inside the block; otherwise a later compare would run on past
  // it.
  for (uint32_t p = text; p < end; ++p) {
    if (Load<uint8_t>(p) == 0) return text;
  }
  return 0;
}

uint32_t LayoutTableRows::RowBytesFrom(uint32_t offset) const {
  const uint32_t stride = GuestRef<RecordBlock>(reader_)->recordStride;
  // The test keeps the unsigned difference from wrapping when the offset lies beyond the row.
  return stride > offset ? stride - offset : 0;
}

int32_t ReadLayoutKindRow(uint32_t context) {
  GuestStackFrame frame;
  const LayoutTableRows rows(frame, Load<uint32_t>(context), Source()->kindTable, kKindRowBytes, "kind");
  // Only the first matching row counts. Without one the layout keeps the empty id list that
  // CreateScreenLayoutFromData set beforehand.
  const uint32_t row = rows.Next(0);
  if (row == 0) return 0;
  auto l = Layout(ContextLayout(context));
  l->kind = Load<uint8_t>(row + 4);
  l->secondNeedle = Load<uint8_t>(row + 5);
  l->choiceStyle = Load<uint8_t>(row + 6);
  int32_t n = Load<int32_t>(row + 8);
  // The ids are read only within the row.
  const int32_t room = int32_t(rows.RowBytesFrom(12) / 4);
  if (n > room) {
    WarnLayoutTable("[layouts] kind row: {} texture ids, {} fit the row; the rest are not read", n, room);
    n = room;
  }
  // A negative count becomes 0 before it is used as an allocation size.
  if (n < 0) n = 0;
  const uint32_t ids = console::OperatorNewArray(4 * uint32_t(n));
  for (int32_t i = 0; i < n; ++i) Store<uint32_t>(ids + 4 * uint32_t(i), Load<uint32_t>(row + 12 + 4 * uint32_t(i)));
  // The layout owns this array; DestroyScreenLayout frees it.
  l->textureIds = ids;
  l->textureIdCount = n;
  return 0;
}

int32_t ReadLayoutColourSets(uint32_t context) {
  GuestStackFrame frame;
  const LayoutTableRows rows(frame, Load<uint32_t>(context), Source()->colourTable, kColourRowBytes, "colour");
  const uint32_t layout = ContextLayout(context);
  auto l = Layout(layout);
  int32_t count = 0;
  for (uint32_t row = rows.Next(0); row != 0; row = rows.Next(row)) ++count;
  // Stored before the early return, so a layout without colour rows has a count of 0 and no array.
  l->colourSetCount = count;
  if (count == 0) return 0;
  const uint32_t sets = console::OperatorNewArray(uint32_t(sizeof(EntryColourSet)) * uint32_t(count));
  l->colourSets = sets;
  const float scale = Load<float>(kLayoutColourScale);
  uint32_t row = 0;
  for (int32_t k = 0; k < count; ++k) {
    // Starting from 0, this walks the same rows as the counting pass, so it yields a row for each
    // k below count.
    row = rows.Next(row);
    auto c = GuestRef<EntryColourSet>(sets + uint32_t(sizeof(EntryColourSet)) * uint32_t(k));
    const uint32_t name = rows.Text(row, 4);
    int32_t first = name != 0 ? FindElementEntryByName(layout, name) : -1;
    // The row's offset and count as read (the offset added as the console's
    // 32-bit arithmetic does); the colour walk keeps to the layout's entries.
    if (first > 0) first = int32_t(uint32_t(first) + Load<uint32_t>(row + 8));
    c->first = first;
    c->count = Load<int32_t>(row + 12);
    for (uint32_t set = 0; set < 2; ++set) {
      for (uint32_t channel = 0; channel < 4; ++channel) {
        // The first set is at bytes 16 to 19 and the second at 20 to 23; set 1, channel 2 reads
        // byte 22. The scale turns the byte into the float that the colour set holds.
        c->set[set][channel] = float(Load<uint8_t>(row + 16 + 4 * set + channel)) * scale;
      }
    }
  }
  return 0;
}

int32_t ReadLayoutRects(uint32_t context) {
  GuestStackFrame frame;
  const LayoutTableRows rows(frame, Load<uint32_t>(context), Source()->rectTable, kRectRowBytes, "rectangle");
  const uint32_t layout = ContextLayout(context);
  const int32_t mode = ContextMode(context);
  // The slot groups and where their rows start; H, I and J fill the list.
  struct SlotGroup {
    char name;
    int32_t first_slot;
  };
  // The byte at 8 of a row is added to its group's first slot: a C row with index 3 goes to slot
  // 20. CreateScreenLayoutFromData reads the slots by the same numbers.
  constexpr SlotGroup kSlotGroups[] = {{'A', 7}, {'C', 17}, {'F', 25}, {'B', 27}};
  auto list_row = [&](uint32_t name) {
    if (SameText(name, LayoutGroupName('H'))) return true;
    if (SameText(name, LayoutGroupName('I'))) return mode == 0;
    if (SameText(name, LayoutGroupName('J'))) return mode == 1;
    return false;
  };
  int32_t count = 0;
  for (uint32_t row = rows.Next(0); row != 0; row = rows.Next(row)) {
    const uint32_t name = rows.Text(row, 4);
    if (name == 0) continue;
    bool slotted = false;
    for (const SlotGroup& g : kSlotGroups) {
      if (!SameText(name, LayoutGroupName(g.name))) continue;
      slotted = true;
      const int32_t slot = g.first_slot + Load<uint8_t>(row + 8);
      // A slot past the last one is dropped, as the copy would write outside the slot array.
      if (slot <= kLastRectSlot) std::memcpy(GuestToHost(LayoutSlot(layout, slot)), GuestToHost(row + 12), 16);
      break;
    }
    if (!slotted && list_row(name)) ++count;
  }
  if (count <= 0) return 0;
  // The length is not stored in the layout; CreateScreenLayoutFromData works it out from the size
  // of this allocation, at 16 bytes a rectangle.
  const uint32_t list = console::OperatorNewArray(16 * uint32_t(count));
  Layout(layout)->rectList = list;
  for (uint32_t row = rows.Next(0); row != 0; row = rows.Next(row)) {
    const uint32_t name = rows.Text(row, 4);
    if (name == 0 || !list_row(name)) continue;
    // A row whose name is a slot group's was placed above.
    bool slotted = false;
    for (const SlotGroup& g : kSlotGroups) slotted = slotted || SameText(name, LayoutGroupName(g.name));
    const int32_t index = Load<uint8_t>(row + 8);
    // The row's own index decides its place, not the order of the rows, so it has to be checked
    // against the allocated count.
    if (!slotted && index < count) std::memcpy(GuestToHost(list + 16 * uint32_t(index)), GuestToHost(row + 12), 16);
  }
  return 0;
}

int32_t ReadLayoutBarSteps(uint32_t context) {
  GuestStackFrame frame;
  const LayoutTableRows rows(frame, Load<uint32_t>(context), Source()->barStepTable, kBarStepRowBytes, "bar-step");
  auto l = Layout(ContextLayout(context));
  const int32_t mode = ContextMode(context);
  // The byte at 4 names the mode that a row belongs to; the other rows are passed over in both
  // walks.
  auto of_mode = [&](uint32_t row) { return int32_t(Load<uint8_t>(row + 4)) == mode; };
  int32_t count = 0;
  for (uint32_t row = rows.Next(0); row != 0; row = rows.Next(row)) count += of_mode(row) ? 1 : 0;
  const uint32_t steps = console::OperatorNewArray(uint32_t(sizeof(BarStepRecord)) * uint32_t(count));
  l->barSteps = steps;
  // With no matching row the count is 0, and UpdateBarGauge then lights nothing.
  l->barStepCount = count;
  int32_t k = 0;
  for (uint32_t row = rows.Next(0); row != 0 && k < count; row = rows.Next(row)) {
    if (!of_mode(row)) continue;
    auto s = GuestRef<BarStepRecord>(steps + uint32_t(sizeof(BarStepRecord)) * uint32_t(k));
    // Records keep the order of the table, and UpdateBarGauge stops at the first threshold that
    // reaches its value, so the rows must be in rising order.
    s->threshold = Load<float>(row + 8);
    s->step = Load<float>(row + 12);
    ++k;
  }
  return 0;
}

}  // namespace game
