// The path follower set, its animator pool and the path animators' layout,
// resets, derived state and axis rotations.
#include "game/scene/path_followers.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "console/heap.h"
#include "game/cameras/rotations.h"
#include "game/course/area_map.h"
#include "game/course/path_object.h"
#include "game/scene/matrix_transpose.h"
#include "game/scene_objects/scalar_cosine.h"
#include "game/scene_objects/vector_transform.h"
#include "game/support/class_table.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

// These helpers turn a 32-bit guest address into a typed host pointer and do not test it for 0, so
// code that works with an optional block such as slots or pool checks its address first.
PathFollowerSet* FollowerSet(uint32_t set) { return GuestRef<PathFollowerSet>(set).get(); }
PathAnimatorPool* Pool(uint32_t pool) { return GuestRef<PathAnimatorPool>(pool).get(); }
PathAnimator* Animator(uint32_t animator) { return GuestRef<PathAnimator>(animator).get(); }
// The result is the address of the animator inside the entry, not of the entry itself;
// PlacePathAnimator subtracts the same offset to get back. The index is not checked against the
// pool's count, so callers keep it below that.
uint32_t EntryAnimator(uint32_t pool, uint32_t index) {
  return Pool(pool)->entries + uint32_t(sizeof(PathAnimatorPoolEntry)) * index +
         uint32_t(offsetof(PathAnimatorPoolEntry, animator));
}

void SetIdentity(Matrix4x4& m) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) m.m[r][c] = r == c ? 1.0f : 0.0f;
  }
}
void SetIdentityQuaternion(Quaternion& q) {
  q.x = 0.0f;
  q.y = 0.0f;
  q.z = 0.0f;
  q.w = 1.0f;
}
void SetLanes(be<float> (&v)[4], float x, float y, float z, float w) {
  v[0] = x;
  v[1] = y;
  v[2] = z;
  v[3] = w;
}

// Clears the 17 node records to their cleared values.
void ClearNodeRecords(uint32_t records) {
  const float c0 = Load<float>(kFollowerClear);
  for (uint32_t i = 0; i < kFollowerNodeCount; ++i) {
    auto* r = GuestRef<FollowerNodeRecord>(records + uint32_t(sizeof(FollowerNodeRecord)) * i).get();
    // A count of 0 marks the record as empty, since AddFollowerNodeRecord accepts only records
    // whose count is 1 to 16.
    r->count = 0;
    for (auto& f : r->a) f = c0;
    for (uint32_t e = 0; e < 8; ++e) r->elements[e] = c0;
    for (auto& f : r->b) f = c0;
  }
}

// The angle h = k x angle wrapped into [-pi, pi] by whole turns.
float WrappedHalfAngle(float h) {
  constexpr float kPi = 3.14159265358979f;
  // Adding pi with the sign of h makes the later truncation pick the nearest whole turn. For h = 4
  // this gives (4 + 3.1416) / 6.2832 = 1.137, so one turn is taken off and about -2.283 is left; h
  // = -4 gives +2.283.
  const float q = (h + std::copysign(kPi, h)) * Load<float>(kAnimatorInverseTurn);
  int32_t turns;
  // Converting a NaN or an out-of-range float to int32_t is undefined in C++, so those cases are
  // settled before the cast. NaN goes with the lowest value, and the upper literal rounds to 2^31
  // as a float, so whatever reaches the cast fits.
  if (std::isnan(q) || q < -2147483648.0f) {
    turns = std::numeric_limits<int32_t>::min();
  } else if (q >= 2147483647.0f) {
    turns = std::numeric_limits<int32_t>::max();
  } else {
    turns = int32_t(q);
  }
  // The fused form rounds once, which keeps more of the small remainder when many turns are taken
  // off.
  return std::fmaf(-float(turns), Load<float>(kAnimatorFullTurn), h);
}

// Replaces the orientation by a rotation about one axis (lane 0, 1 or 2).
void SetAxisRotation(uint32_t animator, int lane, float angle) {
  // A unit quaternion holds the sine and cosine of half the angle. A quarter turn of 1.5708 gives
  // h = 0.7854, so the chosen lane and w both become about 0.7071.
  const float h = Load<float>(kAnimatorHalfAngle) * angle;
  auto& q = Animator(animator)->orientation;
  q.x = 0.0f;
  q.y = 0.0f;
  q.z = 0.0f;
  const float sine = SinSeries(WrappedHalfAngle(h));
  (lane == 0 ? q.x : lane == 1 ? q.y : q.z) = sine;
  q.w = SinCosScalar(WrappedHalfAngle(h));
  // The rotation matrix is derived from the orientation, so without this call it would still show
  // the old one.
  RecomputePathAnimatorState(animator);
}

// Destroys an animator in place: the derived class, its (empty) hit list, the base.
void DestroyAnimatorObject(uint32_t animator) {
  // The tables are stored in the order in which C++ destructors run, derived first, so the object
  // is left with the base table.
  Animator(animator)->classTable = PathAnimatorClassTable();
  Animator(animator)->classTable = PathAnimatorBodyClassTable();
}

// Slot n when it was handed out by AddFollowerSlot, else 0.
FollowerSlot* HandedOutSlot(uint32_t set, int32_t n) {
  const auto* s = FollowerSet(set);
  // The fixed array size is tested besides slotCount, so the address stays inside the block even
  // if slotCount held a larger number.
  if (s->slots == 0 || n < 0 || n >= s->slotCount || n >= int32_t(kFollowerSlotCount)) return nullptr;
  return GuestRef<FollowerSlot>(s->slots + uint32_t(sizeof(FollowerSlot)) * uint32_t(n)).get();
}

// Fills the second place of the set's class table, so a virtual call through it returns without
// any effect.
void PathFollowerSetNoOp(uint32_t) {}

// The position in each array is the number of the virtual routine, so the order must stay. The
// derived animator table keeps the base's places for destroying and resetting and adds the step as
// its third.
constexpr ClassSlot kSetSlots[] = {MakeClassSlot<&DestroyPathFollowerSet>(), MakeClassSlot<&PathFollowerSetNoOp>()};
constexpr ClassSlot kPoolSlots[] = {MakeClassSlot<&DestroyPathAnimatorPool>()};
constexpr ClassSlot kAnimatorSlots[] = {MakeClassSlot<&DestroyPathAnimator>(), MakeClassSlot<&ResetPathAnimator>(),
                                        MakeClassSlot<&StepPathAnimator>()};
constexpr ClassSlot kAnimatorBodySlots[] = {MakeClassSlot<&DestroyPathAnimatorBody>(),
                                            MakeClassSlot<&ResetPathAnimatorBody>()};

// A table entry is one 4-byte guest address, so three slots take 12 bytes. This only reserves the
// memory; WritePathFollowerClassTables fills it.
uint32_t TableFor(std::size_t slots) { return rex::memory::AllocateGuestData(4 * uint32_t(slots)); }

}  // namespace

// --- Image data and class tables -------------------------------------------------

void WritePathFollowerImageData() {
  // The routines in this group load these values from guest memory instead of using host
  // constants, so this has to run before a set or an animator is created or an axis rotation is
  // set.
  constexpr float kTwoPi = 6.28318530717959f;
  Store<float>(kFollowerClear, 0.0f);
  Store<float>(kFollowerUnit, 1.0f);
  Store<float>(kFollowerSetK1, 1.0f);
  Store<float>(kFollowerSetK2, 0.5f);
  Store<float>(kFollowerPositionScale, 1.0f);
  Store<float>(kFollowerSlotInputScale, 1.0f);
  Store<float>(kAnimatorHalfAngle, 0.5f);
  Store<float>(kAnimatorFullTurn, kTwoPi);
  // This must remain the reciprocal of the full turn above: WrappedHalfAngle counts turns with one
  // and subtracts them with the other.
  Store<float>(kAnimatorInverseTurn, 1.0f / kTwoPi);
  Store<float>(kAnimatorPivotHeight, 0.5f);
  Store<float>(kAnimatorGravity, 9.8f);
  Store<float>(kAnimatorProbeA, -0.5f);
  Store<float>(kAnimatorProbeB, 0.5f);
  Store<float>(kAnimatorProbeC, 1.0f);
  Store<float>(kColourPatchLowerBound, -0.01f);
  Store<float>(kColourPatchSumBound, 1.01f);
  Store<float>(kColourPatchFarDistance, 10.0f);
  Store<float>(kColourPatchByteScale, 1.0f / 255.0f);
  // Resting contact: points moving into the ground, or along it, get an
  // impulse that takes back 1.3 times the speed into the ground, with a
  // friction of half the normal impulse against the sliding.
  Store<float>(kAnimatorContactThresholdA, 0.0f);
  Store<float>(kAnimatorContactThresholdB, 0.05f);
  Store<float>(kAnimatorDrag, 0.1f);
  Store<float>(kAnimatorRestitution, -1.3f);
  Store<float>(kAnimatorFriction, -0.5f);
  Store<float>(kAnimatorFrictionLinear, 1.0f);
  Store<float>(kAnimatorFrictionAngular, 1.0f);
  Store<float>(kAnimatorAngularImpulse, 0.5f);
  Store<float>(kAnimatorAngularDamping, 0.9f);
  Store<float>(kAnimatorBlockMargin, 0.05f);
}

// The static local fixes the address at the first call, so each object of the class gets the same
// table. The three functions below work the same way.
uint32_t PathFollowerSetClassTable() {
  static const uint32_t table = TableFor(std::size(kSetSlots));
  return table;
}
uint32_t PathAnimatorPoolClassTable() {
  static const uint32_t table = TableFor(std::size(kPoolSlots));
  return table;
}
uint32_t PathAnimatorClassTable() {
  static const uint32_t table = TableFor(std::size(kAnimatorSlots));
  return table;
}
uint32_t PathAnimatorBodyClassTable() {
  static const uint32_t table = TableFor(std::size(kAnimatorBodySlots));
  return table;
}

// Asking for the addresses here also allocates a table that no object has needed yet. This has to
// run before a virtual call is made through one of the four tables.
void WritePathFollowerClassTables() {
  WriteClassTable(PathFollowerSetClassTable(), kSetSlots);
  WriteClassTable(PathAnimatorPoolClassTable(), kPoolSlots);
  WriteClassTable(PathAnimatorClassTable(), kAnimatorSlots);
  WriteClassTable(PathAnimatorBodyClassTable(), kAnimatorBodySlots);
}

// Takes the same slot arrays as the table writing, so a routine added to an array reaches both the
// guest tables and the builder.
void RegisterPathFollowerRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kSetSlots);
  RegisterClassTable(builder, kPoolSlots);
  RegisterClassTable(builder, kAnimatorSlots);
  RegisterClassTable(builder, kAnimatorBodySlots);
}

// --- The set --------------------------------------------------------------------

uint32_t ConstructPathFollowerSet(uint32_t set) {
  // The zero fill matters to CreatePathFollowerSet, which takes a non-zero block field as filled
  // contents and would free whatever address happened to be there.
  std::memset(GuestToHost(set), 0, kPathFollowerSetBytes);
  FollowerSet(set)->classTable = PathFollowerSetClassTable();
  return set;
}

// Bit 0 of the flags frees the set's own memory. The blocks it points to are not touched here:
// ReleasePathFollowerSet frees those and has to run while the set can still be read.
uint32_t DestroyPathFollowerSet(uint32_t set, uint32_t flags) {
  FollowerSet(set)->classTable = PathFollowerSetClassTable();
  if ((flags & 1) != 0) console::OperatorDelete(set);
  return set;
}

void CreatePathFollowerSet(uint32_t set) {
  auto* s = FollowerSet(set);
  // A creation over filled contents would lose them: free them first.
  if (s->slots != 0 || s->nodeStates != 0 || s->nodeRecords != 0 || s->pool != 0) ReleasePathFollowerSet(set);
  const float c0 = Load<float>(kFollowerClear), c1 = Load<float>(kFollowerUnit);
  s->word28 = 0;
  s->slotCount = 0;
  // The counts start at 0 because AddFollowerSlot hands them out as ordinals, which for kind 0 are
  // indices into the animator pool.
  for (auto& k : s->kindCounts) k = 0;

  const uint32_t slots = console::OperatorNew(kFollowerSlotCount * uint32_t(sizeof(FollowerSlot)));
  s->slots = slots;
  for (uint32_t n = 0; n < kFollowerSlotCount; ++n) {
    auto* slot = GuestRef<FollowerSlot>(slots + uint32_t(sizeof(FollowerSlot)) * n).get();
    slot->kind = 0;
    slot->ordinal = 0;
    // This is the value that GetFollowerSlotPosition and GetFollowerSlotMatrix return for a valid
    // slot, so a fresh slot reports 1 while a refused one reports -1.
    slot->word8 = 1;
    slot->nearestPoint = c0;
    for (auto& a : slot->angles) a = c0;
    SetIdentity(slot->matrix);
    SetLanes(slot->position, c0, c0, c1, c1);
  }
  s->k1 = Load<float>(kFollowerSetK1);
  s->k2 = Load<float>(kFollowerSetK2);

  const uint32_t states = console::OperatorNew(kFollowerNodeCount * uint32_t(sizeof(FollowerNodeState)));
  s->nodeStates = states;
  for (uint32_t i = 0; i < kFollowerNodeCount; ++i) {
    auto* state = GuestRef<FollowerNodeState>(states + uint32_t(sizeof(FollowerNodeState)) * i).get();
    state->first = -1;
    state->second = -1;
    for (auto& f : state->rest) f = c0;
  }

  const uint32_t pool = console::OperatorNew(uint32_t(sizeof(PathAnimatorPool)));
  auto* p = Pool(pool);
  // The fields are set by hand because the block comes straight from the heap, and destroying the
  // pool later trusts entries to be either 0 or a real array.
  p->classTable = PathAnimatorPoolClassTable();
  p->count = 0;
  p->entries = 0;
  p->course = 0;
  s->pool = pool;
  // The owner passed on is the address of kindCounts inside this set, not of the set's start, so
  // the set must not move while the pool is in use.
  InitPathAnimatorPool(pool, int32_t(kPathAnimatorCount), set + uint32_t(offsetof(PathFollowerSet, kindCounts)));

  s->loopLength = 0;
  s->recordCount = 0;
  s->word444 = 0;
  for (auto* table : {s->tableA, s->tableB, s->tableC}) {
    for (uint32_t i = 0; i < kFollowerNodeCount; ++i) {
      table[i].value = c0;
      table[i].word = 0;
    }
  }
  s->source = 0;
  const uint32_t records = console::OperatorNew(kFollowerNodeCount * uint32_t(sizeof(FollowerNodeRecord)));
  s->nodeRecords = records;
  ClearNodeRecords(records);
}

// Each field is set to 0 once its block is freed, so a second release does nothing and a later
// creation starts fresh. slotCount keeps its value; HandedOutSlot refuses slots because the slots
// address is 0.
void ReleasePathFollowerSet(uint32_t set) {
  auto* s = FollowerSet(set);
  for (auto* field : {&s->slots, &s->nodeStates, &s->nodeRecords}) {
    if (*field != 0) {
      console::OperatorDelete(*field);
      *field = 0;
    }
  }
  if (s->pool != 0) {
    // The flag 1 makes the pool free its own block after it has cleared its entries.
    DestroyPathAnimatorPool(s->pool, 1);
    s->pool = 0;
  }
}

void SetPathFollowerSource(uint32_t set, uint32_t path) {
  auto* s = FollowerSet(set);
  s->source = path;
  // Unbinding with 0 leaves loopLength and the animators' course as they were; only the source
  // that AddFollowerSlot tests is changed.
  if (path == 0) return;
  s->loopLength = Load<int32_t>(path + 8);
  if (s->pool != 0) SetPathAnimatorPoolCourse(s->pool, path);
}

void ClearPathFollowerSource(uint32_t set) { FollowerSet(set)->source = 0; }

// Stores a record and its state under a node index and returns 1, or returns 0 and changes nothing
// when an argument is out of range or the set has no blocks. Writing the same index again replaces
// the record but still raises recordCount, which therefore counts accepted calls and not distinct
// nodes.
uint32_t AddFollowerNodeRecord(uint32_t set, uint32_t index, uint32_t record, int32_t word, float value) {
  auto* s = FollowerSet(set);
  if (index >= kFollowerNodeCount || record == 0 || word < 0) return 0;
  if (s->nodeRecords == 0 || s->nodeStates == 0) return 0;  // not created
  const int32_t count = Load<int32_t>(record);
  if (count < 1 || count > 16) return 0;
  auto* state = GuestRef<FollowerNodeState>(s->nodeStates + uint32_t(sizeof(FollowerNodeState)) * index).get();
  state->value = value;
  state->word = word;
  // The whole record is copied, not just the elements in use, and memmove allows the source to
  // overlap the set's own storage.
  std::memmove(GuestToHost(s->nodeRecords + uint32_t(sizeof(FollowerNodeRecord)) * index), GuestToHost(record),
               sizeof(FollowerNodeRecord));
  s->recordCount = s->recordCount + 1;
  return 1;
}

void ResetFollowerNodeRecords(uint32_t set) {
  // Only the records are cleared: recordCount and the node states keep their values, and a set
  // without records is left alone.
  if (const uint32_t records = FollowerSet(set)->nodeRecords; records != 0) ClearNodeRecords(records);
}

// --- The follower slots ------------------------------------------------------------

int32_t AddFollowerSlot(uint32_t set, int32_t kind, float x, float y, float z, float a, float b, float c) {
  // The kind indexes kindCounts here and below, so it is checked before anything else. All
  // refusals return -1 and leave the set unchanged.
  if (kind < 0 || kind >= int32_t(kFollowerKinds)) return -1;
  auto* s = FollowerSet(set);
  if (s->slots == 0) return -1;
  const int32_t n = s->slotCount;
  // A slot of kind 0 takes the animator whose index is its ordinal, so the pool must still have
  // one. With 4 animators the fourth slot gets ordinal 3 and the fifth is refused; other kinds
  // need none.
  const bool no_animator = kind == 0 && (s->pool == 0 || s->kindCounts[0] >= Pool(s->pool)->count);
  if (n >= int32_t(kFollowerSlotCount) || no_animator) {
    static OnceFlag said;
    // The flag lets the warning through once, so a caller that keeps trying against a full set
    // does not flood the log.
    if (said.First()) {
      if (auto* log = CoreLogger()) {
        log->warn("[scene] follower slots: no room for a slot of kind {} ({} slots, {} animators used)", kind, n,
                  int32_t(s->kindCounts[0]));
      }
    }
    return -1;
  }
  const uint32_t at = s->slots + uint32_t(sizeof(FollowerSlot)) * uint32_t(n);
  auto* slot = GuestRef<FollowerSlot>(at).get();
  const float scale = Load<float>(kFollowerSlotInputScale);
  const float xs = x * scale, ys = y * scale, zs = z * scale;
  slot->angles[0] = a;
  slot->kind = kind;
  slot->angles[1] = b;
  slot->angles[2] = c;
  // The scaled position and the angles are kept apart from the current pose, because
  // RefreshFollowerSlot needs them to restore the slot.
  SetLanes(slot->added, xs, ys, zs, Load<float>(kFollowerUnit));
  // The angles are stored as a, b, c but passed as a, c, b. UpdateFollowerSlot uses the same
  // order, and the two have to stay alike.
  BuildRotationFromAngles(at + uint32_t(offsetof(FollowerSlot, matrix)), a, c, b);
  // Without a bound course there is no nearest point: index 0.
  slot->nearestPoint = s->source != 0 ? float(FindNearestPathPointAll(s->source, xs, zs)) : 0.0f;
  // This must be set before the update below, which uses it to pick the animator. The count itself
  // is raised only afterwards, so the third slot of a kind gets ordinal 2.
  slot->ordinal = s->kindCounts[kind];
  s->slotCount = n + 1;  // handed out: the update below may use it
  UpdateFollowerSlot(set, n, xs, ys, zs, a, b, c);
  s->kindCounts[kind] = s->kindCounts[kind] + 1;
  return n;
}

void UpdateFollowerSlot(uint32_t set, int32_t n, float x, float y, float z, float a, float b, float c) {
  auto* slot = HandedOutSlot(set, n);
  if (slot == nullptr) return;
  slot->position[1] = y;
  slot->position[2] = z;
  slot->position[0] = x;
  const float scale = Load<float>(kFollowerPositionScale);
  // The fourth lane is not set from the arguments and is scaled in place, so it keeps its starting
  // value of 1 as long as the scale is 1.
  for (auto& lane : slot->position) lane = lane * scale;
  const uint32_t at = rex::HostToGuest(slot);
  BuildRotationFromAngles(at + uint32_t(offsetof(FollowerSlot, matrix)), a, c, b);
  // For kind 0 the animator has the last word. It is reset and placed at the new pose, which drops
  // any motion it had, and its own pose then replaces the position and matrix written above.
  if (slot->kind == 0) {
    const uint32_t pool = FollowerSet(set)->pool;
    PlacePathAnimator(pool, uint32_t(int32_t(slot->ordinal)), x, y, z, a, b, c);
    GetPathAnimatorPose(pool, uint32_t(int32_t(slot->ordinal)), at + uint32_t(offsetof(FollowerSlot, position)),
                        at + uint32_t(offsetof(FollowerSlot, matrix)));
  }
}

// Puts the slot back to the pose it was added with: updates change position and matrix but never
// added or angles. For kind 0 this also restarts the animator.
void RefreshFollowerSlot(uint32_t set, int32_t n) {
  const auto* slot = HandedOutSlot(set, n);
  if (slot == nullptr) return;
  UpdateFollowerSlot(set, n, slot->added[0], slot->added[1], slot->added[2], slot->angles[0], slot->angles[1],
                     slot->angles[2]);
}

namespace {

// Shared by the two getters below. A refused slot returns -1 and leaves the output untouched;
// otherwise the result is the slot's word8.
int32_t CopyFromSlot(uint32_t set, uint32_t out, int32_t n, uint32_t offset, uint32_t bytes) {
  const auto* slot = HandedOutSlot(set, n);
  if (slot == nullptr || slot->kind < 0 || slot->kind >= int32_t(kFollowerKinds)) return -1;
  // Source and target are both guest memory, so the raw bytes are copied and no lane needs its
  // byte order changed.
  std::memmove(GuestToHost(out), reinterpret_cast<const uint8_t*>(slot) + offset, bytes);
  return slot->word8;
}

}  // namespace

int32_t GetFollowerSlotPosition(uint32_t set, uint32_t out, int32_t n) {
  return CopyFromSlot(set, out, n, uint32_t(offsetof(FollowerSlot, position)), 16);
}
int32_t GetFollowerSlotMatrix(uint32_t set, uint32_t out, int32_t n) {
  return CopyFromSlot(set, out, n, uint32_t(offsetof(FollowerSlot, matrix)), 64);
}

// --- The animator pool ------------------------------------------------------------

void InitPathAnimatorPool(uint32_t pool, int32_t count, uint32_t owner) {
  auto* p = Pool(pool);
  p->owner = owner;
  p->count = count;
  // An empty pool gets no block at all, and entries = 0 is what the other pool routines test for.
  if (count == 0) {
    p->entries = 0;
    return;
  }
  constexpr uint32_t kLargest = std::numeric_limits<uint32_t>::max();
  constexpr uint32_t kEntry = uint32_t(sizeof(PathAnimatorPoolEntry));
  // A count past the limit, or a negative one read as unsigned, asks for the largest size instead
  // of a product that wrapped round to a small block.
  uint32_t size = uint32_t(count) < 4709394u ? kEntry * uint32_t(count) : kLargest;
  // Adds the 16-byte header in front of the entries, saturating again where the sum would wrap.
  size = size <= kLargest - 16 ? size + 16 : kLargest;
  // A saturated request is one no heap can meet.
  const uint32_t block = size == kLargest ? 0 : console::OperatorNewForInput(size);
  uint32_t entries = 0;
  if (block != 0) {
    // The header's first word keeps the number of entries. DestroyPathAnimatorPoolEntries reads it
    // back from 16 bytes before the first entry, so both places must agree on the layout.
    Store<int32_t>(block, count);
    entries = block + 16;
    // Has to be stored before the loop, because EntryAnimator finds each animator through the
    // pool's entries field.
    p->entries = entries;
    for (uint32_t i = 0; i < uint32_t(count); ++i) InitPathAnimator(EntryAnimator(pool, i));
  }
  p->entries = entries;
  if (entries == 0) return;  // nothing to reset
  for (uint32_t i = 0; i < uint32_t(count); ++i) ResetPathAnimator(EntryAnimator(pool, i));
}

void SetPathAnimatorPoolCourse(uint32_t pool, uint32_t path) {
  auto* p = Pool(pool);
  p->course = path;
  if (p->entries == 0) return;
  // The path goes to each entry, placed or not. ResetPathAnimator leaves the course alone, so an
  // animator placed later still has it.
  for (int32_t i = 0; i < p->count; ++i) SetPathAnimatorCourse(EntryAnimator(pool, uint32_t(i)), path);
}

void PlacePathAnimator(uint32_t pool, uint32_t index, float x, float y, float z, float a, float b, float c) {
  const uint32_t animator = EntryAnimator(pool, index);
  // The reset clears momentum, forces and the blocked state, so the animator starts at rest
  // whatever it did before. It has to come first, since it would wipe the position and rotation
  // set below.
  ResetPathAnimator(animator);
  auto* an = Animator(animator);
  an->position[0] = x;
  an->position[1] = y;
  an->position[2] = z;
  SetPathAnimatorRotationX(animator, a);
  SetPathAnimatorRotationY(animator, b);
  SetPathAnimatorRotationZ(animator, c);
  an->word500 = 0;
  // Steps back from the animator to the entry around it, undoing the offset that EntryAnimator
  // added, to reach the words in front.
  auto* entry = GuestRef<PathAnimatorPoolEntry>(animator - uint32_t(offsetof(PathAnimatorPoolEntry, animator))).get();
  entry->word0 = 0;
  entry->word4 = 1;
  an->word880 = 0;
  an->word884 = 0;
}

void GetPathAnimatorPose(uint32_t pool, uint32_t index, uint32_t position, uint32_t matrix) {
  const auto* an = Animator(EntryAnimator(pool, index));
  const float scale = Load<float>(kFollowerPositionScale), c0 = Load<float>(kFollowerClear);
  const float h = scale * an->pivotHeight;
  // All four lanes are written; after a placement the fourth is the 0 that the reset left, as only
  // x, y and z are set there.
  for (uint32_t i = 0; i < 4; ++i) Store<float>(position + 4 * i, an->position[i] * scale);
  Matrix4x4 m;
  SetIdentity(m);
  // Moving down by h, rotating and moving back up turns the body about the point (0, h, 0) instead
  // of its origin. With h = 0.5, a half turn about x takes the origin to (0, 1, 0) and leaves the
  // pivot where it is. The body's position is not part of this matrix.
  TranslateMatrix(m, m, c0, -h, c0);
  MultiplyMatrix4x4(m, m, an->rotation);
  TranslateMatrix(m, m, c0, h, c0);
  *GuestRef<Matrix4x4>(matrix) = m;
}

void ClearPathAnimatorPool(uint32_t pool) {
  auto* p = Pool(pool);
  // Clearing the count first is harmless, because the entries are destroyed by the number in their
  // block header and not by this field.
  p->count = 0;
  if (p->entries != 0) {
    DestroyPathAnimatorPoolEntries(p->entries, 3);
    p->entries = 0;
  }
}

uint32_t DestroyPathAnimatorPool(uint32_t pool, uint32_t flags) {
  Pool(pool)->classTable = PathAnimatorPoolClassTable();
  // The entries go before the pool's own memory, since their address is read from the pool.
  ClearPathAnimatorPool(pool);
  if ((flags & 1) != 0) console::OperatorDelete(pool);
  return pool;
}

// Bit 1 of the flags selects a whole array with its header, and bit 0 frees the memory. So 3
// destroys all entries and frees the block from its header on, 2 only destroys them, and 1
// destroys and frees a single entry that has no header.
void DestroyPathAnimatorPoolEntries(uint32_t entries, uint32_t flags) {
  constexpr uint32_t kEntry = uint32_t(sizeof(PathAnimatorPoolEntry));
  constexpr uint32_t kAt = uint32_t(offsetof(PathAnimatorPoolEntry, animator));
  if ((flags & 2) != 0) {
    const int32_t n = Load<int32_t>(entries - 16);
    // Runs from the last entry to the first, the reverse of the order in which they were built.
    for (int32_t i = n - 1; i >= 0; --i) DestroyAnimatorObject(entries + kEntry * uint32_t(i) + kAt);
    if ((flags & 1) != 0) console::OperatorDelete(entries - 16);
  } else {
    DestroyAnimatorObject(entries + kAt);
    if ((flags & 1) != 0) console::OperatorDelete(entries);
  }
}

// --- The animators ------------------------------------------------------------------

void InitPathAnimator(uint32_t animator) {
  // Built in the order of C++ constructors: the base part is reset under the base table, then the
  // derived table takes its place.
  Animator(animator)->classTable = PathAnimatorBodyClassTable();
  ResetPathAnimatorBody(animator);
  Animator(animator)->classTable = PathAnimatorClassTable();
  // Neither reset touches the hit list, so it has to be emptied here before first use.
  ClearAreaHitList(animator + uint32_t(offsetof(PathAnimator, hits)));
  ResetPathAnimator(animator);
}

void ResetPathAnimatorBody(uint32_t animator) {
  auto* a = Animator(animator);
  a->mass = 1.0f;
  a->inverseMass = 1.0f;
  SetIdentity(a->inertia);
  SetIdentity(a->inverseInertia);
  // The recomputation at the end reads this matrix before it writes it, so the identity must be in
  // place by then.
  SetIdentity(a->rotation);
  for (auto* v : {&a->position, &a->momentum, &a->angularMomentum, &a->force, &a->torque, &a->reference}) {
    SetLanes(*v, 0.0f, 0.0f, 0.0f, 0.0f);
  }
  SetIdentityQuaternion(a->orientation);
  RecomputePathAnimatorState(animator);
}

void ResetPathAnimator(uint32_t animator) {
  // The base reset comes first and already derives the state. What follows changes no momentum or
  // orientation, so that state still holds.
  ResetPathAnimatorBody(animator);
  auto* a = Animator(animator);
  a->blocked = 0;
  for (uint32_t i = 0; i < 3; ++i) {
    a->forceSum[i] = 0.0f;
    a->torqueSum[i] = 0.0f;
  }
  a->mass = 1.0f;
  a->inverseMass = 1.0f;
  SetIdentity(a->inertia);
  SetIdentity(a->inverseInertia);
  a->pivotHeight = Load<float>(kAnimatorPivotHeight);
  a->gravity = Load<float>(kAnimatorGravity);
  const float pa = Load<float>(kAnimatorProbeA), pb = Load<float>(kAnimatorProbeB), pc = Load<float>(kAnimatorProbeC);
  // The first probe stands at (0, 1, 0). The other four go round a square in the plane y = 0, from
  // (-0.5, 0, 0.5) to (-0.5, 0, -0.5), and the fourth lane of 1 marks them as points that a
  // translation moves.
  SetLanes(a->probes[0], 0.0f, pc, 0.0f, 1.0f);
  SetLanes(a->probes[1], pa, 0.0f, pb, 1.0f);
  SetLanes(a->probes[2], pb, 0.0f, pb, 1.0f);
  SetLanes(a->probes[3], pb, 0.0f, pa, 1.0f);
  SetLanes(a->probes[4], pa, 0.0f, pa, 1.0f);
}

void RecomputePathAnimatorState(uint32_t animator) {
  auto* a = Animator(animator);
  const float inverse_mass = a->inverseMass;
  // Velocity is momentum times inverse mass, so momentum is the value to change; a velocity
  // written directly is lost at the next call.
  for (uint32_t i = 0; i < 4; ++i) a->velocity[i] = inverse_mass * a->momentum[i];
  // World inverse inertia from the rotation of the previous orientation.
  Matrix4x4 turned;
  MultiplyMatrix4x4(turned, a->rotation, a->inverseInertia);
  const uint32_t world = animator + uint32_t(offsetof(PathAnimator, worldInverseInertia));
  // Builds rotation x inverse inertia x transposed rotation. The result field first serves as
  // scratch space for the transpose, which is then copied out so that the product does not
  // overwrite its own input.
  TransposeMatrix4x4(world, animator + uint32_t(offsetof(PathAnimator, rotation)));
  const Matrix4x4 transposed = a->worldInverseInertia;
  MultiplyMatrix4x4(a->worldInverseInertia, turned, transposed);
  // Needs the finished world matrix, so it stays after the product.
  TransformVector4(animator + uint32_t(offsetof(PathAnimator, angularVelocity)),
                   animator + uint32_t(offsetof(PathAnimator, angularMomentum)), world);
  // A zero quaternion has no direction: it becomes the identity rotation
  // instead of non-finite lanes.
  auto& q = a->orientation;
  if (q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && q.w == 0.0f) {
    SetIdentityQuaternion(q);
  } else {
    NormalizeVector4(animator + uint32_t(offsetof(PathAnimator, orientation)));
  }
  // The rotation is renewed last, so a new orientation reaches the world inverse inertia one call
  // later. With the identity inertia that the resets store, the product is the identity for any
  // rotation and the delay does not show.
  QuaternionToMatrix4x4(animator + uint32_t(offsetof(PathAnimator, rotation)),
                        animator + uint32_t(offsetof(PathAnimator, orientation)));
}

void SetPathAnimatorRotationX(uint32_t animator, float angle) { SetAxisRotation(animator, 0, angle); }
void SetPathAnimatorRotationY(uint32_t animator, float angle) { SetAxisRotation(animator, 1, angle); }
void SetPathAnimatorRotationZ(uint32_t animator, float angle) { SetAxisRotation(animator, 2, angle); }

void SetPathAnimatorCourse(uint32_t animator, uint32_t course) { Animator(animator)->course = course; }

uint32_t DestroyPathAnimator(uint32_t animator, uint32_t flags) {
  DestroyAnimatorObject(animator);
  if ((flags & 1) != 0) console::OperatorDelete(animator);
  return animator;
}

// The base class counterpart of DestroyPathAnimator: it stores only the base table and frees the
// memory when bit 0 is set.
uint32_t DestroyPathAnimatorBody(uint32_t animator, uint32_t flags) {
  Animator(animator)->classTable = PathAnimatorBodyClassTable();
  if ((flags & 1) != 0) console::OperatorDelete(animator);
  return animator;
}

void QuaternionToMatrix4x4(uint32_t matrix, uint32_t quaternion) {
  const auto& q = *GuestRef<Quaternion>(quaternion);
  // Expects a unit quaternion, which RecomputePathAnimatorState ensures by normalising first;
  // another length would add scale to the matrix.
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  const auto pair = [](float a, float b, float c) { return std::fmaf(a, b, c) * 2.0f; };
  // Works out 1 - 2(a*a + b*b), while pair gives 2(a*b + c). For a quarter turn about z, with z =
  // w = 0.7071, m[0][0] is 0, m[0][1] is 1, m[1][0] is -1 and m[2][2] is 1, so the rows are the
  // turned axes.
  const auto diagonal = [](float a, float b) { return -std::fmaf(std::fmaf(a, a, b * b), 2.0f, -1.0f); };
  Matrix4x4 m;
  m.m[0][0] = diagonal(y, z);
  m.m[0][1] = pair(x, y, w * z);
  m.m[0][2] = pair(x, z, -(w * y));
  m.m[1][0] = pair(x, y, -(w * z));
  m.m[1][1] = diagonal(x, z);
  m.m[1][2] = pair(y, z, w * x);
  m.m[2][0] = pair(x, z, w * y);
  m.m[2][1] = pair(y, z, -(w * x));
  m.m[2][2] = diagonal(x, y);
  // The last row and column are those of the identity, so the matrix rotates without moving.
  for (int i = 0; i < 3; ++i) {
    m.m[i][3] = 0.0f;
    m.m[3][i] = 0.0f;
  }
  m.m[3][3] = 1.0f;
  *GuestRef<Matrix4x4>(matrix) = m;
}

}  // namespace game
