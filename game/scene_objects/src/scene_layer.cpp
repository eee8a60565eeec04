/*
 * Runs the records of a scene layer along a cyclic course: each record has a window of positions,
 * and once triggered its definition sits in a slot of a ring. BuildSceneLayer makes the tables,
 * StartSceneLayer sets two cursors and opens the windows around a position, and AdvanceSceneLayer
 * moves on from there. An advance ends in EvaluateSceneLayer, which updates the definitions,
 * removes expired slots and sorts the rest by value for CallSceneEntryMethod. TriggerSceneRecord
 * sets a record's done bit and EvictLayerSlot clears it, so a record holds one slot at a time.
 */
#include "game/scene_objects/scene_layer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

#include <spdlog/spdlog.h>

#include "game/cameras/view_frustum.h"
#include "game/math/math_data.h"
#include "game/scene_objects/scene_definitions.h"
#include "game/scene_objects/scene_records.h"
#include "game/support/class_table.h"
#include "game/support/float_words.h"
#include "game/support/once_flag.h"
#include "rex/memory/guest_heap.h"
#include "scene_objects_internal.h"

namespace game {

using namespace scene_objects_internal;

namespace {

auto Layer(uint32_t layer) { return GuestRef<SceneLayer>(layer); }
auto Slot(uint32_t slot) { return GuestRef<LayerSlot>(slot); }
auto Entry(uint32_t entry) { return GuestRef<ActiveEntry>(entry); }
auto Record(uint32_t record) { return GuestRef<SceneRecord>(record); }

constexpr uint32_t kSeedMultiplier = 1664525;
constexpr uint32_t kSeedIncrement = 1013904223;
constexpr uint32_t kRollMask = 0x7FFF;

constexpr ClassSlot kLayerSlotSlots[] = {MakeClassSlot<&DeleteLayerSlots>()};

uint32_t SlotAt(uint32_t layer, int32_t k) { return Layer(layer)->slots + uint32_t(k) * uint32_t(sizeof(LayerSlot)); }
uint32_t RecordOf(uint32_t layer, int32_t i) { return Load<uint32_t>(Layer(layer)->recordTable + 4 * uint32_t(i)); }
uint32_t DefinitionOf(uint32_t layer, int32_t i) {
  return Load<uint32_t>(Layer(layer)->definitions + 4 * uint32_t(i));
}
int16_t EndOrderAt(uint32_t layer, int32_t k) { return Load<int16_t>(Layer(layer)->endOrder + 2 * uint32_t(k)); }
// Equal indices mean empty, so a full ring keeps one slot unused; TriggerSceneRecord evicts before
// the indices could meet.
bool RingEmpty(uint32_t layer) { return Layer(layer)->readIndex == Layer(layer)->writeIndex; }
// Adding capacity first keeps the remainder from going negative: Step(0, -1, 8) gives 7.
int32_t Step(int32_t k, int32_t by, int32_t capacity) { return int32_t((int64_t(k) + by + capacity) % capacity); }

uint32_t DoneWord(uint32_t layer, int32_t i) { return Layer(layer)->doneBits + 4 * (uint32_t(i) / 32); }
bool Done(uint32_t layer, int32_t i) {
  return (Load<uint32_t>(DoneWord(layer, i)) >> (uint32_t(i) % 32) & 1) != 0;
}
void SetDone(uint32_t layer, int32_t i, bool done) {
  const uint32_t word = DoneWord(layer, i), bit = 1u << (uint32_t(i) % 32);
  Store<uint32_t>(word, done ? Load<uint32_t>(word) | bit : Load<uint32_t>(word) & ~bit);
}

// Words that wrap as the console's 32-bit arithmetic does.
int32_t Wrap(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }
// Signed remainder by the cycle length (at least 1).
int32_t Mod(int32_t v, int32_t length) { return v % length; }
// v raised by the cycle length while it is negative: one remainder.
int32_t RaiseIntoCycle(int32_t v, int32_t length) {
  if (v >= 0) return v;
  // The remainder keeps the sign of v, hence the second step: with length 1000, -1930 gives -930
  // and then 70.
  const int32_t r = v % length;
  return r < 0 ? r + length : r;
}
// The distance from a record's window start to p within the cycle.
int32_t IntoWindow(uint32_t record, int32_t p, int32_t length) {
  return RaiseIntoCycle(Wrap(int64_t(p) - Record(record)->windowStart), length);
}

int32_t CycleLength(uint32_t layer) { return Layer(layer)->cycleLength; }
int32_t Count(uint32_t layer) { return Layer(layer)->recordCount; }

void LogOnce(OnceFlag& said, const char* text) {
  if (!said.First()) return;
  if (auto* log = CoreLogger()) log->warn("[scene] {}", text);
}

// The ring's slots made: record -1, state 0, no definition.
uint32_t MakeSlotRing() {
  // Four bytes in front of the slots hold their count, which DeleteLayerSlots reads back at slot -
  // 4; the layer keeps the address after it.
  const uint32_t block = AllocateForRecords(4 + uint64_t(kLayerRingCapacity) * sizeof(LayerSlot), true,
                                            "a scene layer's slot ring");
  if (block == 0) return 0;
  Store<uint32_t>(block, uint32_t(kLayerRingCapacity));
  const uint32_t ring = block + 4;
  for (int32_t k = 0; k < kLayerRingCapacity; ++k) {
    auto s = Slot(ring + uint32_t(k) * uint32_t(sizeof(LayerSlot)));
    s->classTable = LayerSlotClassTable();
    s->recordIndex = -1;
    s->state = 0;
    s->definition = 0;
    s->link = 0;
  }
  return ring;
}

void DeleteSlotRing(uint32_t ring) {
  // Flag 2 asks for the whole array and flag 1 for freeing its block.
  if (ring != 0) CallGuest(VirtualRoutine(ring, 0), ring, 3u);
}

// Moves slot j into position k (compaction).
void MoveSlot(uint32_t layer, int32_t j, int32_t k) {
  auto from = Slot(SlotAt(layer, j));
  auto to = Slot(SlotAt(layer, k));
  // The active list already points at the old slot when compaction runs, so its entry has to
  // follow the move.
  if (from->link != 0) Entry(from->link)->slot = SlotAt(layer, k);
  to->recordIndex = int32_t(from->recordIndex);
  to->state = int32_t(from->state);
  to->definition = uint32_t(from->definition);
  to->link = uint32_t(from->link);
  // With record -1, a later EvictLayerSlot on the old place neither clears the done bit nor stops
  // the definition, which now belong to slot k.
  from->recordIndex = -1;
  from->state = -1;
}

void SiftDown(uint32_t list, ActiveEntry x, int32_t i, int32_t m) {
  // Entries are 1-based here.
  const auto at = [&](int32_t n) { return Entry(list + 8 * uint32_t(n - 1)); };
  int32_t j = 2 * i;
  while (j <= m) {
    if (j < m && at(j)->value < at(j + 1)->value) ++j;
    if (!(x.value < at(j)->value)) break;
    at(i)->slot = uint32_t(at(j)->slot);
    at(i)->value = float(at(j)->value);
    i = j;
    j = 2 * j;
  }
  at(i)->slot = uint32_t(x.slot);
  at(i)->value = float(x.value);
}

ActiveEntry Copy(uint32_t entry) {
  ActiveEntry e;
  e.slot = uint32_t(Entry(entry)->slot);
  e.value = float(Entry(entry)->value);
  return e;
}

}  // namespace

uint32_t LayerSlotClassTable() {
  static const uint32_t table = rex::memory::AllocateGuestData(4 * std::size(kLayerSlotSlots));
  return table;
}

uint32_t DeleteLayerSlots(uint32_t slot, uint32_t flags) {
  if ((flags & 2) != 0) {
    const uint32_t count = Load<uint32_t>(slot - 4);
    for (uint32_t k = count; k-- > 0;) Slot(slot + k * uint32_t(sizeof(LayerSlot)))->classTable = LayerSlotClassTable();
    if ((flags & 1) != 0) console::OperatorDeleteArray(slot - 4);
    return slot - 4;
  }
  Slot(slot)->classTable = LayerSlotClassTable();
  if ((flags & 1) != 0) console::OperatorDelete(slot);
  return slot;
}

void ConstructSceneLayer(uint32_t layer) {
  // Pointers are overwritten, not freed, so a built layer has to go through ReleaseSceneLayer
  // first.
  std::memset(GuestToHost(layer), 0, sizeof(SceneLayer));
  // A length of 1 keeps remainders by the cycle length defined for a layer that holds nothing.
  Layer(layer)->cycleLength = 1;
}

// --- Build and release ------------------------------------------------------------

void BuildLayerEndOrder(uint32_t layer) {
  const int32_t n = Count(layer), length = CycleLength(layer);
  if (n <= 0 || Layer(layer)->endOrder == 0) return;
  std::vector<uint32_t> keys(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t r = RecordOf(layer, i);
    // The key is where the window ends within the cycle: start 950 plus length 100 in a cycle of
    // 1000 gives 50.
    int32_t key = Wrap(int64_t(Record(r)->windowStart) + Record(r)->windowLength);
    if (key >= length) key = key % length;
    keys[size_t(i)] = uint32_t(key);
  }
  // The repeated pick of the largest key (unsigned; the higher index first
  // among equal keys) is this order.
  std::vector<int32_t> order(static_cast<size_t>(n));
  // Going backward, a position meets window ends from the largest down, which is the order the
  // backward cursor steps through.
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
    return keys[size_t(a)] != keys[size_t(b)] ? keys[size_t(a)] > keys[size_t(b)] : a > b;
  });
  for (int32_t k = 0; k < n; ++k) Store<int16_t>(Layer(layer)->endOrder + 2 * uint32_t(k), int16_t(order[size_t(k)]));
}

void BuildSceneLayer(uint32_t layer, uint32_t directory, uint32_t) {
  auto l = Layer(layer);
  auto d = GuestRef<SceneRecordDirectory>(directory);
  const int32_t n = d->count, length = d->cycleLength;
  if (length < 1 || n < 0 || n > kMaxSceneRecords || (n > 0 && d->recordTable == 0)) {
    if (auto* log = CoreLogger()) {
      log->error("[scene] scene layer not built: {} records with cycle length {} (1 or more and at most {} records)",
                 n, length, kMaxSceneRecords);
    }
    return;
  }
  l->capacity = kLayerRingCapacity;
  l->cycleLength = length;
  l->recordCount = n;
  l->recordTable = uint32_t(d->recordTable);
  l->activeList = AllocateForRecords(uint64_t(kActiveListEntries) * sizeof(ActiveEntry), true, "an active list");
  l->slots = MakeSlotRing();
  l->definitions = AllocateForRecords(4 * uint64_t(n), true, "the definitions of a scene layer");
  const uint32_t links = d->linkTable;
  if (l->definitions != 0) {
    for (int32_t i = 0; i < n; ++i) {
      const uint32_t link = links != 0 ? Load<uint32_t>(links + 4 * uint32_t(i)) : 0;
      // An entry of 0 does not fail the build; TriggerSceneRecord skips that record.
      Store<uint32_t>(l->definitions + 4 * uint32_t(i), CreateSceneDefinition(RecordOf(layer, i), link));
    }
  }
  // At least one word, even without records: 0 gives 1, 33 gives 2.
  l->doneWordCount = std::max((n + 31) / 32, 1);
  l->doneBits = AllocateForRecords(4 * uint64_t(int32_t(l->doneWordCount)), true, "a scene layer's done bits");
  l->endOrder = AllocateForRecords(2 * uint64_t(n), false, "a scene layer's end order");
  if (l->activeList == 0 || l->slots == 0 || (n > 0 && (l->definitions == 0 || l->endOrder == 0)) ||
      l->doneBits == 0) {
    // A layer that cannot hold its records holds none.
    ReleaseSceneLayer(layer);
    ConstructSceneLayer(layer);
    return;
  }
  BuildLayerEndOrder(layer);
  Entry(l->activeList)->slot = 0;
  ResetSceneLayer(layer);
}

void ReleaseSceneLayer(uint32_t layer) {
  auto l = Layer(layer);
  FreeIfSet(l->endOrder);
  FreeIfSet(l->doneBits);
  if (l->definitions != 0) {
    for (int32_t i = 0; i < Count(layer); ++i) {
      if (const uint32_t d = DefinitionOf(layer, i); d != 0) CallDefinitionDelete(d);
    }
  }
  FreeIfSet(l->definitions);
  DeleteSlotRing(l->slots);
  l->slots = 0;
  FreeIfSet(l->activeList);
  l->recordCount = 0;
  // Nothing is left for the ring indices to refer to.
  l->capacity = 0;
  l->readIndex = 0;
  l->writeIndex = 0;
}

// --- Cursors, restart and sweep ----------------------------------------------------

int32_t FindForwardCursor(uint32_t layer, int32_t position, int32_t length) {
  // Looks for the window start nearest ahead. With length 1000 and position 900, starts at 100 and
  // 950 lie 200 and 50 ahead, so the second wins. Among equal distances the last record wins, and
  // CompactLayerRing can bring the cursor back over the others.
  int32_t best = length, result = 0;
  for (int32_t i = 0; i < Count(layer); ++i) {
    const int32_t d = Mod(Wrap(int64_t(length) + Record(RecordOf(layer, i))->windowStart - position), length);
    if (d <= best) {
      best = d;
      result = i;
    }
  }
  return result;
}

int32_t FindBackwardCursor(uint32_t layer, int32_t position, int32_t length) {
  // Measures back to the window end and returns a place in the end order, not a record index. With
  // length 1000 and position 100, a window from 950 with length 100 ended 50 back: 100 + 2000 -
  // 950 - 100 = 1050, remainder 50.
  int32_t best = Wrap(int64_t(length) + 1), result = 0;
  for (int32_t k = 0; k < Count(layer); ++k) {
    const uint32_t r = RecordOf(layer, EndOrderAt(layer, k));
    const int32_t d =
        Mod(Wrap(int64_t(position) + 2 * int64_t(length) - Record(r)->windowStart - Record(r)->windowLength), length);
    if (d < best) {
      best = d;
      result = k;
    }
  }
  return result;
}

void StartSceneLayer(uint32_t layer, int32_t cycle, int32_t position, uint32_t layer_flags) {
  // Emptying comes first: it stops the running definitions and clears their done bits, so the
  // windows around the new position can be triggered anew.
  EmptyLayerRing(layer);
  const int32_t length = CycleLength(layer), n = Count(layer);
  if (n <= 0) return;
  Layer(layer)->forwardCursor = FindForwardCursor(layer, position, length);
  Layer(layer)->backwardCursor = FindBackwardCursor(layer, position, length);
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t r = RecordOf(layer, i);
    const int32_t e = IntoWindow(r, position, length);
    if (e > Record(r)->windowLength) continue;
    // A position before the window start is in a window carried over from the cycle before: start
    // 950, position 20 and cycle 3 make record cycle 2.
    const int32_t record_cycle = position < Record(r)->windowStart ? Wrap(int64_t(cycle) - 1) : cycle;
    if (FilterSceneRecord(layer, r, record_cycle, layer_flags) != 0) TriggerSceneRecord(layer, DefinitionOf(layer, i), i);
  }
}

void AdvanceSceneLayer(uint32_t layer, uint32_t, uint32_t clock, uint32_t context_member, uint32_t id_table,
                       uint32_t layer_flags) {
  const int32_t n = Count(layer);
  if (n <= 0) return;
  auto view = GuestRef<ViewFrustum>(clock);
  const int32_t cycle = int32_t(view->cycle), p = view->coursePosition, length = CycleLength(layer);
  for (const bool forward : {true, false}) {
    auto& cursor = forward ? Layer(layer)->forwardCursor : Layer(layer)->backwardCursor;
    int32_t c = cursor;
    if (c < 0 || c >= n) c = 0;
    const int32_t s = c;
    for (;;) {
      const int32_t i = forward ? c : EndOrderAt(layer, c);
      if (i >= 0 && i < n && !Done(layer, i)) {
        const uint32_t r = RecordOf(layer, i);
        const int32_t w = Record(r)->windowLength;
        // The pass ends at the first waiting record whose window does not hold the position; those
        // after it are not looked at in this pass. A window length of 0 is exempt, so such a
        // record goes to the filter as soon as a cursor reaches it.
        if (w <= IntoWindow(r, p, length) && w != 0) break;
        const int32_t record_cycle =
            !forward && uint32_t(p) < uint32_t(int32_t(Record(r)->windowStart)) ? Wrap(int64_t(cycle) - 1) : cycle;
        if (FilterSceneRecord(layer, r, record_cycle, layer_flags) != 0) TriggerSceneRecord(layer, DefinitionOf(layer, i), i);
      }
      c = (c + 1) % n;
      if (c == s) break;
    }
    cursor = c;
  }
  EvaluateSceneLayer(layer, p, context_member, clock, id_table);
}

uint32_t FilterSceneRecord(uint32_t layer, uint32_t record, int32_t cycle, uint32_t layer_flags) {
  auto r = Record(record);
  // The order of the tests shapes the random sequence: a record that fails the cycle test draws no
  // number, while one that then fails the layer mask has already drawn.
  if ((r->fieldBits & kRecordCycleBit) != 0 && TestRecordCycle(record, cycle) == 0) return 0;
  if ((r->fieldBits & kRecordChanceBit) != 0) {
    const uint32_t chance = FindRecordField(record, kRecordChanceBit, 0);
    const float p = chance != 0 ? Load<float>(chance) : 0.0f;
    const uint32_t threshold = uint32_t(TruncateToWord(p * Load<float>(kSceneChanceScale)));
    // The product wraps at 32 bits and the low 15 bits are the roll. From seed 0 the next seed is
    // 1013904223 and its roll 29535, so a threshold of 29535 or more passes.
    const uint32_t seed = uint32_t(Layer(layer)->seed) * kSeedMultiplier + kSeedIncrement;
    Layer(layer)->seed = seed;
    if (threshold < (seed & kRollMask)) return 0;
  }
  // The record must carry all of the layer's flags: mask 6 passes flags 2 but not 3, and flags 0
  // pass with any mask.
  return (uint32_t(r->layerMask) & layer_flags) == layer_flags ? 1 : 0;
}

void TriggerSceneRecord(uint32_t layer, uint32_t definition, int32_t i) {
  auto l = Layer(layer);
  // A record whose definition could not be made is never held by a slot.
  if (definition == 0) {
    static OnceFlag said;
    LogOnce(said, "a scene record without a definition is not triggered");
    return;
  }
  if (l->slots == 0 || l->capacity <= 0) return;
  const int32_t capacity = l->capacity;
  const int32_t next = (l->writeIndex + 1) % capacity;
  // One more slot would make the ring look empty, so the oldest gives way; its done bit is
  // cleared, which lets that record be triggered again.
  if (next == l->readIndex) {
    EvictLayerSlot(layer, l->readIndex);
    l->readIndex = (l->readIndex + 1) % capacity;
  }
  auto s = Slot(SlotAt(layer, l->writeIndex));
  s->definition = definition;
  s->recordIndex = i;
  s->state = 0;
  // The first EvaluateSceneDefinition raises this to 0.
  GuestRef<SceneDefinition>(definition)->evaluationCount = -1;
  SetDone(layer, i, true);
  l->writeIndex = next;
}

// --- Ring and active list ---------------------------------------------------------

void ResetSceneLayer(uint32_t layer) {
  auto l = Layer(layer);
  // Unlike EmptyLayerRing, this wipes the slots without stopping their definitions, and it also
  // restarts the random sequence.
  if (l->doneBits != 0) {
    for (int32_t w = 0; w < l->doneWordCount; ++w) Store<uint32_t>(l->doneBits + 4 * uint32_t(w), 0);
  }
  if (l->slots != 0) {
    for (int32_t k = 0; k < l->capacity; ++k) {
      auto s = Slot(SlotAt(layer, k));
      s->recordIndex = -1;
      s->state = 0;
      s->definition = 0;
    }
  }
  l->readIndex = 0;
  l->writeIndex = 0;
  l->seed = 0;
}

void EmptyLayerRing(uint32_t layer) {
  auto l = Layer(layer);
  if (l->slots != 0 && l->capacity > 0) {
    int32_t k = l->writeIndex;
    // Goes from newest to oldest. The read index stays put until the end, because EvictLayerSlot
    // does nothing once the indices are equal.
    while (l->readIndex != k) {
      k = Step(k, -1, l->capacity);
      EvictLayerSlot(layer, k);
    }
  }
  l->readIndex = 0;
  l->writeIndex = 0;
}

void EvictLayerSlot(uint32_t layer, int32_t k) {
  if (RingEmpty(layer) || Layer(layer)->slots == 0) return;
  const uint32_t slot = SlotAt(layer, k);
  auto s = Slot(slot);
  // Only a slot that still holds a record gives up a done bit and a definition; a gap or a slot
  // emptied by MoveSlot has -1. Moving the ring indices is left to the caller.
  if (s->recordIndex >= 0) {
    if (s->recordIndex < Count(layer)) SetDone(layer, s->recordIndex, false);
    DetachSlotDefinition(slot);
  }
  s->recordIndex = -1;
  s->state = -1;
}

void DetachSlotDefinition(uint32_t slot) {
  auto s = Slot(slot);
  if (s->definition == 0) return;
  CallDefinitionStop(s->definition);
  s->definition = 0;
}

float EvaluateSceneDefinition(uint32_t definition, uint32_t context_member, uint32_t clock, int32_t cycle_length,
                              uint32_t id_table) {
  auto d = GuestRef<SceneDefinition>(definition);
  d->evaluationCount = Wrap(int64_t(d->evaluationCount) + 1);
  CallDefinitionUpdate(definition, clock, cycle_length, id_table);
  return CallDefinitionValue(definition, context_member, clock);
}

uint32_t EvaluateLayerSlot(uint32_t slot, uint32_t entry, uint32_t clock, int32_t cycle_length,
                           uint32_t context_member, uint32_t id_table) {
  auto s = Slot(slot);
  const uint32_t definition = s->definition;
  if (definition == 0) {
    s->link = 0;
    return 0;
  }
  const uint32_t r = GuestRef<SceneDefinition>(definition)->record;
  if (Record(r)->windowLength != 0) {
    const int32_t e = IntoWindow(r, GuestRef<ViewFrustum>(clock)->coursePosition, cycle_length);
    // The end itself still counts as inside. An expired slot is only marked here; CompactLayerRing
    // evicts it.
    if (e > Record(r)->windowLength) {
      s->state = -1;
      return 0;
    }
  }
  const float v = EvaluateSceneDefinition(definition, context_member, clock, cycle_length, id_table);
  Entry(entry)->value = v;
  if (v >= Load<float>(kImageZero)) {
    Entry(entry)->slot = slot;
    s->link = entry;
    return 1;
  }
  // A value below kImageZero keeps the slot in the ring but off the active list.
  // EvaluateSceneLayer then offers the same entry to the next slot, so without clearing the link
  // MoveSlot could redirect another slot's entry.
  s->link = 0;
  return 0;
}

void EvaluateSceneLayer(uint32_t layer, int32_t position, uint32_t context_member, uint32_t clock, uint32_t id_table) {
  auto l = Layer(layer);
  if (l->activeList == 0 || l->slots == 0 || l->capacity <= 0) return;
  uint32_t out = l->activeList;
  int32_t count = 0;
  for (int32_t k = l->readIndex; k != l->writeIndex; k = (k + 1) % l->capacity) {
    if (EvaluateLayerSlot(SlotAt(layer, k), out, clock, l->cycleLength, context_member, id_table) != 0) {
      ++count;
      out += uint32_t(sizeof(ActiveEntry));
    }
  }
  // Closes the list: CallSceneEntryMethod returns 0 when it meets a slot of 0.
  Entry(out)->slot = 0;
  // Compaction must precede the sort: links name entries by their place in the unsorted list, and
  // sorting moves the entries without updating the links.
  CompactLayerRing(layer, l->cycleLength, position);
  SortActiveList(layer, count);
}

void CompactLayerRing(uint32_t layer, int32_t length, int32_t p) {
  auto l = Layer(layer);
  const int32_t capacity = l->capacity;
  if (l->slots == 0 || capacity <= 0) return;
  // 1. Close the gaps, newest first.
  if (!RingEmpty(layer)) {
    const int32_t read = l->readIndex;
    int32_t k = l->writeIndex;
    do {
      k = Step(k, -1, capacity);
      // Live slots slide toward the write index and keep their order. With A, gap, B, gap, C from
      // oldest to newest, B moves to the fourth place and A to the third, leaving two gaps at the
      // read end.
      if (Slot(SlotAt(layer, k))->state == -1) {
        EvictLayerSlot(layer, k);
        for (int32_t j = k; j != read;) {
          j = Step(j, -1, capacity);
          if (Slot(SlotAt(layer, j))->state != -1) {
            MoveSlot(layer, j, k);
            break;
          }
          EvictLayerSlot(layer, j);
        }
      }
    } while (k != read);
  }
  // 2. The read index passes the freed slots.
  if (!RingEmpty(layer)) {
    const int32_t read = l->readIndex, write = l->writeIndex;
    for (int32_t k = read; k != write; k = (k + 1) % capacity) {
      // In that example the read index goes from the first place to the third; if no slot is live
      // it reaches the write index and the ring is empty.
      if (Slot(SlotAt(layer, k))->state == -1) l->readIndex = (k + 1) % capacity;
    }
  }
  const int32_t n = Count(layer);
  if (n <= 0 || length < 1) return;
  // 3. Records the forward cursor passed without triggering come back in
  // front of it.
  {
    const int32_t c = std::clamp<int32_t>(l->forwardCursor, 0, n - 1);
    int32_t d0 = Mod(Wrap(int64_t(length) + Record(RecordOf(layer, c))->windowStart - p), length);
    // A distance of 0 would end the walk at any start further ahead, so it counts as a full cycle.
    if (d0 == 0) d0 = length;
    int32_t candidate = c;
    for (int32_t k = Step(c, -1, n); k != c; k = Step(k, -1, n)) {
      const uint32_t r = RecordOf(layer, k);
      if (Done(layer, k) || Mod(Record(r)->windowLength, length) == 0) continue;
      const int32_t d = Mod(Wrap(int64_t(Record(r)->windowStart) + length - p), length);
      // With length 1000, position 500 and a cursor record starting at 800, d0 is 300. A waiting
      // record starting at 600 is 100 ahead and becomes the candidate; one starting at 400 is 900
      // ahead and ends the walk.
      if (d0 < d) break;
      candidate = k;
    }
    l->forwardCursor = candidate;
  }
  // 4. The same for the backward cursor over the end order.
  {
    const int32_t c = std::clamp<int32_t>(l->backwardCursor, 0, n - 1);
    const uint32_t rc = RecordOf(layer, EndOrderAt(layer, c));
    const int32_t e0 =
        Mod(Wrap(2 * int64_t(length) + p - Record(rc)->windowStart - Record(rc)->windowLength), length);
    int32_t candidate = c;
    for (int32_t k = Step(c, -1, n); k != c; k = Step(k, -1, n)) {
      const int32_t i = EndOrderAt(layer, k);
      if (i < 0 || i >= n) continue;
      const uint32_t r = RecordOf(layer, i);
      if (Done(layer, i) || Mod(Record(r)->windowLength, length) == 0) continue;
      const uint32_t d =
          uint32_t(Wrap(2 * int64_t(length) - Record(r)->windowStart + p - Record(r)->windowLength)) % uint32_t(length);
      // With length 1000, position 500 and a cursor window ending at 300, e0 is 200: an end at 450
      // is 50 back and taken, one at 600 is 900 back and ends the walk. Equal distances end it
      // too, in step with FindBackwardCursor, which picks the first of them.
      if (int64_t(d) >= e0) break;
      candidate = k;
    }
    l->backwardCursor = candidate;
  }
}

void SortActiveList(uint32_t layer, int32_t n) {
  const uint32_t list = Layer(layer)->activeList;
  if (n < 2 || list == 0) return;
  n = std::min<int32_t>(n, int32_t(kActiveListEntries) - 1);
  const auto at = [&](int32_t i) { return list + 8 * uint32_t(i - 1); };
  for (int32_t i = n / 2; i >= 1; --i) SiftDown(list, Copy(at(i)), i, n);
  // Each round puts the largest remaining value behind the heap, so the list ends up ascending: 5,
  // 9, 2 becomes the heap 9, 5, 2 and then 2, 5, 9.
  for (int32_t r = n; r >= 2;) {
    const ActiveEntry x = Copy(at(r));
    Entry(at(r))->slot = uint32_t(Entry(at(1))->slot);
    Entry(at(r))->value = float(Entry(at(1))->value);
    --r;
    if (r == 1) {
      Entry(at(1))->slot = uint32_t(x.slot);
      Entry(at(1))->value = float(x.value);
    } else {
      SiftDown(list, x, 1, r);
    }
  }
}

uint32_t CallSceneEntryMethod(uint32_t layer, uint32_t n, uint32_t word_a, uint32_t word_b, uint32_t draw_value,
                              uint32_t enable) {
  if (uint8_t(enable) == 0) return draw_value;
  const uint32_t list = Layer(layer)->activeList;
  if (list == 0 || n >= kActiveListEntries) return 0;
  // n counts in sorted order, so 0 is the entry with the lowest value.
  const uint32_t slot = Entry(list + 8 * n)->slot;
  if (slot == 0) return 0;
  const uint32_t definition = Slot(slot)->definition;
  if (definition == 0) return 0;
  return CallDefinitionDraw(definition, draw_value, word_a, word_b);
}

// The table has to be filled before a ring is deleted, since DeleteSlotRing finds its routine
// through it.
void WriteSceneLayerClassTables() { WriteClassTable(LayerSlotClassTable(), kLayerSlotSlots); }
void RegisterSceneLayerRoutines(rex::FunctionTableBuilder& builder) { RegisterClassTable(builder, kLayerSlotSlots); }

}  // namespace game
