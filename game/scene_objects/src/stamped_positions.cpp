/*
 * Keeps a table of positions marked with the stamp at which each was written, and the activation
 * counts that switch scene instances on and off. A position written at stamp s can be read while
 * the table's stamp is s + 1, and not before or after. Definitions raise and lower the count of
 * their linked instance, and an instance's update returns early while it is 0. The position
 * reporter joins the two: once active and past its delay, it writes its record's position into its
 * table entry at every update.
 */
#include "game/scene_objects/stamped_positions.h"

#include <atomic>

#include <spdlog/spdlog.h>

#include "game/math/math_data.h"
#include "game/support/class_table.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "rex/memory/guest_heap.h"
#include "scene_objects_internal.h"

namespace game {

using namespace scene_objects_internal;

namespace {

auto StampTable(uint32_t table) { return GuestRef<StampedPositionTable>(table); }
auto Reporter(uint32_t instance) { return GuestRef<PositionReporterInstance>(instance); }

// The sign is tested first, since a negative number cast to unsigned would only be caught by its
// size.
bool EntryInRange(int32_t n) { return n >= 0 && uint32_t(n) < kStampedEntryCount; }

// Activation counts are written on the render thread (definitions) and read
// on the game thread (instance updates).
std::atomic_ref<uint32_t> ActivationWord(uint32_t instance) {
  return std::atomic_ref<uint32_t>(
      *reinterpret_cast<uint32_t*>(GuestToHost(instance + uint32_t(offsetof(SceneInstance, activationCount)))));
}
int32_t AddActivation(uint32_t instance, int32_t delta) {
  return AddGuestWord(instance + uint32_t(offsetof(SceneInstance, activationCount)), delta);
}

constexpr ClassSlot kReporterInstanceSlots[kInstanceSlotCount] = {
    MakeClassSlot<&UpdatePositionReporterInstance>(), MakeClassSlot<&InitPositionReporterInstance>(),
    MakeClassSlot<&ReleaseBaseInstance>()};
constexpr ClassSlot kReporterDefinitionSlots[kDefinitionSlotCount] = {
    MakeClassSlot<&RaiseInstanceActivation>(), MakeClassSlot<&BaseDefinitionValue>(),
    MakeClassSlot<&DeleteSceneDefinition>(), MakeClassSlot<&PassThroughMethod>(),
    MakeClassSlot<&LowerInstanceActivation>()};

}  // namespace

// Positions and changes keep their old contents; the stamps alone decide whether they count.
void ResetStampedPositionTable(uint32_t table) {
  auto t = StampTable(table);
  for (uint32_t n = 0; n < kStampedEntryCount; ++n) t->entries[n].stamp = kStaleStamp;
  t->stamp = 0;
}

// Stores a position together with its change since the last write, if that write was recent
// enough. A second write at the same stamp measures its change from the first one.
void WriteStampedPosition(uint32_t table, int32_t n, float x, float y, float z) {
  if (!EntryInRange(n)) {
    static OnceFlag said;
    if (said.First()) {
      if (auto* log = CoreLogger()) log->warn("[scene] stamped position entry {} is outside 0 to 73; not written", n);
    }
    return;
  }
  auto t = StampTable(table);
  StampedPositionEntry& e = t->entries[n];
  e.written[0] = x;
  e.written[1] = y;
  e.written[2] = z;
  // An entry stamped 7 still counts as recent at table stamp 8, so moving x from 10 to 12 gives a
  // change of 2; at stamp 9 it is too old and the change is zero, which avoids a jump after a gap.
  // The 64-bit compare keeps the subtraction from overflowing.
  if (int64_t(e.stamp) >= int64_t(t->stamp) - 1) {
    for (uint32_t i = 0; i < 4; ++i) e.change[i] = float(e.written[i]) - float(e.position[i]);
  } else {
    const float zero = Load<float>(kImageZero);
    for (uint32_t i = 0; i < 3; ++i) e.change[i] = zero;
  }
  // Has to follow the change, which needs the previous position; the stamp likewise is replaced
  // only after the test above has used it.
  for (uint32_t i = 0; i < 4; ++i) e.position[i] = float(e.written[i]);
  e.stamp = int32_t(t->stamp);
}

// Returns the entry's guest address, or 0 when the number is out of range or the entry was not
// written exactly one stamp ago. An entry stamped 7 is found at table stamp 8 but not at 7 or 9,
// so a write at the current stamp hides the entry until the stamp advances.
uint32_t GetStampedEntry(uint32_t table, int32_t n) {
  if (!EntryInRange(n)) return 0;
  auto t = StampTable(table);
  // The 64 is the byte size of one entry and has to follow any change to its layout.
  const uint32_t entry = table + uint32_t(offsetof(StampedPositionTable, entries)) + 64 * uint32_t(n);
  return int64_t(t->stamp) == int64_t(t->entries[n].stamp) + 1 ? entry : 0;
}

// Counts only while the definition's evaluation count is 0, so repeated evaluations do not pile up
// activations.
void RaiseInstanceActivation(uint32_t definition, uint32_t, int32_t, uint32_t) {
  auto d = GuestRef<SceneDefinition>(definition);
  const uint32_t instance = d->link;
  if (d->evaluationCount != 0 || instance == 0) return;
  if (AddActivation(instance, 1) == 0) {
    // Runs the instance's update at once with a time of 0: a spinning prop does not advance in it
    // but gets its start angle published for the draw.
    CallGuest(VirtualRoutine(instance, kInstanceUpdateSlot), instance, 0u, Load<float>(kImageZero));
  }
}

void LowerInstanceActivation(uint32_t definition) {
  auto d = GuestRef<SceneDefinition>(definition);
  if (d->evaluationCount >= 0 && d->link != 0) AddActivation(d->link, -1);
}

int32_t LoadActivationCount(uint32_t instance) {
  // The word is stored in guest byte order, so the atomic load comes first and the swap works on
  // the loaded copy.
  return int32_t(rex::ByteSwap(ActivationWord(instance).load(std::memory_order_acquire)));
}

uint32_t PositionReporterInstanceClassTable() {
  static const uint32_t table = rex::memory::AllocateGuestData(4 * kInstanceSlotCount);
  return table;
}
uint32_t PositionReporterDefinitionClassTable() {
  static const uint32_t table = rex::memory::AllocateGuestData(4 * kDefinitionSlotCount);
  return table;
}

uint32_t ConstructPositionReporterInstance(uint32_t instance) {
  auto r = Reporter(instance);
  r->base.classTable = PositionReporterInstanceClassTable();
  r->base.record = 0;
  r->base.activationCount = 0;
  r->delayTimer = 0.0f;
  r->entryNumber = -1;
  r->spare = -1;
  return instance;
}

void DestroyPositionReporterInstance(uint32_t instance) {
  Reporter(instance)->base.classTable = PositionReporterInstanceClassTable();
}

void InitPositionReporterInstance(uint32_t instance, uint32_t record, uint32_t environment) {
  Reporter(instance)->base.record = record;
  ResetPositionReporterInstance(instance, environment);
}

// The three bits from bit 21 hold the number of values in the record's field: the first selects a
// reporter slot, the second is a delay. Values (2, 30) give entry 62 and a timer of 30 * -1/60 =
// -0.5, so half a second passes before the first write. A missing or out-of-range slot leaves the
// entry at -1, which means none.
void ResetPositionReporterInstance(uint32_t instance, uint32_t) {
  auto r = Reporter(instance);
  const uint32_t record = r->base.record;
  const uint32_t m = (GuestRef<SceneRecord>(record)->fieldBits & 0xE00000u) >> 21;
  r->base.activationCount = 0;
  r->delayTimer = m >= 2 ? float(Load<int32_t>(FindRecordField(record, 0xE00000, 1))) * Load<float>(kReporterDelayUnit)
                         : Load<float>(kImageZero);
  r->entryNumber = -1;
  if (m != 0) {
    const int32_t s = Load<int32_t>(FindRecordField(record, 0xE00000, 0));
    if (s >= 0 && uint32_t(s) < kReporterSlotCount) r->entryNumber = Load<int32_t>(ReporterEntryMap + 4 * uint32_t(s));
  }
}

// The timer starts at or below zero for a delay of zero or more and counts up; reaching zero opens
// the writes.
void UpdatePositionReporterInstance(uint32_t instance, uint32_t, float time_step) {
  auto r = Reporter(instance);
  if (LoadActivationCount(instance) == 0) return;
  r->delayTimer = std::fmaf(time_step, Load<float>(kSceneTimeUnit), r->delayTimer);
  if (!(float(r->delayTimer) >= Load<float>(kImageZero))) return;
  // Stops a reporter without an entry here, before WriteStampedPosition would spend its one-time
  // warning on it.
  if (r->entryNumber < 0) return;
  // Holds the timer at a fixed value after the delay, so it does not grow for as long as the
  // reporter is active.
  r->delayTimer = Load<float>(kImageOne);
  auto record = GuestRef<SceneRecord>(r->base.record);
  WriteStampedPosition(kStampedPositionTable, r->entryNumber, record->position[0], record->position[1],
                       record->position[2]);
}

uint32_t ConstructPositionReporterDefinition(uint32_t definition, uint32_t record, uint32_t link) {
  return ConstructDerivedDefinition(definition, record, link, PositionReporterDefinitionClassTable());
}

// The delay unit is negative so that a delay becomes a timer below zero. This data has to be in
// place before a reporter is reset, which reads both the map and the unit.
void WriteStampedPositionImageData() {
  // Seven entries of the table for the seven reporter slots.
  const int32_t entries[kReporterSlotCount] = {60, 61, 62, 63, 64, 65, 66};
  for (uint32_t s = 0; s < kReporterSlotCount; ++s) Store<int32_t>(ReporterEntryMap + 4 * s, entries[s]);
  // Delays in frames of 1/60 s; the time step arrives in seconds.
  Store<float>(kReporterDelayUnit, -1.0f / 60.0f);
  Store<float>(kSceneTimeUnit, 1.0f);
}

void WriteStampedPositionClassTables() {
  WriteClassTable(PositionReporterInstanceClassTable(), kReporterInstanceSlots);
  WriteClassTable(PositionReporterDefinitionClassTable(), kReporterDefinitionSlots);
}

void RegisterStampedPositionRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kReporterInstanceSlots);
  RegisterClassTable(builder, kReporterDefinitionSlots);
}

}  // namespace game
