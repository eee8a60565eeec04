/*
 * Draws the slots of an attached model for one instance, which supplies the matrices, opacities,
 * lighting and facing mask. Each part names a matrix and an opacity by index; the part is skipped
 * when the facing mask hides it or its opacity is too low, and otherwise its colour and matrix are
 * set just before its draw. UpdatePartFacingMask has to run after the instance's matrices or the
 * view change, since the draws read the stored mask. The plain path draws one group of a slot in a
 * single pass, while the faded path draws both groups twice, first for depth and then for colour.
 */
#include "game/render_queue/model_instances.h"

#include "game/graphics_device/render_state_presets.h"
#include "game/render_handlers/draw_params.h"
#include "game/render_handlers/draw_state.h"
#include "game/render_handlers/draw_vertices.h"
#include "game/render_handlers/packet_handlers.h"
#include "game/render_handlers/render_constants.h"
#include "game/render_handlers/render_forwarders.h"
#include "game/render_handlers/render_objects.h"
#include "game/render_handlers/scene_lights.h"
#include "game/render_queue/model_files.h"
#include "game/render_queue/render_queue_data.h"
#include "game/support/stack_frame.h"
#include "queue_internal.h"

namespace game {

namespace {

using queue_internal::kMatrixBytes;
// The facing mask's bits by matrix index: indices whose value mod 64 is 32
// or more have none.
constexpr uint32_t kMaskIndexModulus = 64;
constexpr uint32_t kMaskBits = 32;
// ExecDrawCommandA modes around the depth pass.
constexpr int32_t kDepthPassMaterials = 0;
constexpr int32_t kColourPassMaterials = 1;
constexpr int32_t kEndPassMaterials = 2;
// SetPassRenderStateA: colour writes off, and the remembered mask again.
constexpr int32_t kColourWritesOff = 0;
constexpr int32_t kColourWritesRestored = -1;

rex::GuestRef<ModelInstance> Instance(uint32_t instance) { return GuestRef<ModelInstance>(instance); }
float Constant(uint32_t address) { return Load<float>(address); }

uint32_t MatrixAddress(uint32_t instance, uint32_t n) {
  return instance + uint32_t(offsetof(ModelInstance, matrices)) + kMatrixBytes * n;
}

// Whether the facing mask hides the part.
bool MaskHides(const ModelPart& part, uint32_t mask) {
  // Parts without flag bit 0 ignore the mask altogether.
  if ((part.flags & 1) == 0) return false;
  const uint32_t bit = part.matrixIndex % kMaskIndexModulus;
  // Matrix index 70 uses bit 6 (70 mod 64), while index 40 has no bit and is not hidden. The first
  // test also keeps the shift below 32, beyond which it would be undefined.
  return bit < kMaskBits && (mask >> bit & 1) != 0;
}

// A part whose indices lie past the instance's tables is never drawn (the
// attach refuses files that hold one).
bool InRange(const ModelPart& part) {
  return part.matrixIndex < kInstanceMatrixCount && part.opacityIndex < kInstanceOpacityCount;
}

// The draw colour (vectorD of the current ShadeRecord, alpha) made the
// global colour, then the part's matrix the target's model matrix.
void SetUpPart(const ModelPart& part, uint32_t instance, uint32_t target, float alpha) {
  const uint32_t context = Load<uint32_t>(kCurrentDrawContext);
  const auto shade = GuestRef<ShadeRecord>(GuestRef<DrawContext>(context)->shade);
  GuestStackFrame frame;
  // The colour command takes a guest address, so the four floats are built in guest stack memory
  // rather than in a host array.
  const uint32_t colour = frame.Allocate(16);
  for (uint32_t k = 0; k < 3; ++k) Store<float>(colour + 4 * k, shade->vectorD[k]);
  Store<float>(colour + 12, alpha);
  ExecSetGlobalColourCommand(colour);
  TransformDrawVertices(target, MatrixAddress(instance, part.matrixIndex));
}

// The slot's holder and entry, or 0 for either.
struct Slot {
  uint32_t holder = 0;
  uint32_t entry = 0;
  // n runs through both groups, with the first group's parts in front. The entry must not be 0
  // here, nor in the two counts below.
  uint32_t Part(uint32_t n) const {
    return entry + uint32_t(sizeof(ModelSlotEntry)) + uint32_t(sizeof(ModelPart)) * n;
  }
  uint32_t FirstCount() const { return GuestRef<ModelSlotEntry>(entry)->firstGroupCount; }
  uint32_t SecondCount() const { return GuestRef<ModelSlotEntry>(entry)->secondGroupCount; }
};

// Gives both addresses or neither, so callers need to test just the holder. Zero covers a slot
// number out of range, a slot with no draw object and a record with no file.
Slot SlotOf(uint32_t record, uint32_t slot) {
  if (slot >= kModelSlotCount) return {};
  const auto r = GuestRef<ModelRecord>(record);
  const uint32_t holder = r->holders[slot], file = r->file;
  if (holder == 0 || file == 0) return {};
  const uint32_t entry = GuestRef<ModelFileHeader>(file)->slots[slot];
  return entry != 0 ? Slot{holder, entry} : Slot{};
}

void BeginLights(uint32_t instance) {
  const auto i = Instance(instance);
  // EndLights repeats this test on the same field, so lightSet must not change between the two
  // calls.
  if (i->lightSet != 0) {
    SetSceneLights(i->lightSet, instance + uint32_t(offsetof(ModelInstance, lightTint)), i->lightingMode);
  }
}

void EndLights(uint32_t instance) {
  if (Instance(instance)->lightSet != 0) DrawMeshBatchSimple();
}

// Parts first .. first + count - 1 of the slot, each that PreparePartDraw
// passes.
void DrawParts(const Slot& slot, uint32_t first, uint32_t count, uint32_t instance, uint32_t target) {
  // n also numbers the part within the draw object, so a skipped part does not shift the ones
  // after it. With first 3 and count 2, parts 3 and 4 are tried.
  for (uint32_t n = first; n < first + count; ++n) {
    if (PreparePartDraw(slot.Part(n), instance, target) != 0) DrawObjectPartAt(slot.holder, n);
  }
}

void DrawGroup(uint32_t record, uint32_t slot_index, uint32_t instance, uint32_t target, bool second) {
  const Slot slot = SlotOf(record, slot_index);
  if (slot.holder == 0) return;
  BeginLights(instance);
  ExecDrawMeshCommand(Instance(instance)->shadingFactor);
  const uint32_t first = slot.FirstCount();
  if (second) {
    DrawParts(slot, first, slot.SecondCount(), instance, target);
  } else {
    DrawParts(slot, 0, first, instance, target);
  }
  EndLights(instance);
}

}  // namespace

void InitModelInstance(uint32_t instance) {
  auto i = Instance(instance);
  const float one = Constant(UnitConstant), zero = Constant(ZeroConstant);
  for (auto& matrix : i->matrices) {
    // The multiples of 5 below 16 are 0, 5, 10 and 15, the diagonal of a 4 by 4 matrix, which
    // makes this the identity.
    for (uint32_t k = 0; k < 16; ++k) matrix[k] = k % 5 == 0 ? 1.0f : 0.0f;
  }
  for (be<float>& tint : i->lightTint) tint = one;
  // Parts on opacity 0 start with the unit constant as alpha; those on the other entries start at
  // 0 until something raises them.
  i->opacity[0] = one;
  for (uint32_t k = 1; k < kInstanceOpacityCount; ++k) i->opacity[k] = 0.0f;
  i->shadingFactor = zero;
  i->further[0] = zero;
  i->further[1] = zero;
  i->facingMask = 0;
  i->lightSet = 0;
  i->cleared = 0;
  i->hidden = 1;
}

// Moves the part's origin and its first axis into view space and returns their dot product. The
// result is not normalised, so its size depends on distance and scale; its sign tells whether the
// axis points away from the view origin or towards it.
float ComputePartFacing(uint32_t part_matrix, uint32_t view_matrix) {
  auto p = [&](uint32_t row, uint32_t column) { return Load<float>(part_matrix + 16 * row + 4 * column); };
  auto v = [&](uint32_t row, uint32_t column) { return Load<float>(view_matrix + 16 * row + 4 * column); };
  float position[3], axis[3];
  for (uint32_t c = 0; c < 3; ++c) {
    // Vectors are rows here, so row 3 of the view matrix is its translation. It is added to the
    // position but not to the axis, which is a direction.
    position[c] = p(3, 0) * v(0, c) + p(3, 1) * v(1, c) + p(3, 2) * v(2, c) + v(3, c);
    axis[c] = p(0, 0) * v(0, c) + p(0, 1) * v(1, c) + p(0, 2) * v(2, c);
  }
  // An origin at (2, 0, 10) with axis (-1, 0, 0) gives -2.
  return position[0] * axis[0] + position[1] * axis[1] + position[2] * axis[2];
}

void UpdatePartFacingMask(uint32_t instance, uint32_t draw_state) {
  // Instance matrices 5 to 12: the side each tests and the bits it sets.
  static constexpr struct {
    bool facingAway;  // s <= 0, else s >= 0
    uint32_t bits;
  } kRows[] = {
      {true, 1u << 1 | 1u << 5}, {false, 1u << 2 | 1u << 6}, {true, 1u << 3 | 1u << 7}, {false, 1u << 4 | 1u << 8},
      {true, 1u << 9},           {false, 1u << 10},          {true, 1u << 11},          {false, 1u << 12},
  };
  const uint32_t view = draw_state + uint32_t(offsetof(DrawState, view));
  // Built from nothing on each call, so a part hidden before becomes visible again once its test
  // fails.
  uint32_t mask = 0;
  for (uint32_t row = 0; row < 8; ++row) {
    // If matrix 5 gives -2, row 0 sets bits 1 and 5, hiding flagged parts with matrix index 1 or
    // 5. Exactly 0 satisfies both kinds of row.
    const float s = ComputePartFacing(MatrixAddress(instance, 5 + row), view);
    // A NaN compares false both ways: no bit.
    if (kRows[row].facingAway ? s <= 0.0f : s >= 0.0f) mask |= kRows[row].bits;
  }
  Instance(instance)->facingMask = mask;
}

uint32_t PreparePartDraw(uint32_t part_address, uint32_t instance, uint32_t target) {
  const ModelPart part = *GuestRef<ModelPart>(part_address);
  const auto i = Instance(instance);
  // The range test comes first because the opacity index is used to read the instance's table
  // right after it.
  if (!InRange(part) || MaskHides(part, i->facingMask)) return 0;
  const float alpha = i->opacity[part.opacityIndex];
  // An opacity equal to the minimum still draws.
  if (Constant(kMinimumOpacity) > alpha) return 0;
  SetUpPart(part, instance, target, alpha);
  return 1;
}

void DrawModelSlotFirstGroup(uint32_t record, uint32_t slot, uint32_t instance, uint32_t target) {
  DrawGroup(record, slot, instance, target, false);
}

void DrawModelSlotSecondGroup(uint32_t record, uint32_t slot, uint32_t instance, uint32_t target) {
  DrawGroup(record, slot, instance, target, true);
}

void DrawModelSlotFaded(uint32_t record, uint32_t slot_index, uint32_t instance, uint32_t target, float fade) {
  const Slot slot = SlotOf(record, slot_index);
  const float minimum = Constant(kMinimumOpacity);
  // Returns before any render state is touched, so nothing needs restoring on this path.
  if (slot.holder == 0 || minimum > fade) return;
  const uint32_t parts = slot.FirstCount() + slot.SecondCount();
  BeginLights(instance);

  // The first pass lays down depth with colour writes off, so that overlapping parts of a faded
  // model do not blend over one another in the second.
  SetPassRenderStateA(kColourWritesOff);
  ExecDrawMeshCommand(Constant(ZeroConstant));
  ExecDrawCommandA(slot.holder, kDepthPassMaterials);
  // This pass goes through PreparePartDraw, which tests each part's own opacity without the fade.
  DrawParts(slot, 0, parts, instance, target);

  ExecDrawCommandA(slot.holder, kColourPassMaterials);
  SetPassRenderStateA(kColourWritesRestored);
  SetPassRenderStateB();
  const auto i = Instance(instance);
  // The depth pass ran with the zero constant, so the instance's own factor has to be set before
  // colour is drawn.
  ExecDrawMeshCommand(i->shadingFactor);
  for (uint32_t n = 0; n < parts; ++n) {
    const ModelPart part = *GuestRef<ModelPart>(slot.Part(n));
    if (!InRange(part) || MaskHides(part, i->facingMask)) continue;
    // The fade multiplies the part's opacity, and the product is held against the minimum: 0.5 at
    // fade 0.5 is tested and drawn as 0.25. This is why the loop repeats PreparePartDraw's tests
    // instead of calling it.
    const float alpha = i->opacity[part.opacityIndex] * fade;
    if (alpha < minimum) continue;
    SetUpPart(part, instance, target, alpha);
    DrawObjectPartAt(slot.holder, n);
  }

  // Reached even when the loop skipped each part, so the material mode and pass state set above do
  // not carry over to the next draw.
  ExecDrawCommandA(slot.holder, kEndPassMaterials);
  SetPassRenderStateB();
  EndLights(instance);
}

}  // namespace game
