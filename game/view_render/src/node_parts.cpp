/*
 * Creates, steps and releases the parts of a node, where a part drives one matrix of the node's
 * table relative to a parent matrix. CreateNodeParts checks the record table, makes a part of one
 * of three kinds for each accepted record and keeps their addresses in a list of count and array.
 * UpdateNodeParts then walks the list, calling through class tables first the step, which moves
 * the animator or angle, and then the evaluation, which writes the matrix. The class tables must
 * be written and their routines registered before a part is created, since set-up itself is a call
 * through them.
 */
#include "game/view_render/node_parts.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

#include <spdlog/spdlog.h>

#include "console/heap.h"
#include "game/cameras/rotations.h"
#include "game/math/math.h"
#include "game/math/math_data.h"
#include "game/scene_objects/scalar_cosine.h"
#include "game/support/class_table.h"
#include "game/support/float_words.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "game/support/stack_frame.h"
#include "game/support/stand_in.h"
#include "game/view_render/part_animators.h"
#include "game/view_render/view_nodes.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

float PartConstant(uint32_t address) { return Load<float>(address); }

void PartIdentity(uint32_t m) {
  for (uint32_t i = 0; i < 16; ++i) Store<float>(m + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
}

// The rotation about axis 1 (x), 2 (y) or 3 (z) multiplied into x; any other
// axis value leaves x as it is.
void RotateAbout(uint32_t x, int32_t axis, float angle) {
  if (axis < 1 || axis > 3) return;
  GuestStackFrame frame;
  const uint32_t scratch = frame.Allocate(64);
  if (axis == 1) BuildRotationX(scratch, angle);
  if (axis == 2) BuildRotationY(scratch, angle);
  if (axis == 3) BuildRotationZ(scratch, angle);
  MultiplyMatrix4x4(x, x, scratch);
}

// The part's own matrix and its parent's, or 0 when an index lies outside
// the table (set-up refuses such parts; a part made by hand may carry one).
bool PartMatrices(uint32_t part, uint32_t table, uint32_t& own, uint32_t& parent) {
  const int32_t i = Load<int16_t>(part + 84), j = Load<int16_t>(part + 86);
  // The indices are loaded signed, so a stored 0xFFFF arrives as -1 and is refused before the
  // unsigned comparison. On false the callers return at once and the table keeps its earlier
  // contents.
  if (i < 0 || j < 0 || uint32_t(i) >= kNodeMatrixCount || uint32_t(j) >= kNodeMatrixCount) return false;
  own = table + 64 * uint32_t(i);
  parent = table + 64 * uint32_t(j);
  return true;
}

void CallPartSlot(uint32_t part, uint32_t slot, uint32_t argument) {
  CallGuest(VirtualRoutine(part, slot), part, argument);
}

// A part need not have an animator; the call is then skipped, so stepping or resetting such a part
// is harmless to its other state.
void CallAnimatorSlot(uint32_t part, uint32_t slot, uint32_t argument) {
  const uint32_t animator = Load<uint32_t>(part + 80);
  if (animator != 0) CallGuest(VirtualRoutine(animator, slot), animator, argument);
}

// The flag belongs to the caller, so each kind of refusal has its own single warning, however many
// nodes run into it.
void WarnPartOnce(OnceFlag& once, const std::string& text) {
  if (!once.First()) return;
  if (auto* log = CoreLogger()) log->warn("[view] {}", text);
}

constexpr uint32_t kNodePartClassTable = 0x82010058;

// The position in these arrays is the slot number, so the four arrays must keep the same order:
// delete, step, evaluate, set-up, point lists, reset. The base kind has no evaluation routine,
// which is why CreateNodeParts replaces the base class word before a part is used.
constexpr ClassSlot kBaseSlots[kPartSlotCount] = {
    MakeClassSlot<&DeleteNodePart>(), MakeClassSlot<&StepPartAnimator>(),   {},
    MakeClassSlot<&InitNodePart>(),   MakeClassSlot<&EmptyNodeMethodA>(), MakeClassSlot<&ResetPartAnimator>()};
constexpr ClassSlot kSpinningSlots[kPartSlotCount] = {
    MakeClassSlot<&DeleteNodePart>(),   MakeClassSlot<&StepSpinTrack>(), MakeClassSlot<&BuildPartMatrix>(),
    MakeClassSlot<&InitSpinningPart>(), MakeClassSlot<&EmptyNodeMethodA>(), MakeClassSlot<&ResetPartAngle>()};
constexpr ClassSlot kAxisSlots[kPartSlotCount] = {
    MakeClassSlot<&DeleteNodePart>(), MakeClassSlot<&StepPartAnimator>(), MakeClassSlot<&EvaluateAxisTrack>(),
    MakeClassSlot<&InitAxisTrack>(),  MakeClassSlot<&EmptyNodeMethodA>(), MakeClassSlot<&ResetPartAnimator>()};
constexpr ClassSlot kPointSlots[kPartSlotCount] = {
    MakeClassSlot<&DeleteNodePart>(), MakeClassSlot<&StepPartAnimator>(),     MakeClassSlot<&BuildAnimatedPartMatrix>(),
    MakeClassSlot<&InitPointPart>(),  MakeClassSlot<&UpdatePartPointLists>(), MakeClassSlot<&ResetPointPart>()};

}  // namespace

// The function-local static allocates the table on the first call and returns the same address
// afterwards, so class words already stored in parts stay valid. The contents come from
// WriteNodePartClassTables.
uint32_t SpinningPartClassTable() {
  static const uint32_t table = rex::memory::AllocateGuestData(4 * kPartSlotCount);
  return table;
}
uint32_t AxisTrackClassTable() {
  static const uint32_t table = rex::memory::AllocateGuestData(4 * kPartSlotCount);
  return table;
}
uint32_t PointPartClassTable() {
  static const uint32_t table = rex::memory::AllocateGuestData(4 * kPartSlotCount);
  return table;
}

float WrappedToHalfTurn(float x) {
  // pi as a float with the sign bit of x, then whole turns of (x + that)
  // taken off in one fused step.
  const float h = std::bit_cast<float>(std::bit_cast<uint32_t>(std::numbers::pi_v<float>) |
                                       (std::bit_cast<uint32_t>(x) & 0x80000000u));
  const float s = x + h;
  const float q = s * PartConstant(kAngleInversePeriod);
  // Adding half a turn of x's own sign before dropping the fraction makes n the nearest whole
  // number of turns. For x = 4 the sum is 7.14, n is 1 and the result is 4 - 6.28 = -2.28; for x =
  // 1 the sum is 4.14, n is 0 and x comes back unchanged.
  const float n = float(TruncateToWord(q));
  return -std::fmaf(n, PartConstant(kAnglePeriod), -x);
}

void WrapAngleToHalfTurn(uint32_t angle) { Store<float>(angle, WrappedToHalfTurn(Load<float>(angle))); }

// Expects a block the caller has already cleared, as it sets only the class, animator, indices and
// the two lists. The zero animator matters, since stepping, resetting and evaluating all take 0 to
// mean there is none.
uint32_t ConstructNodePart(uint32_t part) {
  auto p = GuestRef<NodePart>(part);
  p->classTable = kNodePartClassTable;
  p->animator = 0;
  p->matrix = 0;
  p->parent = 0;
  InitPointList(part + offsetof(NodePart, listA));
  InitPointList(part + offsetof(NodePart, listB));
  return part;
}

void InitNodePart(uint32_t part, uint32_t definition) {
  auto p = GuestRef<NodePart>(part);
  p->matrix = int16_t(Load<uint16_t>(definition));
  p->parent = int16_t(Load<uint16_t>(definition + 2));
  BuildRotationFromAngles(part + 16, Load<float>(definition + 20), Load<float>(definition + 24),
                          Load<float>(definition + 28));
  // Offset 64 is row 3 of the matrix at +16 (16 + 48), so the rotation and these three words
  // together form the part's rest placement, which the evaluation routines multiply in.
  for (uint32_t i = 0; i < 3; ++i) Store<float>(part + 64 + 4 * i, Load<float>(definition + 8 + 4 * i));
  CreatePartAnimator(part, definition);
}

void InitSpinningPart(uint32_t part, uint32_t definition) {
  InitNodePart(part, definition);
  const float s = PartConstant(kSpinRateScale), z = PartConstant(kImageZero);
  Store<int32_t>(part + kSpinAxis, Load<uint8_t>(definition + 5) & 3);
  Store<float>(part + kSpinAngle, z);
  WrapAngleToHalfTurn(part + kSpinAngle);
  const float w = s * Load<float>(definition + 32);
  Store<float>(part + kSpinBaseRate, w);
  const uint32_t type = Load<uint8_t>(definition + 4) & 3;
  for (uint32_t c = 0; c < 3; ++c) {
    const bool rated = type == 1 || (type >= 2 && c == 0);
    // The low two type bits choose which channels have a rate: 0 none, 1 all three, 2 and 3 the
    // first alone. What is stored is the difference from the base rate, because StepSpinTrack adds
    // the base back. Leaving out the scale, a base of 10 and a channel of 30 store 20, so the
    // speed runs from 10 at phase 0 to 30 at phase 1.
    const float rate = rated ? std::fmaf(Load<float>(definition + 36 + 4 * c), s, -w) : z;
    Store<float>(part + kSpinChannelRates + 4 * c, rate);
  }
}

void InitTrackValues(uint32_t part, uint32_t definition) {
  Store<int32_t>(part + kPointAxis, Load<uint8_t>(definition + 5) & 3);
  Store<float>(part + kPointAngleRate, Load<float>(definition + 32));
  // The offset keeps x, y, z in the record's order and the rest value as
  // its w, so that adding it leaves row 3 a point.
  Store<float>(part + kPointOffset, Load<float>(definition + 36));
  Store<float>(part + kPointOffset + 4, Load<float>(definition + 40));
  Store<float>(part + kPointOffset + 8, Load<float>(definition + 44));
  Store<float>(part + kPointOffset + 12, PartConstant(kImageZero));
  for (uint32_t i = 0; i < 3; ++i) Store<float>(part + kPointScales + 4 * i, Load<float>(definition + 48 + 4 * i));
}

void InitPointPart(uint32_t part, uint32_t definition) {
  InitNodePart(part, definition);
  InitTrackValues(part, definition);
  // Here the offset is scaled after the shared set-up, whereas InitAxisTrack leaves it as the
  // record has it. The two evaluation routines therefore read the same words in different units.
  // The w is zero and stays zero.
  for (uint32_t i = 0; i < 4; ++i) {
    const uint32_t at = part + kPointOffset + 4 * i;
    Store<float>(at, Load<float>(at) * kWaveVectorScale);
  }
  const float start = std::fmaf(float(Load<uint8_t>(definition + 6)), kWaveStartScale,
                                float(Load<uint8_t>(definition + 7)) * kWaveStartFine);
  Store<float>(part + kWaveStartValue, start);
  // One pass over both lists gives their sums values before the part is evaluated for the first
  // time.
  UpdatePartPointLists(part);
}

void InitAxisTrack(uint32_t part, uint32_t definition) {
  InitNodePart(part, definition);
  InitTrackValues(part, definition);
}

void EvaluateAxisTrack(uint32_t part, uint32_t table) {
  uint32_t x = 0, parent = 0;
  if (!PartMatrices(part, table, x, parent)) return;
  const float u = PartConstant(kImageOne), z = PartConstant(kImageZero);
  const uint32_t animator = Load<uint32_t>(part + kPartAnimatorOffset);
  // Without an animator the phase is 0, which gives unit scales, no turn and no offset, so the
  // part sits at its rest placement under its parent.
  const float p = animator != 0 ? Load<float>(animator + 4) : z;
  float scale[3];
  for (uint32_t i = 0; i < 3; ++i) {
    const float g = Load<float>(part + kPointScales + 4 * i);
    const float d = g - u;
    // Growth on x and shrinking on y and z ease in: the step is weighted by
    // how far the phase has taken it.
    const bool eased = i == 0 ? d < z : d > z;
    // The weighted form applies to x for a scale below 1 and to y and z for a scale above 1; other
    // cases are linear in p. Both meet at the ends, 1 at p = 0 and g at p = 1. For y with g = 2
    // and p = 0.5, d is 1 and e is 0.75, giving 1.375 where the linear form gives 1.5.
    const float e = eased ? d * (u + d * p) / g : d;
    scale[i] = u + e * p;
  }
  PartIdentity(x);
  // A stride of 20 bytes walks the diagonal: elements 0, 5 and 10.
  for (uint32_t i = 0; i < 3; ++i) Store<float>(x + 20 * i, scale[i]);
  RotateAbout(x, Load<int32_t>(part + kPointAxis), Load<float>(part + kPointAngleRate) * p);
  MultiplyMatrix4x4(x, x, part + 16);
  for (uint32_t i = 0; i < 4; ++i) {
    const uint32_t at = x + 48 + 4 * i;
    // The offset goes in after the rest placement and before the parent, so it moves the part
    // along the parent's axes and is not turned or scaled by the part's own motion.
    Store<float>(at, Load<float>(at) + p * Load<float>(part + kPointOffset + 4 * i));
  }
  MultiplyMatrix4x4(x, x, parent);
}

// The order is spin, rest placement, parent, so the part turns about its own origin. The parent
// matrix is taken from the table as it stands at that moment, so the result depends on the parent
// having been evaluated earlier in the pass.
void BuildPartMatrix(uint32_t part, uint32_t table) {
  uint32_t x = 0, parent = 0;
  if (!PartMatrices(part, table, x, parent)) return;
  PartIdentity(x);
  RotateAbout(x, Load<int32_t>(part + kSpinAxis), Load<float>(part + kSpinAngle));
  MultiplyMatrix4x4(x, x, part + 16);
  MultiplyMatrix4x4(x, x, parent);
}

void BuildAnimatedPartMatrix(uint32_t part, uint32_t table) {
  uint32_t x = 0, parent = 0;
  if (!PartMatrices(part, table, x, parent)) return;
  const float k = PartConstant(kAnimatedAngleScale);
  PartIdentity(x);
  const float angle = float(Load<float>(part + kPointAngleInput) * Load<float>(part + kPointAngleRate)) * k;
  RotateAbout(x, Load<int32_t>(part + kPointAxis), angle);
  MultiplyMatrix4x4(x, x, part + 16);
  const float o[4] = {Load<float>(part + kPointOffset), Load<float>(part + kPointOffset + 4),
                      Load<float>(part + kPointOffset + 8), Load<float>(part + kPointOffset + 12)};
  const float e[4] = {float(o[0] * Load<float>(part + kPointScaleX)) * k,
                      float(o[1] * Load<float>(part + kPointScaleY)) * k,
                      float(o[2] * Load<float>(part + kPointScaleZ)) * k, o[3]};
  for (uint32_t i = 0; i < 4; ++i) {
    const uint32_t at = x + 48 + 4 * i;
    // Each axis moves by its offset plus a share of that offset set by the matching scale input:
    // with o = 2 and a scaled input of 0.25 it moves 2.5. Both w terms are o[3], which set-up made
    // zero, so row 3 remains a point.
    Store<float>(at, o[i] + e[i] + Load<float>(at));
  }
  MultiplyMatrix4x4(x, x, parent);
}

void StepPartAnimator(uint32_t part, uint32_t argument) {
  CallAnimatorSlot(part, kPartAnimatorStepSlot, argument);
}

void StepSpinTrack(uint32_t part, uint32_t record) {
  const uint32_t animator = Load<uint32_t>(part + kPartAnimatorOffset);
  float phase = PartConstant(kImageZero);
  int32_t k = 0;
  if (animator != 0) {
    // The animator moves first, so the channel and phase read next belong to this step and not to
    // the one before.
    CallGuest(VirtualRoutine(animator, kPartAnimatorStepSlot), animator, record);
    k = CallGuest<int32_t>(VirtualRoutine(animator, 2), animator);
    phase = Load<float>(animator + 4);
  }
  // The channel comes from a guest call and indexes three stored rates, so anything outside 0 to 2
  // falls back to the first.
  if (k < 0 || k > 2) k = 0;
  const float rate = Load<float>(part + kSpinChannelRates + 4 * uint32_t(k));
  // The speed is added once per call, with no time factor, so rates are per step. A base of 0.1
  // with a stored rate of 0.2 at phase 0.5 adds 0.2; without an animator the base alone is added.
  const float angle = Load<float>(part + kSpinAngle) + (rate * phase + Load<float>(part + kSpinBaseRate));
  Store<float>(part + kSpinAngle, angle);
  // Wrapping at each step keeps the angle small, so a long-running spin does not lose precision as
  // the float grows.
  WrapAngleToHalfTurn(part + kSpinAngle);
}

void ResetPartAnimator(uint32_t part) { CallAnimatorSlot(part, kPartAnimatorResetSlot, 0); }

void ResetPartAngle(uint32_t part) {
  ResetPartAnimator(part);
  Store<float>(part + kSpinAngle, PartConstant(kImageZero));
  WrapAngleToHalfTurn(part + kSpinAngle);
}

void ResetPointPart(uint32_t part) {
  ResetPartAnimator(part);
  ResetPartPointLists(part);
}

void ResetPointList(uint32_t list) {
  Store<int32_t>(list, int32_t(kPointListCapacity));
  std::memmove(GuestToHost(list + 4), GuestToHost(kDefaultPointTable), 12 * kPointListCapacity);
}

void ResetPartPointLists(uint32_t part) {
  ResetPointList(part + offsetof(NodePart, listA));
  ResetPointList(part + offsetof(NodePart, listB));
  // Both lists restart from the same default table. This extra advance of list B shifts its angles
  // against those of list A, so that the two do not run in step.
  EvaluateWaveBlock(part + offsetof(NodePart, listB), Load<float>(part + 144) * PartConstant(kPointListBScale));
}

void UpdatePartPointLists(uint32_t part) {
  const float f = Load<float>(part + 144);
  EvaluateWaveBlock(part + offsetof(NodePart, listA), f);
  EvaluateWaveBlock(part + offsetof(NodePart, listB), f);
}

void UpdateNodeParts(uint32_t list, uint32_t a, uint32_t b, uint32_t flag) {
  const int32_t count = Load<int32_t>(list);
  const uint32_t array = Load<uint32_t>(list + 4);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t part = Load<uint32_t>(array + 4 * uint32_t(i));
    // Only the low byte of flag counts. When it is zero the parts hold their state but are still
    // evaluated, so their matrices follow a parent or root that has moved.
    if ((flag & 0xFF) != 0) CallPartSlot(part, kPartStepSlot, a);
    CallPartSlot(part, kPartEvaluateSlot, b);
  }
}

void RefreshNodeParts(uint32_t list) {
  const int32_t count = Load<int32_t>(list);
  const uint32_t array = Load<uint32_t>(list + 4);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t part = Load<uint32_t>(array + 4 * uint32_t(i));
    CallGuest(VirtualRoutine(part, kPartRefreshSlot), part);
  }
}

uint32_t DeleteNodePart(uint32_t part, uint32_t flags) {
  // The animator goes first because its address is kept inside the part. Bit 0 of flags then
  // decides whether the part's own memory is freed too; without it the block remains the caller's.
  ReleaseOwnedObjectA(part + 80);
  if ((flags & 1) != 0) console::OperatorDelete(part);
  return part;
}

void InitPointList(uint32_t list) {
  const float z = PartConstant(kImageZero);
  for (uint32_t i = 0; i < 3 * kPointListCapacity; ++i) Store<float>(list + 4 + 4 * i, z);
  ResetPointList(list);
}

void EvaluateWaveBlock(uint32_t block, float time_step) {
  // The count is read from guest memory, so it is clamped before it bounds the loop. A count of
  // zero or less leaves the entries alone and stores a zero sum.
  const int32_t count = std::clamp<int32_t>(Load<int32_t>(block), 0, int32_t(kWaveEntryCapacity));
  const uint32_t sum = block + kWaveBlockSum;
  const float z = PartConstant(kImageZero);
  float total[4] = {z, z, z, z};
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t entry = block + 4 + 12 * uint32_t(i);
    // An entry is three floats: angle, rate and amplitude. The advanced angle is stored back, so
    // each call moves the wave on and two calls with the same step are not the same as one.
    Store<float>(entry, std::fmaf(Load<float>(entry + 4), time_step, Load<float>(entry)));
    WrapAngleToHalfTurn(entry);
    // The angle in whole steps of the turn, then back to radians.
    const float steps = Load<float>(entry) * kWaveTurnSteps;
    // Only this local copy is rounded down to a step; the stored angle keeps its full precision,
    // so the loss does not build up. With 100 steps to a radian, 1.2345 would be evaluated as
    // 1.23.
    const float reduced = float(TruncateToWord(steps)) / kWaveTurnSteps;
    const float amplitude = Load<float>(entry + 8);
    total[0] = std::fmaf(amplitude, SinWrapped(reduced), total[0]);
    total[1] = std::fmaf(amplitude, SinCosScalar(reduced), total[1]);
  }
  for (uint32_t i = 0; i < 4; ++i) Store<float>(sum + 4 * i, total[i]);
}

void CreateNodeParts(uint32_t list, uint32_t table, uint32_t file) {
  Store<int32_t>(list, 0);
  Store<uint32_t>(list + 4, 0);
  if (table == 0) return;
  static OnceFlag refused_table, refused_record;
  console::HeapExtent extent;
  // The four bytes of the count must lie inside the block before the count may be read. The sums
  // are 64-bit, so an address or count near the top of the 32-bit range cannot wrap round and
  // pass.
  const bool inside = console::FindHeapExtent(file, extent) && table >= file &&
                      uint64_t(table) + 4 <= uint64_t(extent.start) + extent.size;
  const uint64_t n = inside ? Load<uint32_t>(table) : 0;
  if (!inside || uint64_t(table) + 4 + n * kPartRecordBytes > uint64_t(extent.start) + extent.size) {
    WarnPartOnce(refused_table, fmt::format("node definition {:08X}: its part table lies outside the definition; the "
                                        "node has no parts",
                                        file));
    return;
  }
  if (n == 0) return;
  const uint32_t array = console::OperatorNewForInput(uint32_t(4 * n));
  if (array == 0) return;
  int32_t count = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t record = table + 4 + kPartRecordBytes * i;
    const uint32_t own = Load<uint16_t>(record), parent = Load<uint16_t>(record + 2);
    // A refused record is skipped without raising count, so the array may have more room than
    // parts. Even when no record is accepted the array is stored in the list, and ReleaseNodeParts
    // frees it.
    if (own >= kNodeMatrixCount || parent >= kNodeMatrixCount) {
      WarnPartOnce(refused_record, fmt::format("node definition {:08X}: part {} names matrix {} with parent {} (at most "
                                           "{}); the part is left out",
                                           file, i, own, parent, kNodeMatrixCount - 1));
      continue;
    }
    const uint32_t part = console::OperatorNewForInput(kNodePartBytes);
    if (part == 0) {
      // A failed allocation (logged by the allocator) leaves the node
      // without parts: the ones made so far go.
      Store<int32_t>(list, count);
      Store<uint32_t>(list + 4, array);
      // The release works from the list alone, so the count and array made so far had to be stored
      // first. It leaves both words zero.
      ReleaseNodeParts(list);
      return;
    }
    std::memset(GuestToHost(part), 0, kNodePartBytes);
    ConstructNodePart(part);
    const uint8_t bits = Load<uint8_t>(record + 4);
    // Bit 2 wins over the low two bits: 5 makes a spinning part, 2 an axis track and 0 a point
    // part. This word must follow ConstructNodePart, which writes the base class, and precede the
    // set-up call, which is looked up through it.
    Store<uint32_t>(part, (bits & 4) != 0   ? SpinningPartClassTable()
                          : (bits & 3) != 0 ? AxisTrackClassTable()
                                            : PointPartClassTable());
    CallGuest(VirtualRoutine(part, kPartInitSlot), part, record);
    // Parent first: a part goes before the first part that takes its matrix
    // as parent; a part of matrix 0, or one no earlier part hangs from, last.
    int32_t at = count;
    if (own != 0) {
      for (int32_t j = 0; j < count; ++j) {
        // Offset 86 holds the parent index. With records (matrix 2, parent 1) and then (matrix 1,
        // parent 0), the second part finds the first hanging from matrix 1 and takes position 0,
        // so matrix 1 is evaluated before matrix 2 reads it.
        if (Load<int16_t>(Load<uint32_t>(array + 4 * uint32_t(j)) + 86) == int32_t(own)) {
          at = j;
          break;
        }
      }
    }
    // Entries move up starting from the end, so none is overwritten before it has been copied.
    // When at equals count nothing moves and the part is appended.
    for (int32_t j = count; j > at; --j) {
      Store<uint32_t>(array + 4 * uint32_t(j), Load<uint32_t>(array + 4 * uint32_t(j - 1)));
    }
    Store<uint32_t>(array + 4 * uint32_t(at), part);
    ++count;
  }
  Store<int32_t>(list, count);
  Store<uint32_t>(list + 4, array);
  EqualiseAnimatorLengths(list, count);
}

void ReleaseNodeParts(uint32_t list) {
  const int32_t count = Load<int32_t>(list);
  const uint32_t array = Load<uint32_t>(list + 4);
  // Each part is released through its slot in the array, so the array itself can be freed only
  // afterwards. The zeroed list makes a second call do nothing.
  for (int32_t i = 0; i < count; ++i) ReleaseOwnedObjectA(array + 4 * uint32_t(i));
  if (array != 0) console::OperatorDelete(array);
  Store<int32_t>(list, 0);
  Store<uint32_t>(list + 4, 0);
}

void WriteNodePartClassTables() {
  WriteClassTable(kNodePartClassTable, kBaseSlots);
  WriteClassTable(SpinningPartClassTable(), kSpinningSlots);
  WriteClassTable(PointPartClassTable(), kPointSlots);
  WriteClassTable(AxisTrackClassTable(), kAxisSlots);
}

// Registers the same four slot arrays that WriteNodePartClassTables writes, so a kind added to one
// must be added to the other.
void RegisterNodePartRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kBaseSlots);
  RegisterClassTable(builder, kSpinningSlots);
  RegisterClassTable(builder, kPointSlots);
  RegisterClassTable(builder, kAxisSlots);
}

}  // namespace game
